#pragma once
// The serial ports present: the tty devices of USB adapters and modems, the
// built-in UARTs that answer, with their stable /dev/serial/by-id names where
// the system gives them, plus ports the settings name themselves.
#include <functional>
#include <string>

#include "framework/CString.h"
#include "framework/CStringArray.h"

// A shorter name sorts first; names of equal length compare without regard to case.
int ComparePortNames(const CString* a, const CString* b);

// Whether a built-in UART device has hardware behind it.
bool SerialDeviceAnswers(const std::string& path);

// Lists devRoot's ttyUSB*, ttyACM* and answering ttyS* devices, each replaced by
// the by-id link that points at it, adds the extra names not already listed, and
// sorts the result with ComparePortNames.
CStringArray ListSerialPorts(const CStringArray& extra = CStringArray(), const std::string& devRoot = "/dev",
                             const std::function<bool(const std::string&)>& answers = SerialDeviceAnswers);
