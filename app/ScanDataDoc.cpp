#include "app/ScanDataDoc.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "app/CaptureApp.h"
#include "app/MessagePump.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/QtText.h"
#include "framework/qt/WinApp.h"

ORV_IMPLEMENT_CREATABLE_CLASS(CScanDataDoc, CDocument)

namespace {

constexpr char kAck = 0x06;

// "\r\n" after every occurrence of marker; offset says how far past the
// marker's end the pair goes (clamped to the text's end).
void BreakAfter(CString& text, const CString& marker, int offset) {
    const int length = marker.GetLength();
    int at = text.Find(marker);
    while (at >= 0) {
        const int insert = std::min(at + length + offset, text.GetLength());
        text.Insert(insert, "\r\n");
        at = text.Find(marker, at + length);
    }
}

}  // namespace

bool ExpandControlCharsSetting() {
    const CWinApp* app = AfxGetApp();
    return !app || app->GetProfileInt(CCaptureApp::kSettings, "Expand Control Chars", 1) != 0;
}

void CScanDataDoc::AppendText(const CString& text) { AppendText(text, ExpandControlCharsSetting()); }

void CScanDataDoc::AppendText(const CString& text, bool expanded) {
    CString piece = text;
    BreakAfter(piece, kSpelledCrLf, 0);
    BreakAfter(piece, expanded ? CString(kSpelledAck) : CString(kAck), 1);
    if (piece.GetLength() + m_strText.GetLength() > kMaxText) m_strText = m_strText.Right(kKeptOnCap);
    m_strText += piece;
    UpdateAllViews(nullptr);
}

BOOL CScanDataDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) return FALSE;
    UpdateAllViews(nullptr);
    return TRUE;
}

BOOL CScanDataDoc::OnOpenDocument(const char* path) {
    // A saved scan text is not read back; only the file's name is taken.
    if (!QFileInfo(QString::fromLocal8Bit(path)).isFile()) return FALSE;
    SetPathName(path);
    UpdateAllViews(nullptr);
    return TRUE;
}

BOOL CScanDataDoc::OnSaveDocument(const char* path) {
    // The archive goes to a buffer first and the file is replaced whole, so a
    // failed save leaves the old file as it was.
    class BufferFile : public CFile {
    public:
        QByteArray bytes;
        void Write(const void* buffer, UINT count) override {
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
    QSaveFile file(QString::fromLocal8Bit(path));
    const bool written = file.open(QIODevice::WriteOnly) && file.write(buffer.bytes) == buffer.bytes.size() &&
                         file.commit();
    if (!written) {
        AfxMessageBox(CString("Unable to save ") + path, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void CScanDataDoc::Serialize(CArchive& archive) {
    if (archive.IsStoring()) archive << m_strText;
}

void CScanDataDoc::OnEditClearAll() {
    m_strText.Empty();
    UpdateAllViews(nullptr);
}

void CScanDataDoc::OnStopReader() {
    if (CCaptureApp* app = GetCaptureApp(); app && app->m_serComm.IsOpen()) app->m_serComm.WriteByte(27);
    g_bEscapeAbort = 1;
}
