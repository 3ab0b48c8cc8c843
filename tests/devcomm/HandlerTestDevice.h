// A scripted device for the command handler's tests on the virtual-clock link:
// it cuts each write into its frame, logs it ("M:MNUBEP0!", "N:,DEVICETYPE",
// "Y:TABRIN?.", "C") and answers from a table of settings, the way a device
// answers a menu command: the item echoed with its value, a status byte and
// the command's terminator. Commands listed in Silent get no answer at all.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/devcomm/support/TestLink.h"

struct HandlerTestDevice {
    std::map<std::string, std::string> Settings;  // tag -> value
    std::map<std::string, std::string> Replies;   // whole command text -> whole reply
    std::set<std::string> Silent;                 // frames (as logged) left unanswered
    std::string DeviceType = "APP,12";
    std::string WakeStatus = "\xCE\x02";
    unsigned AnswerAfterMs = 0;
    std::vector<std::string> Frames;

    void Attach(TestLink& link)
    {
        link.Peer = [this](TestLink& l, const std::string& bytes) { Heard(l, bytes); };
    }

    // Frames other than wake-ups, in order.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const auto& f : Frames)
            if (f != "C") out.push_back(f);
        return out;
    }

    void Heard(TestLink& link, const std::string& bytes)
    {
        if (bytes.size() < 2 || bytes[0] != '\x16') {
            Frames.push_back("raw:" + bytes);
            return;
        }
        std::string logged;
        std::string answer;
        const char kind = bytes[1];
        if (kind == 'C' && bytes == "\x16"
                                    "C\r") {
            logged = "C";
            answer = std::string("\x06\x15") + WakeStatus;
        } else if ((kind == 'M' || kind == 'Y') && bytes.size() >= 3 && bytes[2] == '\r') {
            std::string text = bytes.substr(3);
            logged = std::string(1, kind) + ":" + text;
            answer = Answer(text);
        } else if (kind == 'N' && bytes.back() == '\r') {
            std::string text = bytes.substr(2, bytes.size() - 3);
            logged = "N:" + text;
            answer = text == ",DEVICETYPE" ? DeviceType + "\r" : text + "\r";
        } else {
            logged = "?:" + bytes;
        }
        Frames.push_back(logged);
        if (!Silent.count(logged) && !answer.empty()) link.Feed(answer, AnswerAfterMs);
    }

    std::string Answer(const std::string& text)
    {
        auto fixed = Replies.find(text);
        if (fixed != Replies.end()) return fixed->second;
        if (text.empty()) return {};
        char terminator = text.back();
        std::string body = text.substr(0, text.size() - 1);
        std::string tag = body.substr(0, 6);
        auto s = Settings.find(tag);
        if (s == Settings.end()) return body + "\x05" + terminator;
        std::string rest = body.substr(tag.size());
        if (rest == "?" || rest.empty()) return tag + s->second + "\x06" + terminator;
        return body + "\x06" + terminator;
    }
};
