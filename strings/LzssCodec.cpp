#include "strings/LzssCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "strings/HBitString.h"
#include "strings/HString.h"

namespace {

constexpr unsigned kHeaderSize = 4;
constexpr int kWindowMask = LZSS_WINDOW_SIZE - 1;
constexpr int kMinimumMatch = 2;

void StoreByte(LZSS_STATE* state, int position, uint8_t byte)
{
    state->Window[position] = byte;
    if (position < LZSS_LOOK_AHEAD)
        state->Window[LZSS_WINDOW_SIZE + position] = byte;
}

uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The number of equal leading bytes of two keys (up to 17), eight bytes at a time;
// *notSmaller tells whether a's byte at the first difference is at least b's (true
// when all are equal). Comparing the words byte-swapped gives that order without
// loading the differing bytes again.
int CommonPrefix(const uint8_t* a, const uint8_t* b, bool* notSmaller)
{
    static_assert(std::endian::native == std::endian::little);
    for (int i = 0; i + 8 <= LZSS_LOOK_AHEAD; i += 8) {
        const uint64_t wa = Load64(a + i), wb = Load64(b + i);
        if (wa != wb) {
            *notSmaller = __builtin_bswap64(wa) > __builtin_bswap64(wb);
            return i + std::countr_zero(wa ^ wb) / 8;
        }
    }
    constexpr int last = LZSS_LOOK_AHEAD - 1;
    *notSmaller = a[last] >= b[last];
    return a[last] != b[last] ? last : LZSS_LOOK_AHEAD;
}

// Points the parent's link that held oldNode at newNode.
void Relink(LZSS_STATE* state, int parent, int oldNode, int newNode)
{
    LZSS_TREE_NODE& p = state->Tree[parent];
    if (p.LargerChild == oldNode)
        p.LargerChild = newNode;
    else
        p.SmallerChild = newNode;
}

}  // namespace

void LzssInitTree(LZSS_STATE* state, int position)
{
    std::memset(state->Tree, 0, sizeof state->Tree);
    state->Tree[LZSS_TREE_ROOT].LargerChild = position;
    state->Tree[position] = {LZSS_TREE_ROOT, 0, 0};
}

int LzssInsertPosition(LZSS_STATE* state, int position, int* matchPosition)
{
    if (position == 0)
        return 0;
    LZSS_TREE_NODE* tree = state->Tree;
    int test = tree[LZSS_TREE_ROOT].LargerChild;
    if (test == 0) {  // an empty tree: the position becomes its top
        tree[LZSS_TREE_ROOT].LargerChild = position;
        tree[position] = {LZSS_TREE_ROOT, 0, 0};
        return 0;
    }
    const uint8_t* key = state->Window + position;
    int best = 0;
    for (;;) {
        bool notSmaller = true;  // the first unequal byte of new is not below test's
        const int i = CommonPrefix(key, state->Window + test, &notSmaller);
        if (i >= best) {
            best = i;
            *matchPosition = test;
            if (best == LZSS_LOOK_AHEAD) {
                LzssSubstituteNode(state, test, position);
                return best;
            }
        }
        // Both children are read, so that the choice is a select, not a branch the
        // processor would mispredict half of the time.
        const int smaller = tree[test].SmallerChild, larger = tree[test].LargerChild;
        const int next = notSmaller ? larger : smaller;
        if (next == 0) {
            (notSmaller ? tree[test].LargerChild : tree[test].SmallerChild) = position;
            tree[position] = {test, 0, 0};
            return best;
        }
        test = next;
    }
}

void LzssRemovePosition(LZSS_STATE* state, int position)
{
    const LZSS_TREE_NODE& node = state->Tree[position];
    if (node.Parent == 0)
        return;
    if (node.LargerChild == 0) {
        LzssPromoteChild(state, position, node.SmallerChild);
    } else if (node.SmallerChild == 0) {
        LzssPromoteChild(state, position, node.LargerChild);
    } else {
        const int predecessor = LzssFindPredecessor(state, position);
        LzssRemovePosition(state, predecessor);
        LzssSubstituteNode(state, position, predecessor);
    }
}

void LzssPromoteChild(LZSS_STATE* state, int node, int child)
{
    const int parent = state->Tree[node].Parent;
    // "No child" is no node: its fields stay 0, so position 0 never looks inserted.
    if (child != 0)
        state->Tree[child].Parent = parent;
    Relink(state, parent, node, child);
    state->Tree[node].Parent = 0;
}

