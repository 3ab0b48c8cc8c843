// The callback interfaces through which the library hands over what the
// device sends on its own: decode results, images, trigger events, requests
// for code and files, calibration records. The host supplies objects that
// implement them; every operation has a do-nothing default, so an
// implementation overrides only what it cares about, and a default leaves the
// status word as it came.
//
// Arguments that recur:
//   status  the result of receiving the command (1, 3 or negative count as
//           accepted). For a command the dispatcher answers, a value that is
//           still accepted after the call lets the reply go out; the final
//           value is what the dispatch returns.
//   text    the caller's result-text buffer, already holding the receive
//           text; an operation may write its own (WriteResultText).
//   command the received command, alive for the call only. For a request the
//           reply is built from this same object, so changes to its
//           parameters and payload are what the device gets back.
//
// The destructors are protected: an implementing object is deleted through
// its own type, never through one of these interfaces.
#pragma once

#include <span>

class HSTRING;
class HTAG_ACTIVITY_STATUS;
class HTAG_CALIBRATION;
class HTAG_CODE_IMAGE;
class HTAG_DECODE_RESULT;
class HTAG_ENGINE_STORE;
class HTAG_FILE;
class HTAG_IMAGE_SHIP;
class HTAG_MENU_COMMAND;
class HTAG_SCRIPT;
class HTAG_SCRIPT_HANDLE_CREATE;
class HTAG_SCRIPT_HANDLE_DELETE;
class HTAG_SYSTEM_INFO;

// Calibration records and raw received bytes.
class HREADER_DATA_SINK {
public:
    // VRFCAL, VRFCLX; reserved is always 0.
    virtual void CalibrationReceived(int*, std::span<char>, int /*reserved*/, HTAG_CALIBRATION*) {}
    virtual void DataReceived(HSTRING*) {}

protected:
    HREADER_DATA_SINK() = default;
    HREADER_DATA_SINK(const HREADER_DATA_SINK&) = default;
    HREADER_DATA_SINK& operator=(const HREADER_DATA_SINK&) = default;
    ~HREADER_DATA_SINK() = default;
};

// Images, decode results, system and menu traffic, activity reports.
class HREADER_MESSAGE_SINK {
public:
    // IMGSHP, IMGSHV (status | 0x200), IMGSHX (status | 0x400), and pushed images.
    virtual void ImageReceived(int*, std::span<char>, HTAG_IMAGE_SHIP*) {}
    // Bytes that belong to no frame the incoming-data recogniser knows.
    virtual void RawDataReceived(int*, std::span<char>, HSTRING*) {}
    // DECRES and the fixed-layout MSGGET.
    virtual void DecodeResultReceived(int*, std::span<char>, HTAG_DECODE_RESULT*) {}
    virtual void DecodeAcknowledgeReceived(int*, std::span<char>, HTAG_DECODE_RESULT*) {}
    // GETSYS; answered with SYSINF while the status stays accepted.
    virtual void SystemInfoRequested(int*, std::span<char>, HTAG_SYSTEM_INFO*) {}
    virtual void SystemInfoReceived(int*, std::span<char>, HTAG_SYSTEM_INFO*) {}
    // MNUCMD; answered with MNURSP when accepted and CMDRSPREQ is not 0.
    virtual void MenuCommandReceived(int*, std::span<char>, HTAG_MENU_COMMAND*) {}
    virtual void MenuResponseReceived(int*, std::span<char>, HTAG_MENU_COMMAND*) {}
    // NMNCMD; answered with NMNRSP as MNUCMD.
    virtual void NMenuCommandReceived(int*, std::span<char>, HTAG_MENU_COMMAND*) {}
    virtual void NMenuResponseReceived(int*, std::span<char>, HTAG_MENU_COMMAND*) {}
    virtual void ActivityStatusReceived(int*, std::span<char>, HTAG_ACTIVITY_STATUS*) {}
    // Forwarded by the command handler from its event sink: the command's
    // name, its raw bytes, and those bytes rewritten for display.
    virtual void UnrecognizedCommandReceived(int*, std::span<char>, HSTRING* /*name*/, HSTRING* /*raw*/,
                                             HSTRING* /*display*/)
    {}

protected:
    HREADER_MESSAGE_SINK() = default;
    HREADER_MESSAGE_SINK(const HREADER_MESSAGE_SINK&) = default;
    HREADER_MESSAGE_SINK& operator=(const HREADER_MESSAGE_SINK&) = default;
    ~HREADER_MESSAGE_SINK() = default;
};

// Trigger events and tagged commands the dispatcher does not know.
class HREADER_EVENT_SINK {
public:
    // TRGEVT's T (0 to 3); 1 when the command could not be received.
    virtual void TriggerEvent(int /*state*/) {}
    // raw: the whole command as it arrived, from SYN 0xFE on.
    virtual void UnrecognizedCommand(int*, std::span<char>, HSTRING* /*name*/, HSTRING* /*raw*/) {}

protected:
    HREADER_EVENT_SINK() = default;
    HREADER_EVENT_SINK(const HREADER_EVENT_SINK&) = default;
    HREADER_EVENT_SINK& operator=(const HREADER_EVENT_SINK&) = default;
    ~HREADER_EVENT_SINK() = default;
};

