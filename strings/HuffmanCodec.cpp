#include "strings/HuffmanCodec.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "strings/DeltaFilter.h"
#include "strings/HBitString.h"
#include "strings/HString.h"

namespace {

constexpr unsigned kHeaderSize = 8;
constexpr unsigned kLookupLeaf = 0x8000;
constexpr unsigned kLookupByte = 0x4000;

void LinkNode(HUFFMAN_MODEL* model, int position)
{
    const HUFFMAN_NODE& node = model->Nodes[position];
    if (node.ChildIsLeaf) {
        model->Leaf[node.Child] = position;
    } else {
        model->Nodes[node.Child].Parent = position;
        model->Nodes[node.Child + 1].Parent = position;
    }
}

bool WriteCode(const HUFFMAN_MODEL* model, int leaf, HBITSTRING* output)
{
    // Collected leaf side first, written root side first.
    uint8_t path[HUFFMAN_NODE_COUNT];
    unsigned length = 0;
    for (int node = leaf; node != 0; node = model->Nodes[node].Parent)
        path[length++] = (node & 1) ? 0 : 1;
    while (length > 0) {
        const unsigned count = std::min(length, 32u);
        uint32_t bits = 0;
        for (unsigned k = 0; k < count; ++k)
            bits = (bits << 1) | path[--length];
        if (!output->AppendBits(bits, count)) return false;
    }
    return true;
}

constexpr unsigned kNodesAt = offsetof(HUFFMAN_MODEL, Nodes);
constexpr unsigned kSpareAt = offsetof(HUFFMAN_MODEL, Spare);
static_assert(sizeof(HUFFMAN_MODEL) <= UINT16_MAX, "a path slot holds an offset into the model");

uint16_t OffsetOf(int node) { return uint16_t(kNodesAt + unsigned(node) * sizeof(HUFFMAN_NODE)); }
uint16_t SpareOffset(unsigned k) { return uint16_t(kSpareAt + (2 * k + 1) * sizeof(HUFFMAN_NODE)); }

void ResetSpares(HUFFMAN_MODEL* model)
{
    for (auto& pair : model->Spare) {
        pair[0] = {UINT32_MAX, -1, true, 0};
        pair[1] = {0, -1, true, 0};
    }
}

void NoteChange(HUFFMAN_MODEL* model, int node)
{
    if (model->ChangedCount < HUFFMAN_CHANGE_LIMIT) model->Changed[model->ChangedCount] = node;
    ++model->ChangedCount;
}

// The entries under node, which code (depth bits) reaches through path[0 .. depth - 2].
void FillLookup(HUFFMAN_MODEL* model, int node, unsigned depth, unsigned code, uint16_t* path)
{
    const HUFFMAN_NODE& at = model->Nodes[node];
    if (depth > 0) path[depth - 1] = OffsetOf(node);
    if (!at.ChildIsLeaf && depth < HUFFMAN_LOOKUP_BITS) {
        FillLookup(model, at.Child, depth + 1, code << 1, path);
        FillLookup(model, at.Child + 1, depth + 1, code << 1 | 1, path);
        return;
    }
    unsigned target = unsigned(node);
    if (at.ChildIsLeaf) target |= kLookupLeaf | (at.Child < 256 ? kLookupByte : 0);
    uint16_t row[HUFFMAN_LOOKUP_BITS];
    std::memcpy(row, path, sizeof row);
    for (unsigned k = depth; k < HUFFMAN_LOOKUP_BITS; ++k)
        row[k] = SpareOffset(k);
    const unsigned rest = HUFFMAN_LOOKUP_BITS - depth;
    for (unsigned entry = code << rest; entry < (code + 1) << rest; ++entry) {
        model->Lookup[entry] = uint16_t(target | depth << 10);
        std::memcpy(model->LookupPath[entry], row, sizeof row);
    }
}

// Redoes the lookup entries whose bits lead through node: those that start with its
// code, when it lies within the looked-up bits.
void RedoLookup(HUFFMAN_MODEL* model, int node)
{
    const HUFFMAN_NODE* nodes = model->Nodes;
    uint16_t path[HUFFMAN_LOOKUP_BITS] = {};
    unsigned depth = 0, code = 0;
    for (int n = node; n != 0; n = nodes[n].Parent) {
        if (depth == HUFFMAN_LOOKUP_BITS) return;
        path[depth] = OffsetOf(n);
        code |= unsigned((n & 1) == 0) << depth++;
    }
    std::reverse(path, path + depth);
    FillLookup(model, node, depth, code, path);
}

void UpdateLookup(HUFFMAN_MODEL* model)
{
    if (model->ChangedCount > HUFFMAN_CHANGE_LIMIT) {
        RedoLookup(model, 0);
    } else {
        for (int k = 0; k < model->ChangedCount; ++k)
            RedoLookup(model, model->Changed[k]);
    }
    model->ChangedCount = 0;
}

// Tops the register up to at least 57 stream bits, or with all that are left. While
// bytes remain the count is never below 0.
inline void Refill(HUFFMAN_BIT_READER& in)
{
    if (in.End - in.Next >= 8) {
        uint64_t word;
        std::memcpy(&word, in.Next, 8);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        in.Bits |= word >> in.Count;
        in.Next += (63 - in.Count) >> 3;
        in.Count |= 56;
        return;
    }
    while (in.Count <= 56 && in.Next < in.End) {
        in.Bits |= uint64_t(*in.Next++) << (56 - in.Count);
        in.Count += 8;
    }
}

// From an internal node below the looked-up bits, bit by bit to a leaf.
int WalkToLeaf(const HUFFMAN_NODE* nodes, HUFFMAN_BIT_READER& in, int node)
{
    for (;;) {
        Refill(in);
        for (int k = 0; k < 48; ++k) {
            node = nodes[node].Child + int(in.Bits >> 63);
            in.Bits <<= 1;
            --in.Count;
            if (nodes[node].ChildIsLeaf) return node;
        }
    }
}

inline int ReadSymbol(HUFFMAN_MODEL* model, HUFFMAN_BIT_READER& in)
{
    if (model->ChangedCount != 0) UpdateLookup(model);
    if (in.Count < HUFFMAN_LOOKUP_BITS) Refill(in);
    // Past the end the register holds 0s; the count tells.
    const unsigned entry = model->Lookup[in.Bits >> (64 - HUFFMAN_LOOKUP_BITS)];
    const unsigned taken = (entry >> 10) & 0xF;
    in.Bits <<= taken;
    in.Count -= int(taken);
    int node = int(entry & 0x3FF);
    if (!(entry & kLookupLeaf)) node = WalkToLeaf(model->Nodes, in, node);
    int symbol = model->Nodes[node].Child;
    if (in.Count < 0) return -1;
    if (symbol == HUFFMAN_ESCAPE) {
        Refill(in);
        symbol = int(in.Bits >> 56);
        in.Bits <<= 8;
        in.Count -= 8;
        if (in.Count < 0 || !HuffmanAddSymbol(model, symbol)) return -1;
    }
    return symbol;
}

// The first node of the run of weight that ends just before node. The weights
// before node never increase, so the run is found by galloping back, then halving.
int FirstOfWeight(const HUFFMAN_NODE* nodes, int node, uint32_t weight)
{
    int known = node - 1;  // of the weight
    int heavier = -1;      // of a greater one, or before the table
    for (int step = 1; known - step >= 0; step *= 2) {
        if (nodes[known - step].Weight != weight) {
            heavier = known - step;
            break;
        }
        known -= step;
    }
    while (known - heavier > 1) {
        const int middle = heavier + (known - heavier) / 2;
        if (nodes[middle].Weight == weight)
            known = middle;
        else
            heavier = middle;
    }
    return known;
}

// The update from node up to the root.
void CountFrom(HUFFMAN_MODEL* model, int node)
{
    HUFFMAN_NODE* nodes = model->Nodes;
    while (node > 0) {
        const uint32_t weight = nodes[node].Weight;
        // A node that shares its weight with the one before it would be heavier
        // than that one: the first of its weight takes its contents and the weight.
        if (nodes[node - 1].Weight == weight) {
            const int first = FirstOfWeight(nodes, node, weight);
            HuffmanExchangeNodes(model, node, first);
            node = first;
        }
        nodes[node].Weight = weight + 1;
        node = nodes[node].Parent;
    }
    if (node == 0) ++nodes[0].Weight;
}

inline void CountSymbol(HUFFMAN_MODEL* model, int symbol)
{
    if (model->Nodes[0].Weight == HUFFMAN_RESCALE_WEIGHT) [[unlikely]]
        HuffmanRescaleTree(model);
    CountFrom(model, model->Leaf[symbol]);
}

// The same update along the path of a byte's lookup entry: until a node has to
// move, the nodes above it are known without loading each one's parent. True when
// the tree may have changed (a node moved, or the weights were halved).
inline bool CountAlong(HUFFMAN_MODEL* model, int symbol, const uint16_t* path)
{
    HUFFMAN_NODE* nodes = model->Nodes;
    if (nodes[0].Weight == HUFFMAN_RESCALE_WEIGHT) [[unlikely]] {
        CountSymbol(model, symbol);
        return true;
    }
    char* base = reinterpret_cast<char*>(model);
#pragma GCC unroll 8
    for (int k = HUFFMAN_LOOKUP_BITS - 1; k >= 0; --k) {
        HUFFMAN_NODE* node = reinterpret_cast<HUFFMAN_NODE*>(base + path[k]);
        const uint32_t weight = node->Weight;
        if (node[-1].Weight == weight) [[unlikely]] {
            CountFrom(model, int(node - nodes));
            return true;
        }
        node->Weight = weight + 1;
    }
    ++nodes[0].Weight;
    return false;
}

}  // namespace

