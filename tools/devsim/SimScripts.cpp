/*
 * Keeps named programs in two stores and runs scripts, sending the host what they produce. Menu
 * and non-menu frames come through handlers that fall back to the ones they replaced, while Filter
 * cuts binary downloads out of the raw input before framing. Programs sent by tagged transfer are
 * not pushed here: TakeStored collects them whenever a command or a caller is about to look at the
 * stores. A downloaded image becomes the running program and takes precedence over the active
 * stored ones until a stop command drops it. Run is the common end of both the download and the
 * non-menu path.
 */
#include "tools/devsim/SimScripts.h"

#include <algorithm>
#include <cctype>

#include "devcomm/WireConstants.h"
#include "scriptvm/HScriptProcessor.h"
#include "tools/devsim/FrameReader.h"
#include "tools/devsim/SimTagCommands.h"

namespace devsim {
namespace {

// The two stores' spellings of each command, in the order of Store.
constexpr const wire::script::STORE_COMMANDS* kForms[2] = {&wire::script::MainStore, &wire::script::TabrineStore};

const std::string kDownloadStart =
    std::string{char(wire::SYN), char(wire::frame::ScriptDownload), char(wire::CR)} + wire::frame::ScriptDownloadName;
constexpr size_t kDownloadHeader = 4;  // two zero bytes and the length
constexpr long kInstructionBudget = 5'000'000;
// A host that stops in the middle of a download for this long has given up.
constexpr auto kAbandonAfter = std::chrono::seconds(2);

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Each byte becomes one 16-bit unit of the same value, with no character decoding; SendToHost goes
// the other way by keeping the low byte.
std::u16string Widen(const std::string& bytes)
{
    std::u16string out;
    for (unsigned char c : bytes)
        out += static_cast<char16_t>(c);
    return out;
}

}  // namespace

// The device's processor: what a program sends is its answer.
struct SimScripts::Engine : HSCRIPT_PROCESSOR {
    std::string sent;
    std::string errors;
    std::u16string command;  // waiting for the program until it asks
    std::string hostData;
    // Idle counts this down; zero or less after a run means that the script was cut off.
    long budget = kInstructionBudget;