// Application code, boot code, flash images and engine data that the device
// sends or asks for. A "Requested" operation is followed by the answer built
// from the command as the operation left it.
class HCODE_TRANSFER_SINK {
public:
    virtual void ApplicationCodeReceived(int*, std::span<char>, HTAG_CODE_IMAGE*) {}   // APPCOD, APPSTO
    virtual void ApplicationCodeRequested(int*, std::span<char>, HTAG_CODE_IMAGE*) {}  // APPRET -> APPCOD
    virtual void BootCodeReceived(int*, std::span<char>, HTAG_CODE_IMAGE*) {}          // BOTCOD, BOTSTO
    virtual void BootCodeRequested(int*, std::span<char>, HTAG_CODE_IMAGE*) {}         // BOTRET -> BOTCOD
    virtual void FlashImageReceived(int*, std::span<char>, HTAG_CODE_IMAGE*) {}        // FLSSTO
    virtual void FlashImageRequested(int*, std::span<char>, HTAG_CODE_IMAGE*) {}       // FLSRET -> FLSSTO
    virtual void EngineDataReceived(int*, std::span<char>, HTAG_ENGINE_STORE*) {}      // ENGSTO

protected:
    HCODE_TRANSFER_SINK() = default;
    HCODE_TRANSFER_SINK(const HCODE_TRANSFER_SINK&) = default;
    HCODE_TRANSFER_SINK& operator=(const HCODE_TRANSFER_SINK&) = default;
    ~HCODE_TRANSFER_SINK() = default;
};

// The four below have no implementation in this program; their pointers stay
// null, so their commands are received, acknowledged as PRSPREQ asks, and
// dropped. They are here so that a host can supply them.
class HFILE_TRANSFER_SINK {
public:
    virtual void FileReceived(int*, std::span<char>, HTAG_FILE*) {}   // FILSTO
    virtual void FileRequested(int*, std::span<char>, HTAG_FILE*) {}  // FILRET -> FILSTO

protected:
    HFILE_TRANSFER_SINK() = default;
    HFILE_TRANSFER_SINK(const HFILE_TRANSFER_SINK&) = default;
    HFILE_TRANSFER_SINK& operator=(const HFILE_TRANSFER_SINK&) = default;
    ~HFILE_TRANSFER_SINK() = default;
};

class HSCRIPT_TRANSFER_SINK {
public:
    virtual void StoreMainScript(int*, std::span<char>, HTAG_SCRIPT*) {}        // KSLSMS
    virtual void RetrieveMainScript(int*, std::span<char>, HTAG_SCRIPT*) {}     // KSLRMS -> KSLRMS
    virtual void LoadMainScript(int*, std::span<char>, HTAG_SCRIPT*) {}         // KSLLMS
    virtual void StoreTabrineScript(int*, std::span<char>, HTAG_SCRIPT*) {}     // KSLSES
    virtual void RetrieveTabrineScript(int*, std::span<char>, HTAG_SCRIPT*) {}  // KSLRES -> KSLRES
    virtual void LoadTabrineScript(int*, std::span<char>, HTAG_SCRIPT*) {}      // KSLLES

protected:
    HSCRIPT_TRANSFER_SINK() = default;
    HSCRIPT_TRANSFER_SINK(const HSCRIPT_TRANSFER_SINK&) = default;
    HSCRIPT_TRANSFER_SINK& operator=(const HSCRIPT_TRANSFER_SINK&) = default;
    ~HSCRIPT_TRANSFER_SINK() = default;
};

class HSCRIPT_HANDLE_CREATE_SINK {
public:
    virtual void CreateScriptHandle(int*, std::span<char>, HTAG_SCRIPT_HANDLE_CREATE*) {}  // KSLSHC

protected:
    HSCRIPT_HANDLE_CREATE_SINK() = default;
    HSCRIPT_HANDLE_CREATE_SINK(const HSCRIPT_HANDLE_CREATE_SINK&) = default;
    HSCRIPT_HANDLE_CREATE_SINK& operator=(const HSCRIPT_HANDLE_CREATE_SINK&) = default;
    ~HSCRIPT_HANDLE_CREATE_SINK() = default;
};

class HSCRIPT_HANDLE_DELETE_SINK {
public:
    virtual void DeleteScriptHandle(int*, std::span<char>, HTAG_SCRIPT_HANDLE_DELETE*) {}  // KSLSHD

protected:
    HSCRIPT_HANDLE_DELETE_SINK() = default;
    HSCRIPT_HANDLE_DELETE_SINK(const HSCRIPT_HANDLE_DELETE_SINK&) = default;
    HSCRIPT_HANDLE_DELETE_SINK& operator=(const HSCRIPT_HANDLE_DELETE_SINK&) = default;
    ~HSCRIPT_HANDLE_DELETE_SINK() = default;
};
