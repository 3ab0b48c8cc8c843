#pragma once
// The loader of scanners flashed with Intel-hex records. After a switch
// command (SYN 'E' rate CR or SYN 'A' CR, which the connection frames also
// act on) it takes binary records from the host: ':' count address(2) type data
// checksum, answering each on its own. A good record is kept and answered with
// the accept byte (ACK, or 0xFE for loaders that answer so); a record whose
// checksum fails is dropped and answered with silence or a byte of choice.
// The end-of-file record, once accepted, ends loader mode, and so does any
// frame (a SYN) between records. What was loaded is kept as a memory image.
//
//   SimHexLoader loader(sim);
//   loader.Script(2, {SimHexLoader::kSilent, SimHexLoader::kSilent});  // record 2 answered on its third send
//   ... host flashes ...
//   loader.Image();  // lowest address and the bytes up to the highest
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/devsim/DeviceSimulator.h"

namespace devsim {

struct LoadedImage {
    uint32_t base = 0;
    std::vector<uint8_t> bytes;  // gaps between records are 0xFF, as erased flash
};

class SimHexLoader {
public:
    static constexpr int kSilent = -1;

    // Adds the loader's input filter to sim (before Start).
    explicit SimHexLoader(DeviceSimulator& sim);

    // The answer to a good record (ACK by default) and to a bad one (kSilent by default).
    void SetAnswers(int good, int bad);
    // The first sends of record index (0 = the first record) get these answers,
    // one per send, before the record is taken normally. Any thread.
    void Script(size_t record, std::vector<int> answers);

    LoadedImage Image() const;
    // Record sends seen (a record sent three times counts three), good records
    // kept, and whether the end-of-file record was accepted.
    size_t Sends() const;
    size_t Records() const;
    bool Completed() const;
    bool InLoaderMode() const;

private:
    std::string Filter(DeviceSimulator& sim, const std::string& bytes);
    // A whole record has arrived in m_record.
    void TakeRecord(DeviceSimulator& sim);
    // Watches for the switch command outside loader mode.
    void Watch(uint8_t b);

    mutable std::mutex m_mutex;
    int m_good;
    int m_bad = kSilent;
    std::map<size_t, std::vector<int>> m_script;

    bool m_loading = false;
    std::string m_watch;  // the bytes of a frame that may be a switch command
    std::string m_record;
    size_t m_recordIndex = 0;
    size_t m_sends = 0;
    size_t m_records = 0;
    bool m_completed = false;
    uint32_t m_upperAddress = 0;  // from extended address records
    std::map<uint32_t, uint8_t> m_memory;
};

}  // namespace devsim
