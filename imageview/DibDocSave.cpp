// File > Save and File > Save As of the image document.
#include <sys/stat.h>

#include <utility>

#include "devcomm/HImage.h"
#include "devcomm/WireConstants.h"
#include "framework/gui/QtText.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "imageview/DibDoc.h"
#include "imageview/ImageDocHost.h"
#include "imageview/TdxDoc.h"
#include "imaging/Dib.h"
#include "imaging/Tdx.h"
#include "resources/ResourceIds.h"

namespace {

// One filter of the conversion dialog. target is the format code that SaveRawAs hands to
// HIMAGE::Encode, except 0 (TDX), which has an encoder call of its own.
struct ConversionEntry {
    const char* text;
    const char* pattern;
    int target;
};

// The Save As list of a device image, in its order; All Files follows.
constexpr ConversionEntry kConversions[] = {
    {"JPEG File Interchange Format (*.JPG)", "*.JPG", 6},
    {"Windows Bitmaps (*.BMP)", "*.BMP", 8},
    {"TDX File Format (*.TDX)", "*.TDX", 0},
    {"Tagged Image File Format - Grayscale Image (*.TIF)", "*.TIF", 3},
    {"Tagged Image File Format - Binary Image (*.TIF)", "*.TIF", 1},
    {"Tagged Image File Format - Compressed Binary Image (*.TIF)", "*.TIF", 2},
    {"Raw File Format - Grayscale Image (*.BIN)", "*.BIN", 5},
    {"Raw File Format - Binary Image (*.BIN)", "*.BIN", 4},
    {"Raw File Format - Huffman Image (*.BIN)", "*.BIN", 9},
};
constexpr int kConversionCount = static_cast<int>(std::size(kConversions));

// The entry chosen first for an image of each format code (1-based).
int FirstEntry(int format)
{
    // Each value is the 1-based place in kConversions of the entry with that target: code 6 gives
    // 1 (JPEG), code 0 gives 3 (TDX). Code 7 has no entry and shares 8 with code 4; a code outside
    // 0 to 9 gets 7. Reordering kConversions means redoing this table.
    static constexpr int kByFormat[] = {3, 5, 6, 4, 8, 7, 1, 8, 2, 9};
    return format >= 0 && format < static_cast<int>(std::size(kByFormat)) ? kByFormat[format] : 7;
}

bool SameFile(const CString& a, const CString& b)
{
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file, so two spellings match where the file system
    // ignores case. A path that cannot be read by stat matches nothing.
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool Exists(const CString& path)
{
    struct stat info {};
    return stat(path, &info) == 0;
}

// The chosen path's folder, with its trailing '/', is remembered for the next dialog.
void RememberFolder(const CString& path)
{
    const int slash = path.ReverseFind('/');
    if (CWinApp* app = AfxGetApp())
        app->WriteProfilePath(CDibDoc::kSettings, CDibDoc::kImageDirSetting,
                              slash >= 0 ? static_cast<const char*>(path.Left(slash + 1)) : "");
}

CString ImageFolder()
{
    const CWinApp* app = AfxGetApp();
    return app ? app->GetProfilePath(CDibDoc::kSettings, CDibDoc::kImageDirSetting, "") : CString();
}

}  // namespace

CString DeviceFormatExtension(int format)
{
    switch (format) {
    case 0: return ".TDX";
    case 1:
    case 2:
    case 3: return ".TIF";
    case 6: return ".JPG";
    case 8: return ".BMP";
    default: return ".BIN";
    }
}

CString DeviceFormatName(int format)
{
    switch (format) {
    case 0: return "TDX File Format";
    case 1:
    case 2:
    case 3: return "Tagged Image File Format";
    case 6: return "JPEG File Interchange Format";
    case 8: return "Windows Bitmaps";
    default: return "Raw File Format";
    }
}

CString CDibDoc::CapitalFileName(const CString& path)
{
    // Without a '/' this is -1: Mid(0) then takes the whole path as the name and Left(0) gives an
    // empty folder.
    const int slash = path.ReverseFind('/');
    CString name = path.Mid(slash + 1);
    const QString spelt = ToQPath(name);
    if (FromQPath(spelt) != name) {
        // Not whole in the file system's encoding: only its ASCII letters have
        // a capital that keeps every other byte as it was.
        name.MakeUpper();
        return path.Left(slash + 1) + name;
    }
    // Each letter becomes its own capital, one for one ("ß" has none), so the
    // name keeps its length in letters.
    QList<uint> letters = spelt.toUcs4();
    // Working on whole code points keeps a letter beyond the 16-bit range in one piece, where
    // UTF-16 would split it into two surrogates.
    for (uint& letter : letters)
        letter = QChar::toUpper(static_cast<char32_t>(letter));
    return path.Left(slash + 1) +
           FromQPath(QString::fromUcs4(reinterpret_cast<const char32_t*>(letters.constData()), letters.size()));
}

CString CDibDoc::WritablePath(const CString& chosen, const CString& path)
{
    // The question is put only when the changed name hits a different file. For a chosen a.bmp the
    // path is A.BMP: it is returned at once if no such file exists or if both names reach the same
    // one.
    if (path == chosen || !Exists(path) || SameFile(path, chosen)) return path;
    if (AfxMessageBox(path + " already exists.\r\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        return path;
    return CString();
}

void CDibDoc::SavePictureAs(const char* ownKind, const char* otherKind,
                            const std::function<BOOL(const CString& path)>& saveCopy)
{
    CString chosen;
    if (!ImageDocHost().PromptForFileName(chosen, orv::res::AFX_IDS_SAVEFILE, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                                          FALSE, nullptr))
        return;
    CString path = CapitalFileName(chosen);
    // Compared after the capitals, so "photo.tdx" counts as TDX. With ownKind "BMP", "photo"
    // becomes PHOTO.BMP and "photo.png" becomes PHOTO.PNG.BMP.
    const bool copy = path.Right(3) == otherKind;
    if (!copy && path.Right(3) != ownKind) path += CString(".") + ownKind;
    path = WritablePath(chosen, path);
    if (path.IsEmpty()) return;
    if (!(copy ? saveCopy(path) : DoSave(path))) return;
    ReopenAfterSave(path);
}

void CDibDoc::ReopenAfterSave(const CString& path)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    // Closing can destroy this document, so callers make this their last step and touch no member
    // after it.
    if (app->OpenDocumentFile(path) == this)
        SetModifiedFlag(FALSE);
    else
        OnCloseDocument();
}

void CDibDoc::OnFileSave()
{
    if (!m_bHasRawData) {
        // The framework's save: a document whose file is not there yet (a new
        // or pasted picture under a temporary name) is saved as a new file.
        if (GetPathName().IsEmpty() || !Exists(GetPathName()))
            OnFileSaveAs();
        else
            DoSave(GetPathName());
        return;
    }
    // A device image gets a dialog even for a plain Save, offering its own format and All Files.
    CString path;
    if (AskSameFormat(path)) SaveRawUnder(path);
}

void CDibDoc::OnFileSaveAs()
{
    if (m_bHasRawData) {
        SaveRawAs();
        return;
    }
    // A TDX file is written from a gray copy; the window of that file then takes this one's place.
    SavePictureAs("BMP", "TDX", [this](const CString& path) {
        // DoSave runs on the temporary document, so what is written is the gray copy and not this
        // document's picture.
        CTdxDoc copy(new CTdx(GetDib()));
        return copy.DoSave(path);
    });
}

BOOL CDibDoc::AskSameFormat(CString& path)
{
    // Needs raw data, as m_pRawFormatName is dereferenced below. The extension is the last three
    // characters of the title: "SCAN.JPG" gives "JPG" and the pattern "*.JPG".
    const CString extension = GetTitle().Right(3);
    CFileDialog dialog(FALSE, OFN_PATHMUSTEXIST);
    dialog.m_defaultExt = extension;
    dialog.m_filters = {
        {CString(reinterpret_cast<const char*>(m_pRawFormatName->Buffer), static_cast<int>(m_pRawFormatName->Length)) +
             " (*." + extension + ")",
         "*." + extension},
        {CFileDialog::kAllFilesFilter, "*.*"},
    };
    dialog.m_initialDir = ImageFolder();
    if (dialog.DoModal() != IDOK) return FALSE;
    path = dialog.GetPathName();
    RememberFolder(path);
    return TRUE;
}

BOOL CDibDoc::AskConversion(int ownFormat, CString& path, int& target)
{
    CFileDialog dialog(FALSE, OFN_PATHMUSTEXIST);
    for (const ConversionEntry& entry : kConversions)
        dialog.m_filters.push_back({entry.text, entry.pattern});
    dialog.m_filters.push_back({CFileDialog::kAllFilesFilter, "*.*"});
    // The filter index counts from 1, both here and when it is read back after the dialog.
    dialog.m_filterIndex = FirstEntry(ownFormat);
    dialog.m_initialDir = ImageFolder();
    if (dialog.DoModal() != IDOK) return FALSE;
    path = dialog.GetPathName();
    RememberFolder(path);
    const int index = dialog.m_filterIndex;
    // Index 1 picks kConversions[0], target 6. All Files is index 10, beyond the table, and keeps
    // the image's own format.
    target = index >= 1 && index <= kConversionCount ? kConversions[index - 1].target : ownFormat;
    // The filter decides the format, not the typed name: "scan" under a TIF filter becomes
    // "scan.TIF", while "scan.bmp" keeps its name and still gets TIF data.
    if (dialog.GetFileExt().IsEmpty()) path += DeviceFormatExtension(target);
    return TRUE;
}

void CDibDoc::SaveRawUnder(const CString& chosen)
{
    const CString path = WritablePath(chosen, CapitalFileName(chosen));
    // A refused replacement or a failed write ends here with the document still open and its raw
    // bytes unchanged.
    if (!path.IsEmpty() && DoSave(path)) ReopenAfterSave(path);
}

void CDibDoc::SaveRawAs()
{
    HIMAGE image;
    HSTRING message(m_pRawMessage.get(), true, false);
    const int status = image.ParseCommand(&message, false);
    // These images are not converted. They can still be saved in their own format, since that
    // needs only the raw bytes and not a parsed message.
    if (image.F == wire::image_ship::TiffGroup4 || !wire::status::IsAccepted(status)) {
        CString path;
        if (AskSameFormat(path)) SaveRawUnder(path);
        return;
    }
    CString chosen;
    int target = image.F;
    if (!AskConversion(image.F, chosen, target)) return;

    // The stored message is converted afresh each time; the document keeps its
    // bytes and format when the conversion fails.
    auto converted = std::make_unique<HBITSTRING>(0, true);
    bool ok = image.Decode();
    // The TDX encoder writes straight into converted; other targets are encoded inside image, and
    // Pixels is copied out afterwards. A target equal to the image's own format takes this path
    // too, so its data is encoded anew and not copied from the raw bytes.
    if (ok && target == 0) {
        ok = HIMAGE::EncodeTdxData(converted.get(), &image.Pixels, image.OutputWidth, image.OutputHeight);
    } else if (ok) {
        ok = image.Encode(target) && converted->Copy(&image.Pixels);
    }
    const CString formatName = DeviceFormatName(target);
    if (!ok) {
        AfxMessageBox("Unable to convert the image to the " + formatName + ".", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Asked after the conversion, so the user is not asked about replacing a file when there is
    // nothing to write.
    const CString path = WritablePath(chosen, CapitalFileName(chosen));
    if (path.IsEmpty()) return;
    auto name = std::make_unique<HSTRING>(static_cast<const char*>(formatName), true, false);
    // Serialize writes m_pRawFileData, so the converted bytes must be in place before DoSave. The
    // swap leaves the old bytes and name in the locals, ready to be put back.
    std::swap(m_pRawFileData, converted);
    std::swap(m_pRawFormatName, name);
    if (!DoSave(path)) {
        // A second swap undoes the first, so after a failed write the document again holds its
        // former bytes under their former format name.
        std::swap(m_pRawFileData, converted);
        std::swap(m_pRawFormatName, name);
        return;
    }
    ReopenAfterSave(path);
}
