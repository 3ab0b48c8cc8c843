#pragma once
// For a test of an open that must not wait: should an open of the FIFO wait for
// a writer, the FIFO is opened for writing after a bound (and again after each
// further bound), so that the open returns and the test fails instead of
// hanging. Stop says whether that was needed.
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

class FifoWriterOnTimeOut {
public:
    explicit FifoWriterOnTimeOut(std::string fifo) : m_thread([this, fifo = std::move(fifo)] { Watch(fifo); }) {}
    ~FifoWriterOnTimeOut() { Stop(); }
    FifoWriterOnTimeOut(const FifoWriterOnTimeOut&) = delete;
    FifoWriterOnTimeOut& operator=(const FifoWriterOnTimeOut&) = delete;

    // Whether an open of the FIFO had to be ended by writing.
    bool Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
        return m_wrote;
    }

private:
    void Watch(const std::string& fifo)
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; })) {
            m_wrote = true;
            lock.unlock();
            std::ofstream(fifo) << "";  // waits for the open that waits
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_wrote = false;
    std::thread m_thread;
};
