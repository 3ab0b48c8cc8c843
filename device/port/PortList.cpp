/*
 * Collects the ports from Qt or from a substitute folder, leaves out console terminals, attaches
 * the by-id links, then sorts the result and appends the names from the settings. Paths are
 * compared after their links are resolved, so a link and its device file count as one port. The
 * folder and console overrides are shared state behind one mutex; readers copy them out and do
 * their file work unlocked. A folder that cannot be opened simply yields no entries.
 */
#include "device/port/PortList.h"

#include <QFile>
#include <QSerialPortInfo>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/ioctl.h>
#include <unistd.h>

#include "framework/gui/QtText.h"

namespace fs = std::filesystem;

namespace {

// Guards the folder and both console paths below.
std::mutex g_folderMutex;
std::string g_folder;                        // empty: the machine's own ports
std::string g_consoleActive, g_consoleList;  // empty: the kernel's own files

constexpr const char* kConsoleActive = "/sys/class/tty/console/active";
constexpr const char* kConsoleList = "/proc/consoles";

std::string PortFolder()
{
    std::lock_guard lock(g_folderMutex);
    return g_folder;
}

// Resolves every link in the path, which works only for something that exists. Failure gives an
// empty string, and callers must test for it before comparing, or two absent paths would pass for
// the same device.
std::string Canonical(const std::string& path)
{
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    return ec ? std::string() : target.string();
}

// The terminals the kernel writes its console to: "ttyS0" of the active file's
// blank-separated names and of the first column of /proc/consoles.
std::set<std::string> ConsoleNames()
{
    std::string active, list;
    {
        // The lock ends with this block, before the files are read.
        std::lock_guard lock(g_folderMutex);
        active = g_consoleActive.empty() ? kConsoleActive : g_consoleActive;
        list = g_consoleList.empty() ? kConsoleList : g_consoleList;
    }
    std::set<std::string> names;
    std::ifstream activeFile(active);
    for (std::string name; activeFile >> name;)
        names.insert(name);
    std::ifstream listFile(list);
    for (std::string line; std::getline(listFile, line);) {
        std::istringstream fields(line);
        // A blank line yields no name, and a file that cannot be opened adds none, so either
        // source may be absent.
        if (std::string name; fields >> name) names.insert(name);
    }
    return names;
}

// Whether a device is one the console is written to: never a port to list, or to probe.
bool IsConsole(const std::set<std::string>& consoles, const std::string& device)
{
    // The console names are bare, such as "ttyS0", so the link is resolved first and only the last
    // part compared; a path that does not resolve is judged by its own name.
    const std::string target = Canonical(device);
    return consoles.contains(fs::path(target.empty() ? device : target).filename().string());
}

bool IsAdapterName(const std::string& name) { return name.starts_with("ttyUSB") || name.starts_with("ttyACM"); }

// Each port's by-id link, found by the device it points at.
void AddStableNames(std::vector<SerialPortInfo>& ports, const std::string& devRoot,
                    const std::set<std::string>& consoles)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(devRoot) / "serial" / "by-id", ec)) {
        const std::string target = Canonical(entry.path().string());
        if (target.empty() || IsConsole(consoles, target)) continue;
        bool named = false;
        for (SerialPortInfo& port : ports) {
            // Compares resolved paths, because a by-id entry is a link while the port holds the
            // device path as it was found.
            if (Canonical(static_cast<const char*>(port.device)) != target) continue;
            port.byId = entry.path().c_str();
            port.path = port.byId;
            named = true;
        }
        // A device udev names but the list passed over is an adapter all the same.
        if (!named) {
            SerialPortInfo port;
            port.device = target.c_str();
            port.byId = entry.path().c_str();
            port.path = port.byId;
            port.kind = SerialPortInfo::Kind::Adapter;
            ports.push_back(port);
        }
    }
}

// udev's names of a device, shown as the device's path is: in the file system's encoding.
CString Text(const QString& text) { return FromQPath(text.trimmed()); }

