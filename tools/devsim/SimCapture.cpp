#include "tools/devsim/SimCapture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <string_view>

#include "devcomm/WireConstants.h"
#include "tools/devsim/MenuResponder.h"
#include "tools/devsim/ShellPushes.h"

namespace devsim {
namespace {

constexpr int kThreshold = 128;
constexpr int kTriggerReportsMode = 5;

// "0L0T640R480B1S1A8D": numbers each followed by the letters of its name.
std::map<std::string, long> ReadParameters(const std::string& text)
{
    std::map<std::string, long> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        if (text[i] == '-') ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == start) break;  // not a number: the rest is not parameters
        long value = std::strtol(text.substr(start, i - start).c_str(), nullptr, 10);
        size_t name = i;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == name) break;
        out[text.substr(name, i - name)] = value;
    }
    return out;
}

long Get(const std::map<std::string, long>& p, const std::string& name, long otherwise)
{
    auto it = p.find(name);
    return it == p.end() ? otherwise : it->second;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether text begins with the command name; rest then holds what follows it.
bool Opens(const std::string& text, std::string_view name, std::string* rest = nullptr)
{
    if (text.compare(0, name.size(), name) != 0) return false;
    if (rest) *rest = text.substr(name.size());
    return true;
}

std::string MenuReply(const std::string& echo, uint8_t status, char terminator)
{
    return echo + static_cast<char>(status) + terminator;
}

// A picture for the test image: diagonal bands.
Picture TestPattern(int width, int height)
{
    Picture p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[size_t(y) * width + x] = uint8_t(((x + y) / 4 % 2) ? 0xE0 : 0x20);
    return p;
}

// The device starts a tagged command: SYN 0xFE count CR name "2P" items GS.
std::string TaggedCommand(const std::string& name, const std::string& items)
{
    const std::string body = name + "2P" + items + char(wire::GS);
    std::string frame{char(wire::SYN), char(wire::frame::Tagged)};
    const uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        frame += char((n >> (8 * i)) & 0xFF);
    frame += char(wire::CR);
    return frame + body;
}

}  // namespace

std::string TriggerMode(const Profile& device)
{
    const SimSetting* mode = device.Find(wire::menu::TriggerMode);
    return mode ? device.settings.Value(*mode) : "0";
}

Picture PictureWindow(const Picture& picture, int left, int top, int right, int bottom, int step, bool binary)
{
    left = std::clamp(left, 0, picture.width - 1);
    top = std::clamp(top, 0, picture.height - 1);
    right = std::clamp(right, left, picture.width - 1);
    bottom = std::clamp(bottom, top, picture.height - 1);
    step = std::max(step, 1);
    Picture out;
    out.width = (right - left) / step + 1;
    out.height = (bottom - top) / step + 1;
    for (int y = top; y <= bottom; y += step)
        for (int x = left; x <= right; x += step) {
            uint8_t v = picture.pixels[size_t(y) * picture.width + x];
            out.pixels.push_back(binary ? (v < kThreshold ? 0 : 255) : v);
        }
    return out;
}

SimCapture::SimCapture(DeviceSimulator& sim, Picture picture)
    : m_sim(sim), m_nextMenu(sim.HandlerOf(FrameKind::Menu)), m_picture(std::move(picture)), m_window(m_picture)
{
    m_sim.On(FrameKind::Menu, [this](DeviceSimulator& s, const Frame& frame) {
        if (!Answer(frame.text) && m_nextMenu) m_nextMenu(s, frame);
    });
    m_sim.On(FrameKind::TriggerOn, [this](DeviceSimulator&, const Frame&) { Trigger(); });
}

void SimCapture::PullTrigger()
{
    m_sim.Call([this] {
        m_sim.Log().Add("trigger pulled");
        Trigger();
    });
}

void SimCapture::Push(int f)
{
    m_sim.Call([this, f] { PushPicture(m_picture, f, f == 6 ? ShellJpegTrailer() : ""); });
}

void SimCapture::Trigger()
{
    Profile& device = m_sim.Device();
    if (device.matrix) {
        if (TriggerMode(device) == std::to_string(kTriggerReportsMode)) {
            ++m_triggerEvents;
            m_sim.Send(TaggedCommand(wire::command::TRGEVT, "1" + std::string(wire::param::T)));
        }
        return;
    }
    if (!m_armed) return;
    m_armed = false;
    PushPicture(m_window, m_depth == 1 ? 4 : 5, "");
}