void HuffmanResetTree(HUFFMAN_MODEL* model)
{
    std::fill(std::begin(model->Leaf), std::end(model->Leaf), -1);
    model->Nodes[0] = {2, -1, false, 1};
    model->Nodes[1] = {1, 0, true, HUFFMAN_END};
    model->Nodes[2] = {1, 0, true, HUFFMAN_ESCAPE};
    model->Leaf[HUFFMAN_END] = 1;
    model->Leaf[HUFFMAN_ESCAPE] = 2;
    model->NextFreeNode = 3;
    model->ChangedCount = HUFFMAN_CHANGE_LIMIT + 1;
    ResetSpares(model);
}

bool HuffmanWriteSymbol(HUFFMAN_MODEL* model, int symbol, HBITSTRING* output)
{
    if (symbol < 0 || symbol >= HUFFMAN_SYMBOL_COUNT) return false;
    if (model->Leaf[symbol] != -1) return WriteCode(model, model->Leaf[symbol], output);
    return WriteCode(model, model->Leaf[HUFFMAN_ESCAPE], output) && output->AppendBits(uint32_t(symbol), 8) &&
           HuffmanAddSymbol(model, symbol);
}

void HuffmanStartReading(HUFFMAN_BIT_READER* reader, const uint8_t* stream, unsigned length)
{
    *reader = {stream, stream + length, 0, 0};
}

