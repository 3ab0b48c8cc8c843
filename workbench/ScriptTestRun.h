#pragma once
// A test run that the user can stop. A script may never end by itself, and the
// run holds the user-interface thread, so the processor's idle callback and the
// run's waits come here: at most every kPumpMs they let the program's messages
// through, and the first time they do, a window with a Stop button opens over
// the developer window and holds the program's other windows until the run
// ends. Stop or Esc ends the run; the script and its sample stay as they were.
#include <memory>

class QWidget;
class QDialog;

class CScriptTestRun {
public:
    static constexpr int kPumpMs = 25;
    // The button's and the window's object names, for tests.
    static constexpr const char* kWindowName = "ScriptTestRunning";
    static constexpr const char* kStopName = "ScriptTestStop";
    static constexpr const char* kStoppedText = "\r\nThe test run was stopped before the script ended.\r\n";

    explicit CScriptTestRun(QWidget* owner);
    ~CScriptTestRun();
    CScriptTestRun(const CScriptTestRun&) = delete;
    CScriptTestRun& operator=(const CScriptTestRun&) = delete;

    bool Stopped() const { return m_bStopped; }

    // The run in progress lets messages through when they are due; false once
    // it has been stopped. Without a run in progress: true, nothing pumped.
    static bool KeepGoing();

private:
    bool Poll();
    void OpenWindow();

    QWidget* m_pOwner;
    std::unique_ptr<QDialog> m_pWindow;
    long long m_nLastPump;
    bool m_bStopped = false;
    CScriptTestRun* m_pOuter;
};
