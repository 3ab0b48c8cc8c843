#include "devcomm/MenuFrames.h"

#include <algorithm>
#include <cctype>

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

std::size_t EchoAt(std::string_view bytes, std::string_view command)
{
    if (command.size() < wire::tag::NameLength) return std::string_view::npos;
    const std::string_view name = command.substr(0, wire::tag::NameLength);
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    const auto found = std::search(bytes.begin(), bytes.end(), name.begin(), name.end(), same);
    return found == bytes.end() ? std::string_view::npos : static_cast<std::size_t>(found - bytes.begin());
}

AnswerSpan AnswerAmid(std::string_view bytes, std::string_view command, std::string_view terminators)
{
    AnswerSpan span;
    span.at = EchoAt(bytes, command);
    if (span.at == std::string_view::npos) return span;
    const std::string_view answer = bytes.substr(span.at);
    const bool withoutStatusByte = AsksWithoutStatusByte(command);
    for (std::size_t end = wire::tag::NameLength + 1; end <= answer.size(); ++end)
        if (ReplyComplete(answer.substr(0, end), terminators, withoutStatusByte)) {
            span.end = span.at + end;
            break;
        }
    return span;
}

}  // namespace menu_frame
