// HTAG_COMMAND_DISPATCHER: the host side of the tagged commands the device
// starts on its own, and the tagged services the host starts (TagServices.cpp).
//
// A dispatch begins when someone reading the link has seen SYN 0xFE. The
// dispatcher reads the rest of the header, picks the command's entry by its
// name, receives parameters and payload in the data mode the command
// announces, hands the command to its callback interface, and answers it when
// it is a request. Two small handshakes gate boot code and flash images:
//
//   BOTMOD/FLSMOD with the mode code             0 -> 1
//   then with the store-mode code                1 -> 2   (BOTCOD/BOTSTO, FLSSTO accepted)
//   or with the retrieve-mode code               1 -> 3   (BOTRET, FLSRET answered)
//   anything else in a mode command, or the code command itself: back to 0
//
// A boot-code step lasts only until the next dispatch: any other command in
// between ends the handshake. The flash-image state stays until the next
// FLSMOD, FLSSTO or FLSRET.
//
// Sinks may call the services from inside their callback (a decode result is
// acknowledged that way); the services keep no state of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "devcomm/Callbacks.h"
#include "strings/HString.h"

class HCOMM;
class HCOMMAND_HANDLER;
class HTAG;
class HTRANSFER_STATUS;

class HTAG_COMMAND_DISPATCHER {
public:
    HTAG_COMMAND_DISPATCHER(HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler, HREADER_DATA_SINK* data,
                            HREADER_MESSAGE_SINK* message, HSCRIPT_TRANSFER_SINK* script,
                            HSCRIPT_HANDLE_CREATE_SINK* handleCreate, HSCRIPT_HANDLE_DELETE_SINK* handleDelete,
                            HREADER_EVENT_SINK* event, HFILE_TRANSFER_SINK* file, HCODE_TRANSFER_SINK* code);
    ~HTAG_COMMAND_DISPATCHER();
    HTAG_COMMAND_DISPATCHER(const HTAG_COMMAND_DISPATCHER&) = delete;
    HTAG_COMMAND_DISPATCHER& operator=(const HTAG_COMMAND_DISPATCHER&) = delete;

    // Dispatches one command whose first bytes (normally SYN 0xFE) the caller
    // has taken from the link already. The final status; a text in resultText.
    int Dispatch(std::span<char> resultText, std::span<const unsigned char> bytes);
    int DispatchString(std::span<char> resultText, const char* bytes);

    // Outgoing services (TagServices.cpp): each sends one command in the data
    // mode of its protocol; true when it went out.
    bool SendImage(const char* name, HSTRING* pixels, int width, int height, std::span<char> resultText, int protocol,
                   int format);
    bool SendScript(const char* name, const char* fileName, int workgroup, HSTRING* image, std::span<char> resultText,
                    int protocol, int active);
    bool SendMainScript(const char* fileName, int workgroup, HSTRING* image, std::span<char> resultText, int protocol,
                        int active);
    bool SendTabrineScript(const char* fileName, int workgroup, HSTRING* image, std::span<char> resultText,
                           int protocol, int active);
    // Two mode commands: the mode code, then the retrieve- or store-mode code.
    bool SetBootCodeMode(std::span<char> resultText, bool retrieve);
    bool SetFlashImageMode(std::span<char> resultText, bool retrieve);
    // guard must be wire::agreed::FlashImageGuard, else nothing happens.
    bool WriteFlashImage(HSTRING* image, std::span<char> resultText, int protocol, unsigned startAddress, bool reboot,
                         bool bootModeFlashImage, int compression, const char* name, unsigned guard,
                         bool waitForCompletion, bool indicators, bool stopAfterDownload, bool saveSerialNumbers,
                         bool positiveResponse);
    bool ReadFlashImage(std::span<char> resultText, int protocol, unsigned startAddress, unsigned size, bool reboot,
                        bool bootModeFlashImage, int compression, const char* name, unsigned guard);
    bool AcknowledgeDecodeResult(std::span<char> resultText, int protocol, bool responseRequired, int indicatorRequest,
                                 int sequenceNumber);

    // The handshake states, 0 to 3.
    int BootCodeState() const { return BootCodeStateValue; }
    int FlashImageState() const { return FlashImageStateValue; }

    struct SinkSet {
        HREADER_DATA_SINK* Data;
        HREADER_MESSAGE_SINK* Message;
        HFILE_TRANSFER_SINK* File;
        HSCRIPT_TRANSFER_SINK* Script;
        HSCRIPT_HANDLE_CREATE_SINK* HandleCreate;
        HSCRIPT_HANDLE_DELETE_SINK* HandleDelete;
        HREADER_EVENT_SINK* Event;
        HCODE_TRANSFER_SINK* Code;
    };
    struct Entry;  // one row of the dispatch table (TagDispatcher.cpp)

private:
    int RunEntry(const Entry& entry, std::span<char> resultText, HSTRING* name, HSTRING* data, unsigned remaining);
    int Unrecognised(std::span<char> resultText, HSTRING* name, HSTRING* data, unsigned count,
                     std::span<const unsigned char> bytes, unsigned leftover);
    int Trigger(std::span<char> resultText, HSTRING* data, unsigned remaining);
    int FixedLayout(std::span<char> resultText, HSTRING* data, unsigned remaining);
    int Mode(const Entry& entry, std::span<char> resultText, HSTRING* data, unsigned remaining);
    int Answer(HTAG* command, const char* replyName, std::span<char> resultText);
    bool SetMode(const char* commandName, std::string_view modeCode, std::string_view secondCode,
                 std::span<char> resultText);

    HCOMM* Link;
    HTRANSFER_STATUS* Status;
    HCOMMAND_HANDLER* Handler;
    SinkSet Sinks;
    std::unique_ptr<HSTRING> HeaderBytes;  // what the header reader took from the link
    int BootCodeStateValue = 0;
    int PreviousBootCodeState = 0;
    int FlashImageStateValue = 0;
};
