#pragma once
// Why a port would not open, and the one text that tells the user what it
// means and how to mend it: a device that is not there, a port the user may not
// open (with the group that owns it), or a port another program holds (by its
// name and process id where its lock file says).
#include "framework/CString.h"

struct PortRefusal {
    enum class Kind { None, Absent, Denied, Held, NotSerial, Failed };
    Kind kind = Kind::None;
    CString port;    // the settings text's port part: "COM2" or a device path
    CString device;  // the device it named; empty when it names none
    int error = 0;   // the system's error number
    long holderPid = 0;
    CString holderProgram;
};

// The text for a refusal; empty for Kind::None.
CString DescribeRefusal(const PortRefusal& refusal);