int HuffmanReadSymbol(HUFFMAN_MODEL* model, HUFFMAN_BIT_READER* input) { return ReadSymbol(model, *input); }

void HuffmanCountSymbol(HUFFMAN_MODEL* model, int symbol) { CountSymbol(model, symbol); }

void HuffmanRescaleTree(HUFFMAN_MODEL* model)
{
    HUFFMAN_NODE* nodes = model->Nodes;
    const int last = model->NextFreeNode - 1;

    // The leaves, in order, to the top of the table with their weights halved.
    int j = last;
    for (int i = last; i >= 0; --i) {
        if (nodes[i].ChildIsLeaf) {
            nodes[j] = nodes[i];
            nodes[j].Weight = (nodes[j].Weight + 1) / 2;
            --j;
        }
    }
    // Internal nodes below them, each over the pair (i, i + 1), placed after every
    // heavier node and before nodes of equal weight.
    for (int i = last - 1; j >= 0; i -= 2, --j) {
        const uint32_t weight = nodes[i].Weight + nodes[i + 1].Weight;
        int k = j + 1;
        while (k <= last && weight < nodes[k].Weight)
            ++k;
        --k;
        std::memmove(&nodes[j], &nodes[j + 1], size_t(k - j) * sizeof(HUFFMAN_NODE));
        nodes[k] = {weight, -1, false, i};
    }
    for (int i = last; i >= 0; --i)
        LinkNode(model, i);
    model->ChangedCount = HUFFMAN_CHANGE_LIMIT + 1;
    ResetSpares(model);
}

void HuffmanExchangeNodes(HUFFMAN_MODEL* model, int i, int j)
{
    HUFFMAN_NODE& a = model->Nodes[i];
    HUFFMAN_NODE& b = model->Nodes[j];
    std::swap(a.Weight, b.Weight);
    std::swap(a.ChildIsLeaf, b.ChildIsLeaf);
    std::swap(a.Child, b.Child);
    LinkNode(model, i);
    LinkNode(model, j);
    // Two leaves of bytes that change places leave every path as it was: the lookup
    // names positions, and reads the byte from the node.
    if (a.ChildIsLeaf && b.ChildIsLeaf && (a.Child < 256) == (b.Child < 256)) return;
    NoteChange(model, i);
    NoteChange(model, j);
}

