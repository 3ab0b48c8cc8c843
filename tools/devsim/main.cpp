// orv-devsim: a simulated scanner on a pseudo-terminal, for people and tests.
// Prints the terminal's path on the first line of standard output, logs every
// frame on standard error, and takes commands on standard input until stopped.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "devcomm/WireConstants.h"
#include "framework/BuildVersion.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ShellPushes.h"
#include "tools/devsim/SimCapture.h"
#include "tools/devsim/SimConnection.h"
#include "tools/devsim/SimFirmware.h"
#include "tools/devsim/SimHexLoader.h"
#include "tools/devsim/SimImageReceive.h"
#include "tools/devsim/SimRadio.h"
#include "tools/devsim/SimScripts.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

namespace {

// The usage, on standard output when asked for, else on standard error.
void Usage(std::FILE* out = stderr)
{
    std::fprintf(out,
                 "usage: orv-devsim [--profile NAME|FILE] [--link PATH] [--wrong-rate silent|garbage]\n"
                 "                  [--seed N] [--quiet] [--picture NAME|FILE]\n"
                 "       orv-devsim --help | --version\n"
                 "Profiles are read from %s.\n"
                 "Commands on standard input:\n"
                 "  scan TEXT            send TEXT and the profile's suffix as scan data\n"
                 "  send TEXT            send TEXT as it is (\\r \\n \\xNN escapes)\n"
                 "  drop R | corrupt R   spoil each byte sent with chance R (0..1)\n"
                 "  delay R MS           hold back each byte with chance R for MS ms\n"
                 "  silent on|off        stop or resume answering\n"
                 "  tagged NAME P BODY   send a tagged command (BODY: items, \\x1D, payload) at P 2..5\n"
                 "  hmodem FAULT [N]     for the next block transfer: flip N, dropack N, refuse-header,\n"
                 "                       method9, esc-before N, silent-after N, esc-after N (N: a block)\n"
                 "  completion on|off    confirm a stored block transfer with one more ACK\n"
                 "  firmware FAULT [N]   for the next firmware load: nak-storing, silent, reboot, or a\n"
                 "                       block-transfer fault as for hmodem\n"
                 "  trigger              pull the imager's trigger\n"
                 "  push F               push the picture raw in encoding F (6: a JPEG)\n"
                 "  rawpush T [L T S]    push the picture as \"]!!)T bT(\" (T 0, 1 or 8) with that origin and step\n"
                 "  jpegpush [cut]       push the picture as a JPEG and its trailer (cut: half of it, no trailer)\n"
                 "  decode [ack] [wide] TEXT  send TEXT as a decode result (ack: ask the host for DECACK)\n"
                 "  hangup | replug      pull the plug, or plug in again\n"
                 "  quit\n",
                 devsim::Profile::ProfileFolder().c_str());
}

// The device sides beyond the core exchanges that the profile's product has, so
// that every command the program can give it is answered as by the product.
struct DeviceSides {
    DeviceSides(devsim::DeviceSimulator& sim, devsim::SimTaggedTransfer& tagged)
    {
        const devsim::Profile& device = sim.Device();
        // A matrix device serves the host's tagged stores (boot code, flash images)
        // and takes the acknowledgement of its decode results.
        if (device.matrix) tagCommands = std::make_unique<devsim::SimTagCommands>(sim, tagged);
        // An imager's frame buffers take what Ship Image sends.
        if (device.Find(wire::menu::ImageShip)) frameBuffers = std::make_unique<devsim::SimImageReceive>(sim);
        // The other products are flashed with hex records over a link they agree.
        if (!device.matrix) {
            link = std::make_unique<devsim::SimConnection>(sim, kLoaderMaxRate);
            loader = std::make_unique<devsim::SimHexLoader>(sim);
            if (device.radio.present) radio = std::make_unique<devsim::SimRadio>(sim, *loader);
        }
    }

