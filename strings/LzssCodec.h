#pragma once
// Compression method 1: a sliding-window coder with a 4096-byte window, 12-bit
// window positions and 4-bit match lengths (2 to 17).
//
// Stream: u32 LE uncompressed length (not used by the decoder), then tokens, most
// significant bit first, ended by the end token; the bits after it are 0.
//   literal  1, byte (8 bits)
//   match    0, window position (12 bits, 1 to 4095), length - 2 (4 bits)
//   end      0, twelve 0 bits
// Window and current position start as all 0 and 1; every byte produced is stored at
// the current position, which then advances. Position 0 never starts a match: 0 is
// the end mark.
//
// The encoder finds matches in an ordered binary tree of window positions keyed by
// the 17 bytes starting there. The decoder needs only the window, but an encoder that
// makes the same streams must apply the tree rules exactly.

#include <cstdint>

class HSTRING;

constexpr int LZSS_WINDOW_SIZE = 4096;
constexpr int LZSS_LOOK_AHEAD = 17;
constexpr int LZSS_TREE_ROOT = LZSS_WINDOW_SIZE;  // its larger child is the top of the tree

// Positions fit in 16 bits: the tree and the window then stay in the first-level
// cache together.
struct LZSS_TREE_NODE {
    uint16_t Parent;  // 0: the position is not in the tree
    uint16_t SmallerChild;
    uint16_t LargerChild;  // 0: none
};

// The state of one compression (each call has its own). The window carries a copy
// of its first LZSS_LOOK_AHEAD bytes past its end, so a key is read without wrapping.
struct LZSS_STATE {
    uint8_t Window[LZSS_WINDOW_SIZE + LZSS_LOOK_AHEAD];
    LZSS_TREE_NODE Tree[LZSS_WINDOW_SIZE + 1];
};

void LzssInitTree(LZSS_STATE* state, int position);
// Inserts position and returns the longest match (at most 17) found on the way, with
// its position; of equally long matches the one met later wins. A full-length match
// takes over its node. Position 0 is not inserted (length 0).
int LzssInsertPosition(LZSS_STATE* state, int position, int* matchPosition);
void LzssRemovePosition(LZSS_STATE* state, int position);
// child (may be none) takes node's place under node's parent; node leaves the tree.
void LzssPromoteChild(LZSS_STATE* state, int node, int child);
// newNode takes oldNode's parent and both children; oldNode leaves the tree.
void LzssSubstituteNode(LZSS_STATE* state, int oldNode, int newNode);
// The largest node of node's smaller subtree.
int LzssFindPredecessor(const LZSS_STATE* state, int node);

// In place. False when the string cannot take the stream.
bool LzssCompress(HSTRING* data);
// In place. False when the stream ends before its end token, or when the string
// cannot take the restored bytes.
bool LzssDecompress(HSTRING* data);
