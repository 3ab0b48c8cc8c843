// The fuzz entry for the hex loader: a firmware file's text through
// CHexImage::Load, then its records through CDevice::WriteHexRecords over the
// scripted port, the device's answers to each record (split at 0xA5) after the
// file. A loaded file is whole records back to back with an end record; the host
// sends whole records in order, each again only after an answer that is not an
// acceptance, and reports success only when the end record was accepted.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "device/flashing/HexImage.h"
#include "device/object/Device.h"
#include "device/port/SerComm.h"
#include "services/MessageBoxes.h"
#include "services/MessagePump.h"
#include "tests/device/fuzz/ScriptedPort.h"

namespace {

const std::string& FilePath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("orv-hex-fuzz-" + std::to_string(getpid()) + ".hex")).string();
    return path;
}

// The records of a loaded image, as the loader walks them.
std::vector<std::string> Records(const CHexImage& image)
{
    std::vector<std::string> records;
    bool ended = false;
    for (unsigned at = 0; at < image.ByteCount();) {
        const BYTE* record = image.Data() + at;
        if (image.ByteCount() - at < CHexImage::kRecordOverhead || record[0] != ':' ||
            CHexImage::RecordLength(record) > image.ByteCount() - at)
            std::abort();
        ended = ended || CHexImage::RecordType(record) == CHexImage::kEndOfFileRecord;
        records.emplace_back(reinterpret_cast<const char*>(record), CHexImage::RecordLength(record));
        at += CHexImage::RecordLength(record);
    }
    if (!ended) std::abort();
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A retry budget, the file text up to a 0 byte, the answers.
    if (size < 1) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t end = input.find('\0');
    const std::string text = input.substr(0, end);
    const std::string answers = end == std::string::npos ? std::string() : input.substr(end + 1);
    if (FILE* file = std::fopen(FilePath().c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    } else {
        std::abort();
    }
    CHexImage image(FilePath().c_str());
    const BOOL loaded = image.Load(nullptr);
    std::remove(FilePath().c_str());
    if (!loaded) return 0;
    const std::vector<std::string> records = Records(image);

    // The retry box is answered Retry a few times, then Cancel.
    struct RetriesThenCancel : IMessageBoxes {
        int retries = 0;
        int Show(const CString&, UINT, const CString&) override { return retries-- > 0 ? IDRETRY : IDCANCEL; }
    } boxes;
    boxes.retries = data[0] % 4;
    IMessageBoxes* const before = SetMessageBoxes(&boxes);
    static CSerComm port;
    static CDevice device;
    port.Close();
    g_bEscapeAbort = 0;
    scripted_port::Load(scripted_port::Split(answers, char(0xA5)));
    if (port.Open("/dev/scripted:115200,N,8,1") != 0) std::abort();
    device.SetSerComm(&port);
    CString message;
    const BOOL flashed = device.WriteHexRecords(image, nullptr, "failed: ", message);
    device.SetSerComm(nullptr);
    port.Close();
    SetMessageBoxes(before);
    g_bEscapeAbort = 0;

    // What went out is whole records, each the one before it again or the next
    // (followed as every record it may be, since records may repeat).
    const std::string written = scripted_port::Written();
    std::set<size_t> candidates;  // the records the last one sent may be
    size_t at = 0;
    while (at < written.size()) {
        std::set<size_t> next;
        size_t length = 0;
        auto take = [&](size_t record) {
            if (record < records.size() && written.compare(at, records[record].size(), records[record]) == 0) {
                next.insert(record);
                length = records[record].size();
            }
        };
        if (at == 0) take(0);
        for (size_t record : candidates) {
            take(record);
            take(record + 1);
        }
        if (next.empty()) std::abort();
        candidates = next;
        at += length;
    }
    bool endSent = false;
    for (size_t record : candidates)
        endSent = endSent || CHexImage::RecordType(reinterpret_cast<const BYTE*>(records[record].data())) ==
                                 CHexImage::kEndOfFileRecord;
    if (flashed && !endSent) std::abort();
    if (!flashed && message.IsEmpty()) std::abort();
    return 0;
}
