#pragma once
// Compression method 2: the delta filter, then an adaptive Huffman coder that needs
// no stored table. Encoder and decoder build the same tree from the symbols seen so
// far, so every rule of the model below is part of the stream format.
//
// Stream: u32 LE uncompressed length (not used by the decoder), u32 LE delta stride,
// then the codes of the filtered bytes and of END, most significant bit first; the
// bits after END are 0.
//
// The tree lives in a node table. Node 0 is the root; the children of an internal
// node are the consecutive nodes Child (odd) and Child + 1, and weights never
// increase with the node number (the sibling property). A code is the path from the
// root: 0 for a first (odd) child, 1 for a second (even) one.
//
// Nodes of one weight stand together. The update after a symbol adds one to each
// weight on the leaf's path; a node whose weight the node before it shares first
// changes places with the first node of that weight, so the order holds.

#include <cstdint>

class HSTRING;
class HBITSTRING;

constexpr int HUFFMAN_END = 256;
constexpr int HUFFMAN_ESCAPE = 257;
constexpr int HUFFMAN_SYMBOL_COUNT = 258;
constexpr int HUFFMAN_NODE_COUNT = 2 * HUFFMAN_SYMBOL_COUNT - 1;  // 515
constexpr uint32_t HUFFMAN_RESCALE_WEIGHT = 32768;                // root weight that halves the tree
constexpr int HUFFMAN_LOOKUP_BITS = 8;                            // bits the decoder looks up at once
constexpr int HUFFMAN_CHANGE_LIMIT = 32;                          // changes kept before a rebuild

struct HUFFMAN_NODE {
    uint32_t Weight;
    int Parent;  // -1 for the root
    bool ChildIsLeaf;
    int Child;  // a leaf's symbol, or an internal node's first child
};

// The model of one compression or decompression (each call has its own).
struct HUFFMAN_MODEL {
    int Leaf[HUFFMAN_SYMBOL_COUNT];  // node of each symbol's leaf, -1 before it occurs
    HUFFMAN_NODE Nodes[HUFFMAN_NODE_COUNT];
    int NextFreeNode;
    // The decoder's first step: for the next HUFFMAN_LOOKUP_BITS bits, the bits taken
    // (bits 10 to 13) to the node they lead to, with bit 15 set when it is a leaf and
    // bit 14 when it is a byte's (the symbol is read from the node). Neither weights
    // nor two byte leaves that change places alter it, only a change of the subtree
    // at a node, so the nodes changed since the last read are listed and their
    // entries redone before the next one; past HUFFMAN_CHANGE_LIMIT the whole table is.
    uint16_t Lookup[1 << HUFFMAN_LOOKUP_BITS];
    // With each entry the nodes its bits pass below the root, root side first, as
    // byte offsets into the model: the update after a byte read this way needs no
    // walk up the parents. Slots past the entry's depth name Spare nodes, so that
    // the update always takes HUFFMAN_LOOKUP_BITS steps and never has to guess
    // where a path ends.
    uint16_t LookupPath[1 << HUFFMAN_LOOKUP_BITS][HUFFMAN_LOOKUP_BITS];
    // Spare[k][1] stands for slot k of a shorter path; Spare[k][0] before it weighs
    // more, so it never moves. Both are reset with the tree and at each rescale.
    HUFFMAN_NODE Spare[HUFFMAN_LOOKUP_BITS][2];
    int Changed[HUFFMAN_CHANGE_LIMIT];
    int ChangedCount;
};

// The decoder's input, most significant bit first, through a 64-bit register.
struct HUFFMAN_BIT_READER {
    const uint8_t* Next;  // first byte not yet in the register
    const uint8_t* End;
    uint64_t Bits;  // the coming bits from the top; past the stream's end, 0s
    int Count;      // stream bits in Bits; below 0 once reads have passed the end
};

void HuffmanStartReading(HUFFMAN_BIT_READER* reader, const uint8_t* stream, unsigned length);

// Root of weight 2 over the leaves of END (node 1) and ESCAPE (node 2).
void HuffmanResetTree(HUFFMAN_MODEL* model);
// The symbol's code; a byte not yet in the tree goes as ESCAPE's code and its 8 bits
// and is then added. False only when the output cannot take the bits.
bool HuffmanWriteSymbol(HUFFMAN_MODEL* model, int symbol, HBITSTRING* output);
// Walks the tree from the root; an escaped byte is read and added. Returns the
// symbol, or -1 when the input ends inside a code or the stream is corrupt (an
// escape of a byte already in the tree).
int HuffmanReadSymbol(HUFFMAN_MODEL* model, HUFFMAN_BIT_READER* input);
// The update after every coded byte (never after END).
void HuffmanCountSymbol(HUFFMAN_MODEL* model, int symbol);
// Halves every weight (rounding up) and rebuilds the internal nodes.
void HuffmanRescaleTree(HUFFMAN_MODEL* model);
// Positions i and j exchange their contents (subtrees move), keeping their parents.
void HuffmanExchangeNodes(HUFFMAN_MODEL* model, int i, int j);
// Splits the last (lightest) leaf: it moves one level down beside the new byte's
// leaf of weight 0. False when the byte is already present or the table is full.
bool HuffmanAddSymbol(HUFFMAN_MODEL* model, int symbol);

// In place; the stride is stored whatever its value (the filter skips strides that
// do not fit). False when the string cannot take the stream.
bool HuffmanCompress(HSTRING* data, int stride);
// In place. False for a stream shorter than its header, one that ends before END,
// a corrupt one, or when the string cannot take the restored bytes.
bool HuffmanDecompress(HSTRING* data);
