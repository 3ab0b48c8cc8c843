#include "tools/devsim/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace devsim {
namespace {

[[noreturn]] void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PseudoTerminal::PseudoTerminal(const std::string& linkPath)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0) Fail("posix_openpt");
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        int e = errno;
        close(m_master);
        errno = e;
        Fail("pseudo-terminal set-up");
    }
    m_terminalPath = name;
    m_terminal = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_terminal < 0) {
        int e = errno;
        close(m_master);
        errno = e;
        Fail("open terminal side");
    }
    // A fresh terminal side cooks its input; a device line is raw until the host says otherwise.
    termios t{};
    if (tcgetattr(m_terminal, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m_terminal, TCSANOW, &t);
    }
    if (!linkPath.empty()) {
        struct stat st {};
        if (lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                close(m_terminal);
                close(m_master);
                errno = EEXIST;
                Fail("link path exists and is no link");
            }
            unlink(linkPath.c_str());
        }
        if (symlink(m_terminalPath.c_str(), linkPath.c_str()) != 0) {
            int e = errno;
            close(m_terminal);
            close(m_master);
            errno = e;
            Fail("symlink");
        }
        m_linkPath = linkPath;
    }
}

PseudoTerminal::~PseudoTerminal() { HangUp(); }

std::optional<termios> PseudoTerminal::HostTermios() const
{
    termios t{};
    if (m_terminal < 0 || tcgetattr(m_terminal, &t) != 0) return std::nullopt;
    return t;
}

void PseudoTerminal::HangUp()
{
    if (m_master < 0) return;
    if (!m_linkPath.empty()) {
        // Only our own link: another simulator may have taken the path since.
        char target[256];
        ssize_t n = readlink(m_linkPath.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == m_terminalPath) unlink(m_linkPath.c_str());
    }
    if (m_terminal >= 0) close(m_terminal);
    if (m_master >= 0) close(m_master);
    m_terminal = m_master = -1;
}

}  // namespace devsim
