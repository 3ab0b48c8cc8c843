#pragma once
// Documents, their views and frames, and the templates that make the three
// together, kept small. A template makes a document, a child frame for it and a
// view inside that frame; the frame goes into the main window's MDI area when
// the main window has one (else it is a top-level window).
//
// Ownership: the application owns its templates, a template owns its
// documents, a document's frames are Qt widgets that the document deletes when
// it closes. Closing the last frame of a document closes the document.
//
// The template's document strings are one text of fields separated by '\n', in
// the framework's order: window title, document name, new-file name, filter
// name, filter extension (".bmp"), file type id, file type name.
#include <QMdiSubWindow>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/Types.h"

class CDocTemplate;
class CView;
class CMDIChildWnd;

class CDocument : public CObject {
    ORV_DECLARE_RUNTIME_CLASS(CDocument)

public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // A fresh, empty document: true. A subclass that cannot make one says false.
    virtual BOOL OnNewDocument();
    // Reads the file through Serialize; false leaves the document unopened. A
    // file that cannot be opened or read is reported; a CUserException from
    // Serialize has been reported already.
    virtual BOOL OnOpenDocument(const char* path);
    // Writes the file through Serialize, whole or not at all: into a temporary
    // file beside it that then takes its name. False, with the file as it was,
    // when that fails (reported, unless Serialize threw CUserException).
    virtual BOOL OnSaveDocument(const char* path);
    // The framework's save-and-rename: OnSaveDocument, then with replace the
    // path and title become the file's. False when the save failed.
    BOOL DoSave(const char* path, BOOL replace = TRUE);
    // Deletes the document's frames and the document itself (through its template).
    virtual void OnCloseDocument();

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const CString& title);
    const CString& GetPathName() const { return m_strPathName; }
    // The title follows the path's file name; addToRecent puts it on the recent-file list.
    virtual void SetPathName(const CString& path, BOOL addToRecent = TRUE);
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    const std::vector<CView*>& GetViews() const { return m_views; }
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void AddView(CView* view);
    void RemoveView(CView* view);
    void UpdateAllViews(CView* sender);

private:
    friend class CDocTemplate;
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_views;
    bool m_closing = false;
};

class CView : public QWidget {
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The frame the view sits in: its parent window.
    QWidget* GetParentFrame() const;
    // Called once the view is in its frame, before it is shown.
    virtual void OnInitialUpdate() { update(); }
    virtual void OnUpdate(CView* /*sender*/) { update(); }

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};

// A document's child frame: an MDI sub-window holding one view.
class CMDIChildWnd : public QMdiSubWindow {
public:
    explicit CMDIChildWnd(QWidget* parent = nullptr);
    ~CMDIChildWnd() override;

    CView* GetActiveView() const;
    void SetView(CView* view);
    CDocument* GetActiveDocument() const;
    // Brings the frame to the front, restored when it was minimised: the active
    // window of its MDI area (and so of the Window menu).
    void ActivateFrame();

protected:
    void closeEvent(QCloseEvent* event) override;
};

class CDocTemplate {
public:
    // The document string fields.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    using DocumentFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CMDIChildWnd*()>;
    using ViewFactory = std::function<CView*()>;

    CDocTemplate(UINT resourceId, const CString& docStrings, DocumentFactory document, FrameFactory frame,
                 ViewFactory view);
    virtual ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    UINT GetResourceId() const { return m_nResourceId; }
    // False, with the string emptied, for a field the text does not have or leaves empty.
    BOOL GetDocString(CString& out, DocStringIndex index) const;

    // A new document of the template, added to its list; null when the factory makes none.
    CDocument* CreateNewDocument();
    // A document made elsewhere joins the template's list, which owns it from now on.
    void AddDocument(CDocument* document);
    // A frame for the document with a new view in it; null when the template makes no frames.
    CMDIChildWnd* CreateNewFrame(CDocument* document);
    // Runs the view's initial update and shows the frame when makeVisible.
    void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* document, BOOL makeVisible = TRUE);
    // No path: a new, empty document (OnNewDocument). A path: the document read
    // from it. Null, with nothing left behind, on failure.
    virtual CDocument* OpenDocumentFile(const char* path, BOOL makeVisible = TRUE);

    const std::vector<std::unique_ptr<CDocument>>& GetDocuments() const { return m_documents; }
    CDocument* GetFirstDocument() const { return m_documents.empty() ? nullptr : m_documents.front().get(); }
    // Deletes the document (it must be one of the template's).
    void RemoveDocument(CDocument* document);
    void CloseAllDocuments();

private:
    UINT m_nResourceId;
    CString m_docStrings;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<std::unique_ptr<CDocument>> m_documents;
};

class QMdiArea;
// The main window's MDI area (its central widget, or the first one it holds); null without.
QMdiArea* AfxGetMainMdiArea();

// The MDI form is the only one the program uses.
using CMultiDocTemplate = CDocTemplate;
