#pragma once
// An imager's frame buffers, both ways, without tagged commands.
//
// Into the device: the host's menu command "imgput<buffer>N." (answered with
// ACK), then the 36-character image wire header "]!!)8bT(" + width, height,
// left, top, right, bottom and step in four characters each, then the
// nibble-delta code of width x height pixels. The receiver takes the line from
// the command on (the code is binary and may hold SYN), decodes the code with
// its own decoder and keeps the picture, with a note of whether the code held
// together.
//
// Out of the device: a raw push of a picture, header and data, in mode 0
// (packed bits, "]!!)1bU("), 1 (run lengths, "]!!)1bT(") or 8 (nibble-delta,
// "]!!)8bT("), whole or broken off after a number of data bytes.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/devsim/DeviceSimulator.h"

namespace devsim {

struct FrameBufferImage {
    int buffer = 0;
    int width = 0, height = 0;
    int left = 0, top = 0, right = 0, bottom = 0, step = 0;
    std::string header;           // the 36 characters as they came
    std::vector<uint8_t> code;    // the code bytes that made the picture
    std::vector<uint8_t> pixels;  // width x height, top row first
    bool valid = false;           // header well-formed and the code decoded to every pixel
};

class SimImageReceive {
public:
    // Adds the receiver's input filter to sim (before Start).
    explicit SimImageReceive(DeviceSimulator& sim);

    // The pictures received so far, oldest first. Any thread.
    std::vector<FrameBufferImage> Images() const;
    // A device not ready for a picture answers "imgput" with NAK and takes nothing.
    void SetRefuse(bool refuse);

    // The data of a raw push of pixels (width x height, one byte each, top row
    // first; for modes 0 and 1 a pixel is 0 or 1) in a mode, without the header.
    static std::string EncodePush(int mode, const std::vector<uint8_t>& pixels);
    // The 36-character header of such a push.
    static std::string PushHeader(int mode, int width, int height, int left = 0, int top = 0, int step = 1);
    // Sends header and data, cut after dataBytes bytes of data when given.
    static void Push(DeviceSimulator& sim, int mode, int width, int height, const std::vector<uint8_t>& pixels,
                     std::optional<size_t> dataBytes = std::nullopt);

    // The nibble-delta code of pixels (the first pixel escaped, a filler 8 after
    // an odd number of codes), and its decoding; nullopt when the code runs out.
    static std::vector<uint8_t> EncodeNibbleDelta(const std::vector<uint8_t>& pixels);
    static std::optional<std::vector<uint8_t>> DecodeNibbleDelta(const std::vector<uint8_t>& code, size_t pixels);

private:
    enum class State { Watching, Header, Code };
    std::string Filter(DeviceSimulator& sim, const std::string& bytes);
    // The bytes held back while they may still be an "imgput" frame: the rest
    // of bytes from i goes on to the frame reader unless the frame completes.
    bool HoldsCommand(DeviceSimulator& sim, uint8_t b, std::string& passed);
    void StartCode(DeviceSimulator& sim);
    // One more code byte: true when the picture is complete.
    bool TakeCode(uint8_t b);
    void Finish(DeviceSimulator& sim, bool complete);

    mutable std::mutex m_mutex;
    bool m_refuse = false;
    State m_state = State::Watching;
    std::string m_held;
    FrameBufferImage m_current;
    size_t m_pixelsWanted = 0;
    int m_pendingNibbles = 0;  // of an escape still to come
    int m_escape = 0;
    int m_predictor = 0;
    std::chrono::steady_clock::time_point m_lastByte{};
    std::vector<FrameBufferImage> m_images;
};

}  // namespace devsim
