#pragma once
// Serial ports that come and go, in place of the device-change broadcasts: an
// inotify watch on /dev, and on the folder of the device the application's port
// uses when that lies elsewhere (a simulator's link in /tmp, a by-id link). A
// name created there is a port arrival, a name deleted a port removal, and after
// every batch of events the port's pending re-open is tried again (device
// nodes changed: a node that udev has not yet given its permissions fails to
// open at its arrival and opens a moment later). The serial port does the
// matching; events come in order here, so nothing is held back.
//
// User-interface thread only: a socket notifier reads the events from Qt's loop.
#include <QObject>
#include <QSocketNotifier>
#include <map>
#include <memory>
#include <string>

class CSerComm;

class CDeviceWatcher : public QObject {
public:
    static constexpr const char* kDeviceFolder = "/dev";

    explicit CDeviceWatcher(CSerComm* port, QObject* parent = nullptr);
    ~CDeviceWatcher() override;
    CDeviceWatcher(const CDeviceWatcher&) = delete;
    CDeviceWatcher& operator=(const CDeviceWatcher&) = delete;

    // False when inotify is not available; the program then simply sees no re-plug.
    bool IsWatching() const { return m_fd >= 0; }

    // Watches the folder of the port's device (open, or kept for a re-plug)
    // when it lies outside /dev, and re-opens a kept port whose device is back
    // although no event said so (it came before its folder was watched).
    void FollowPort();

    // Handles the events waiting now; the number of names reported to the port.
    int ProcessEvents();

private:
    void Watch(const std::string& folder);
    bool Report(const std::string& folder, const std::string& name, uint32_t mask);

    CSerComm* m_port;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<int, std::string> m_folders;  // watch descriptor -> folder
    std::string m_followed;                // the device file followed outside /dev
    std::string m_triedNode;               // the file a catch-up re-open was last tried on
    bool m_handling = false;
};
