// The serial port's operating-system half played from a script, for the fuzz
// programs of the device object: it defines every function of
// device/port/SerCommPlatform.h, so a program that links it leaves the termios half
// out of its link and runs the real CSerComm (its decoding of marked bytes, its
// reads and time-outs) over scripted bytes.
//
// The device's side is a list of chunks: each time the host looks at an empty
// line for input (a queue count or a wait), the next chunk has arrived. With no chunk
// left and nothing unread, the line hangs up and ESC is pressed, so that every
// wait of the host ends at once; or, when asked, it falls silent.
#pragma once

#include <string>
#include <vector>

namespace scripted_port {

// Any path opens the one scripted port; it forgets what it held before. The
// thread that loads is the host's: only it sees ESC pressed.
void Load(std::vector<std::string> chunks, bool hangUpAtEnd = true);
// No chunk left and nothing readable.
bool Exhausted();
// Everything the host has written since Load.
std::string Written();
// Splits bytes into chunks at each occurrence of the separator byte.
std::vector<std::string> Split(const std::string& bytes, char separator);

}  // namespace scripted_port
