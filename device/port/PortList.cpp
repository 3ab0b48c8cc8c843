#include "device/port/PortList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

int ComparePortNames(const CString* a, const CString* b)
{
    if (a->GetLength() != b->GetLength()) return a->GetLength() < b->GetLength() ? -1 : 1;
    return a->CompareNoCase(*b);
}

bool SerialDeviceAnswers(const std::string& path)
{
    // The UART type the kernel found, 0 for none; read without opening the port,
    // since an open raises the modem lines of whatever is attached.
    std::ifstream type("/sys/class/tty/" + fs::path(path).filename().string() + "/type");
    int uart = -1;
    if (type >> uart) return uart != PORT_UNKNOWN;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // a UART slot without hardware fails with EIO
    serial_struct info{};
    bool answers = ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type != PORT_UNKNOWN;
    close(fd);
    return answers;
}

CStringArray ListSerialPorts(const CStringArray& extra, const std::string& devRoot,
                             const std::function<bool(const std::string&)>& answers)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(devRoot, ec)) {
        std::string name = entry.path().filename().string();
        bool usb = name.starts_with("ttyUSB") || name.starts_with("ttyACM");
        bool uart = name.starts_with("ttyS") && name.size() > 4;
        if (!usb && !uart) continue;
        if (uart && !answers(entry.path().string())) continue;
        found.push_back(entry.path().string());
    }
    // Stable names in place of the kernel's, which change with the plugging order.
    for (const auto& entry : fs::directory_iterator(fs::path(devRoot) / "serial" / "by-id", ec)) {
        std::error_code rc;
        fs::path target = fs::canonical(entry.path(), rc);
        if (rc) continue;
        for (auto& f : found) {
            std::error_code fc;
            if (fs::canonical(f, fc) == target && !fc) f = entry.path().string();
        }
    }
    CStringArray list;
    for (const auto& f : found)
        list.Add(CString(f.c_str()));
    for (int i = 0; i < extra.GetSize(); ++i) {
        bool listed = false;
        for (int j = 0; j < list.GetSize(); ++j)
            listed = listed || list[j] == extra[i];
        if (!listed && !extra[i].IsEmpty()) list.Add(extra[i]);
    }
    std::vector<CString> sorted;
    for (int i = 0; i < list.GetSize(); ++i)
        sorted.push_back(list[i]);
    std::sort(sorted.begin(), sorted.end(),
              [](const CString& a, const CString& b) { return ComparePortNames(&a, &b) < 0; });
    CStringArray out;
    for (const auto& s : sorted)
        out.Add(s);
    return out;
}
