/*
 * Keeps the program's windows responsive during a script run and decides when the run must end.
 * The constructor makes its object the current run, KeepGoing forwards to it, and Poll pumps
 * messages and reads the shared abort flag, which the Stop button and Esc set. Objects must end in
 * reverse order of creation, as each restores the run before it.
 */
#include "workbench/ScriptTestRun.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

#include "framework/qt/WindowPlace.h"
#include "services/MessagePump.h"

namespace {

CScriptTestRun* g_pCurrentRun = nullptr;

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Esc in the window is a stop, never a close that leaves the run going.
class RunningWindow : public QDialog {
public:
    explicit RunningWindow(QWidget* owner) : QDialog(owner) {}
    void reject() override { g_bEscapeAbort = 1; }
};

}  // namespace

CScriptTestRun::CScriptTestRun(QWidget* owner) : m_pOwner(owner), m_nLastPump(NowMs()), m_pOuter(g_pCurrentRun)
{
    // A flag left set from earlier would stop this run at its first poll.
    g_bEscapeAbort = 0;
    g_pCurrentRun = this;
}

CScriptTestRun::~CScriptTestRun()
{
    g_pCurrentRun = m_pOuter;
    // The stop was this run's: no later command should see it.
    if (m_bStopped) g_bEscapeAbort = 0;
}

bool CScriptTestRun::KeepGoing() { return g_pCurrentRun ? g_pCurrentRun->Poll() : true; }

bool CScriptTestRun::Poll()
{
    if (m_bStopped) return false;
    const long long now = NowMs();
    // Last pumped at 1000, a poll at 1010 skips this and one at 1025 pumps. The window opens just
    // before the first pump, so a run that ends sooner shows none.
    if (now - m_nLastPump >= kPumpMs) {
        if (!m_pWindow) OpenWindow();
        PumpPendingMessages();
        // Read again, so that time spent in the pump does not count towards the next interval.
        m_nLastPump = NowMs();
    }
    if (g_bEscapeAbort) m_bStopped = true;
    return !m_bStopped;
}

void CScriptTestRun::OpenWindow()
{
    auto window = std::make_unique<RunningWindow>(m_pOwner);
    window->setObjectName(kWindowName);
    window->setWindowTitle(QStringLiteral("Script Test"));
    auto* text = new QLabel(QStringLiteral("The script is running on the sample data.\nPress Esc or Stop to end it."));
    auto* stop = new QPushButton(QStringLiteral("Stop"));
    stop->setObjectName(kStopName);
    stop->setDefault(true);
    QObject::connect(stop, &QPushButton::clicked, [] { g_bEscapeAbort = 1; });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stop);
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(text);
    layout->addLayout(buttons);
    // Nothing else of the program takes input while the run holds its thread.
    window->setWindowModality(Qt::ApplicationModal);
    window->adjustSize();
    CenterOnOwner(window.get());
    window->show();
    stop->setFocus();
    m_pWindow = std::move(window);
}