// Adapters with stable names, adapters without, UARTs, then the named ports.
int Group(const SerialPortInfo& port)
{
    switch (port.kind) {
    case SerialPortInfo::Kind::Adapter: return port.byId.IsEmpty() ? 1 : 0;
    case SerialPortInfo::Kind::Uart: return 2;
    case SerialPortInfo::Kind::Named: break;
    }
    return 3;
}

}  // namespace

int ComparePortNames(const CString* a, const CString* b)
{
    // Length goes first so that numbers sort by size: /dev/ttyUSB2 comes before /dev/ttyUSB10,
    // which a plain text comparison would reverse.
    if (a->GetLength() != b->GetLength()) return a->GetLength() < b->GetLength() ? -1 : 1;
    return a->CompareNoCase(*b);
}

bool SerialDeviceAnswers(const std::string& path)
{
    // The UART type the kernel found, 0 for none; read without opening the port,
    // since an open raises the modem lines of whatever is attached.
    std::ifstream type("/sys/class/tty/" + fs::path(path).filename().string() + "/type");
    int uart = -1;
    // A readable type settles the question here; only when the file is missing or holds no number
    // is the device opened.
    if (type >> uart) return uart != PORT_UNKNOWN;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the program's controlling terminal.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // a UART slot without hardware fails with EIO
    serial_struct info{};
    // A device that opens but does not support this query counts as answering; only an explicit
    // PORT_UNKNOWN rules it out.
    bool answers = ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    close(fd);
    return answers;
}

CString SerialPortInfo::Description() const
{
    if (!byId.IsEmpty()) return fs::path(static_cast<const char*>(byId)).filename().c_str();
    if (device.IsEmpty()) return "not connected";
    // Joins whatever parts are known: vendor "V", product "P" and serial number 12 give "V P,
    // serial 12", and the number alone gives "serial 12".
    CString text = vendor;
    if (!product.IsEmpty()) text += (text.IsEmpty() ? "" : " ") + product;
    if (!serialNumber.IsEmpty()) text += (text.IsEmpty() ? "serial " : ", serial ") + serialNumber;
    if (text.IsEmpty() && kind == Kind::Uart) text = "built-in serial port";
    return text;
}

std::vector<SerialPortInfo> PortsInFolder(const std::string& devRoot,
                                          const std::function<bool(const std::string&)>& answers)
{
    std::vector<SerialPortInfo> ports;
    const std::set<std::string> consoles = ConsoleNames();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(devRoot, ec)) {
        const std::string name = entry.path().filename().string();
        const bool adapter = IsAdapterName(name);
        // The length test refuses a bare "ttyS" without a number.
        const bool uart = name.starts_with("ttyS") && name.size() > 4;
        // The console test must stay ahead of answers, which may open the device.
        if ((!adapter && !uart) || IsConsole(consoles, entry.path().string())) continue;
        // Only UART names are asked; an adapter's node is listed on its name alone.
        if (uart && !answers(entry.path().string())) continue;
        SerialPortInfo port;
        port.device = entry.path().c_str();
        port.path = port.device;
        port.kind = adapter ? SerialPortInfo::Kind::Adapter : SerialPortInfo::Kind::Uart;
        ports.push_back(port);
    }
    AddStableNames(ports, devRoot, consoles);
    return ports;
}

std::vector<SerialPortInfo> SystemPorts()
{
    std::vector<SerialPortInfo> ports;
    const std::set<std::string> consoles = ConsoleNames();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortInfo port;
        port.device = QFile::encodeName(info.systemLocation()).constData();
        // Dropped before SerialDeviceAnswers below can open it.
        if (IsConsole(consoles, static_cast<const char*>(port.device))) continue;
        port.path = port.device;
        // Either sign is enough: a USB vendor number, or an adapter's name where Qt reports no
        // vendor.
        const bool adapter = info.hasVendorIdentifier() || IsAdapterName(info.portName().toStdString());
        port.kind = adapter ? SerialPortInfo::Kind::Adapter : SerialPortInfo::Kind::Uart;
        // Qt passes over UART slots without hardware only where it knows the driver.
        if (!adapter && !SerialDeviceAnswers(static_cast<const char*>(port.device))) continue;
        port.vendor = Text(info.manufacturer());
        port.product = Text(info.description());
        port.serialNumber = Text(info.serialNumber());
        ports.push_back(port);
    }
    AddStableNames(ports, "/dev", consoles);
    return ports;
}