bool HuffmanAddSymbol(HUFFMAN_MODEL* model, int symbol)
{
    // A stream that escapes a byte twice would add a second leaf for it and, in the
    // end, run past the table.
    if (symbol < 0 || symbol >= HUFFMAN_SYMBOL_COUNT || model->Leaf[symbol] != -1 ||
        model->NextFreeNode + 2 > HUFFMAN_NODE_COUNT)
        return false;
    const int lightest = model->NextFreeNode - 1;
    const int moved = model->NextFreeNode;
    const int added = model->NextFreeNode + 1;
    HUFFMAN_NODE* nodes = model->Nodes;
    nodes[moved] = nodes[lightest];
    nodes[moved].Parent = lightest;
    model->Leaf[nodes[moved].Child] = moved;
    nodes[lightest].ChildIsLeaf = false;
    nodes[lightest].Child = moved;
    nodes[added] = {0, lightest, true, symbol};
    model->Leaf[symbol] = added;
    model->NextFreeNode += 2;
    NoteChange(model, lightest);
    return true;
}

bool HuffmanCompress(HSTRING* data, int stride)
{
    const uint32_t length = data->Length;
    // The filter runs on a copy: a string that cannot take the stream keeps its bytes.
    HSTRING filtered(data, false, false);
    if (filtered.Length != length) return false;
    DeltaEncode(&filtered, stride);

    const uint64_t room = uint64_t(length) * 5 / 4 + kHeaderSize;
    HBITSTRING output(unsigned(std::min<uint64_t>(room, UINT32_MAX)), true);
    for (unsigned k = 0; k < 4; ++k)
        output.AppendBits((length >> (8 * k)) & 0xFF, 8);
    for (unsigned k = 0; k < 4; ++k)
        output.AppendBits((uint32_t(stride) >> (8 * k)) & 0xFF, 8);

    auto model = std::make_unique<HUFFMAN_MODEL>();
    HuffmanResetTree(model.get());
    for (uint32_t i = 0; i < length; ++i) {
        const int byte = filtered.Buffer[i];
        if (!HuffmanWriteSymbol(model.get(), byte, &output)) return false;
        CountSymbol(model.get(), byte);
    }
    if (!HuffmanWriteSymbol(model.get(), HUFFMAN_END, &output) || output.Length < kHeaderSize) return false;
    return data->Copy(&output);
}

bool HuffmanDecompress(HSTRING* data)
{
    if (data->Length < kHeaderSize) return false;
    uint32_t stride = 0;
    data->ReadLongAt(4, 4, &stride);
    const unsigned streamLength = data->Length - kHeaderSize;
    HUFFMAN_BIT_READER input;
    HuffmanStartReading(&input, data->Buffer + kHeaderSize, streamLength);

    // Every code takes at least one bit, which bounds what a stream can restore.
    uint32_t announced = 0;
    data->ReadLongAt(0, 4, &announced);
    size_t room = std::max<uint64_t>(std::min<uint64_t>(announced, uint64_t(streamLength) * 8), 64);
    auto restored = std::make_unique_for_overwrite<uint8_t[]>(room);
    size_t count = 0;

    auto model = std::make_unique<HUFFMAN_MODEL>();
    HuffmanResetTree(model.get());
    HUFFMAN_MODEL* m = model.get();
    UpdateLookup(m);
    // The lookup is brought up to date after each symbol that changed the tree, so
    // every read starts from a current one.
    for (;;) {
        if (count == room) {
            auto larger = std::make_unique_for_overwrite<uint8_t[]>(room * 2);
            std::memcpy(larger.get(), restored.get(), room);
            restored = std::move(larger);
            room *= 2;
        }
        if (input.Count < HUFFMAN_LOOKUP_BITS) Refill(input);
        // A byte that the lookup gives whole, with bits to spare: the common case.
        const unsigned index = unsigned(input.Bits >> (64 - HUFFMAN_LOOKUP_BITS));
        const unsigned entry = m->Lookup[index];
        if ((entry & kLookupByte) && input.Count >= HUFFMAN_LOOKUP_BITS) [[likely]] {
            const int byte = m->Nodes[entry & 0x3FF].Child;
            const unsigned taken = (entry >> 10) & 0xF;
            input.Bits <<= taken;
            input.Count -= int(taken);
            restored[count++] = uint8_t(byte);
            if (CountAlong(m, byte, m->LookupPath[index]) && m->ChangedCount != 0) [[unlikely]]
                UpdateLookup(m);
            continue;
        }
        const int symbol = ReadSymbol(m, input);
        if (symbol < 0) return false;  // cut off before END, or corrupt
        if (symbol == HUFFMAN_END) break;
        restored[count++] = uint8_t(symbol);
        CountSymbol(m, symbol);
        if (m->ChangedCount != 0) UpdateLookup(m);
    }
    if (count > UINT32_MAX || !data->Copy(restored.get(), unsigned(count))) return false;
    DeltaDecode(data, int(stride));
    return true;
}
