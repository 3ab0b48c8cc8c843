/*
 * Goes through the bytes once, with pieceStart marking the first byte not yet judged. A recognised
 * reply moves the mark past itself, while a line feed or the end of input hands the piece to
 * AppendData.
 */
#include "device/port/DeviceReplies.h"

#include "devcomm/WireConstants.h"

namespace {

bool IsStatusByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b == wire::ACK || b == wire::NAK || b == wire::ENQ;
}

bool IsReplyTerminator(char c) { return c == '.' || c == '!' || c == '&' || c == '@'; }

// A scan is text: a piece without a printable character is what a wait cut
// off a reply (its status bytes), or a line's bare end.
void AppendData(std::string& data, std::string_view piece)
{
    for (const char c : piece)
        if (c >= 0x20 && c < 0x7F) {
            data.append(piece);
            return;
        }
}

}  // namespace

std::string InputThatIsNoReply(std::string_view bytes)
{
    std::string data;
    size_t pieceStart = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool next = i + 1 < bytes.size();
        if (b == wire::ACK && i + 3 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) == wire::NAK) {
            // A status reply has no text of its own, so what stands before it is kept as data.
            AppendData(data, bytes.substr(pieceStart, i - pieceStart));
            i += 3;
            pieceStart = i + 1;
        } else if (IsStatusByte(bytes[i]) && next && IsReplyTerminator(bytes[i + 1])) {
            // Here the text before the status byte belongs to the reply and goes with it: "ab",
            // line feed, "cd", ACK, "." leaves only "ab" and its line feed.
            ++i;
            pieceStart = i + 1;
        } else if (i == pieceStart && (b == wire::ACK || b == wire::NAK)) {
            pieceStart = i + 1;
        } else if (b == '\n') {
            AppendData(data, bytes.substr(pieceStart, i + 1 - pieceStart));
            pieceStart = i + 1;
        }
    }
    if (pieceStart < bytes.size()) AppendData(data, bytes.substr(pieceStart));
    return data;
}
