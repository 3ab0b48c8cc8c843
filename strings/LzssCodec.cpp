#include "strings/LzssCodec.h"

#include <algorithm>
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
        const uint8_t* other = state->Window + test;
        int i = 0;
        int delta = 0;
        for (; i < LZSS_LOOK_AHEAD; ++i) {
            delta = int(key[i]) - int(other[i]);
            if (delta != 0)
                break;
        }
        if (i >= best) {
            best = i;
            *matchPosition = test;
            if (best == LZSS_LOOK_AHEAD) {
                LzssSubstituteNode(state, test, position);
                return best;
            }
        }
        int& child = delta >= 0 ? tree[test].LargerChild : tree[test].SmallerChild;
        if (child == 0) {
            child = position;
            tree[position] = {test, 0, 0};
            return best;
        }
        test = child;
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
    const unsigned streamLength = data->Length - kHeaderSize;
    HBITSTRING input(streamLength, true);
    if (!input.Copy(data->Buffer + kHeaderSize, streamLength))
        return false;
    input.ResetBitPointer();

    // A match of 17 bytes takes 17 bits, which bounds what a stream can restore.
    std::vector<uint8_t> restored;
    uint32_t announced = 0;
    data->ReadLongAt(0, 4, &announced);
    restored.reserve(std::min<uint64_t>(announced, uint64_t(streamLength) * 8));

    uint8_t window[LZSS_WINDOW_SIZE] = {};
    int current = 1;
    for (;;) {
        const uint32_t literal = input.GetBits(1);
        if (input.Overrun)
            return false;
        if (literal) {
            const uint32_t byte = input.GetBits(8);
            if (input.Overrun)
                return false;
            restored.push_back(uint8_t(byte));
            window[current] = uint8_t(byte);
            current = (current + 1) & kWindowMask;
            continue;
        }
        const uint32_t start = input.GetBits(12);
        if (input.Overrun)
            return false;
        if (start == 0)
            break;
        const uint32_t count = input.GetBits(4) + kMinimumMatch;
        if (input.Overrun)
            return false;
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
