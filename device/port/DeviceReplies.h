#pragma once
// The device's own replies among bytes nobody reads any more. What a purge or
// a settle throws away after an exchange is mostly answers that came late, and
// they are no scan data: only the rest is input the program did not show.
#include <string>
#include <string_view>

// bytes without the device's replies in them: a menu reply (up to its status
// byte and terminator), a status reply (ACK NAK and its two status bytes) and
// a lone ACK or NAK (a loader's answer), and what a wait cut off a reply (a
// piece with no printable character). A line feed ends a piece of data, so a
// reply right after a scan is told from it.
std::string InputThatIsNoReply(std::string_view bytes);
