#pragma once
// Menu, non-menu and Y command frames as the host writes them, and the rule
// that a menu or Y reply is complete: the command handler and the device
// object's own exchange both build and read their frames here.

#include <cstdint>
#include <string>
#include <string_view>

namespace menu_frame {

// SYN, the frame kind and CR: the opening of a menu or Y frame.
std::string Head(uint8_t kind);

// The head, then ':' address ':' when an address is given and the command
// names none of its own (it starts with ':'), then the command.
std::string Menu(std::string_view command, std::string_view address);
std::string Y(std::string_view command);
// SYN 'N' channel ',' [':' address ':'] command CR.
std::string NonMenu(std::string_view command, std::string_view channel, std::string_view address);

// A command whose second-to-last character is '$' asks for the current value
// without a status byte.
bool AsksWithoutStatusByte(std::string_view command);

// A reply is complete when it ends in one of the terminators and the byte
// before is a status byte (ACK, NAK, ENQ), or, when the command asked without
// one, on the terminator alone.
bool ReplyComplete(std::string_view reply, std::string_view terminators, bool withoutStatusByte);

// Where bytes first echo the name (the first six characters) of command, in
// either case, or npos.
std::size_t EchoAt(std::string_view bytes, std::string_view command);

// The answer to command among bytes that may hold other input (a scan) around
// it: from the echo of its name to the first end that completes it. at is npos
// without an echo, end npos while the answer is not complete.
struct AnswerSpan {
    std::size_t at = std::string_view::npos;
    std::size_t end = std::string_view::npos;
};
AnswerSpan AnswerAmid(std::string_view bytes, std::string_view command, std::string_view terminators);

}  // namespace menu_frame
