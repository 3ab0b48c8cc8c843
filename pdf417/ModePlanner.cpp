#include "pdf417/ModePlanner.h"

#include <utility>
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

constexpr bool IsText(int mode) { return mode < kNumeric; }

// std::ceil for the planner's non-negative costs, without a library call.
double Ceil(double cost)
{
    const double whole = static_cast<double>(static_cast<int64_t>(cost));
    return whole < cost ? whole + 1.0 : whole;
}

// Plans share their beginnings: each is a chain of pieces (a run count and a latch or
// shift text) back to the empty plan, so taking a character copies no text.
class PlanTrail {
public:
    static constexpr int kEmpty = -1;

    // Room for the four to five pieces a byte that mixed data leaves, so that the
    // trail is not copied as it grows.
    explicit PlanTrail(size_t length) { nodes_.reserve(5 * length + 16); }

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
        if (run != 0) text += std::to_string(run);
    }

    std::vector<Node> nodes_;
};

// A mode's cost, its run and its plan. Most new plans are overtaken before anything
// builds on them, so the newest piece stays here until another plan needs it as its
// beginning.
struct ModeState {
    static constexpr int kPending = -2;

    double cost;
    int run;                // characters taken since the plan last changed
    int node;               // the whole plan in the trail, or kPending
    int pieceParent;        // while pending: the plan before the newest piece,
    int pieceRun;           // the run that piece closes
    const char* pieceText;  // and its latch or shift text

    static ModeState Start(double cost) { return {cost, 0, PlanTrail::kEmpty, PlanTrail::kEmpty, 0, ""}; }

    // Cost and an empty run over this plan followed by a run and a latch or shift.
    static ModeState After(double cost, int parent, int parentRun, const char* text)
    {
        return {cost, 0, kPending, parent, parentRun, text};
    }

    [[gnu::always_inline]] int Node(PlanTrail& trail)
    {
        if (node == kPending) node = trail.Append(pieceParent, pieceRun, pieceText);
        return node;
    }
};

// One latch pair, unrolled at compile time: the pairs run some 30 times a byte.
template <int From, int To>
void TryLatch(ModeState* state, double cost, double whole, PlanTrail& trail)
{
    if constexpr (From != To) {
        constexpr Latch latch = kLatches[From][To];
        const double candidate = (IsText(From) && IsText(To) ? cost : whole) + latch.cost;
        if (candidate < state[To].cost)
            state[To] = ModeState::After(candidate, state[From].Node(trail), state[From].run, latch.text);
    }
}

// A mode's own cost cannot change while it is the one latched from. No latch costs
// less than 0.5 (between text modes) or 1.0 (from Numeric or Byte), and no cost rises
// during the pass: a mode that cannot undercut the dearest one is passed over.
template <int From, int... To>
void LatchFrom(ModeState* state, double dearest, PlanTrail& trail, std::integer_sequence<int, To...>)
{
    const double cost = state[From].cost;
    if ((IsText(From) ? cost + 0.5 : Ceil(cost) + 1.0) >= dearest) return;
    const double whole = Ceil(cost);
    (TryLatch<From, To>(state, cost, whole, trail), ...);
}

template <int... From>
void LatchAll(ModeState* state, PlanTrail& trail, std::integer_sequence<int, From...> modes)
{
    double dearest = state[0].cost;
    for (int m = 1; m < kModeCount; ++m)
        dearest = state[m].cost > dearest ? state[m].cost : dearest;
    (LatchFrom<From>(state, dearest, trail, modes), ...);
}

}  // namespace

void PlanPdf417Modes(const uint8_t* data, size_t length, Pdf417Plan& plan)
{
    PlanTrail trail(length);
    ModeState state[kModeCount];
    for (int m = 0; m < kModeCount; ++m)
        state[m] = ModeState::Start(m == kAlpha ? 0.0 : kUnreached);

    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = data[i];

        // Latches, in the order from 0 to 5 and within it to 0 to 5; a change counts at
        // once for the pairs after it.
        LatchAll(state, trail, std::make_integer_sequence<int, kModeCount>{});

        // Taking the character in each mode that holds it.
        double taken[kModeCount];
        for (int m = 0; m < kByte; ++m) {
            taken[m] = kUnreached;
            if (TextValue(m, c) < 0) continue;
            taken[m] = state[m].cost + (m == kNumeric ? kNumericCost : kTextCost);
            if (m == kNumeric && (state[m].run + 1) % kNumericGroup == 0) taken[m] += kNumericGroupCost;
        }
        taken[kByte] = state[kByte].cost + kByteCost;

        // Shifts, in this order, where cheaper than what was found for the mode so far.
        const char* shiftText[kModeCount] = {};
        double shiftCost[kModeCount];
        auto shift = [&](int m, double cost, const char* text) {
            if (cost < (shiftText[m] ? shiftCost[m] : taken[m])) shiftCost[m] = cost, shiftText[m] = text;
        };
        if (TextValue(kAlpha, c) >= 0) shift(kLower, state[kLower].cost + 1.0, "a");
        if (TextValue(kPunct, c) >= 0)
            for (int m : {kAlpha, kLower, kMixed})
                shift(m, state[m].cost + 1.0, "p");
        for (int m = 0; m < kNumeric; ++m)
            shift(m, Ceil(state[m].cost) + 2.0, "b");

        for (int m = 0; m < kModeCount; ++m) {
            if (shiftText[m]) {
                state[m] = ModeState::After(shiftCost[m], state[m].Node(trail), state[m].run, shiftText[m]);
            } else {
                state[m].cost = taken[m];
                ++state[m].run;
            }
        }
    }

    int best = 0;
    for (int m = 1; m < kModeCount; ++m)
        if (state[m].cost < state[best].cost) best = m;
    plan.plan = trail.Text(state[best].Node(trail), state[best].run);
    plan.dataCodewords = static_cast<int>(Ceil(state[best].cost)) + 1 + (plan.eci >= 0 ? 2 : 0);
}

}  // namespace pdf417
