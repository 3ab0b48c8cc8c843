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

#include <cstdint>

class HSTRING;
class HBITSTRING;

constexpr int HUFFMAN_END = 256;
constexpr int HUFFMAN_ESCAPE = 257;
constexpr int HUFFMAN_SYMBOL_COUNT = 258;
constexpr int HUFFMAN_NODE_COUNT = 2 * HUFFMAN_SYMBOL_COUNT - 1;  // 515
constexpr uint32_t HUFFMAN_RESCALE_WEIGHT = 32768;                 // root weight that halves the tree

struct HUFFMAN_NODE {
    uint32_t Weight;
    int Parent;        // -1 for the root
    bool ChildIsLeaf;
    int Child;         // a leaf's symbol, or an internal node's first child
};

// The model of one compression or decompression (each call has its own).
struct HUFFMAN_MODEL {
    int Leaf[HUFFMAN_SYMBOL_COUNT];  // node of each symbol's leaf, -1 before it occurs
    HUFFMAN_NODE Nodes[HUFFMAN_NODE_COUNT];
    int NextFreeNode;
};

// Root of weight 2 over the leaves of END (node 1) and ESCAPE (node 2).
void HuffmanResetTree(HUFFMAN_MODEL* model);
// The symbol's code; a byte not yet in the tree goes as ESCAPE's code and its 8 bits
// and is then added. False only when the output cannot take the bits.
bool HuffmanWriteSymbol(HUFFMAN_MODEL* model, int symbol, HBITSTRING* output);
// Walks the tree bit by bit; an escaped byte is read and added. Returns the symbol,
// or -1 when the input ends inside a code or the stream is corrupt (an escape of a
// byte already in the tree).
int HuffmanReadSymbol(HUFFMAN_MODEL* model, HBITSTRING* input);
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
