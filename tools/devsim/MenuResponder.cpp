#include "tools/devsim/MenuResponder.h"

#include <cstdlib>

#include "devcomm/WireConstants.h"
#include "tools/devsim/FrameReader.h"

namespace devsim {
namespace {

bool ParseNumber(const std::string& text, long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

const std::string& Field(const MenuSetting& s, char what) {
  return what == '*' ? s.range : what == '^' ? s.defaultValue : s.value;
}

void AnswerItem(Profile& device, const std::string& item, char separator, std::string& out) {
  auto status = [&](std::string echo, uint8_t code) {
    out += echo;
    out += static_cast<char>(code);
    out += separator;
  };
  if (item == "?" || item == "*" || item == "^") {
    // Every setting, each with its own separator; the last one takes the terminator.
    for (size_t i = 0; i < device.settings.size(); ++i) {
      const MenuSetting& s = device.settings[i];
      out += s.tag + Field(s, item[0]);
      out += static_cast<char>(wire::ACK);
      out += i + 1 < device.settings.size() ? ';' : separator;
    }
    if (device.settings.empty()) status(item, wire::ENQ);
    return;
  }
  if (item.size() < 6) {
    status(item, wire::ENQ);
    return;
  }
  MenuSetting* s = device.Find(item.substr(0, 6));
  if (!s) {
    status(item, wire::ENQ);
    return;
  }
  std::string rest = item.substr(6);
  if (rest.empty() || rest == "?" || rest == "*" || rest == "^") {
    status(s->tag + Field(*s, rest.empty() ? '?' : rest[0]), wire::ACK);
    return;
  }
  if (!ValueInRange(rest, s->range)) {
    status(s->tag + rest, wire::NAK);
    return;
  }
  s->value = rest;
  status(s->tag + rest, wire::ACK);
}

}  // namespace

bool ValueInRange(const std::string& value, const std::string& range) {
  if (range.empty()) return true;
  if (range.find('|') != std::string::npos) {
    size_t start = 0;
    while (true) {
      size_t bar = range.find('|', start);
      if (range.substr(start, bar == std::string::npos ? std::string::npos : bar - start) == value) return true;
      if (bar == std::string::npos) return false;
      start = bar + 1;
    }
  }
  size_t dash = range.find('-', 1);
  if (dash != std::string::npos) {
    long lo, hi, v;
    if (!ParseNumber(range.substr(0, dash), lo) || !ParseNumber(range.substr(dash + 1), hi)) return true;
    return ParseNumber(value, v) && v >= lo && v <= hi;
  }
  return value == range;
}

std::string AnswerMenuCommand(Profile& device, const std::string& text) {
  std::string body = text;
  char terminator = '.';  // a bare tag is answered as a query ending in "."
  if (!body.empty() && IsMenuTerminator(static_cast<uint8_t>(body.back()))) {
    terminator = body.back();
    body.pop_back();
  }
  std::string out;
  size_t start = 0;
  while (true) {
    size_t semi = body.find(';', start);
    bool last = semi == std::string::npos;
    AnswerItem(device, body.substr(start, last ? std::string::npos : semi - start), last ? terminator : ';', out);
    if (last) break;
    start = semi + 1;
  }
  return out;
}

}  // namespace devsim
