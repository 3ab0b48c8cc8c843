#pragma once
// The signals that end a session: SIGTERM (a logout, a service manager),
// SIGHUP (the terminal or the session gone) and SIGINT (Ctrl+C). Caught, so
// that the program ends through its event loop as File > Exit ends it, with
// its port locks and hand-over socket removed and its settings written,
// instead of dying where it stands. The handler only writes the signal's
// number to a pipe; a notifier reads the pipe on the main thread.
#include <QObject>

#include <functional>

class QSocketNotifier;

class CExitSignals : public QObject {
public:
    // Catches the three signals from now on (one catcher in a process).
    explicit CExitSignals(QObject* parent = nullptr);
    // Their default actions come back.
    ~CExitSignals() override;
    CExitSignals(const CExitSignals&) = delete;
    CExitSignals& operator=(const CExitSignals&) = delete;

    // Told of every signal caught, on the event loop; one caught before there
    // was a receiver is told to the first one given.
    void SetReceiver(std::function<void(int signal)> receiver);

private:
    void Drain();

    int m_readEnd = -1;
    QSocketNotifier* m_pNotifier = nullptr;
    std::function<void(int)> m_receiver;
    int m_unheard = 0;  // the last signal that came before the receiver
};
