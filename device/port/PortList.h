#pragma once
// The serial ports present, in the order "COMn" counts them when no setting
// names its device: USB and ACM adapters first, by their stable
// /dev/serial/by-id names, then the built-in UARTs that have hardware, then the
// ports the settings name themselves. A terminal the kernel writes its console
// to is none of them, and is never opened to ask. Qt Serial Port finds the
// machine's ports and what udev knows of each; the port itself is CSerComm's.
#include <functional>
#include <string>
#include <vector>

#include "framework/CString.h"
#include "framework/CStringArray.h"

// A shorter name sorts first; names of equal length compare without regard to case.
int ComparePortNames(const CString* a, const CString* b);

// Whether a built-in UART device has hardware behind it.
bool SerialDeviceAnswers(const std::string& path);

// One port and what the system knows of it.
struct SerialPortInfo {
    CString path;    // what its "COMn" opens: the by-id link where one names it, else the device
    CString device;  // the device file itself (/dev/ttyUSB0); empty when path names nothing present
    CString byId;    // the /dev/serial/by-id link, empty without one
    enum class Kind { Adapter, Uart, Named };  // a USB or ACM adapter, a built-in UART, a port the settings name
    Kind kind = Kind::Named;
    CString vendor, product, serialNumber;

    // The by-id name; else vendor, product and serial number; "built-in serial
    // port" for a UART; "not connected" for a named port that is not there.
    CString Description() const;
};

// The ports of a folder that stands for /dev (its ttyUSB*, ttyACM* and
// answering ttyS*, with the links of its serial/by-id), in no order.
std::vector<SerialPortInfo> PortsInFolder(const std::string& devRoot,
                                          const std::function<bool(const std::string&)>& answers = SerialDeviceAnswers);
// The machine's ports through Qt Serial Port, with /dev/serial/by-id's links, in no order.
std::vector<SerialPortInfo> SystemPorts();

// The ports present (the system's, or the folder's that SetPortFolder names) in
// the order above, and after them the extra names not already listed, by the
// device they name.
std::vector<SerialPortInfo> ListSerialPorts(const CStringArray& extra = CStringArray());
// The same order for ports found elsewhere.
std::vector<SerialPortInfo> OrderSerialPorts(std::vector<SerialPortInfo> ports, const CStringArray& extra);

// Lists the ports of a folder standing for /dev in place of the machine's (a
// private /dev of a test); empty goes back to the machine's.
void SetPortFolder(const std::string& devRoot);
// Reads which terminals are the console from these files in place of
// /sys/class/tty/console/active and /proc/consoles (a test's); empty goes back
// to the kernel's.
void SetConsoleFiles(const std::string& active, const std::string& consoles);
// The folder standing for /dev: the one SetPortFolder names, else /dev.
std::string PortDeviceFolder();

// The stable name of a device: the by-id link that names it, else the path itself.
CString StablePortName(const CString& path);
// Whether two paths name one device (the same path, or links to the same device file).
bool SamePortDevice(const CString& a, const CString& b);
