#include "tools/devsim/Profile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "framework/InstallPaths.h"

namespace devsim {
namespace {

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UnescapeText(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size()) throw std::invalid_argument("escape at the end of \"" + text + "\"");
        switch (text[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw std::invalid_argument("bad \\x escape in \"" + text + "\"");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: throw std::invalid_argument("unknown escape in \"" + text + "\"");
        }
    }
    return out;
}

Profile Profile::Parse(const std::string& text, const std::string& origin)
{
    Profile p;
    std::istringstream in(text);
    std::string line, section;
    int number = 0;
    std::vector<std::pair<std::string, std::string>> ranges, defaults;
    struct TableValue {
        int table;
        std::string tag, value;
        int line;
    };
    std::vector<TableValue> tableValues;
    int tables = 1;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(origin + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') fail("unclosed section name");
            section = line.substr(1, line.size() - 2);
            if (section == "Radio") p.radio.present = true;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) fail("expected key = value");
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        try {
            if (section == "Device") {
                if (key == "ProductName")
                    p.productName = value;
                else if (key == "Revision")
                    p.revision = value;
                else if (key == "Matrix")
                    p.matrix = value == "1";
                else if (key == "Suffix")
                    p.suffix = UnescapeText(value);
                else if (key == "DeviceType")
                    p.deviceType = value;
                else if (key == "Tables") {
                    if (value.size() != 1 || value[0] < '1' || value[0] > '0' + SimSettings::kMaxTables)
                        fail("tables must be 1 to 9");
                    tables = value[0] - '0';
                } else if (key == "LineSettings") {
                    auto ls = LineSettings::Parse(value);
                    if (!ls) fail("line settings must look like 9600,N,8,1");
                    p.line = *ls;
                } else if (key == "StatusCode") {
                    if (value.size() != 4 ||
                        !std::all_of(value.begin(), value.end(), [](char c) { return HexDigit(c) >= 0; }))
                        fail("status code must be four hex digits");
                    p.statusCode = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
                } else
                    fail("unknown key " + key);
            } else if (section == "Radio") {
                if (key == "ResetSilence") {
                    if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos)
                        fail("reset silence is a number of milliseconds");
                    p.radio.silenceMs = std::stoi(value);
                } else if (key == "ResetLine") {
                    p.radio.line = LineSettings::Parse(value);
                    if (!p.radio.line) fail("line settings must look like 9600,N,8,1");
                } else
                    fail("unknown key " + key);
            } else if (section == "Settings" || section == "Ranges" || section == "Defaults" ||
                       section.rfind("Table ", 0) == 0) {
                if (key.size() != 6) fail("a tag has six characters: " + key);
                value = UnescapeText(value);
                if (section == "Settings") {
                    const SimSetting* held = p.Find(key);
                    if (held && held->listed) fail("tag listed twice: " + key);
                    p.settings.Add(key, value);
                } else if (section != "Ranges" && section != "Defaults") {
                    const std::string digits = section.substr(6);
                    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '8')
                        fail("a table section is [Table 1] to [Table 8]");
                    tableValues.push_back({digits[0] - '0', key, value, number});
                } else {
                    (section == "Ranges" ? ranges : defaults).emplace_back(key, value);
                }
            } else {
                fail("key outside a known section");
            }
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
    }
    // Identification reads these as settings; the [Device] keys are their one source.
    // The device answers REV_QZ with the maker's prefix before the revision.
    if (!p.revision.empty() && !p.Find("REV_QZ"))
        p.settings.Add("REV_QZ", p.revision.rfind("QZ", 0) == 0 ? p.revision : "QZ" + p.revision);
    if (p.matrix && !p.productName.empty() && !p.Find("P_NAME")) p.settings.Add("P_NAME", p.productName);
    p.settings.SetTableCount(tables);
    for (const TableValue& v : tableValues) {
        number = v.line;
        if (v.table >= tables) fail("[Table " + std::to_string(v.table) + "] beyond the device's tables");
        if (!p.Find(v.tag)) fail("table value for unknown tag " + v.tag);
        if (SimSettings::IsDeviceWide(v.tag)) fail(v.tag + " has one value for every table");
        p.settings.SetValue(v.tag, v.value, v.table);
    }
    for (auto& [tag, range] : ranges) {
        SimSetting* s = p.Find(tag);
        if (!s) throw std::runtime_error(origin + ": range for unknown tag " + tag);
        s->range = range;
    }
    for (auto& [tag, value] : defaults) {
        SimSetting* s = p.Find(tag);
        if (!s) throw std::runtime_error(origin + ": default for unknown tag " + tag);
        s->defaultValue = value;
    }
    return p;
}

Profile Profile::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read profile " + path);
    std::ostringstream text;
    text << in.rdbuf();
    Profile p = Parse(text.str(), path);
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    p.name = base.substr(0, base.rfind('.'));
    return p;
}

std::string Profile::ProfileFolder() { return DataFolder("profiles"); }

std::string DataFolder(const std::string& name) { return orv::install::DataFolder() + "/devsim/" + name; }

Profile Profile::LoadNamed(const std::string& nameOrPath)
{
    if (nameOrPath.find('/') != std::string::npos || nameOrPath.ends_with(".ini")) return Load(nameOrPath);
    return Load(ProfileFolder() + "/" + nameOrPath + ".ini");
}

}  // namespace devsim
