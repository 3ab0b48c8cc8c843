#include "strings/HuffmanCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "strings/DeltaFilter.h"
#include "strings/HBitString.h"
#include "strings/HString.h"

namespace {

constexpr unsigned kHeaderSize = 8;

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
        if (!output->AppendBits(bits, count))
            return false;
    }
    return true;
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
}

bool HuffmanWriteSymbol(HUFFMAN_MODEL* model, int symbol, HBITSTRING* output)
{
    if (symbol < 0 || symbol >= HUFFMAN_SYMBOL_COUNT)
        return false;
    if (model->Leaf[symbol] != -1)
        return WriteCode(model, model->Leaf[symbol], output);
    return WriteCode(model, model->Leaf[HUFFMAN_ESCAPE], output) &&
           output->AppendBits(uint32_t(symbol), 8) && HuffmanAddSymbol(model, symbol);
}

int HuffmanReadSymbol(HUFFMAN_MODEL* model, HBITSTRING* input)
{
    int node = 0;
    while (!model->Nodes[node].ChildIsLeaf) {
        const uint32_t bit = input->GetBits(1);
        if (input->Overrun)
            return -1;
        node = model->Nodes[node].Child + int(bit);
    }
    int symbol = model->Nodes[node].Child;
    if (symbol == HUFFMAN_ESCAPE) {
        symbol = int(input->GetBits(8));
        if (input->Overrun || !HuffmanAddSymbol(model, symbol))
            return -1;
    }
    return symbol;
}

void HuffmanCountSymbol(HUFFMAN_MODEL* model, int symbol)
{
    if (model->Nodes[0].Weight == HUFFMAN_RESCALE_WEIGHT)
        HuffmanRescaleTree(model);
    HUFFMAN_NODE* nodes = model->Nodes;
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
            HuffmanExchangeNodes(model, node, candidate);
            node = candidate;
        }
    }
}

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
    return true;
}

bool HuffmanCompress(HSTRING* data, int stride)
{
    const uint32_t length = data->Length;
    // The filter runs on a copy: a string that cannot take the stream keeps its bytes.
    HSTRING filtered(data, false, false);
    if (filtered.Length != length)
        return false;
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
        if (!HuffmanWriteSymbol(model.get(), byte, &output))
            return false;
        HuffmanCountSymbol(model.get(), byte);
    }
    if (!HuffmanWriteSymbol(model.get(), HUFFMAN_END, &output) || output.Length < kHeaderSize)
        return false;
    return data->Copy(&output);
}

bool HuffmanDecompress(HSTRING* data)
{
    if (data->Length < kHeaderSize)
        return false;
    uint32_t stride = 0;
    data->ReadLongAt(4, 4, &stride);
    const unsigned streamLength = data->Length - kHeaderSize;
    HBITSTRING input(streamLength, true);
    if (!input.Copy(data->Buffer + kHeaderSize, streamLength))
        return false;
    input.ResetBitPointer();

    // Every code takes at least one bit, which bounds what a stream can restore.
    std::vector<uint8_t> restored;
    uint32_t announced = 0;
    data->ReadLongAt(0, 4, &announced);
    restored.reserve(std::min<uint64_t>(announced, uint64_t(streamLength) * 8));

    auto model = std::make_unique<HUFFMAN_MODEL>();
    HuffmanResetTree(model.get());
    for (;;) {
        const int symbol = HuffmanReadSymbol(model.get(), &input);
        if (symbol < 0)
            return false;  // cut off before END, or corrupt
        if (symbol == HUFFMAN_END)
            break;
        restored.push_back(uint8_t(symbol));
        HuffmanCountSymbol(model.get(), symbol);
    }
    if (restored.size() > UINT32_MAX || !data->Copy(restored.data(), unsigned(restored.size())))
        return false;
    DeltaDecode(data, int(stride));
    return true;
}
