#pragma once
// The device's script engine: the programs it keeps by name, in two stores
// (main scripts and Tabrine scripts), and the scripts it runs.
//
//   menu       main       Tabrine
//   "KSLMEE?." "KSLEEE?." error reporting, answered with 1 or 0 and ACK
//   "KSLMEE1." "KSLEEE1." error reporting on (0. off)
//   "KSLMSD."  "KSLESD."  directory: a line "NAME  SIZE bytes" per program,
//                         " (active)" after the active one
//   "KSLRMS."  "KSLRES."  the names for loading, separated by RS
//   "KSLMSF."  "KSLESF."  the names for removing, the same way
//   "KSLDMSn." "KSLDESn." delete program n (NAK when there is none)
//   "KSLTMS."  "KSLTES."  stop the running program
//   "KSLMSNn." "KSLESNn." make program n the active one
// Each answer echoes the command text, ends in ACK (or NAK) and the command's
// terminator. Every other menu command goes on to the handler before.
//
// A tagged "KSLSMS" or "KSLSES" from the host (as the simulator's tagged
// transfer took it in, inflated) stores its payload under FILE; DEF 1 makes it
// the active one.
//
// Scripts run on the device's own Korvo processor, answering with what they
// send (and, with error reporting on, each error text and CR LF):
//   SYN 'W' CR "SCRIPTDOWN." 0 0 len(16, LE) image   runs the image, which
//                                                     becomes the running program
//   SYN 'N' "S0000,SCRIPTCMD" text CR                the running program (else
//                                                     the active main script) runs
//                                                     with text as the host command
//   SYN 'N' "S0000,HOSTDATA" text CR                 the same with text as the data
// No program to run: NAK. Waits in a script take no time here, and a run is
// cut off after a few million instructions.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimTaggedTransfer.h"

namespace devsim {

struct StoredScript {
    std::string name;
    std::string image;
    int workgroup = 0;
    bool active = false;
};

class SimScripts {
public:
    enum Store { Main, Tabrine };

    // Takes over the menu and non-menu handlers of sim and adds an input filter
    // for the download (register before Start, after the menu's other answerers).
    SimScripts(DeviceSimulator& sim, SimTaggedTransfer& transfer);
    SimScripts(const SimScripts&) = delete;
    SimScripts& operator=(const SimScripts&) = delete;

    // From any thread: the programs of a store, sorted by name; one put there
    // directly; whether its errors are reported.
    std::vector<StoredScript> Scripts(Store store);
    void Put(Store store, const StoredScript& script);
    bool ErrorReporting(Store store);
    // The image of the last download, and how many ran.
    std::string LastDownload();
    int Runs();

private:
    struct Engine;
    bool AnswerMenu(const std::string& text);
    bool AnswerNonMenu(const std::string& text);
    std::string Filter(const std::string& bytes);
    // Stores what the tagged transfer took in since the last look.
    void TakeStored();
    // Runs image and sends what it sent; data: the message, command: a host command.
    void Run(const std::string& image, const std::string& data, const std::string& command);
    std::vector<StoredScript>& Programs(Store store) { return m_programs[store]; }

    DeviceSimulator& m_sim;
    SimTaggedTransfer& m_transfer;
    DeviceSimulator::Handler m_nextMenu;
    DeviceSimulator::Handler m_nextNonMenu;
    size_t m_seenCommands = 0;
    std::vector<StoredScript> m_programs[2];
    bool m_errorsOn[2] = {false, false};
    std::optional<std::string> m_running;  // the program of the last download, until stopped

    // The download being taken in.
    enum class Download { Watching, Header, Image };
    Download m_download = Download::Watching;
    std::string m_held;
    size_t m_imageLength = 0;
    std::chrono::steady_clock::time_point m_lastByte{};

    std::mutex m_mutex;  // the two below, read from other threads
    std::string m_lastDownload;
    int m_runs = 0;
};

}  // namespace devsim
