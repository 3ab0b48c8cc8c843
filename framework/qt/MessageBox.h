#pragma once
// The one message-box function. Every message box of the program goes through
// AfxMessageBox, so a test can put a recorder in place of the dialog, read the
// exact texts and script the answers.
#include <QWidget>
#include <functional>
#include <vector>

#include "framework/CString.h"
#include "framework/MessageBoxTypes.h"
#include "framework/Types.h"

struct MessageBoxCall {
    CString text;
    CString caption;
    UINT type = MB_OK;
    // When set, the box also closes by itself once this holds, answering answer.
    std::function<bool()> answeredWhen;
    int answer = 0;
};

// Shows a modal message box and returns the button chosen. An empty caption
// means MessageBoxTitle. UI thread only.
int AfxMessageBox(const CString& text, UINT type = MB_OK, const CString& caption = CString(),
                  QWidget* parent = nullptr);

// As AfxMessageBox, and the box closes by itself, answering answer, once
// answeredWhen holds (asked every 100 ms while it is up): a question the
// program's own events can settle.
int AfxMessageBoxUntil(const CString& text, UINT type, const CString& caption, QWidget* parent,
                       std::function<bool()> answeredWhen, int answer);

// The title of a box shown without a caption: the application's title.
CString MessageBoxTitle();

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
