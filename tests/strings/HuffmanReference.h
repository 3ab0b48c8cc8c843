#pragma once
// The adaptive Huffman coder (method 2) as it was before its decoder read bits from
// a register and its update stopped searching for each node's place: kept here only
// so that tests can hold the current coder to it, stream for stream and model for
// model. Weights, order and the rescale are those of strings/HuffmanCodec.h; the
// delta filter is its first, byte-at-a-time form.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "strings/HBitString.h"
#include "strings/HString.h"
#include "strings/HuffmanCodec.h"

namespace huffman_reference {

struct Node {
    uint32_t Weight;
    int Parent;
    bool ChildIsLeaf;
    int Child;
};

struct Model {
    int Leaf[HUFFMAN_SYMBOL_COUNT];
    Node Nodes[HUFFMAN_NODE_COUNT];
    int NextFreeNode;
};

inline void RescaleTree(Model* model);
inline void ExchangeNodes(Model* model, int i, int j);
inline bool AddSymbol(Model* model, int symbol);

constexpr unsigned kHeaderSize = 8;

inline void FilterDeltas(HSTRING* data, int stride, bool restore)
{
    if (stride < 1 || unsigned(stride) > data->Length) return;
    unsigned char* b = data->Buffer;
    if (restore) {
        for (unsigned i = unsigned(stride); i < data->Length; ++i)
            b[i] = (unsigned char)(b[i] + b[i - stride]);
    } else {
        for (unsigned i = data->Length; i-- > unsigned(stride);)
            b[i] = (unsigned char)(b[i] - b[i - stride]);
    }
}

inline void LinkNode(Model* model, int position)
{
    const Node& node = model->Nodes[position];
    if (node.ChildIsLeaf) {
        model->Leaf[node.Child] = position;
    } else {
        model->Nodes[node.Child].Parent = position;
        model->Nodes[node.Child + 1].Parent = position;
    }
}

inline bool WriteCode(const Model* model, int leaf, HBITSTRING* output)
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

inline void ResetTree(Model* model)
{
    std::fill(std::begin(model->Leaf), std::end(model->Leaf), -1);
    model->Nodes[0] = {2, -1, false, 1};
    model->Nodes[1] = {1, 0, true, HUFFMAN_END};
    model->Nodes[2] = {1, 0, true, HUFFMAN_ESCAPE};
    model->Leaf[HUFFMAN_END] = 1;
    model->Leaf[HUFFMAN_ESCAPE] = 2;
    model->NextFreeNode = 3;
}

inline bool WriteSymbol(Model* model, int symbol, HBITSTRING* output)
{
    if (symbol < 0 || symbol >= HUFFMAN_SYMBOL_COUNT) return false;
    if (model->Leaf[symbol] != -1) return WriteCode(model, model->Leaf[symbol], output);
    return WriteCode(model, model->Leaf[HUFFMAN_ESCAPE], output) && output->AppendBits(uint32_t(symbol), 8) &&
           AddSymbol(model, symbol);
}

inline int ReadSymbol(Model* model, HBITSTRING* input)
{
    int node = 0;
    while (!model->Nodes[node].ChildIsLeaf) {
        const uint32_t bit = input->GetBits(1);
        if (input->Overrun) return -1;
        node = model->Nodes[node].Child + int(bit);
    }
    int symbol = model->Nodes[node].Child;
    if (symbol == HUFFMAN_ESCAPE) {
        symbol = int(input->GetBits(8));
        if (input->Overrun || !AddSymbol(model, symbol)) return -1;
    }
    return symbol;
}

inline void CountSymbol(Model* model, int symbol)
{
    if (model->Nodes[0].Weight == HUFFMAN_RESCALE_WEIGHT) RescaleTree(model);
    Node* nodes = model->Nodes;
    for (int node = model->Leaf[symbol]; node != -1; node = nodes[node].Parent) {
        const uint32_t weight = ++nodes[node].Weight;
        // The lowest-numbered node of the run of lighter nodes before this one must
        // take its place, to keep the weights in order. The weights before the node
        // never increase, so the run is found by halving.
        int candidate = node;
        if (node > 0 && nodes[node - 1].Weight < weight) {
            int low = 0;
            while (low < candidate) {
                const int middle = (low + candidate) / 2;
                if (nodes[middle].Weight < weight)
                    candidate = middle;
                else
                    low = middle + 1;
            }
        }
        if (candidate != node) {
            ExchangeNodes(model, node, candidate);
            node = candidate;
        }
    }
}

inline void RescaleTree(Model* model)
{
    Node* nodes = model->Nodes;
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
        std::memmove(&nodes[j], &nodes[j + 1], size_t(k - j) * sizeof(Node));
        nodes[k] = {weight, -1, false, i};
    }
    for (int i = last; i >= 0; --i)
        LinkNode(model, i);
}

