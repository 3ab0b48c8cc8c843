#include "app/ScanDataDoc.h"

#include <QDir>
#include <QFileInfo>

#include "app/CaptureApp.h"
#include "services/MessagePump.h"
#include "framework/SystemError.h"
#include "framework/AtomicFile.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"

ORV_IMPLEMENT_CREATABLE_CLASS(CScanDataDoc, CDocument)

namespace {

constexpr char kAck = 0x06;

// "\r\n" after every occurrence of marker; offset says how far past the
// marker's end the pair goes (clamped to the text's end).
void BreakAfter(CString& text, const CString& marker, int offset)
{
    const int length = marker.GetLength();
    int at = text.Find(marker);
    while (at >= 0) {
        const int insert = std::min(at + length + offset, text.GetLength());
        text.Insert(insert, "\r\n");
        at = text.Find(marker, at + length);
    }
}

// Where in piece a marker that begins in the text before it and ends in piece
// ends, or -1: a CR that was one read's last byte and the LF that was the next
// one's first end their line as a pair inside one read does.
int EndOfSplitMarker(const CString& before, const CString& piece, const CString& marker)
{
    const int length = marker.GetLength();
    const int tail = std::min(before.GetLength(), length - 1);
    const CString joined = before.Right(tail) + piece.Left(length - 1);
    for (int at = joined.Find(marker); at >= 0 && at < tail; at = joined.Find(marker, at + 1))
        if (at + length > tail) return at + length - tail;
    return -1;
}

}  // namespace

bool ExpandControlCharsSetting()
{
    const CWinApp* app = AfxGetApp();
    return !app || app->GetProfileInt(CCaptureApp::kSettings, "Expand Control Chars", 1) != 0;
}

void CScanDataDoc::AppendText(const CString& text) { AppendText(text, ExpandControlCharsSetting()); }

void CScanDataDoc::AppendText(const CString& text, bool expanded)
{
    CString piece = text;
    const int splitEnd = EndOfSplitMarker(m_strText, piece, kSpelledCrLf);
    if (splitEnd >= 0) piece.Insert(splitEnd, "\r\n");
    BreakAfter(piece, kSpelledCrLf, 0);
    BreakAfter(piece, expanded ? CString(kSpelledAck) : CString(kAck), 1);
    const int before = m_strText.GetLength();
    if (piece.GetLength() + before > kMaxText) m_strText = m_strText.Right(kKeptOnCap);
    m_bLastAppendCut = m_strText.GetLength() != before;
    m_nLastAppended = piece.GetLength();
    ++m_nAppends;
    m_strText += piece;
    UpdateAllViews(nullptr);
}

BOOL CScanDataDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    UpdateAllViews(nullptr);
    return TRUE;
}

BOOL CScanDataDoc::OnOpenDocument(const char* path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary, &error)) {
        AfxMessageBox(FileFailureText("open", path, error.m_lOsError), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The file is what Save writes: one archived string and nothing after it.
    CString text;
    bool whole = false;
    try {
        CArchive archive(&file, CArchive::load);
        archive >> text;
        BYTE after = 0;
        whole = archive.Read(&after, 1) == 0;
    } catch (const CFrameworkException&) {
        whole = false;
    }
    if (!whole) {
        AfxMessageBox(CString(path) + "\r\nis not a scan data file.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_strText = text;
    m_nReadLength = text.GetLength();
    SetPathName(path);
    UpdateAllViews(nullptr);
    return TRUE;
}

BOOL CScanDataDoc::OnSaveDocument(const char* path)
{
    const bool overReadFile =
        m_nReadLength >= 0 && !GetPathName().IsEmpty() &&
        QFileInfo(ToQPath(GetPathName())).absoluteFilePath() == QFileInfo(ToQPath(path)).absoluteFilePath();
    if (overReadFile && m_strText.GetLength() < m_nReadLength &&
        AfxMessageBox(CString(path) + "\r\nheld more text when it was opened than the window holds now.\r\n"
                                      "Replace it with the shorter text?",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return FALSE;
    // The archive goes to a buffer first and the file is replaced whole, so a
    // failed save leaves the old file as it was.
    class BufferFile : public CFile {
    public:
        QByteArray bytes;
        void Write(const void* buffer, UINT count) override
        {
            bytes.append(static_cast<const char*>(buffer), static_cast<qsizetype>(count));
        }
        void Flush() override {}
        uint64_t GetPosition() const override { return static_cast<uint64_t>(bytes.size()); }
        uint64_t GetLength() const override { return static_cast<uint64_t>(bytes.size()); }
    } buffer;
    {
        CArchive archive(&buffer, CArchive::store);
        Serialize(archive);
        archive.Close();
    }
    CFileException error;
    if (!WriteWholeFile(path, buffer.bytes.constData(), static_cast<size_t>(buffer.bytes.size()), &error)) {
        AfxMessageBox(FileFailureText("save", path, error.m_lOsError), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The file holds this text now.
    if (overReadFile) m_nReadLength = m_strText.GetLength();
    return TRUE;
}

void CScanDataDoc::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
        archive << m_strText;
    else
        archive >> m_strText;
}

void CScanDataDoc::OnEditClearAll()
{
    m_strText.Empty();
    UpdateAllViews(nullptr);
}

void CScanDataDoc::OnStopReader()
{
    if (CCaptureApp* app = GetCaptureApp(); app && app->m_serComm.IsOpen()) app->m_serComm.WriteByte(27);
    g_bEscapeAbort = 1;
}
