#include "app/DeviceWatcher.h"

#include <cerrno>
#include <climits>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "device/port/SerComm.h"
#include "framework/ScopedValue.h"

namespace {

constexpr uint32_t kArrival = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kRemoval = IN_DELETE | IN_MOVED_FROM;
// udev gives a new node its owner and mode after making it.
constexpr uint32_t kChanged = IN_ATTRIB;

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The device file the port names in its settings, open or kept for a re-plug.
std::string PortDevice(const CSerComm& port)
{
    const CString& path = port.GetDevicePath();
    if (!path.IsEmpty() && path[0] == '/') return static_cast<const char*>(path);
    return {};
}

// Which file a path names now; empty when there is none.
std::string NodeOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
}

}  // namespace

CDeviceWatcher::CDeviceWatcher(CSerComm* port, QObject* parent) : QObject(parent), m_port(port)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return;
    Watch(kDeviceFolder);
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { ProcessEvents(); });
}

CDeviceWatcher::~CDeviceWatcher()
{
    m_notifier.reset();
    if (m_fd >= 0) ::close(m_fd);
}

void CDeviceWatcher::Watch(const std::string& folder)
{
    if (m_fd < 0 || folder.empty()) return;
    for (const auto& [wd, watched] : m_folders)
        if (watched == folder) return;
    int wd = inotify_add_watch(m_fd, folder.c_str(), kArrival | kRemoval | kChanged | IN_ONLYDIR);
    if (wd >= 0) m_folders[wd] = folder;
}

void CDeviceWatcher::FollowPort()
{
    // A failed re-open shows a modal message box, whose loop would otherwise
    // deliver the next events in the middle of this handler.
    const ScopedValue handling(m_handling, true);
    if (!m_port || handling.Saved()) return;
    const std::string device = PortDevice(*m_port);
    const std::string folder = FolderOf(device);
    if (!device.empty() && folder != kDeviceFolder) {
        m_followed = device;
        Watch(folder);
    }
    // A kept port whose device exists again re-opens; OnPortArrival checks the
    // rest. Tried once for each new file, so a device that cannot be opened is
    // not asked again on every idle pass.
    if (m_port->IsOpen() || m_port->GetReplugSettings().IsEmpty() || device.empty()) return;
    const std::string node = NodeOf(device);
    if (node.empty() || node == m_triedNode) return;
    m_triedNode = node;
    m_port->OnPortArrival(device.c_str());
}

bool CDeviceWatcher::Report(const std::string& folder, const std::string& name, uint32_t mask)
{
    const std::string path = folder + "/" + name;
    // Outside /dev only the followed device matters; /tmp sees every file of the machine.
    if (folder != kDeviceFolder && path != m_followed) return false;
    if (mask & kRemoval)
        m_port->OnPortRemoved(path.c_str());
    else
        m_port->OnPortArrival(path.c_str());
    return true;
}

int CDeviceWatcher::ProcessEvents()
{
    const ScopedValue handling(m_handling, true);
    if (m_fd < 0 || !m_port || handling.Saved()) return 0;
    if (m_notifier) m_notifier->setEnabled(false);
    int reported = 0;
    bool any = false;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (true) {
        ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more waits
        for (char* p = buffer; p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            p += sizeof(inotify_event) + event->len;
            any = true;
            if (event->mask & IN_IGNORED) {
                m_folders.erase(event->wd);  // the folder itself went away
                continue;
            }
            auto folder = m_folders.find(event->wd);
            if (folder == m_folders.end() || event->len == 0 || !(event->mask & (kArrival | kRemoval))) continue;
            if (Report(folder->second, event->name, event->mask)) ++reported;
        }
    }
    if (any) m_port->OnDevNodesChanged();
    if (m_notifier) m_notifier->setEnabled(true);
    return reported;
}
