#include "tools/devsim/LineSettings.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace devsim {
namespace {

struct SpeedEntry {
    speed_t code;
    long rate;
};

constexpr std::array<SpeedEntry, 20> kSpeeds{{
    {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B2400, 2400},
    {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
    {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}, {B1800, 1800},
}};

}  // namespace

std::optional<LineSettings> LineSettings::Parse(const std::string& text)
{
    // rate "," parity "," data "," stop
    char* end = nullptr;
    long rate = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || rate <= 0) return std::nullopt;
    std::string rest(end);
    if (rest.size() != 6 || rest[0] != ',' || rest[2] != ',' || rest[4] != ',') return std::nullopt;
    LineSettings s;
    s.rate = rate;
    s.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[1])));
    if (std::string("NEOMS").find(s.parity) == std::string::npos) return std::nullopt;
    if (rest[3] < '5' || rest[3] > '8') return std::nullopt;
    s.dataBits = rest[3] - '0';
    if (rest[5] != '1' && rest[5] != '2') return std::nullopt;
    s.stopBits = rest[5] - '0';
    return s;
}

std::string LineSettings::ToText() const
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld,%c,%d,%d", rate, parity, dataBits, stopBits);
    return buf;
}

std::optional<LineSettings> LineSettings::FromTermios(const termios& t)
{
    LineSettings s;
    speed_t code = cfgetospeed(&t);
    bool found = false;
    for (const auto& e : kSpeeds) {
        if (e.code == code) {
            s.rate = e.rate;
            found = true;
        }
    }
    if (!found) return std::nullopt;
    // The terminal side of a pseudo-terminal always reads CS8 without PARENB, so
    // the host's input flags stand in: ISTRIP for seven bits, INPCK for parity on.
    switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = (t.c_iflag & ISTRIP) ? 7 : 8; break;
    }
    if (!(t.c_cflag & PARENB) && !(t.c_iflag & INPCK)) {
        s.parity = 'N';
    } else if (t.c_cflag & CMSPAR) {
        s.parity = (t.c_cflag & PARODD) ? 'M' : 'S';
    } else {
        s.parity = (t.c_cflag & PARODD) ? 'O' : 'E';
    }
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

ErrorHandling HostErrorHandling(const termios& t)
{
    // A framing error is reported whatever INPCK says; a parity error only with
    // it, since without it the host's line has no parity to check.
    if (t.c_iflag & IGNPAR) return ErrorHandling::Ignore;
    if (t.c_iflag & PARMRK) return ErrorHandling::Mark;
    return ErrorHandling::Zero;
}

}  // namespace devsim
