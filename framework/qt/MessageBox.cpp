/*
 * Runs modal message boxes on QMessageBox and translates between button ids and Qt's standard
 * buttons. Both entry points pack their arguments into a MessageBoxCall and give it to the
 * installed handler if there is one, otherwise to Show, which blocks in a nested event loop until
 * the box closes. The handler is one slot shared by the whole program and has no lock; a recorder
 * fills it while it lives and then puts back what it replaced.
 */
#include "framework/qt/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "framework/qt/MainWindow.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"

namespace {

constexpr int kSettledPollMs = 100;

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

QMessageBox::StandardButton ToQt(int id)
{
    switch (id) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

int Show(const MessageBoxCall& call, QWidget* parent)
{
    // Owned by the main window unless told otherwise, so it opens over it.
    QMessageBox box(parent ? parent : AfxGetMainWnd());
    box.setText(ToQMessage(call.text));
    box.setWindowTitle(ToQString(call.caption.IsEmpty() ? MessageBoxTitle() : call.caption));
    // The icon is one value held in bits 4 to 7, so the field is compared whole, not bit by bit.
    switch (call.type & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<int> ids = MessageBoxButtons(call.type);
    for (int id : ids)
        box.addButton(ToQt(id));
    box.setDefaultButton(ToQt(MessageBoxDefaultAnswer(call.type)));
    // Closing the box (ESC, the close box) answers Cancel where there is one, as the dialogs expect.
    for (int id : ids)
        if (id == IDCANCEL || ids.size() == 1) box.setEscapeButton(ToQt(id));
    QTimer settled;
    // The timer fires inside exec's event loop. Clicking the button, instead of just closing the
    // box, sets clickedButton, so call.answer is returned the same way as a user's choice. It must
    // be one of the box's buttons: otherwise no button is found and the box stays up.
    if (call.answeredWhen) {
        QObject::connect(&settled, &QTimer::timeout, &box, [&box, &call] {
            if (!call.answeredWhen()) return;
            if (QAbstractButton* button = box.button(ToQt(call.answer))) button->click();
        });
        settled.start(kSettledPollMs);
    }
    box.exec();
    settled.stop();
    auto* clicked = box.clickedButton();
    for (int id : ids)
        if (clicked && clicked == box.button(ToQt(id))) return id;
    // No button was clicked: a box with a single button answers with it, any other box with
    // IDCANCEL, even if it shows no Cancel.
    return ids.size() == 1 ? ids[0] : IDCANCEL;
}

}  // namespace

CString MessageBoxTitle()
{
    // The application's title, as the framework gives it; not the program file's name.
    if (const CWinApp* app = AfxGetApp(); app && !app->m_pszAppName.IsEmpty()) return app->m_pszAppName;
    return FromQString(QCoreApplication::applicationName());
}

int AfxMessageBox(const CString& text, UINT type, const CString& caption, QWidget* parent)
{
    MessageBoxCall call{text, caption, type, {}, 0};
    if (Handler()) return Handler()(call);
    return Show(call, parent);
}

int AfxMessageBoxUntil(const CString& text, UINT type, const CString& caption, QWidget* parent,
                       std::function<bool()> answeredWhen, int answer)
{
    MessageBoxCall call{text, caption, type, std::move(answeredWhen), answer};
    // The handler gets answeredWhen unasked, since the polling is done in Show.
    if (Handler()) return Handler()(call);
    return Show(call, parent);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(Handler());
    // The move above leaves the slot in an unspecified state, so it must be assigned even when the
    // new handler is empty.
    Handler() = std::move(handler);
    return previous;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    // The handler captures this, so the recorder must stay at its address. With IDNO and IDYES
    // scripted, three boxes get IDNO, IDYES and then the third one's default.
    m_previous = SetMessageBoxHandler([this](const MessageBoxCall& call) {
        m_calls.push_back(call);
        if (m_answers.empty()) return MessageBoxDefaultAnswer(call.type);
        int answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    });
}

// Nested recorders must end in reverse order, since each restores the handler it found.
MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(std::move(m_previous)); }

std::vector<CString> MessageBoxRecorder::Texts() const
{
    std::vector<CString> texts;
    for (const auto& c : m_calls)
        texts.push_back(c.text);
    return texts;
}
