#include "tools/devsim/SimTagCommands.h"

#include <cctype>

#include "devcomm/WireConstants.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimHModem.h"

namespace devsim {
namespace {

namespace agreed = ::wire::agreed;

bool IsNameByte(char c)
{
    return !(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '"' || c == char(::wire::GS));
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The device's reading of "\HH" and "\\" in a quoted value.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (s[i] == '\\' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Escape(const std::string& s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c > 0x7E || c == '"') {
            out += '\\';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One step of a mode handshake, as the device keeps it.
int ModeStep(int state, const std::string& code, std::string_view mode, std::string_view store,
             std::string_view retrieve)
{
    if (state == 0) return code == mode ? 1 : 0;
    if (state == 1 && code == store) return 2;
    if (state == 1 && code == retrieve) return 3;
    return 0;
}

}  // namespace

std::optional<long> TagItems::Number(const std::string& name) const
{
    auto it = values.find(Upper(name));
    if (it == values.end() || it->second.empty() || it->second[0] == '"') return std::nullopt;
    return std::stol(it->second);
}

std::optional<std::string> TagItems::Text(const std::string& name) const
{
    auto it = values.find(Upper(name));
    if (it == values.end() || it->second.empty() || it->second[0] != '"') return std::nullopt;
    return Unescape(it->second.substr(1));
}

TagItems ReadTagItems(const std::string& body)
{
    TagItems items;
    size_t at = 0;
    while (at < body.size() && body[at] != char(::wire::GS)) {
        std::string value;
        if (body[at] == '"') {
            size_t close = body.find('"', at + 1);
            if (close == std::string::npos) return items;
            value = body.substr(at, close - at);  // the opening quote marks a text
            at = close + 1;
        } else {
            size_t start = at;
            if (body[at] == '-') ++at;
            while (at < body.size() && std::isdigit(static_cast<unsigned char>(body[at])))
                ++at;
            value = body.substr(start, at - start);
            if (value.empty() || value == "-") return items;
        }
        size_t nameStart = at;
        while (at < body.size() && IsNameByte(body[at]))
            ++at;
        if (at == nameStart) return items;
        items.values[Upper(body.substr(nameStart, at - nameStart))] = value;
    }
    if (at >= body.size()) return items;
    items.payload = body.substr(at + 1);
    items.ok = true;
    return items;
}

std::string NumberItem(long value, const std::string& name) { return std::to_string(value) + name; }
std::string TextItem(const std::string& value, const std::string& name) { return "\"" + Escape(value) + "\"" + name; }

SimTagCommands::SimTagCommands(DeviceSimulator& sim, SimTaggedTransfer& transfer) : m_sim(sim), m_transfer(transfer)
{
    sim.On(FrameKind::Raw, [this](DeviceSimulator&, const Frame& f) {
        std::string answers;
        for (char c : f.bytes)
            if (c == char(::wire::ACK) || c == char(::wire::NAK)) answers += c;
        if (answers.empty()) return;
        std::lock_guard lock(m_mutex);
        m_answers += answers;
        m_changed.notify_all();
    });
    // Counted here, not on the watcher's thread: a command that arrives before
    // that thread first runs must still be reacted to.
    const size_t seen = transfer.Received().size();
    m_watcher = std::thread([this, seen] { Watch(seen); });
}

SimTagCommands::~SimTagCommands()
{
    m_stop = true;
    m_watcher.join();
}

std::optional<uint8_t> SimTagCommands::Start(const std::string& name, const std::string& items,
                                             const std::string& payload, int protocol, bool answerAsked,
                                             std::chrono::milliseconds wait)
{
    {
        std::lock_guard lock(m_mutex);
        m_answers.clear();
    }
    // The answer is asked for first, so that a host that cannot read the rest still knows to NAK.
    std::string body = (answerAsked ? NumberItem(1, "PRSPREQ") : "") + items + char(::wire::GS) + payload;
    m_transfer.Send(name, protocol, body);
    if (!answerAsked) return std::nullopt;
    std::unique_lock lock(m_mutex);
    if (!m_changed.wait_for(lock, wait, [&] { return !m_answers.empty(); })) return std::nullopt;
    return static_cast<uint8_t>(m_answers[0]);
}

void SimTagCommands::PlayBootCodeStore(const std::string& code, int protocol)
{
    Start("BOTMOD", TextItem(std::string(agreed::BootCodeMode), "PASSWORD"));
    Start("BOTMOD", TextItem(std::string(agreed::BootCodeStoreMode), "PASSWORD"));
    Start("BOTSTO", TextItem("boot.bin", "FILE") + NumberItem(SimHModem::Crc16(code), "CRC"), code, protocol);
}

std::optional<TaggedCommand> SimTagCommands::WaitForHost(const std::string& name, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    std::optional<TaggedCommand> found;
    m_changed.wait_for(lock, timeout, [&] {
        for (auto it = m_fromHost.begin(); it != m_fromHost.end(); ++it)
            if (it->name == name) {
                found = *it;
                m_fromHost.erase(it);
                return true;
            }
        return false;
    });
    return found;
}

std::string SimTagCommands::Flash() const
{
    std::lock_guard lock(m_mutex);
    return m_flash;
}

bool SimTagCommands::FlashCrcMatched() const
{
    std::lock_guard lock(m_mutex);
    return m_flashCrcMatched;
}

bool SimTagCommands::WaitForFlashAnswer(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_flashAnswers > 0; });
}

