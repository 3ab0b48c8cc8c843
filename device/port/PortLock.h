#pragma once
// UUCP lock files, as minicom, cu and other terminal programs write and honour
// them: /run/lock/LCK..<name> holds the owner's process id in ten characters and
// a newline. The name is the device path below /dev with each '/' as '_'
// (ttyUSB0, pts_3, serial_by-id_usb-...). A path elsewhere has no lock of its
// own: its file name may be another port's (two folders' orv-scanner links), so
// only the device it names is locked.
// A lock whose process is gone, or began after the lock was written (its id
// since given to another), is stale and taken over.
#include <string>
#include <vector>

namespace port_lock {

struct Holder {
    long pid = 0;
    std::string program;  // the process's own name; empty when it cannot be read
};

// The lock file that marks path, in the lock folder; empty for a path outside
// /dev (and outside the folder that stands for it, PortList.h).
std::string LockFileFor(const std::string& path);

// Takes the lock of path under /dev and, when path is a link, of the device it
// names, so that a program that names either finds it. A live lock of another holder
// (another port of this process included) leaves nothing taken and fills
// holder: false. A lock folder that is missing or not ours to write is no
// refusal; the port is then only held by its exclusive open.
bool TakeLocks(const std::string& path, std::vector<std::string>* taken, Holder* holder);
// Removes the locks taken, each only while it still holds this process's id.
void ReleaseLocks(const std::vector<std::string>& taken);

// The folder of the lock files: /run/lock, or the folder that ORV_LOCK_FOLDER
// names (each test program keeps its locks apart from the others' so); one set
// here holds over both, and an empty one goes back to them.
void SetLockFolder(const std::string& folder);
std::string LockFolder();

}  // namespace port_lock