    static constexpr long kLoaderMaxRate = 115200;
    std::unique_ptr<devsim::SimTagCommands> tagCommands;
    std::unique_ptr<devsim::SimImageReceive> frameBuffers;
    std::unique_ptr<devsim::SimConnection> link;
    std::unique_ptr<devsim::SimHexLoader> loader;
    std::unique_ptr<devsim::SimRadio> radio;
};

// Block-transfer faults by name; false for a name that is none.
bool AddHModemFault(devsim::HModemFaults& f, const std::string& name, unsigned n)
{
    if (name == "flip")
        f.flipByteInBlock.insert(n);
    else if (name == "dropack")
        f.dropAckOfBlock.insert(n);
    else if (name == "refuse-header")
        f.refuseHeader = true;
    else if (name == "method9")
        f.announceMethod9 = true;
    else if (name == "esc-before")
        f.escBeforeBlock.insert(n);
    else if (name == "silent-after")
        f.silentAfterBlocks = n;
    else if (name == "esc-after")
        f.escAfterBlocks = n;
    else
        return false;
    return true;
}

// "decode [ack] [wide] TEXT": the device's decode result, UTF-16 with wide.
void SendDecodeResult(devsim::SimTaggedTransfer& tagged, std::string rest)
{
    devsim::DecodeResult result{"]Q1", "Q", "", false, false};
    for (;;) {
        if (rest.rfind("ack ", 0) == 0)
            result.hostAck = true, rest.erase(0, 4);
        else if (rest.rfind("wide ", 0) == 0)
            result.wide = true, rest.erase(0, 5);
        else
            break;
    }
    result.data = devsim::UnescapeText(rest);
    const std::string body = devsim::DecodeResultItems(result) + char(wire::GS) + devsim::DecodeResultPayload(result);
    auto sent = tagged.Send(wire::command::DECRES, 2, body);
    if (!sent.ok) std::fprintf(stderr, "decode: %s\n", sent.error.c_str());
}

void Commands(devsim::DeviceSimulator& sim, devsim::SimTaggedTransfer& tagged, devsim::SimCapture& capture,
              const devsim::Picture& picture)
{
    devsim::FaultSettings faults;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        std::string rest;
        std::getline(in >> std::ws, rest);
        try {
            if (word == "scan")
                sim.SendScan(devsim::UnescapeText(rest));
            else if (word == "send")
                sim.SendBytes(devsim::UnescapeText(rest));
            else if (word == "drop")
                faults.dropRate = std::stod(rest), sim.SetFaults(faults);
            else if (word == "corrupt")
                faults.corruptRate = std::stod(rest), sim.SetFaults(faults);
            else if (word == "delay") {
                std::istringstream args(rest);
                long ms = 0;
                args >> faults.delayRate >> ms;
                faults.delay = std::chrono::milliseconds(ms);
                sim.SetFaults(faults);
            } else if (word == "silent")
                faults.silent = rest == "on", sim.SetFaults(faults);
            else if (word == "tagged") {
                std::istringstream args(rest);
                std::string name, body;
                int protocol = 2;
                args >> name >> protocol;
                std::getline(args >> std::ws, body);
                if (name.size() != 6 || protocol < 2 || protocol > 5)
                    throw std::invalid_argument("NAME is six characters, P 2..5");
                auto sent = tagged.Send(name, protocol, devsim::UnescapeText(body));
                if (!sent.ok) std::fprintf(stderr, "tagged: %s\n", sent.error.c_str());
            } else if (word == "hmodem") {
                std::istringstream args(rest);
                std::string name;
                unsigned n = 0;
                args >> name >> n;
                devsim::HModemFaults pending = tagged.PendingFaults();
                if (!AddHModemFault(pending, name, n)) throw std::invalid_argument("unknown fault " + name);
                tagged.SetFaults(pending);
            } else if (word == "firmware") {
                std::istringstream args(rest);
                std::string name;
                unsigned n = 0;
                args >> name >> n;
                devsim::FirmwareFaults pending = sim.Firmware().PendingFaults();
                if (name == "nak-storing")
                    pending.nakStoring = true;
                else if (name == "silent")
                    pending.silentAfterTransfer = true;
                else if (name == "reboot")
                    pending.rebootAfterStoring = true;
                else if (!AddHModemFault(pending.transfer, name, n))
                    throw std::invalid_argument("unknown fault " + name);
                sim.Firmware().SetFaults(pending);
            } else if (word == "completion")
                tagged.SetCompletionAck(rest == "on");
            else if (word == "trigger")
                capture.PullTrigger();
            else if (word == "push")
                capture.Push(std::stoi(rest));
            else if (word == "rawpush") {
                std::istringstream args(rest);
                int type = 8, left = 0, top = 0, step = 1;
                args >> type >> left >> top >> step;
                sim.SendBytes(devsim::ShellRawPush(type, picture, left, top, step));
            } else if (word == "jpegpush")
                sim.SendBytes(devsim::ShellJpegPush(picture, rest != "cut"));
            else if (word == "decode")
                SendDecodeResult(tagged, rest);
            else if (word == "hangup")
                sim.HangUp();
            else if (word == "replug")
                sim.Replug();
            else if (word == "quit")
                break;
            else if (!word.empty())
                std::fprintf(stderr, "unknown command: %s\n", word.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", word.c_str(), e.what());
        }
    }
    if (line.rfind("quit", 0) == 0) kill(getpid(), SIGTERM);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string profileName = "corded-9600";
    std::string pictureName = "card-64x48.pgm";
    devsim::SimulatorOptions options;
    options.echoLog = stderr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--profile")
            profileName = value();
        else if (a == "--link")
            options.linkPath = value();
        else if (a == "--seed")
            options.seed = static_cast<uint32_t>(std::stoul(value()));
        else if (a == "--quiet")
            options.echoLog = nullptr;
        else if (a == "--picture")
            pictureName = value();
        else if (a == "--wrong-rate") {
            std::string w = value();
            if (w != "silent" && w != "garbage") {
                Usage();
                return 2;
            }
            options.wrongRate = w == "garbage" ? devsim::WrongRate::Garbage : devsim::WrongRate::Silent;
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("orv-devsim %s\n", BuildVersion());
            return 0;
        } else {
            Usage();
            return 2;
        }
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // every thread after this one inherits it

    try {
        devsim::DeviceSimulator sim(devsim::Profile::LoadNamed(profileName), options);
        std::printf("%s\n", sim.HostPath().c_str());
        std::fflush(stdout);
        devsim::SimTaggedTransfer tagged(sim);
        const devsim::Picture picture = devsim::LoadNamedPicture(pictureName);
        devsim::SimCapture capture(sim, picture);
        devsim::SimScripts scripts(sim, tagged);
        const DeviceSides sides(sim, tagged);
        sim.Start();
        std::thread(Commands, std::ref(sim), std::ref(tagged), std::ref(capture), std::cref(picture)).detach();
        int sig = 0;
        sigwait(&stopSignals, &sig);
        sim.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orv-devsim: %s\n", e.what());
        return 1;
    }
    return 0;
}
