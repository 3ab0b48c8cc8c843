// A scripted receiver for tests of anything that sends by block transfer.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/devcomm/HModemWire.h"
#include "tests/devcomm/support/TestLink.h"

namespace hmwire {

// Answers what the sender writes the way a receiver would, from a script.
// Each block written takes the next scripted block answer (ACK when the
// script has run out; nullopt for an answer that never comes).
struct ScriptedReceiver {
    std::optional<std::string> leadAnswer = ACK;
    std::optional<std::string> headerAnswer = ACK;
    std::deque<std::optional<std::string>> blockAnswers;
    std::deque<std::string> recoveryAnswers;  // empty: NAK to the first, ACK to the second
    std::deque<std::string> eotAnswers{NAK, ACK};
    std::string completion;  // after the EOT is accepted
    unsigned answerDelayMs = 0;

    std::vector<std::string> writes;
    std::vector<WrittenBlock> blocks;
    std::vector<size_t> unreadAtBlock;  // answers still unread when each block was written
    std::string header;
    unsigned recoveries = 0;
    unsigned eots = 0;
    unsigned escapes = 0;

    void Attach(TestLink& link)
    {
        link.Peer = [this](TestLink& l, const std::string& w) { Hear(l, w); };
    }

    void Answer(TestLink& link, const std::optional<std::string>& answer)
    {
        if (answer) link.Feed(*answer, answerDelayMs);
    }

    void Hear(TestLink& link, const std::string& w)
    {
        writes.push_back(w);
        WrittenBlock block;
        if (ParseBlock(w, &block)) {
            blocks.push_back(block);
            unreadAtBlock.push_back(link.PendingInput());
            std::optional<std::string> answer = ACK;
            if (!blockAnswers.empty()) {
                answer = blockAnswers.front();
                blockAnswers.pop_front();
            }
            Answer(link, answer);
        } else if (w.size() == 130) {
            header = w;
            Answer(link, headerAnswer);
        } else if (w == LEAD) {
            Answer(link, leadAnswer);
        } else if (w == RECOVERY) {
            std::string answer = recoveries % 2 == 0 ? NAK : ACK;
            if (!recoveryAnswers.empty()) {
                answer = recoveryAnswers.front();
                recoveryAnswers.pop_front();
            }
            ++recoveries;
            Answer(link, answer);
        } else if (w == EOT) {
            ++eots;
            std::string answer = eotAnswers.empty() ? ACK : eotAnswers.front();
            if (!eotAnswers.empty()) eotAnswers.pop_front();
            Answer(link, answer);
            if (answer == ACK && !completion.empty()) link.Feed(completion, 1000);
        } else if (w == ESC) {
            ++escapes;
        }
    }

    std::string Payload() const
    {
        std::string out;
        for (const auto& b : blocks)
            out += b.data;
        return out;
    }
    std::vector<unsigned> Numbers() const
    {
        std::vector<unsigned> out;
        for (const auto& b : blocks)
            out.push_back(b.number);
        return out;
    }
};

}  // namespace hmwire