inline void ExchangeNodes(Model* model, int i, int j)
{
    Node& a = model->Nodes[i];
    Node& b = model->Nodes[j];
    std::swap(a.Weight, b.Weight);
    std::swap(a.ChildIsLeaf, b.ChildIsLeaf);
    std::swap(a.Child, b.Child);
    LinkNode(model, i);
    LinkNode(model, j);
}

inline bool AddSymbol(Model* model, int symbol)
{
    // A stream that escapes a byte twice would add a second leaf for it and, in the
    // end, run past the table.
    if (symbol < 0 || symbol >= HUFFMAN_SYMBOL_COUNT || model->Leaf[symbol] != -1 ||
        model->NextFreeNode + 2 > HUFFMAN_NODE_COUNT)
        return false;
    const int lightest = model->NextFreeNode - 1;
    const int moved = model->NextFreeNode;
    const int added = model->NextFreeNode + 1;
    Node* nodes = model->Nodes;
    nodes[moved] = nodes[lightest];
    nodes[moved].Parent = lightest;
    model->Leaf[nodes[moved].Child] = moved;
    nodes[lightest].ChildIsLeaf = false;
    nodes[lightest].Child = moved;
    nodes[added] = {0, lightest, true, symbol};
    model->Leaf[symbol] = added;
    model->NextFreeNode += 2;
    return true;
}

inline bool Compress(HSTRING* data, int stride)
{
    const uint32_t length = data->Length;
    // The filter runs on a copy: a string that cannot take the stream keeps its bytes.
    HSTRING filtered(data, false, false);
    if (filtered.Length != length) return false;
    FilterDeltas(&filtered, stride, false);

    const uint64_t room = uint64_t(length) * 5 / 4 + kHeaderSize;
    HBITSTRING output(unsigned(std::min<uint64_t>(room, UINT32_MAX)), true);
    for (unsigned k = 0; k < 4; ++k)
        output.AppendBits((length >> (8 * k)) & 0xFF, 8);
    for (unsigned k = 0; k < 4; ++k)
        output.AppendBits((uint32_t(stride) >> (8 * k)) & 0xFF, 8);

    auto model = std::make_unique<Model>();
    ResetTree(model.get());
    for (uint32_t i = 0; i < length; ++i) {
        const int byte = filtered.Buffer[i];
        if (!WriteSymbol(model.get(), byte, &output)) return false;
        CountSymbol(model.get(), byte);
    }
    if (!WriteSymbol(model.get(), HUFFMAN_END, &output) || output.Length < kHeaderSize) return false;
    return data->Copy(&output);
}

inline bool Decompress(HSTRING* data)
{
    if (data->Length < kHeaderSize) return false;
    uint32_t stride = 0;
    data->ReadLongAt(4, 4, &stride);
    const unsigned streamLength = data->Length - kHeaderSize;
    HBITSTRING input(streamLength, true);
    if (!input.Copy(data->Buffer + kHeaderSize, streamLength)) return false;
    input.ResetBitPointer();

    // Every code takes at least one bit, which bounds what a stream can restore.
    std::vector<uint8_t> restored;
    uint32_t announced = 0;
    data->ReadLongAt(0, 4, &announced);
    restored.reserve(std::min<uint64_t>(announced, uint64_t(streamLength) * 8));

    auto model = std::make_unique<Model>();
    ResetTree(model.get());
    for (;;) {
        const int symbol = ReadSymbol(model.get(), &input);
        if (symbol < 0) return false;  // cut off before END, or corrupt
        if (symbol == HUFFMAN_END) break;
        restored.push_back(uint8_t(symbol));
        CountSymbol(model.get(), symbol);
    }
    if (restored.size() > UINT32_MAX || !data->Copy(restored.data(), unsigned(restored.size()))) return false;
    FilterDeltas(data, int(stride), true);
    return true;
}

}  // namespace huffman_reference
