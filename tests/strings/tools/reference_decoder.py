#!/usr/bin/env python3
"""Independent decoders of compression methods 1 (LZSS) and 2 (delta filter with
adaptive Huffman), written from the stream format alone and kept apart from the C++
codecs, so that the two implementations check each other.

    reference_decoder.py lzss|huffman INPUT OUTPUT

Writes the restored bytes to OUTPUT and exits 0, or exits 1 with a reason on
stderr when the stream is malformed (cut off before its end code, or corrupt).
"""

import struct
import sys


class Malformed(Exception):
    pass


class BitReader:
    """Most significant bit of each byte first."""

    def __init__(self, data):
        self.data = data
        self.pos = 0  # in bits

    def bit(self):
        if self.pos >= 8 * len(self.data):
            raise Malformed("stream ends before its end code")
        b = (self.data[self.pos >> 3] >> (7 - (self.pos & 7))) & 1
        self.pos += 1
        return b

    def bits(self, n):
        v = 0
        for _ in range(n):
            v = (v << 1) | self.bit()
        return v


# --- method 1 ----------------------------------------------------------------

def lzss_decode(stream):
    if len(stream) < 4:
        raise Malformed("no length header")
    reader = BitReader(stream[4:])
    window = bytearray(4096)
    pos = 1
    out = bytearray()
    while True:
        if reader.bit():
            c = reader.bits(8)
            out.append(c)
            window[pos] = c
            pos = (pos + 1) % 4096
            continue
        start = reader.bits(12)
        if start == 0:
            return bytes(out)
        n = reader.bits(4) + 2
        for i in range(n):
            c = window[(start + i) % 4096]
            out.append(c)
            window[pos] = c
            pos = (pos + 1) % 4096


# --- method 2 ----------------------------------------------------------------

END, ESCAPE = 256, 257
MAX_NODES = 515


class Tree:
    def __init__(self):
        # Parallel lists, one entry per node; node 0 is the root.
        self.weight = [2, 1, 1]
        self.parent = [-1, 0, 0]
        self.is_leaf = [False, True, True]
        self.child = [1, END, ESCAPE]
        self.leaf = {END: 1, ESCAPE: 2}

    def nodes(self):
        return len(self.weight)

    def _link(self, n):
        if self.is_leaf[n]:
            self.leaf[self.child[n]] = n
        else:
            self.parent[self.child[n]] = n
            self.parent[self.child[n] + 1] = n

    def add(self, symbol):
        if symbol in self.leaf:
            raise Malformed("escape of byte %d, which is already coded" % symbol)
        if self.nodes() + 2 > MAX_NODES:
            raise Malformed("node table full")
        last = self.nodes() - 1
        # The lightest leaf moves one level down, beside the new leaf of weight 0.
        self.weight += [self.weight[last], 0]
        self.parent += [last, last]
        self.is_leaf += [True, True]
        self.child += [self.child[last], symbol]
        self.leaf[self.child[last]] = last + 1
        self.leaf[symbol] = last + 2
        self.is_leaf[last] = False
        self.child[last] = last + 1

    def swap(self, i, j):
        for field in (self.weight, self.is_leaf, self.child):
            field[i], field[j] = field[j], field[i]
        self._link(i)
        self._link(j)

    def rescale(self):
        count = self.nodes()
        leaves = [(self.weight[n], self.child[n]) for n in range(count) if self.is_leaf[n]]
        # Leaves keep their order at the top of the table, weights halved up.
        table = [None] * count
        top = count - len(leaves)
        for k, (w, sym) in enumerate(leaves):
            table[top + k] = [(w + 1) // 2, True, sym]
        # Each internal node over the pair (i, i+1), inserted after heavier nodes.
        j = top - 1
        i = count - 2
        while j >= 0:
            w = table[i][0] + table[i + 1][0]
            k = j + 1
            while k < count and w < table[k][0]:
                k += 1
            k -= 1
            table[j:k] = table[j + 1:k + 1]
            table[k] = [w, False, i]
            i -= 2
            j -= 1
        self.weight = [t[0] for t in table]
        self.is_leaf = [t[1] for t in table]
        self.child = [t[2] for t in table]
        self.parent = [-1] * count
        for n in range(count - 1, -1, -1):
            self._link(n)

    def update(self, symbol):
        if self.weight[0] == 32768:
            self.rescale()
        n = self.leaf[symbol]
        while n != -1:
            self.weight[n] += 1
            c = n
            while c > 0 and self.weight[c - 1] < self.weight[n]:
                c -= 1
            if c != n:
                self.swap(n, c)
                n = c
            n = self.parent[n]

    def read(self, reader):
        n = 0
        while not self.is_leaf[n]:
            n = self.child[n] + reader.bit()
        symbol = self.child[n]
        if symbol == ESCAPE:
            symbol = reader.bits(8)
            self.add(symbol)
        return symbol


def huffman_decode(stream):
    if len(stream) < 8:
        raise Malformed("no header")
    (stride,) = struct.unpack_from("<i", stream, 4)
    reader = BitReader(stream[8:])
    tree = Tree()
    out = bytearray()
    while True:
        symbol = tree.read(reader)
        if symbol == END:
            break
        out.append(symbol)
        tree.update(symbol)
    if 1 <= stride <= len(out):
        for i in range(stride, len(out)):
            out[i] = (out[i] + out[i - stride]) & 0xFF
    return bytes(out)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("lzss", "huffman"):
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[2], "rb") as f:
        stream = f.read()
    try:
        out = (lzss_decode if sys.argv[1] == "lzss" else huffman_decode)(stream)
    except Malformed as e:
        sys.stderr.write("malformed: %s\n" % e)
        return 1
    with open(sys.argv[3], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