void SimCapture::PushPicture(const Picture& picture, int f, const std::string& trailer)
{
    m_sim.Send(RawPush(picture, f) + trailer);
}

void SimCapture::Ship(const std::string& ship, const Picture& source)
{
    const auto p = ReadParameters(ship);
    const int depth = int(Get(p, "D", 8));
    const int f = int(Get(p, "F", 5));
    Picture window = PictureWindow(source, int(Get(p, "L", 0)), int(Get(p, "T", 0)), int(Get(p, "R", source.width - 1)),
                                   int(Get(p, "B", source.height - 1)), int(Get(p, "S", 1)), depth == 1);
    ++m_shipped;
    m_sim.Send(TaggedShip(window, f));
}

bool SimCapture::Answer(const std::string& text)
{
    if (text.empty()) return false;
    const char terminator = text.back();
    const std::string body = text.substr(0, text.size() - 1);
    const std::string upper = Upper(body);
    Profile& device = m_sim.Device();

    if (upper == std::string(wire::menu::ImageMaxX) + "?" || upper == std::string(wire::menu::ImageMaxY) + "?") {
        const int size = upper[5] == 'X' ? m_picture.width : m_picture.height;
        m_sim.Send(MenuReply(body.substr(0, 6) + std::to_string(size), wire::ACK, terminator));
        return true;
    }
    if (device.matrix && upper == std::string(wire::menu::TriggerMode) + "$") {
        m_sim.Send(body.substr(0, 6) + TriggerMode(device) + terminator);
        return true;
    }
    // Questions about settings are the menu responder's.
    if (upper.find_first_of("?*^$") != std::string::npos) return false;
    if (device.matrix) {
        std::string ship;
        const bool test = Opens(upper, wire::menu::TestImage, &ship);
        if (test || Opens(upper, wire::menu::ImageSnap)) {
            // The ship part: after "," (short form "SHP") or ";" ("IMGSHP"); the test
            // image carries its ship parameters itself.
            if (!test) {
                const size_t at = upper.find_first_of(",;");
                if (at == std::string::npos) return false;
                const std::string part = upper.substr(at + 1);
                if (!Opens(part, wire::menu::ImageShip, &ship) && !Opens(part, wire::menu::ImageShipShort, &ship))
                    return false;
            }
            if (upper.find("1U") != std::string::npos || test) ++m_previews;
            Ship(ship, test ? TestPattern(m_picture.width, m_picture.height) : m_picture);
            return true;
        }
        return false;
    }
    if (!device.Find(wire::menu::ImageShip)) return false;  // a scanner takes no pictures
    // The power hold on and off, whatever their terminator (the body has none).
    if (upper + "!" == Upper(wire::menu::PowerHoldOn) || upper + "!" == Upper(wire::menu::PowerHoldOff)) {
        m_sim.Send(MenuReply(body, wire::ACK, terminator));
        return true;
    }
    std::string parameters;
    if (Opens(upper, wire::menu::ImageCapture, &parameters)) {
        const auto p = ReadParameters(parameters);
        // Right and bottom are exclusive here.
        const int left = int(Get(p, "L", 0)), top = int(Get(p, "T", 0));
        const int right = int(Get(p, "R", m_picture.width)) - 1, bottom = int(Get(p, "B", m_picture.height)) - 1;
        m_depth = int(Get(p, "D", 8));
        m_window = PictureWindow(m_picture, left, top, right, bottom, int(Get(p, "S", 1)), m_depth == 1);
        m_armed = true;
        m_sim.Send(MenuReply(body, wire::ACK, terminator));
        return true;
    }
    if (upper == wire::menu::ImageAbort) {
        m_armed = false;
        m_sim.Send(MenuReply(body, wire::ACK, terminator));
        return true;
    }
    if (Opens(upper, wire::menu::ImageShip, &parameters)) {
        const int f = int(Get(ReadParameters(parameters), "F", 5));
        try {
            PushPicture(m_window, f, "");
        } catch (const std::invalid_argument&) {
            m_sim.Send(MenuReply(body, wire::NAK, terminator));
            return true;
        }
        m_sim.Send(MenuReply(body, wire::ACK, terminator));
        return true;
    }
    return false;
}

}  // namespace devsim
