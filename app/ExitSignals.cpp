#include "app/ExitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr int kCaught[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's write end, for the handler; -1 while nothing catches.
volatile sig_atomic_t g_writeEnd = -1;

void OnSignal(int signal)
{
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that will be read.
    if (g_writeEnd >= 0) (void)!write(g_writeEnd, &number, 1);
    errno = saved;
}

}  // namespace

CExitSignals::CExitSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_readEnd = ends[0];
    g_writeEnd = ends[1];
    m_pNotifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CExitSignals::Drain);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The port's reads and waits go on where a signal interrupts them.
    action.sa_flags = SA_RESTART;
    for (const int signal : kCaught)
        sigaction(signal, &action, nullptr);
}

CExitSignals::~CExitSignals()
{
    if (m_readEnd < 0) return;
    for (const int signal : kCaught)
        std::signal(signal, SIG_DFL);
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    close(writeEnd);
    close(m_readEnd);
}

void CExitSignals::SetReceiver(std::function<void(int signal)> receiver)
{
    m_receiver = std::move(receiver);
    if (m_receiver && m_unheard != 0) m_receiver(std::exchange(m_unheard, 0));
}

void CExitSignals::Drain()
{
    unsigned char number = 0;
    while (read(m_readEnd, &number, 1) == 1) {
        if (m_receiver)
            m_receiver(number);
        else
            m_unheard = number;
    }
}