// Off the simulator's thread, so that an answer by block transfer can wait for the host.
void SimTagCommands::Watch(size_t seen)
{
    while (!m_stop) {
        if (!m_transfer.WaitForCommands(seen + 1, std::chrono::milliseconds(50))) continue;
        const std::vector<TaggedCommand> all = m_transfer.Received();
        for (; seen < all.size(); ++seen)
            React(all[seen]);
    }
}

void SimTagCommands::React(const TaggedCommand& command)
{
    const TagItems items = ReadTagItems(command.body);
    const std::string name = Upper(command.name);
    if (name == "FLSMOD") {
        std::lock_guard lock(m_mutex);
        m_flashState = ModeStep(m_flashState, items.Text("PASSWORD").value_or(""), agreed::FlashImageMode,
                                agreed::FlashImageStoreMode, agreed::FlashImageRetrieveMode);
        m_sim.Log().Add("flash-image state " + std::to_string(m_flashState));
    } else if (name == "FLSSTO" && command.transfer.ok && items.ok) {
        std::lock_guard lock(m_mutex);
        if (m_flashState == 2) {
            m_flash = items.payload;
            m_flashCrcMatched = items.Number("CRC") == long(SimHModem::Crc16(items.payload));
            m_sim.Log().Add("flash image stored: " + std::to_string(m_flash.size()) + " bytes");
        }
        m_flashState = 0;
    } else if (name == "FLSRET" && items.ok) {
        int state;
        {
            std::lock_guard lock(m_mutex);
            state = m_flashState;
            m_flashState = 0;
        }
        if (state == 3) AnswerFlashRequest(items, command.protocol);
    }
    std::lock_guard lock(m_mutex);
    m_fromHost.push_back(command);
    m_changed.notify_all();
}

// The device hands its image over through its own pass of the handshake.
void SimTagCommands::AnswerFlashRequest(const TagItems& request, int protocol)
{
    const std::string image = Flash();
    Start("FLSMOD", TextItem(std::string(agreed::FlashImageMode), "PASSWORD"));
    Start("FLSMOD", TextItem(std::string(agreed::FlashImageStoreMode), "PASSWORD"));
    const std::string items = TextItem("FlashImage", "FILE") + NumberItem(0, "CMP") + NumberItem(1, "STORE") +
                              NumberItem(request.Number("STARTADDRESS").value_or(-1), "STARTADDRESS") +
                              NumberItem(static_cast<long>(image.size()), "SIZE") +
                              NumberItem(request.Number("BOOTMODEFLASHIMAGE").value_or(0), "BOOTMODEFLASHIMAGE") +
                              NumberItem(SimHModem::Crc16(image), "CRC") + NumberItem(0, "REBOOT");
    Start("FLSSTO", items, image, protocol);
    std::lock_guard lock(m_mutex);
    ++m_flashAnswers;
    m_changed.notify_all();
}

}  // namespace devsim
