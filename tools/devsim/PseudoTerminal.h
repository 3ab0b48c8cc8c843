#pragma once
// The simulator's pseudo-terminal: the master side it answers on, and its own
// open of the terminal side, through which it reads the host's line settings.
// The terminal side is opened before any host can lock it exclusively.
#include <optional>
#include <string>
#include <termios.h>

namespace devsim {

class PseudoTerminal {
public:
    // Throws std::system_error when no pseudo-terminal can be made. With a link
    // path, a symbolic link to the terminal side is made there (replacing a link
    // that is already there; any other file is left alone and is an error).
    explicit PseudoTerminal(const std::string& linkPath = {});
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int MasterFd() const { return m_master; }
    const std::string& TerminalPath() const { return m_terminalPath; }
    const std::string& LinkPath() const { return m_linkPath; }
    // The path a host should open: the link when there is one.
    const std::string& HostPath() const { return m_linkPath.empty() ? m_terminalPath : m_linkPath; }

    // The host's current settings of the terminal side.
    std::optional<termios> HostTermios() const;

    // Pulls the plug: closes both sides and removes the link; the host's reads
    // and writes then fail as on a removed USB adapter.
    void HangUp();
    bool IsHungUp() const { return m_master < 0; }

private:
    int m_master = -1;
    int m_terminal = -1;
    std::string m_terminalPath;
    std::string m_linkPath;
};

}  // namespace devsim
