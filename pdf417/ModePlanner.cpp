#include "pdf417/ModePlanner.h"

#include <cmath>
#include <vector>

#include "pdf417/TextTables.h"

namespace pdf417 {
namespace {

constexpr double kUnreached = 30000.0;
constexpr double kTextCost = 0.5;
constexpr double kNumericCost = 0.3385;
constexpr double kByteCost = 0.8333;
constexpr double kNumericGroupCost = 0.1019;  // the extra codeword share of each 44-digit group
constexpr int kNumericGroup = 44;

struct Latch {
    double cost;
    const char* text;
};

// Rows from, columns to; the diagonal never wins.
constexpr Latch kLatches[kModeCount][kModeCount] = {
    {{0.1, ""}, {0.5, "L"}, {0.5, "M"}, {1.0, "MP"}, {1.1019, "N"}, {1.0, "B"}},
    {{1.0, "MA"}, {0.1, ""}, {0.5, "M"}, {1.0, "MP"}, {1.1019, "N"}, {1.0, "B"}},
    {{0.5, "A"}, {0.5, "L"}, {0.1, ""}, {0.5, "P"}, {1.1019, "N"}, {1.0, "B"}},
    {{0.5, "A"}, {1.0, "AL"}, {1.0, "AM"}, {0.1, ""}, {1.1019, "N"}, {1.0, "B"}},
    {{1.0, "A"}, {1.5, "AL"}, {1.5, "AM"}, {2.0, "AMP"}, {0.1, ""}, {1.0, "B"}},
    {{1.0, "A"}, {1.5, "AL"}, {1.5, "AM"}, {2.0, "AMP"}, {1.1019, "N"}, {0.1, ""}},
};

bool IsText(int mode)
{
    return mode < kNumeric;
}

// Plans share their beginnings: each is a chain of pieces (a run count and a latch or
// shift text) back to the empty plan, so taking a character copies no text.
class PlanTrail {
public:
    static constexpr int kEmpty = -1;

    int Append(int plan, int run, const char* text)
    {
        nodes_.push_back({plan, run, text});
        return static_cast<int>(nodes_.size()) - 1;
    }

    std::string Text(int plan, int run) const
    {
        std::vector<int> chain;
        for (int p = plan; p != kEmpty; p = nodes_[p].parent)
            chain.push_back(p);
        std::string text;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            AppendRun(text, nodes_[*it].run);
            text += nodes_[*it].text;
        }
        AppendRun(text, run);
        return text;
    }

private:
    struct Node {
        int parent;
        int run;
        const char* text;
    };

    static void AppendRun(std::string& text, int run)
    {
        if (run != 0)
            text += std::to_string(run);
    }

    std::vector<Node> nodes_;
};

struct ModeState {
    double cost;
    int run;   // characters taken since the plan last changed
    int plan;  // PlanTrail node
};

}  // namespace

void PlanPdf417Modes(const uint8_t* data, size_t length, Pdf417Plan& plan)
{
    PlanTrail trail;
    ModeState state[kModeCount];
    for (int m = 0; m < kModeCount; ++m)
        state[m] = {m == kAlpha ? 0.0 : kUnreached, 0, PlanTrail::kEmpty};

    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = data[i];

        // Latches; a change counts at once for the pairs after it.
        for (int from = 0; from < kModeCount; ++from) {
            for (int to = 0; to < kModeCount; ++to) {
                if (from == to)
                    continue;
                const Latch& latch = kLatches[from][to];
                const double base = IsText(from) && IsText(to) ? state[from].cost : std::ceil(state[from].cost);
                const double candidate = base + latch.cost;
                if (candidate < state[to].cost)
                    state[to] = {candidate, 0, trail.Append(state[from].plan, state[from].run, latch.text)};
            }
        }

        // Taking the character in each mode that holds it.
        ModeState next[kModeCount];
        for (int m = 0; m < kModeCount; ++m)
            next[m] = {kUnreached, 0, state[m].plan};
        next[kByte] = {state[kByte].cost + kByteCost, state[kByte].run + 1, state[kByte].plan};
        for (int m = 0; m < kByte; ++m) {
            if (TextValue(m, c) < 0)
                continue;
            next[m] = {state[m].cost + (m == kNumeric ? kNumericCost : kTextCost), state[m].run + 1, state[m].plan};
            if (m == kNumeric && next[m].run % kNumericGroup == 0)
                next[m].cost += kNumericGroupCost;
        }

        // Shifts, where cheaper than taking the character in the mode itself.
        auto shift = [&](int m, double cost, const char* text) {
            if (cost < next[m].cost)
                next[m] = {cost, 0, trail.Append(state[m].plan, state[m].run, text)};
        };
        if (TextValue(kAlpha, c) >= 0)
            shift(kLower, state[kLower].cost + 1.0, "a");
        if (TextValue(kPunct, c) >= 0)
            for (int m : {kAlpha, kLower, kMixed})
                shift(m, state[m].cost + 1.0, "p");
        for (int m = 0; m < kNumeric; ++m)
            shift(m, std::ceil(state[m].cost) + 2.0, "b");

        for (int m = 0; m < kModeCount; ++m)
            state[m] = next[m];
    }

    int best = 0;
    for (int m = 1; m < kModeCount; ++m)
        if (state[m].cost < state[best].cost)
            best = m;
    plan.plan = trail.Text(state[best].plan, state[best].run);
    plan.dataCodewords = static_cast<int>(std::ceil(state[best].cost)) + 1 + (plan.eci >= 0 ? 2 : 0);
}

}  // namespace pdf417
