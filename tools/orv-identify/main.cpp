// orv-identify: wakes and identifies the device on a serial port (or the
// simulator's pseudo-terminal) and prints what it is and what it can do. The
// frames that go out and the replies that come back are logged on standard
// error, so a person can see where an identification stops.
//
//   orv-identify <port-or-pty> [rate] [--wake-every-command] [--quiet]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devcomm/DeviceCommandHandler.h"
#include "services/MessageBoxes.h"
#include "tools/orv-identify/SerialLink.h"

namespace {

void Usage()
{
    std::fprintf(stderr, "usage: orv-identify <port-or-pty> [rate] [--wake-every-command] [--quiet]\n"
                         "  port-or-pty  a device path (/dev/ttyUSB0, /dev/pts/3) or COMn\n"
                         "  rate         the device's baud rate, 9600 when not given\n"
                         "  --wake-every-command  wake the device before every frame\n"
                         "  --quiet      no frame log on standard error\n");
}

std::string Text(const HSTRING& s) { return std::string(reinterpret_cast<const char*>(s.Buffer), s.Length); }

const char* YesNo(bool b) { return b ? "yes" : "no"; }

void Stop(int) { CSerialLink::StopRequested = true; }

class LineBoxes : public IMessageBoxes {
public:
    int Show(const CString& text, UINT, const CString&) override
    {
        std::fprintf(stderr, "orv-identify: %s\n", static_cast<const char*>(text));
        return IDOK;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string port;
    long rate = 9600;
    bool wakeEvery = false;
    bool quiet = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--wake-every-command") {
            wakeEvery = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "-h" || a == "--help") {
            Usage();
            return 0;
        } else if (positional == 0) {
            port = a;
            ++positional;
        } else if (positional == 1) {
            char* end = nullptr;
            rate = std::strtol(a.c_str(), &end, 10);
            if (!end || *end != '\0' || rate <= 0) {
                std::fprintf(stderr, "orv-identify: not a baud rate: %s\n", a.c_str());
                return 2;
            }
            ++positional;
        } else {
            Usage();
            return 2;
        }
    }
    if (port.empty()) {
        Usage();
        return 2;
    }

    // The port's own complaints come as message boxes; here they are lines.
    static LineBoxes boxes;
    SetMessageBoxes(&boxes);
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);

    CSerialLink link(quiet ? nullptr : stderr);
    if (int opened = link.Open(port, rate); opened != 0) {
        std::fprintf(stderr, "orv-identify: cannot open %s at %ld (%d)\n", port.c_str(), rate, opened);
        return 2;
    }
    HDEVICE_COMMAND_HANDLER handler(&link, &link);
    handler.WakeupOnEveryCommand = wakeEvery;

    // A wake-up that the device answers identifies it.
    const bool awake = handler.WakeupDevice();
    link.FlushLog();
    if (!awake) {
        std::printf("No device answered on %s at %ld.\n", port.c_str(), rate);
        return 1;
    }
    if (link.Detections() == 0) {
        std::printf("The device on %s answered the wake-up but its identification failed.\n", port.c_str());
        return 1;
    }
    std::printf("Device identified on %s at %ld\n", port.c_str(), rate);
    std::printf("  Product name:      %s\n",
                handler.ProductName().Length ? Text(handler.ProductName()).c_str() : "(unknown)");
    std::printf("  Revision:          %s\n",
                handler.Revision().Length ? Text(handler.Revision()).c_str() : "(unknown)");
    std::printf("  Matrix commands:   %s\n", YesNo(handler.SupportsMatrixCommands(false)));
    std::printf("  Image ship:        %s\n", YesNo(handler.SupportsImageShip(false)));
    std::printf("  Aztec symbols:     %s\n", YesNo(handler.SupportsAztecSymbols(false)));
    std::string addresses;
    for (int i = 0; i < handler.ScannerAddressCount(); ++i)
        addresses += (i ? ", " : "") + Text(*handler.ListedScannerAddress(i));
    std::printf("  Scanner addresses: %s\n", addresses.empty() ? "(none)" : addresses.c_str());
    return 0;
}
