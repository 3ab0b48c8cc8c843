/*
 * Puts an input filter on the simulator that becomes an Intel-hex loader once a switch frame goes
 * by. Outside loader mode Filter passes bytes on and shows them to Watch; in loader mode it keeps
 * them back and collects them in m_record until TakeRecord can judge, answer and store a whole
 * record. m_mutex guards the state. Filter holds it while calling Watch and TakeRecord, so neither
 * may lock it again or call the public getters.
 */
#include "tools/devsim/SimHexLoader.h"

#include <cctype>

#include "devcomm/WireConstants.h"

namespace devsim {
namespace {

constexpr uint8_t kDataRecord = 0;
constexpr uint8_t kEndRecord = 1;
constexpr uint8_t kSegmentAddressRecord = 2;
constexpr uint8_t kLinearAddressRecord = 4;

bool IsSwitch(const std::string& frame)
{
    // SYN 'A' CR, or SYN 'E' digits CR.
    if (frame.size() < 3 || static_cast<uint8_t>(frame[0]) != wire::SYN || frame.back() != '\r') return false;
    if (frame[1] == 'A') return frame.size() == 3;
    // SYN 'E' CR without a digit has size 3 and must be refused here, as the loop below would let
    // it through.
    if (frame[1] != 'E' || frame.size() == 3) return false;
    for (size_t i = 2; i + 1 < frame.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(frame[i]))) return false;
    return true;
}

}  // namespace

SimHexLoader::SimHexLoader(DeviceSimulator& sim) : m_good(wire::ACK)
{
    sim.AddInputFilter([this](DeviceSimulator& s, const std::string& bytes) { return Filter(s, bytes); });
}

void SimHexLoader::SetAnswers(int good, int bad)
{
    std::lock_guard lock(m_mutex);
    m_good = good;
    m_bad = bad;
}

void SimHexLoader::Script(size_t record, std::vector<int> answers)
{
    std::lock_guard lock(m_mutex);
    m_script[record] = std::move(answers);
}

LoadedImage SimHexLoader::Image() const
{
    std::lock_guard lock(m_mutex);
    LoadedImage image;
    if (m_memory.empty()) return image;
    // The map is ordered by address, so its two ends give the range: bytes at 0x100 and 0x103 make
    // base 0x100 and four bytes, the middle two 0xFF.
    image.base = m_memory.begin()->first;
    image.bytes.assign(m_memory.rbegin()->first - image.base + 1, 0xFF);
    for (const auto& [address, byte] : m_memory)
        image.bytes[address - image.base] = byte;
    return image;
}

size_t SimHexLoader::Sends() const
{
    std::lock_guard lock(m_mutex);
    return m_sends;
}

size_t SimHexLoader::Records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

bool SimHexLoader::Completed() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

bool SimHexLoader::InLoaderMode() const
{
    std::lock_guard lock(m_mutex);
    return m_loading;
}

void SimHexLoader::Watch(uint8_t b)
{
    if (b == wire::SYN) m_watch.clear();
    if (m_watch.empty() && b != wire::SYN) return;
    m_watch += static_cast<char>(b);
    if (b == '\r' || m_watch.size() > 12) {
        if (IsSwitch(m_watch)) {
            m_loading = true;
            m_record.clear();
            // Record numbers start again with each switch, while m_memory, m_sends and m_records
            // carry on.
            m_recordIndex = 0;
            m_completed = false;
            m_upperAddress = 0;
        }
        m_watch.clear();
    }
}

std::string SimHexLoader::Filter(DeviceSimulator& sim, const std::string& bytes)
{
    std::lock_guard lock(m_mutex);
    std::string passed;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (!m_loading) {
            passed += static_cast<char>(b);
            Watch(b);
            continue;
        }
        // An empty m_record means the line is between records. Only there does a SYN end loader
        // mode; inside a record it is ordinary binary data.
        if (m_record.empty()) {
            if (b == ':') {
                m_record += ':';
            } else if (b == wire::SYN) {
                // A frame between records: the host is done with the loader.
                m_loading = false;
                sim.Log().Add("loader: left for a frame after " + std::to_string(m_records) + " records");
                passed += bytes.substr(i);
                for (size_t j = i; j < bytes.size(); ++j)
                    Watch(static_cast<uint8_t>(bytes[j]));
                return passed;
            }
            continue;  // noise between records
        }
        m_record += static_cast<char>(b);
        // Six bytes surround the data: ':', count, two of address, type and checksum. A count of
        // 16 therefore completes the record at 22 bytes.
        if (m_record.size() >= 2 && m_record.size() == static_cast<uint8_t>(m_record[1]) + 6u) TakeRecord(sim);
    }
    return passed;
}

void SimHexLoader::TakeRecord(DeviceSimulator& sim)
{
    const std::string record = std::move(m_record);
    m_record.clear();
    ++m_sends;
    auto answer = [&](int byte) {
        if (byte != kSilent) sim.Send(std::string(1, static_cast<char>(byte)));
    };
    auto scripted = m_script.find(m_recordIndex);
    // A scripted send is neither checked nor stored and leaves m_recordIndex alone, so the host's
    // repeat meets the next scripted answer and, once these run out, the normal path.
    if (scripted != m_script.end() && !scripted->second.empty()) {
        const int byte = scripted->second.front();
        scripted->second.erase(scripted->second.begin());
        sim.Log().Add("loader: record " + std::to_string(m_recordIndex) + " answered as scripted");
        answer(byte);
        return;
    }
    // The checksum makes all bytes after ':' add up to 0 modulo 256: the end record 00 00 00 01 FF
    // sums to 0x100.
    uint8_t sum = 0;
    for (size_t i = 1; i < record.size(); ++i)
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(record[i]));
    if (sum != 0) {
        sim.Log().Add("loader: record " + std::to_string(m_recordIndex) + " has a bad checksum");
        answer(m_bad);
        return;
    }
    const uint8_t count = static_cast<uint8_t>(record[1]);
    const uint32_t address =
        static_cast<uint32_t>(static_cast<uint8_t>(record[2]) << 8 | static_cast<uint8_t>(record[3]));
    const uint8_t type = static_cast<uint8_t>(record[4]);
    const auto* data = reinterpret_cast<const uint8_t*>(record.data() + 5);
    if (type == kDataRecord) {
        // The offset wraps within 64 KiB: with address 0xFFFF the second byte lands at offset 0
        // under the same m_upperAddress.
        for (uint8_t i = 0; i < count; ++i)
            m_memory[m_upperAddress + ((address + i) & 0xFFFF)] = data[i];
    } else if (type == kSegmentAddressRecord && count == 2) {
        m_upperAddress = static_cast<uint32_t>(data[0] << 8 | data[1]) << 4;
    } else if (type == kLinearAddressRecord && count == 2) {
        m_upperAddress = static_cast<uint32_t>(data[0] << 8 | data[1]) << 16;
    }
    ++m_records;
    ++m_recordIndex;
    answer(m_good);
    if (type == kEndRecord) {
        m_completed = true;
        m_loading = false;
        sim.Log().Add("loader: end record after " + std::to_string(m_records) + " records");
    }
}

}  // namespace devsim
