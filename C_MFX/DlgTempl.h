#pragma once
// An in-memory dialog template, built from a header and a list of items, for a
// dialog whose controls depend on run-time values (the number of steps of a
// progress window, say). CreateTemplate freezes header and items into the
// classic template layout that CDialog::CreateIndirect reads.
//
//   CDlgTempl templ;
//   templ.SetHeader(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 229, 60);
//   templ.AddItem(23, 25, 184, 15, 2015, WS_CHILD | WS_VISIBLE, kProgressClassName);
//   dialog.CreateIndirect(templ.CreateTemplate(), parent, templ.GetTemplateSize());

#include "framework/CObject.h"
#include "framework/Types.h"
#include "framework/DialogTemplate.h"

#include <memory>
#include <vector>

class CDlgTempl : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CDlgTempl)
public:
    class CDlgItemTempl : public CObject {
        ORV_DECLARE_RUNTIME_CLASS(CDlgTempl::CDlgItemTempl)
    public:
        CDlgItemTempl();

        // The whole item; a failure in any step clears it and gives false.
        BOOL Set(short x, short y, short cx, short cy, WORD id, DWORD style, WORD classAtom, LPCSTR title,
                 WORD cbCreationData, const void* creationData, DWORD exStyle);
        BOOL Set(short x, short y, short cx, short cy, WORD id, DWORD style, LPCSTR className, LPCSTR title,
                 WORD cbCreationData, const void* creationData, DWORD exStyle);

        // Only the predefined atoms 0x80 to 0x85; any other leaves the class empty.
        BOOL SetClass(WORD atom);
        BOOL SetClass(LPCSTR name);
        BOOL SetClass(const char16_t* name);
        // Null gives an empty title.
        BOOL SetTitle(LPCSTR title);
        BOOL SetTitle(const char16_t* title);
        // A copy of size bytes; 0 keeps nothing.
        BOOL SetCreationData(WORD size, const void* data);
        void Clear();

        // The bytes this item takes in a template, padding to 4 included.
        UINT GetSize() const;
        // Writes the item's part of a template at a 4-byte boundary.
        void WriteTo(BYTE* at) const;

        void Serialize(CArchive& archive) override;

        const DLGITEMTEMPLATE& Header() const { return m_itemHeader; }

    private:
        DLGITEMTEMPLATE m_itemHeader{};
        std::vector<BYTE> m_class;  // {0xFFFF, atom} or a UTF-16 name with its terminator
        std::vector<BYTE> m_title;
        std::vector<BYTE> m_creationData;
    };

    CDlgTempl();
    ~CDlgTempl() override;
    CDlgTempl(const CDlgTempl&) = delete;
    CDlgTempl& operator=(const CDlgTempl&) = delete;

    // Always true; the item count stays as AddItem counted it.
    BOOL SetHeader(DWORD style, DWORD exStyle, short x, short y, short cx, short cy);
    // Each replaces its array; null gives an empty text.
    void SetMenuName(const char16_t* text);
    void SetClassName(const char16_t* text);
    void SetCaption(const char16_t* text);
    // The dialog font, used when the style has DS_SETFONT.
    void SetFont(WORD pointSize, const char16_t* faceName);

    // Appends a control of a predefined class (by atom) or of a named class;
    // false, adding nothing, when the item cannot be made.
    BOOL AddItem(short x, short y, short cx, short cy, WORD id, DWORD style, WORD classAtom, LPCSTR title = nullptr,
                 WORD cbCreationData = 0, const void* creationData = nullptr, DWORD exStyle = 0);
    BOOL AddItem(short x, short y, short cx, short cy, WORD id, DWORD style, LPCSTR className, LPCSTR title = nullptr,
                 WORD cbCreationData = 0, const void* creationData = nullptr, DWORD exStyle = 0);

    // The built template, zero-filled and owned by this object until FreeTemplate
    // or destruction; null when one is already built or memory runs out.
    DLGTEMPLATE* CreateTemplate();
    void FreeTemplate();
    // The size CreateTemplate allocates.
    UINT GetTemplateSize() const;

    // Throws CArchiveException(badFormat) for a stored template that does not
    // hold together (an item count that disagrees with the items, a text without
    // its terminator).
    void Serialize(CArchive& archive) override;

    int GetItemCount() const { return static_cast<int>(m_items.size()); }

private:
    BOOL AddPrepared(std::unique_ptr<CDlgItemTempl> item, BOOL made);
    bool HasFont() const { return (m_dlgHeader.style & DS_SETFONT) != 0; }
    UINT HeaderPartSize() const;
    void Reset();

    std::unique_ptr<BYTE[]> m_pTemplate;  // the built template, null when none
    std::vector<std::unique_ptr<CDlgItemTempl>> m_items;
    DLGTEMPLATE m_dlgHeader{};
    std::vector<BYTE> m_menu;
    std::vector<BYTE> m_class;
    std::vector<BYTE> m_caption;
    WORD m_wPointSize = 0;
    std::vector<BYTE> m_faceName;  // empty: none
};