std::vector<SerialPortInfo> OrderSerialPorts(std::vector<SerialPortInfo> ports, const CStringArray& extra)
{
    // Group decides first; within the first group the by-id names are compared as text, elsewhere
    // the paths by length and then text. Ports that compare equal keep their incoming order.
    std::stable_sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
        if (Group(a) != Group(b)) return Group(a) < Group(b);
        if (Group(a) == 0) return a.byId.CompareNoCase(b.byId) < 0;
        return ComparePortNames(&a.path, &b.path) < 0;
    });
    // Extras are appended after the sort, so they keep the order of the settings. Each is added to
    // the list being searched, so a second extra for the same device is found and skipped.
    for (int i = 0; i < extra.GetSize(); ++i) {
        if (extra[i].IsEmpty()) continue;
        const std::string device = Canonical(static_cast<const char*>(extra[i]));
        // A name that resolves to nothing can match only by its exact path; without the empty test
        // it would match any other port whose device is gone.
        const bool listed = std::any_of(ports.begin(), ports.end(), [&](const SerialPortInfo& port) {
            return port.path == extra[i] ||
                   (!device.empty() && Canonical(static_cast<const char*>(port.device)) == device);
        });
        if (listed) continue;
        SerialPortInfo port;
        port.path = extra[i];
        // Empty for a name that does not resolve, which Description shows as "not connected".
        port.device = device.c_str();
        ports.push_back(port);
    }
    return ports;
}

std::vector<SerialPortInfo> ListSerialPorts(const CStringArray& extra)
{
    const std::string folder = PortFolder();
    return OrderSerialPorts(folder.empty() ? SystemPorts() : PortsInFolder(folder), extra);
}

void SetPortFolder(const std::string& devRoot)
{
    std::lock_guard lock(g_folderMutex);
    g_folder = devRoot;
}

void SetConsoleFiles(const std::string& active, const std::string& consoles)
{
    // Both paths change under one lock, so ConsoleNames cannot pair a new one with an old one.
    std::lock_guard lock(g_folderMutex);
    g_consoleActive = active;
    g_consoleList = consoles;
}

std::string PortDeviceFolder()
{
    const std::string folder = PortFolder();
    return folder.empty() ? std::string("/dev") : folder;
}

CString StablePortName(const CString& path)
{
    const std::string target = Canonical(static_cast<const char*>(path));
    // A path that names nothing present comes back unchanged, as does a device without a link.
    if (target.empty()) return path;
    const fs::path byId = fs::path(PortDeviceFolder()) / "serial" / "by-id";
    // A by-id path is kept as given, even if another link to the same device sorts before it.
    if (fs::path(static_cast<const char*>(path)).parent_path() == byId) return path;
    std::error_code ec;
    std::vector<std::string> links;
    for (const auto& entry : fs::directory_iterator(byId, ec))
        if (Canonical(entry.path().string()) == target) links.push_back(entry.path().string());
    if (links.empty()) return path;
    // Several links (one per interface of a device): the first by name, the same every time.
    std::sort(links.begin(), links.end());
    return links.front().c_str();
}

bool SamePortDevice(const CString& a, const CString& b)
{
    // Equal paths name one device even when it is absent, but two empty paths do not.
    if (a == b) return !a.IsEmpty();
    const std::string target = Canonical(static_cast<const char*>(a));
    // One resolved path must be non-empty, or two different absent devices would compare equal.
    return !target.empty() && target == Canonical(static_cast<const char*>(b));
}
