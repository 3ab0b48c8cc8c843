#pragma once
// A full disk for the tests: while a FileSizeLimit lives, no file of this
// process grows past the given size. A write beyond it fails with EFBIG (the
// signal that would end the process is ignored), as a write to a full disk
// fails with ENOSPC; a write that straddles the limit is cut short first.
//
//   FileSizeLimit full(8192);
//   if (!full.Active()) GTEST_SKIP() << full.Why();

#include <csignal>
#include <string>

#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0) return;
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_active =
            (m_saved.rlim_max == RLIM_INFINITY || m_saved.rlim_max >= bytes) && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active) setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_signal != SIG_ERR) std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Active() const { return m_active; }
    static std::string Why() { return "no file-size limit (RLIMIT_FSIZE) can be set here to stand for a full disk"; }

private:
    rlimit m_saved{};
    void (*m_signal)(int) = SIG_ERR;
    bool m_active = false;
};
