#pragma once
// The one message-box function. Every message box of the program goes through
// AfxMessageBox, so a test can put a recorder in place of the dialog, read the
// exact texts and script the answers.
#include <QWidget>
#include <functional>
#include <vector>

#include "framework/CString.h"
#include "framework/Types.h"

// Buttons (one of), icon (one of) and default button, or-ed together.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;

// Answers: the button chosen.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxCall {
    CString text;
    CString caption;
    UINT type = MB_OK;
};

// Shows a modal message box and returns the button chosen. An empty caption
// means MessageBoxTitle. UI thread only.
int AfxMessageBox(const CString& text, UINT type = MB_OK, const CString& caption = CString(),
                  QWidget* parent = nullptr);

// The title of a box shown without a caption: the application's title.
CString MessageBoxTitle();

// The buttons a type offers, in order, and the answer its default button gives.
std::vector<int> MessageBoxButtons(UINT type);
int MessageBoxDefaultAnswer(UINT type);

// Puts a handler in place of the dialog; returns the one it replaced. An empty
// handler brings the dialog back.
using MessageBoxHandler = std::function<int(const MessageBoxCall&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// For tests: while it lives, message boxes are recorded, not shown, and answered
// with the scripted answers in turn, then with each box's default button.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void Answer(int id) { m_answers.push_back(id); }
    const std::vector<MessageBoxCall>& Calls() const { return m_calls; }
    std::vector<CString> Texts() const;

private:
    MessageBoxHandler m_previous;
    std::vector<MessageBoxCall> m_calls;
    std::vector<int> m_answers;
};
