#pragma once
// The operating-system half of the serial port: termios, poll and eventfd calls
// and nothing else. CSerComm (SerComm.cpp) holds every decision; these functions
// only carry them out on a file descriptor.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sercomm_os {

// A port's line settings as the portable side sees them.
struct Line {
    long rate = 9600;
    char parity = 'N';  // N, E, O, M, S
    int dataBits = 8;
    int stopBits = 1;
    bool hardwareFlow = false;  // RTS/CTS both ways
    bool checkParity = false;   // parity errors are detected (INPCK); on exactly when parity is on
};

enum class OpenResult { Opened, NoSuchPort, Busy, Denied, NotSerial, Failed };

// Why an open failed: the error of the call that refused, and for a port that
// another program's lock file marks, that program's process id and name.
struct OpenFailure {
    int error = 0;
    long holderPid = 0;
    std::string holderProgram;
};

// Opens read-write, no controlling terminal, non-blocking, exclusive (TIOCEXCL and
// flock), marked with UUCP lock files (PortLock.h) that ClosePort removes. fd
// receives the descriptor when Opened; nothing stays open otherwise, and failure
// (when given) says why.
OpenResult OpenPort(const char* path, int* fd, OpenFailure* failure);
void ClosePort(int fd);

// False when the descriptor is no terminal or its settings cannot be read.
bool ReadLine(int fd, Line* line);
// Raw mode with the given settings, verified by reading them back; false when the
// driver refused any part (a rate it does not know, for instance).
bool WriteLine(int fd, const Line& line);
// Modem lines; a driver without them (a pseudo-terminal) is not an error.
void SetModemLines(int fd, bool dtr, bool rts);

// Throws away the input waiting; the number of bytes it held, -1 on failure.
long PurgeInput(int fd);
// Waits until the output queue is empty, at most timeoutMs.
bool DrainOutput(int fd, int timeoutMs);
// Bytes waiting; -1 when the device is gone.
long QueuedInput(int fd);
long QueuedOutput(int fd);

struct Io {
    size_t count = 0;
    bool lost = false;  // the device went away (EIO, ENXIO, hang-up)
};
Io ReadSome(int fd, uint8_t* buffer, size_t count);
// Writes all bytes unless timeoutMs passes first.
Io WriteAll(int fd, const uint8_t* data, size_t count, int timeoutMs);

enum class Wait { Ready, Lost, TimedOut };
// Waits up to timeoutMs for input (Ready when there is some, Lost on hang-up).
Wait WaitInput(int fd, int timeoutMs);

// The monitor's wake: an eventfd.
int CreateWake();
void SignalWake(int wake);
void DrainWake(int wake);
void CloseWake(int wake);
struct MonitorWait {
    bool port = false;  // input waits at the port, or it hung up
    bool wake = false;
};
// Blocks until the wake is signalled or, when portFd is not -1, the port has input or hangs up.
MonitorWait WaitPortOrWake(int portFd, int wake);

}  // namespace sercomm_os
