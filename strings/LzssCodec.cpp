#include "strings/LzssCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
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
    if (position < LZSS_LOOK_AHEAD) state->Window[LZSS_WINDOW_SIZE + position] = byte;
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

uint64_t LoadBigEndian64(const uint8_t* p) { return __builtin_bswap64(Load64(p)); }

// The decoded bytes replace the stream.
bool Finish(HSTRING* data, const uint8_t* restored, size_t length)
{
    return length <= UINT32_MAX && data->Copy(restored, unsigned(length));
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
    state->Tree[position] = {uint16_t(LZSS_TREE_ROOT), 0, 0};
}

int LzssInsertPosition(LZSS_STATE* state, int position, int* matchPosition)
{
    if (position == 0) return 0;
    LZSS_TREE_NODE* tree = state->Tree;
    int test = tree[LZSS_TREE_ROOT].LargerChild;
    if (test == 0) {  // an empty tree: the position becomes its top
        tree[LZSS_TREE_ROOT].LargerChild = position;
        tree[position] = {uint16_t(LZSS_TREE_ROOT), 0, 0};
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
            tree[position] = {uint16_t(test), 0, 0};
            return best;
        }
        test = next;
    }
}

void LzssRemovePosition(LZSS_STATE* state, int position)
{
    const LZSS_TREE_NODE& node = state->Tree[position];
    if (node.Parent == 0) return;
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
    if (child != 0) state->Tree[child].Parent = parent;
    Relink(state, parent, node, child);
    state->Tree[node].Parent = 0;
}

void LzssSubstituteNode(LZSS_STATE* state, int oldNode, int newNode)
{
    LZSS_TREE_NODE* tree = state->Tree;
    Relink(state, tree[oldNode].Parent, oldNode, newNode);
    tree[newNode] = tree[oldNode];
    if (tree[newNode].SmallerChild != 0) tree[tree[newNode].SmallerChild].Parent = newNode;
    if (tree[newNode].LargerChild != 0) tree[tree[newNode].LargerChild].Parent = newNode;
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
            written = output.AppendBits((uint32_t(matchPosition) << 4) | uint32_t(matchLength - kMinimumMatch), 17);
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
            if (lookAhead != 0) matchLength = LzssInsertPosition(state.get(), current, &matchPosition);
        }
    }
    if (!written || !output.AppendBits(0, 13)) return false;
    return data->Copy(&output);
}

bool LzssDecompress(HSTRING* data)
{
    if (data->Length < kHeaderSize) return false;
    // Read straight from the string: it is replaced only once the stream is decoded.
    const uint8_t* in = data->Buffer + kHeaderSize;
    const size_t inLength = data->Length - kHeaderSize;
    size_t inPosition = 0;
    uint64_t bits = 0;      // the next bits of the stream, from bit 63 down
    unsigned bitCount = 0;  // how many of them have been read from the stream

    // The output is its own window: the byte at window position p is the last one
    // produced at an output index i with (i + 1) mod 4096 = p, and a window that has
    // not yet been written reads as the zeros in front of the output.
    constexpr size_t kSlack = 32;  // a match is copied 16 bytes at a time
    uint32_t announced = 0;
    data->ReadLongAt(0, 4, &announced);
    // A match of 17 bytes takes 17 bits, which bounds what a stream can restore; the
    // length it announces is trusted only so far, and the room grows as needed.
    constexpr uint64_t kFirstRoomLimit = uint64_t(1) << 26;
    size_t room = size_t(std::min({uint64_t(announced), uint64_t(inLength) * 8, kFirstRoomLimit})) + kSlack;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[LZSS_WINDOW_SIZE + room]);
    if (!buffer) return false;
    std::memset(buffer.get(), 0, LZSS_WINDOW_SIZE);
    uint8_t* out = buffer.get() + LZSS_WINDOW_SIZE;
    size_t produced = 0;
    // Room for the longest match and its 16-byte copy; false when memory runs out.
    auto makeRoom = [&] {
        if (produced + LZSS_LOOK_AHEAD + kSlack <= room) return true;
        const size_t larger = room * 2;
        std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[LZSS_WINDOW_SIZE + larger]);
        if (!grown) return false;
        std::memcpy(grown.get(), buffer.get(), LZSS_WINDOW_SIZE + produced);
        buffer = std::move(grown);
        out = buffer.get() + LZSS_WINDOW_SIZE;
        room = larger;
        return true;
    };
    auto copyMatch = [&](uint32_t start, uint32_t count) {
        uint32_t distance = (uint32_t(produced) + 1 - start) & kWindowMask;
        if (distance == 0) distance = LZSS_WINDOW_SIZE;
        uint8_t* to = out + produced;
        const uint8_t* from = to - distance;
        if (distance >= 16) {
            std::memcpy(to, from, 16);
            to[16] = from[16];
        } else {
            // Overlapping its own output: byte by byte, as the window fills.
            for (uint32_t i = 0; i < count; ++i)
                to[i] = from[i];
        }
        produced += count;
    };

    // While eight bytes of stream remain they are loaded at once, and every token
    // finds its bits there.
    while (inPosition + 8 <= inLength) {
        bits |= LoadBigEndian64(in + inPosition) >> bitCount;
        inPosition += (63 - bitCount) >> 3;
        bitCount |= 56;
        if (!makeRoom()) return false;
        if (bits >> 63) {
            out[produced++] = uint8_t(bits >> 55);
            bits <<= 9;
            bitCount -= 9;
            continue;
        }
        const uint32_t start = uint32_t(bits >> 51) & kWindowMask;
        if (start == 0) return Finish(data, out, produced);
        copyMatch(start, (uint32_t(bits >> 47) & 15) + kMinimumMatch);
        bits <<= 17;
        bitCount -= 17;
    }
    // The last bytes one at a time; a token cut off ends the stream before its end token.
    auto have = [&](unsigned count) {
        while (bitCount < count) {
            if (inPosition == inLength) return false;
            bits |= uint64_t(in[inPosition++]) << (56 - bitCount);
            bitCount += 8;
        }
        return true;
    };
    for (;;) {
        if (!makeRoom() || !have(1)) return false;
        if (bits >> 63) {
            if (!have(9)) return false;
            out[produced++] = uint8_t(bits >> 55);
            bits <<= 9;
            bitCount -= 9;
            continue;
        }
        if (!have(13)) return false;
        const uint32_t start = uint32_t(bits >> 51) & kWindowMask;
        if (start == 0) return Finish(data, out, produced);
        if (!have(17)) return false;
        copyMatch(start, (uint32_t(bits >> 47) & 15) + kMinimumMatch);
        bits <<= 17;
        bitCount -= 17;
    }
}
