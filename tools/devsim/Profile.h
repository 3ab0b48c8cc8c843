#pragma once
// A simulated product: identity, line settings and its table of menu settings,
// read from a profile file (INI form):
//
//   [Device]      ProductName, Revision, LineSettings ("9600,N,8,1"), Matrix (0/1),
//                 StatusCode (four hex digits: the two status bytes of the wake-up
//                 reply), Suffix (sent after scan data; \r \n \t \\ \xNN escapes),
//                 DeviceType (the non-menu device-type answer, "APP,12" or "BOOT,12")
//                 Tables (settings tables, 1 to 9; 1 when absent)
//   [Settings]    TAG = current value, in the order the device lists them
//   [Table N]     TAG = the value in table N (1 .. Tables - 1) where it differs
//                 from [Settings], which is table 0 and the start of every table
//   [Ranges]      TAG = range text ("0-255", "0|1|2")
//   [Defaults]    TAG = default value (the current value when absent)
//   [Radio]       a cordless device's restart after a firmware load (SimRadio):
//                 ResetSilence (ms it hears and says nothing), ResetLine (its line
//                 settings after the restart; unchanged when absent)
// The revision is also the setting REV_QZ (answered with the maker's prefix "QZ"
// before it, "QZ31205370-012"), and a matrix device's product name the setting
// P_NAME, unless [Settings] lists them itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/devsim/LineSettings.h"
#include "tools/devsim/SimSettings.h"

namespace devsim {

struct Profile {
    std::string name;
    std::string productName;
    std::string revision;
    LineSettings line;
    bool matrix = false;
    uint16_t statusCode = 0xCE00;
    std::string suffix = "\r";
    std::string deviceType;  // empty: the device does not answer the question
    SimSettings settings;

    // --- radio (SimRadio) ---
    struct RadioReset {
        bool present = false;  // the profile has a [Radio] section
        int silenceMs = 2000;
        std::optional<LineSettings> line;
    };
    RadioReset radio;

    // Tags match without regard to case.
    SimSetting* Find(const std::string& tag) { return settings.Find(tag); }
    const SimSetting* Find(const std::string& tag) const { return settings.Find(tag); }

    // Throws std::runtime_error naming the file and line of the first fault.
    static Profile Parse(const std::string& text, const std::string& origin);
    static Profile Load(const std::string& path);
    // A bare name is looked up as <name>.ini in the folder of built-in profiles.
    static Profile LoadNamed(const std::string& nameOrPath);
    static std::string ProfileFolder();
};

// One of the simulator's data folders ("profiles", "pictures"): devsim/<name>
// in the program's data folder (share/orvane installed; in the build, beside
// the program, where the build copies them).
std::string DataFolder(const std::string& name);

// "\r\n" -> CR LF; "\x1D" -> GS; "\\" -> backslash. Throws std::invalid_argument on a bad escape.
std::string UnescapeText(const std::string& text);

}  // namespace devsim
