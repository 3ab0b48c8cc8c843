// Sinks that record what the dispatcher hands them, and a small frame builder
// for device-started commands written out by hand.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devcomm/Callbacks.h"
#include "devcomm/ImageShip.h"
#include "devcomm/TagCommands.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"
#include "tests/devcomm/ByteText.h"
#include "tests/devcomm/support/TestLink.h"

namespace dispatchtest {

struct Call {
    std::string operation;
    int status;
    std::string name;
    std::string payload;
};

inline std::string PayloadOf(const HTAG* command)
{
    return command && command->Payload ? Bytes(*command->Payload) : std::string();
}

struct RecordingSinks final : HREADER_DATA_SINK, HREADER_MESSAGE_SINK, HREADER_EVENT_SINK, HCODE_TRANSFER_SINK {
    std::vector<Call> calls;
    std::vector<int> triggers;
    std::string unrecognisedRaw;
    std::function<void(int*, HTAG_DECODE_RESULT*)> onDecodeResult;
    int setStatus = 0;  // when not 0, what every operation leaves in the status

    void Record(const char* operation, int* status, HTAG* command)
    {
        calls.push_back({operation, *status, command ? Bytes(command->Name) : "", PayloadOf(command)});
        if (setStatus) *status = setStatus;
    }

    void ImageReceived(int* s, std::span<char>, HTAG_IMAGE_SHIP* c) override { Record("Image", s, c); }
    void DecodeResultReceived(int* s, std::span<char>, HTAG_DECODE_RESULT* c) override
    {
        Record("DecodeResult", s, c);
        calls.back().name += "/" + Bytes(c->CID) + "/" + Bytes(c->AID);
        if (onDecodeResult) onDecodeResult(s, c);
    }
    void ActivityStatusReceived(int* s, std::span<char>, HTAG_ACTIVITY_STATUS* c) override
    {
        Record("ActivityStatus", s, c);
    }
    void SystemInfoRequested(int* s, std::span<char>, HTAG_SYSTEM_INFO* c) override
    {
        Record("SystemInfoRequested", s, c);
    }
    void TriggerEvent(int state) override { triggers.push_back(state); }
    void UnrecognizedCommand(int* s, std::span<char>, HSTRING* name, HSTRING* raw) override
    {
        calls.push_back({"Unrecognized", *s, Bytes(*name), ""});
        unrecognisedRaw = Bytes(*raw);
        *s = 1;  // the dispatcher answers 24 whatever the sink says
    }
    void BootCodeReceived(int* s, std::span<char>, HTAG_CODE_IMAGE* c) override { Record("BootCode", s, c); }
    void FlashImageReceived(int* s, std::span<char>, HTAG_CODE_IMAGE* c) override { Record("FlashImage", s, c); }
    void CalibrationReceived(int* s, std::span<char>, int, HTAG_CALIBRATION* c) override
    {
        calls.push_back({"Calibration", *s, Bytes(c->Name), Bytes(*c->CALDATA.Get(0))});
    }
};

// A device-started command: SYN 0xFE count CR name, the announcement when
// protocol is not negative, the items, GS and the payload.
inline std::string Command(const std::string& name, const std::string& items, const std::string& payload = "",
                           int protocol = 2)
{
    std::string announcement = protocol >= 0 ? std::to_string(protocol) + "P" : "";
    return Framed(name + announcement + items + GS + payload);
}

inline std::string Quoted(const std::string& value, const std::string& parameter)
{
    return "\"" + value + "\"" + parameter;
}

inline std::string Password(std::string_view code) { return Quoted(std::string(code), "PASSWORD"); }

// Dispatches a command of which the caller has read SYN 0xFE; the rest is on the link.
struct Rig {
    TestLink link;
    RecordingSinks sinks;
    HTAG_COMMAND_DISPATCHER dispatcher{&link,   &link,   nullptr, &sinks,  &sinks, nullptr,
                                       nullptr, nullptr, &sinks,  nullptr, &sinks};
    char text[128] = {};

    int Dispatch(const std::string& frame)
    {
        link.Feed(frame.substr(2));
        return dispatcher.DispatchString(text, frame.substr(0, 2).c_str());
    }
};

}  // namespace dispatchtest
