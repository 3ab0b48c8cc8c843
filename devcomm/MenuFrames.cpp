#include "devcomm/MenuFrames.h"

#include "devcomm/WireConstants.h"

namespace menu_frame {
namespace {

bool IsStatusByte(char b) { return b == char(wire::ACK) || b == char(wire::NAK) || b == char(wire::ENQ); }

void AppendAddressed(std::string_view command, std::string_view address, std::string* frame)
{
    if (!command.empty() && command.front() != ':' && !address.empty()) {
        *frame += ':';
        *frame += address;
        *frame += ':';
    }
    *frame += command;
}

}  // namespace

std::string Head(uint8_t kind) { return {char(wire::SYN), char(kind), char(wire::CR)}; }

std::string Menu(std::string_view command, std::string_view address)
{
    std::string frame = Head(wire::frame::Menu);
    AppendAddressed(command, address, &frame);
    return frame;
}

std::string Y(std::string_view command) { return Head(wire::frame::Y) += command; }

std::string NonMenu(std::string_view command, std::string_view channel, std::string_view address)
{
    std::string frame{char(wire::SYN), char(wire::frame::NonMenu)};
    frame += channel;
    frame += ',';
    AppendAddressed(command, address, &frame);
    frame += char(wire::CR);
    return frame;
}

bool AsksWithoutStatusByte(std::string_view command)
{
    return command.size() >= 2 && static_cast<uint8_t>(command[command.size() - 2]) == wire::frame::CurrentValue;
}

bool ReplyComplete(std::string_view reply, std::string_view terminators, bool withoutStatusByte)
{
    if (reply.size() < 2 || reply.back() == '\0' || terminators.find(reply.back()) == std::string_view::npos)
        return false;
    return IsStatusByte(reply[reply.size() - 2]) || withoutStatusByte;
}

}  // namespace menu_frame