    ~Engine() = default;
    bool SendToHost(HSEND_RECORD* record) override
    {
        for (int32_t i = 0; i < record->length; ++i)
            sent += static_cast<char>(record->text[i] & 0xFF);
        return true;
    }
    // Errors are kept apart from the output, since Run decides only at the end whether the host
    // sees them.
    void LogError(const char* text) override
    {
        errors += text;
        errors += "\r\n";
    }
    int HostCommandState() override
    {
        // The command is handed over once: the first call copies it and returns 0, and later calls
        // find it empty and return 2.
        if (command.empty()) return 2;
        LastCommand().Copy(command.data(), static_cast<unsigned>(command.size()));
        command.clear();
        return 0;
    }
    int GetHost(char* buffer) override
    {
        // One place is kept for the closing zero, so longer data is cut to fit. The data is not
        // used up: a script that asks again gets the same bytes.
        const size_t n = std::min(hostData.size(), size_t(KORVO_NARROW_BUFFER_SIZE - 1));
        std::copy_n(hostData.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<int>(n);
    }
    void Idle() override
    {
        // The test is for exactly zero, so Stop is called once even if Idle is called again while
        // the processor winds down.
        if (--budget == 0) Stop();
    }
};

// The previous handlers are fetched before On replaces them. They get the frames that AnswerMenu
// or AnswerNonMenu returns false for.
SimScripts::SimScripts(DeviceSimulator& sim, SimTaggedTransfer& transfer)
    : m_sim(sim), m_transfer(transfer), m_nextMenu(sim.HandlerOf(FrameKind::Menu)),
      m_nextNonMenu(sim.HandlerOf(FrameKind::NonMenu))
{
    sim.On(FrameKind::Menu, [this](DeviceSimulator& s, const Frame& frame) {
        if (!AnswerMenu(frame.text) && m_nextMenu) m_nextMenu(s, frame);
    });
    sim.On(FrameKind::NonMenu, [this](DeviceSimulator& s, const Frame& frame) {
        if (!AnswerNonMenu(frame.text) && m_nextNonMenu) m_nextNonMenu(s, frame);
    });
    sim.AddInputFilter([this](DeviceSimulator&, const std::string& bytes) { return Filter(bytes); });
}

std::vector<StoredScript> SimScripts::Scripts(Store store)
{
    std::vector<StoredScript> out;
    m_sim.Call([&] {
        // Transfers that came in since the last look are stored first, so the caller's copy
        // includes them.
        TakeStored();
        out = Programs(store);
    });
    return out;
}

void SimScripts::Put(Store store, const StoredScript& script)
{
    m_sim.Call([&] {
        auto& programs = Programs(store);
        // A program of the same name is replaced, not doubled. An active newcomer then takes the
        // mark from the others, which keeps at most one active program per store.
        std::erase_if(programs, [&](const StoredScript& s) { return s.name == script.name; });
        if (script.active)
            for (auto& s : programs)
                s.active = false;
        programs.push_back(script);
        std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    });
}

bool SimScripts::ErrorReporting(Store store)
{
    bool on = false;
    m_sim.Call([&] { on = m_errorsOn[store]; });
    return on;
}

std::string SimScripts::LastDownload()
{
    std::lock_guard lock(m_mutex);
    return m_lastDownload;
}

int SimScripts::Runs()
{
    std::lock_guard lock(m_mutex);
    return m_runs;
}

// m_seenCommands counts the received commands already looked at, so each one is handled once,
// refused ones included. It touches the stores without a lock, so other threads reach it through
// Call.
void SimScripts::TakeStored()
{
    const std::vector<TaggedCommand> all = m_transfer.Received();
    for (; m_seenCommands < all.size(); ++m_seenCommands) {
        const TaggedCommand& command = all[m_seenCommands];
        for (int store : {Main, Tabrine}) {
            if (Upper(command.name) != kForms[store]->Store) continue;
            const TagItems items = ReadTagItems(command.body);
            const std::string name = items.Text("FILE").value_or("");
            if (!command.transfer.ok || !items.ok || name.empty()) {
                m_sim.Log().Add("script store refused: " + command.name);
                continue;
            }
            // Without WG the workgroup is 0, and without DEF, or with any value but 1, the program
            // is stored inactive.
            StoredScript script{name, items.payload, static_cast<int>(items.Number("WG").value_or(0)),
                                items.Number("DEF").value_or(0) == 1};
            auto& programs = Programs(static_cast<Store>(store));
            std::erase_if(programs, [&](const StoredScript& s) { return s.name == name; });
            if (script.active)
                for (auto& s : programs)
                    s.active = false;
            programs.push_back(script);
            std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
            m_sim.Log().Add("script stored: " + name + ", " + std::to_string(script.image.size()) + " bytes");
        }
    }
}

bool SimScripts::AnswerMenu(const std::string& text)
{
    // Seven characters are the least that can hold a six-character tag and a terminator; the
    // length test also guards the substr calls below.
    if (text.size() < 7 || !IsMenuTerminator(static_cast<uint8_t>(text.back()))) return false;
    // The tag is matched in capitals, but answers use echo, which keeps the host's spelling.
    // "ksldesabc." gives tag "KSLDES", rest "abc" and terminator '.'.
    const std::string tag = Upper(text.substr(0, 6));
    const std::string echo = text.substr(0, text.size() - 1);
    const std::string rest = echo.substr(6);
    const char terminator = text.back();
    for (int store : {Main, Tabrine}) {
        const wire::script::STORE_COMMANDS& f = *kForms[store];
        auto& programs = Programs(static_cast<Store>(store));
        auto answer = [&](const std::string& body, uint8_t status) {
            m_sim.Send(body + static_cast<char>(status) + terminator);
        };
        auto find = [&](const std::string& name) {
            return std::find_if(programs.begin(), programs.end(),
                                [&](const StoredScript& s) { return s.name == name; });
        };
        auto names = [&] {
            std::string list;
            for (const auto& s : programs)
                list += (list.empty() ? "" : std::string(1, char(wire::RS))) + s.name;
            return list;
        };
        // Handled ahead of TakeStored because the flag does not depend on the stored programs.
        // With reporting off, "KSLMEE?." is answered "KSLMEE0", ACK and '.'.
        if (tag == f.Errors) {
            if (rest == "?")
                answer(echo.substr(0, 6) + (m_errorsOn[store] ? "1" : "0"), wire::ACK);
            else if (rest == "0" || rest == "1")
                m_errorsOn[store] = rest == "1", answer(echo, wire::ACK);
            else
                answer(echo, wire::ENQ);
            return true;
        }
        // The rest are whole commands or a command and a program name.
        TakeStored();
        if (tag == f.Directory && rest.empty()) {
            std::string lines;
            for (const auto& s : programs)
                lines +=
                    "\r\n" + s.name + "  " + std::to_string(s.image.size()) + " bytes" + (s.active ? " (active)" : "");
            answer(echo + lines, wire::ACK);
        } else if ((tag == f.LoadList || tag == f.RemoveList) && rest.empty()) {
            answer(echo + names(), wire::ACK);
        } else if (tag == f.Delete) {
            auto it = find(rest);
            // The result is noted before the erase, which makes the iterator invalid. Names are
            // compared exactly, case included.
            const bool found = it != programs.end();
            if (found) programs.erase(it);
            answer(echo, found ? wire::ACK : wire::NAK);
        } else if (tag == f.Activate) {
            auto it = find(rest);
            // Marks change only when the name was found, so a wrong name gets NAK and leaves the
            // active program as it was.
            if (it != programs.end())
                for (auto& s : programs)
                    s.active = &s == &*it;
            answer(echo, it != programs.end() ? wire::ACK : wire::NAK);
        } else if (tag == f.Stop && rest.empty()) {
            // The stop command of either store drops the one downloaded program; later non-menu
            // commands fall back to an active stored program.
            m_running.reset();
            answer(echo, wire::ACK);
        } else {
            // Neither a tag of this store nor a form it takes, so the other store is tried. If
            // both fail, false sends the frame on to the previous handler.
            continue;
        }
        return true;
    }
    return false;
}

bool SimScripts::AnswerNonMenu(const std::string& text)
{
    static const std::string kCommand = "S0000,SCRIPTCMD", kData = "S0000,HOSTDATA";
    const bool command = text.rfind(kCommand, 0) == 0;
    if (!command && text.rfind(kData, 0) != 0) return false;
    TakeStored();
    // The running download comes first, then the active main program, then the active Tabrine one;
    // the test on program keeps the first found.
    std::optional<std::string> program = m_running;
    for (int store : {Main, Tabrine})
        for (const auto& s : Programs(static_cast<Store>(store)))
            if (!program && s.active) program = s.image;
    if (!program) {
        m_sim.Send(std::string(1, static_cast<char>(wire::NAK)));
        return true;
    }
    // What follows the prefix goes to one input and the other stays empty: "S0000,SCRIPTCMDgo"
    // runs with the host command "go" and an empty message.
    const std::string carried = text.substr((command ? kCommand : kData).size());
    Run(*program, command ? "" : carried, command ? carried : "");
    return true;
}

void SimScripts::Run(const std::string& image, const std::string& data, const std::string& command)
{
    // A new engine for each run, so output, errors and the step budget never carry over from the
    // last script.
    Engine engine;
    engine.command = Widen(command);
    engine.hostData = data;
    // Named locals, because Run is given bare pointers into them and they must outlive the call.
    const std::u16string message = Widen(data), source = u"9]Z9";
    engine.Run(reinterpret_cast<const uint8_t*>(image.data()), static_cast<unsigned>(image.size()), message.data(),
               static_cast<unsigned>(message.size()), source.data(), static_cast<unsigned>(source.size()), 0);
    if (engine.budget <= 0) m_sim.Log().Add("script cut off after " + std::to_string(kInstructionBudget) + " steps");
    {
        std::lock_guard lock(m_mutex);
        ++m_runs;
    }
    // Either store's flag is enough, since a downloaded image belongs to neither store.
    const bool reportErrors = m_errorsOn[Main] || m_errorsOn[Tabrine];
    m_sim.Send(engine.sent + (reportErrors ? engine.errors : std::string()));
}

// SYN 'W' CR "SCRIPTDOWN." and the image are binary: they never reach the frame reader.
std::string SimScripts::Filter(const std::string& bytes)
{
    const auto now = std::chrono::steady_clock::now();
    // There is no timer: the age is checked when Filter is next called. A started image, a header
    // or a half-matched opening is then dropped, not passed on.
    if ((m_download != Download::Watching || !m_held.empty()) && now - m_lastByte > kAbandonAfter) {
        m_sim.Log().Add("script download abandoned");
        m_download = Download::Watching;
        m_held.clear();
    }
    // An empty call may find a download abandoned but must not count as a sign of life from the
    // host.
    if (!bytes.empty()) m_lastByte = now;
    std::string passed;
    for (char c : bytes) {
        switch (m_download) {
        case Download::Watching: {
            if (m_held.empty() && c != static_cast<char>(wire::SYN)) {
                passed += c;
                break;
            }
            m_held += c;
            // m_held must stay a prefix of the opening. The opening has a SYN only at its start,
            // so after a mismatch only the newest byte can begin another. SYN SYN passes the first
            // on and holds the second; SYN 'N' passes both.
            if (kDownloadStart.compare(0, m_held.size(), m_held) != 0) {
                // Not a download: the bytes go on, and a SYN among them may start one.
                const bool syn = c == static_cast<char>(wire::SYN);
                m_held.pop_back();
                passed += m_held;
                m_held = syn ? std::string(1, c) : std::string();
                if (!syn) passed += c;
            } else if (m_held.size() == kDownloadStart.size()) {
                m_held.clear();
                m_download = Download::Header;
            }
            break;
        }
        case Download::Header:
            m_held += c;
            if (m_held.size() == kDownloadHeader) {
                // Low byte first: 0x34 0x12 is 0x1234, or 4660 bytes. The two bytes before the
                // length are skipped unchecked.
                m_imageLength = static_cast<uint8_t>(m_held[2]) | size_t(static_cast<uint8_t>(m_held[3])) << 8;
                m_held.clear();
                m_download = Download::Image;
            }
            break;
        case Download::Image: m_held += c; break;
        }
        // Tested after the switch, so that an image of length 0 completes on the last header byte
        // without waiting for another.
        if (m_download == Download::Image && m_held.size() == m_imageLength) {
            const std::string image = m_held;
            m_held.clear();
            m_download = Download::Watching;
            m_sim.Log().Add("script download: " + std::to_string(image.size()) + " bytes");
            {
                std::lock_guard lock(m_mutex);
                m_lastDownload = image;
            }
            // Set before the run, so that later SCRIPTCMD and HOSTDATA commands go to this image.
            m_running = image;
            Run(image, "", "");
        }
    }
    return passed;
}

}  // namespace devsim
