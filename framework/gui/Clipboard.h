#pragma once
// The system clipboard as a command uses it: opened for the command, read or
// replaced, closed again when the object goes. Qt's clipboard has no step
// that can fail while another program holds it, as the desktop's clipboards
// of other systems do; a hook stands where that failure would come from, so
// that a test can make opening or emptying fail and see what the command
// does then.
//
//   CClipboard clipboard;
//   if (!clipboard.Open()) { AfxMessageBox("Failed to open Clipboard"); return; }
//   const QMimeData* data = clipboard.Data();
#include <functional>

class QMimeData;

class CClipboard {
public:
    CClipboard() = default;
    ~CClipboard() { Close(); }
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    // False without a GUI application, or when the hook refuses.
    bool Open();
    // Drops what the clipboard holds; false (contents kept) when it is not
    // open or the hook refuses.
    bool Empty();
    // What the clipboard holds; null while it is not open.
    const QMimeData* Data() const;
    // The clipboard takes data in place of its contents (and owns it); data
    // is deleted when the clipboard is not open.
    bool SetData(QMimeData* data);
    void Close() { m_bOpen = false; }
    bool IsOpen() const { return m_bOpen; }

private:
    bool m_bOpen = false;
};

// The steps the hook is asked about, each time one is tried.
enum class ClipboardStep { Open, Empty };
// True lets the step go on. Returns the hook it replaced; an empty one lets
// every step succeed.
using ClipboardHook = std::function<bool(ClipboardStep step)>;
ClipboardHook SetClipboardHook(ClipboardHook hook);
