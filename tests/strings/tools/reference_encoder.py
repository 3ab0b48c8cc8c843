#!/usr/bin/env python3
"""Independent encoder of compression method 1 (LZSS), written from the format and
its match-finding rules alone. The match choice is part of what makes two encoders
produce the same stream, so ours must agree with this one byte for byte.

    reference_encoder.py lzss INPUT OUTPUT
"""

import struct
import sys

N = 4096          # window
F = 17            # look-ahead: lengths 2 to 17
ROOT = N          # tree root; its larger child is the top
NONE = 0


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):
        for k in range(count - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> k) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def finish(self):
        if self.n:
            self.out.append(self.acc << (8 - self.n))
        return bytes(self.out)


class Tree:
    def __init__(self, window):
        self.w = window
        self.parent = [NONE] * (N + 1)
        self.smaller = [NONE] * (N + 1)
        self.larger = [NONE] * (N + 1)

    def init(self, p):
        self.larger[ROOT] = p
        self.parent[p] = ROOT
        self.smaller[p] = self.larger[p] = NONE

    def _replace_link(self, parent, old, new):
        if self.larger[parent] == old:
            self.larger[parent] = new
        else:
            self.smaller[parent] = new

    def promote(self, node, child):
        if child != NONE:
            self.parent[child] = self.parent[node]
        self._replace_link(self.parent[node], node, child)
        self.parent[node] = NONE

    def substitute(self, old, new):
        self._replace_link(self.parent[old], old, new)
        self.parent[new] = self.parent[old]
        self.smaller[new] = self.smaller[old]
        self.larger[new] = self.larger[old]
        for c in (self.smaller[new], self.larger[new]):
            if c != NONE:
                self.parent[c] = new
        self.parent[old] = NONE

    def remove(self, p):
        if self.parent[p] == NONE:
            return
        if self.larger[p] == NONE:
            self.promote(p, self.smaller[p])
        elif self.smaller[p] == NONE:
            self.promote(p, self.larger[p])
        else:
            q = self.smaller[p]
            while self.larger[q] != NONE:
                q = self.larger[q]
            self.remove(q)
            self.substitute(p, q)

    def insert(self, new, match):
        """Returns (length, position); position stays match[1] when nothing better."""
        if new == 0:
            return 0, match
        test = self.larger[ROOT]
        best, pos = 0, match
        w = self.w
        while True:
            i, delta = 0, 0
            while i < F:
                delta = w[(new + i) % N] - w[(test + i) % N]
                if delta:
                    break
                i += 1
            if i >= best:
                best, pos = i, test
                if best == F:
                    self.substitute(test, new)
                    return best, pos
            side = self.larger if delta >= 0 else self.smaller
            if side[test] == NONE:
                side[test] = new
                self.parent[new] = test
                self.smaller[new] = self.larger[new] = NONE
                return best, pos
            test = side[test]


def lzss_encode(data):
    window = bytearray(N)
    tree = Tree(window)
    bits = BitWriter()
    cur = 1
    ahead = min(F, len(data))
    window[1:1 + ahead] = data[:ahead]
    src = ahead
    tree.init(cur)
    length, pos = 0, 0
    while ahead > 0:
        length = min(length, ahead)
        if length < 2:
            bits.put(1, 1)
            bits.put(window[cur], 8)
            replace = 1
        else:
            bits.put(0, 1)
            bits.put(pos, 12)
            bits.put(length - 2, 4)
            replace = length
        for _ in range(replace):
            slot = (cur + F) % N
            tree.remove(slot)
            if src < len(data):
                window[slot] = data[src]
                src += 1
            else:
                ahead -= 1
            cur = (cur + 1) % N
            if ahead:
                length, pos = tree.insert(cur, pos)
    bits.put(0, 13)
    return struct.pack("<I", len(data)) + bits.finish()


def main():
    if len(sys.argv) != 4 or sys.argv[1] != "lzss":
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    with open(sys.argv[3], "wb") as f:
        f.write(lzss_encode(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
