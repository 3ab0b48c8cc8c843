/*
 * Builds the message shown for a port that did not open. DescribeRefusal picks the wording by the
 * refusal's kind and leaves a denied port to DeniedText, which looks up the device's owner, group
 * and mode and compares that group with the account's and the process's own. These are looked up
 * when the text is made, not when the open failed. No state is kept between calls.
 */
#include "device/port/PortRefusal.h"

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kRetryOrChoose = "\r\nConnect it and retry, or choose its port in File > Preferences.";

// The port as the user chose it: "COM12", without the \\.\ its settings text has from COM10 on.
CString PortName(const PortRefusal& r) { return r.port.Left(4) == "\\\\.\\" ? r.port.Mid(4) : r.port; }

// "COM2 (/dev/ttyUSB0)", or the path alone when the port part is one.
CString PortAndDevice(const PortRefusal& r)
{
    // ResolvePort returns a device path unchanged, so port and device are equal there and the path
    // would otherwise appear twice.
    if (r.device.IsEmpty() || r.device == r.port) return PortName(r);
    return PortName(r) + " (" + r.device + ")";
}

bool ProcessHasGroup(gid_t group)
{
    // getgroups need not include the effective group, so it is checked on its own.
    if (getegid() == group) return true;
    const int count = getgroups(0, nullptr);
    // A failed count (-1) gives an empty list, and the answer is then false.
    std::vector<gid_t> groups(static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0 && getgroups(count, groups.data()) < 0) return false;
    for (gid_t g : groups)
        if (g == group) return true;
    return false;
}

// Whether the user's account lists the group, whatever this login started with.
bool AccountHasGroup(gid_t group)
{
    const passwd* user = getpwuid(geteuid());
    if (!user) return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When 64 entries are too few the call fails and puts the number needed in count: with 70
    // groups the list grows to 70 and the second call fills it.
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
    }
    // On success count is the number found; the unused entries past it are 0 and would wrongly
    // match group 0.
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

CString DeniedText(const PortRefusal& r)
{
    CString text = PortAndDevice(r) + " cannot be opened: permission denied.";
    struct stat st {};
    const CString device = r.device.IsEmpty() ? r.port : r.device;
    // stat follows links, so the owner and mode are those of the device behind a link. If it
    // fails, the plain sentence has to do.
    if (stat(device, &st) != 0) return text;
    const group* owner = getgrgid(st.st_gid);
    // Both bits are needed: 0660 passes, 0640 does not. Group 0 is also excluded below, so nobody
    // is told to join it.
    const bool groupMayOpen = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (!owner || !groupMayOpen || st.st_gid == 0) {
        const passwd* user = getpwuid(st.st_uid);
        return text + "\r\nOnly its owner \"" + (user ? user->pw_name : "root") +
               "\" may open it; ask the administrator to give the port to a group such as \"dialout\".";
    }
    const CString name = owner->gr_name;
    // The account's list comes from the user database, the process's was set at login; a group
    // only in the first needs a new login, not usermod.
    if (AccountHasGroup(st.st_gid) && !ProcessHasGroup(st.st_gid))
        return text + "\r\nThe port belongs to the group \"" + name +
               "\". Your user is a member, but this login started before that: log out and in again (or restart), "
               "since a new group takes effect only at a new login.";
    return text + "\r\nThe port belongs to the group \"" + name + "\". Add your user to it (sudo usermod -a -G " +
           name + " $USER), then log out and in again: a new group takes effect only at a new login.";
}

}  // namespace

CString DescribeRefusal(const PortRefusal& r)
{
    CString text;
    switch (r.kind) {
    case PortRefusal::Kind::None: break;
    case PortRefusal::Kind::Absent:
        if (r.device.IsEmpty())
            text = "There is no serial port " + PortName(r) +
                   " on this computer.\r\nConnect the scanner and retry, or choose its port in File > Preferences.";
        else
            text = "The scanner on " + PortAndDevice(r) + " is not connected." + kRetryOrChoose;
        break;
    case PortRefusal::Kind::Denied: text = DeniedText(r); break;
    case PortRefusal::Kind::Held:
        // Without a process id the program's name is left out too, even if one is set.
        if (r.holderPid > 0) {
            CString holder;
            holder.Format(" (process %ld)", r.holderPid);
            const CString program = r.holderProgram.IsEmpty() ? CString("another program") : r.holderProgram;
            text = PortAndDevice(r) + " is in use by " + program + holder + ".";
        } else {
            text = PortAndDevice(r) + " is in use by another program.";
        }
        text += "\r\nClose that program, then retry.";
        break;
    case PortRefusal::Kind::NotSerial: text = PortAndDevice(r) + " is not a serial port."; break;
    case PortRefusal::Kind::Failed:
        text = PortAndDevice(r) + " cannot be opened: " + std::strerror(r.error) + ".";
        break;
    }
    return text;
}