void LzssSubstituteNode(LZSS_STATE* state, int oldNode, int newNode)
{
    LZSS_TREE_NODE* tree = state->Tree;
    Relink(state, tree[oldNode].Parent, oldNode, newNode);
    tree[newNode] = tree[oldNode];
    if (tree[newNode].SmallerChild != 0)
        tree[tree[newNode].SmallerChild].Parent = newNode;
    if (tree[newNode].LargerChild != 0)
        tree[tree[newNode].LargerChild].Parent = newNode;
    tree[oldNode].Parent = 0;
}

int LzssFindPredecessor(const LZSS_STATE* state, int node)
{
    int next = state->Tree[node].SmallerChild;
    while (state->Tree[next].LargerChild != 0)
        next = state->Tree[next].LargerChild;
    return next;
}

bool LzssCompress(HSTRING* data)
{
    const uint32_t length = data->Length;
    const uint8_t* input = data->Buffer;
    const uint64_t room = uint64_t(length) * 5 / 4 + kHeaderSize;
    HBITSTRING output(unsigned(std::min<uint64_t>(room, UINT32_MAX)), true);
    for (unsigned k = 0; k < 4; ++k)
        output.AppendBits((length >> (8 * k)) & 0xFF, 8);

    auto state = std::make_unique<LZSS_STATE>();
    std::memset(state->Window, 0, sizeof state->Window);
    int lookAhead = int(std::min<uint32_t>(LZSS_LOOK_AHEAD, length));
    uint32_t next = 0;
    int current = 1;
    for (; int(next) < lookAhead; ++next)
        StoreByte(state.get(), current + int(next), input[next]);
    LzssInitTree(state.get(), current);

    int matchLength = 0;
    int matchPosition = 0;
    bool written = true;
    while (lookAhead > 0 && written) {
        matchLength = std::min(matchLength, lookAhead);
        int replace = 1;
        if (matchLength < kMinimumMatch) {
            written = output.AppendBits(0x100u | state->Window[current], 9);
        } else {
            written = output.AppendBits(
                (uint32_t(matchPosition) << 4) | uint32_t(matchLength - kMinimumMatch), 17);
            replace = matchLength;
        }
        for (int i = 0; i < replace; ++i) {
            const int incoming = (current + LZSS_LOOK_AHEAD) & kWindowMask;
            LzssRemovePosition(state.get(), incoming);
            if (next < length)
                StoreByte(state.get(), incoming, input[next++]);
            else
                --lookAhead;
            current = (current + 1) & kWindowMask;
            if (lookAhead != 0)
                matchLength = LzssInsertPosition(state.get(), current, &matchPosition);
        }
    }
    if (!written || !output.AppendBits(0, 13))
        return false;
    return data->Copy(&output);
}

bool LzssDecompress(HSTRING* data)
{
    if (data->Length < kHeaderSize)
        return false;
    // Read straight from the string: it is replaced only once the stream is decoded.
    const uint8_t* in = data->Buffer + kHeaderSize;
    const size_t inLength = data->Length - kHeaderSize;
    size_t inPosition = 0;
    uint64_t bits = 0;  // the low bitCount bits are the next ones of the stream
    int bitCount = 0;
    auto have = [&](int count) {
        while (bitCount < count) {
            if (inPosition == inLength)
                return false;  // a token cut off: the stream ends before its end token
            bits = (bits << 8) | in[inPosition++];
            bitCount += 8;
        }
        return true;
    };
    auto take = [&](int count) {
        bitCount -= count;
        return uint32_t(bits >> bitCount) & ((1u << count) - 1);
    };

    // A match of 17 bytes takes 17 bits, which bounds what a stream can restore.
    std::vector<uint8_t> restored;
    uint32_t announced = 0;
    data->ReadLongAt(0, 4, &announced);
    restored.reserve(std::min<uint64_t>(announced, uint64_t(inLength) * 8));

    uint8_t window[LZSS_WINDOW_SIZE] = {};
    int current = 1;
    for (;;) {
        if (!have(1))
            return false;
        if (take(1)) {
            if (!have(8))
                return false;
            const uint8_t byte = uint8_t(take(8));
            restored.push_back(byte);
            window[current] = byte;
            current = (current + 1) & kWindowMask;
            continue;
        }
        if (!have(12))
            return false;
        const uint32_t start = take(12);
        if (start == 0)
            break;
        if (!have(4))
            return false;
        const uint32_t count = take(4) + kMinimumMatch;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t byte = window[(start + i) & kWindowMask];
            restored.push_back(byte);
            window[current] = byte;
            current = (current + 1) & kWindowMask;
        }
    }
    if (restored.size() > UINT32_MAX)
        return false;
    return data->Copy(restored.data(), unsigned(restored.size()));
}
