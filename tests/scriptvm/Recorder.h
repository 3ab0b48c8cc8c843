// A processor that records what a script does to its device: every send, log
// text and report, with scripted answers for the operations that return one.
// It stops a run after a bounded number of instructions, so no test can hang.
#pragma once

#include "scriptvm/HScriptProcessor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvo_test {

// Characters below 256 keep their value in one byte, and higher ones become '?'. The length is
// explicit, so embedded zeros are kept.
inline std::string Narrow(const char16_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i)
        out.push_back(text[i] < 256 ? char(text[i]) : '?');
    return out;
}

// An owned copy of one send, which stays valid after the processor's record is gone.
struct Sent {
    std::string text;
    std::string sourceId;
    int controlFlags;
    int delay;
    int editFlags;
};

// The overrides append to the vectors in the order the processor calls them, and tests compare
// those vectors after Run returns. Nothing is cleared between runs, so a second Run on the same
// object adds to the earlier results and goes on with the same instruction count.
class Recorder : public HSCRIPT_PROCESSOR {
public:
    std::vector<Sent> sends;
    std::vector<std::string> log;
    std::vector<std::string> reports;  // "kind: text"
    std::vector<std::string> calls;    // other device operations
    // Set this before Run; the fuzz target lowers it to 5000.
    uint64_t instructionLimit = 1'000'000;
    uint64_t instructions = 0;

    // Scripted answers.
    std::function<bool(int, int, void* const*)> testRoutine;
    std::function<int(int*, char16_t*, const uint8_t*)> inputNumber;
    std::function<int(HWSTRING*, char16_t*, const uint8_t*)> inputString;
    std::function<int()> hostCommandState;
    std::function<bool(char*, int*, int)> menuCommand;
    std::function<int(HDISPLAY_MENU*, char*, int*)> displayMenu;
    std::string host;

    // One idle call per instruction: the limit counts instructions.
    Recorder() { SetIdleInterval(1); }

    void Run(const std::vector<uint8_t>& image, std::u16string_view message = u"", std::u16string_view sourceId = u"",
             int editFlags = 0)
    {
        // The qualified call reaches the base class, whose Run this overload hides. Pointers
        // travel with explicit sizes, so the views need no terminator.
        HSCRIPT_PROCESSOR::Run(image.data(), unsigned(image.size()), message.data(), unsigned(message.size()),
                               sourceId.data(), unsigned(sourceId.size()), editFlags);
    }
    // The texts of the sends, one string each.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Sent& s : sends)
            out.push_back(s.text);
        return out;
    }
    // Drops the borders between sends, for tests that care about the characters and not how they
    // were split up.
    std::string Joined() const
    {
        std::string out;
        for (const Sent& s : sends)
            out += s.text;
        return out;
    }

    bool SendToHost(HSEND_RECORD* r) override
    {
        // The text is taken by its length, while the source id is read up to its terminating zero.
        sends.push_back({Narrow(r->text, size_t(r->length)),
                         Narrow(r->sourceId, std::char_traits<char16_t>::length(r->sourceId)), r->controlFlags,
                         r->delay, r->editBufferControlFlags});
        // Reports success, so a script that uses the result of a send sees it as true.
        return true;
    }
    void LogError(const char* text) override { log.emplace_back(text); }
    void ReportCountError(const char* t) override { reports.push_back(std::string("count: ") + t); }
    void ReportCheckFailed(const char* t) override { reports.push_back(std::string("check: ") + t); }
    void ReportShortData(const char* t) override { reports.push_back(std::string("short: ") + t); }
    void ReportDelayError(const char* t) override { reports.push_back(std::string("delay: ") + t); }
    void ReportSearchFailed(const char* t) override { reports.push_back(std::string("search: ") + t); }
    void Idle() override
    {
        // The limit itself is still allowed: with 5000, call 5001 asks for the stop.
        if (++instructions > instructionLimit) Stop();
    }
    void Delay(int ms) override { calls.push_back("Delay " + std::to_string(ms)); }
    void FormatDelay(int ms) override { calls.push_back("FormatDelay " + std::to_string(ms)); }
    bool TestRoutine(int routine, int count, void* const* parameters) override
    {
        calls.push_back("TestRoutine " + std::to_string(routine) + " " + std::to_string(count));
        // Calling an empty std::function throws, so the check comes first and a missing answer
        // counts as false.
        return testRoutine && testRoutine(routine, count, parameters);
    }
    int InputNumber(int options, int* value, int minimum, int maximum, int defaultValue, char* dataSource, int timeout,
                    const uint8_t* quitKeys) override
    {
        calls.push_back("InputNumber " + std::to_string(options) + " " + std::to_string(minimum) + " " +
                        std::to_string(maximum) + " " + std::to_string(defaultValue) + " " + std::to_string(timeout));
        // Without a scripted answer the status is 0 and neither value nor dataSource is touched.
        if (!inputNumber) return 0;
        char16_t wide[KORVO_DATA_SOURCE_ROOM] = {};
        const int status = inputNumber(value, wide, quitKeys);
        // Copies the answer's source text up to its first zero or the full room. The terminator is
        // not copied, so dataSource keeps what it held from there on.
        for (unsigned i = 0; i < KORVO_DATA_SOURCE_ROOM && wide[i]; ++i)
            dataSource[i] = char(wide[i]);
        return status;
    }
    int InputStringW(int, HWSTRING* text, int, int, char16_t* dataSource, int, const uint8_t* quitKeys,
                     int32_t*) override
    {
        // Leaves no entry in calls, unlike InputNumber.
        return inputString ? inputString(text, dataSource, quitKeys) : 0;
    }
    int HostCommandState() override
    {
        calls.push_back("HostCommandState");
        // Without a scripted answer the base class decides, so its own default can be tested too.
        return hostCommandState ? hostCommandState() : HSCRIPT_PROCESSOR::HostCommandState();
    }
    bool MenuCommand(char* buffer, int* length, int capacity) override
    {
        return menuCommand && menuCommand(buffer, length, capacity);
    }
    int DisplayMenu(HDISPLAY_MENU* menu, char* result, int* length) override
    {
        return displayMenu ? displayMenu(menu, result, length) : HSCRIPT_PROCESSOR::DisplayMenu(menu, result, length);
    }
    int GetHost(char* buffer) override
    {
        // std::string::copy adds no terminator; the length goes back as the return value.
        host.copy(buffer, host.size() < KORVO_NARROW_BUFFER_SIZE ? host.size() : KORVO_NARROW_BUFFER_SIZE);
        return int(host.size());
    }
};

}  // namespace korvo_test
