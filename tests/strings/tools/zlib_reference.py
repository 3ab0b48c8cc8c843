#!/usr/bin/env python3
"""Python's zlib as the peer of methods 6 and 7.

    zlib_reference.py compress LEVEL WBITS MEMLEVEL STRATEGY INPUT OUTPUT
    zlib_reference.py decompress INPUT OUTPUT

STRATEGY is zlib's number (0 default, 2 Huffman only). Exits 1 when the input is
not a complete zlib stream.
"""

import sys
import zlib


def main():
    args = sys.argv[1:]
    if len(args) == 7 and args[0] == "compress":
        level, wbits, memlevel, strategy = (int(a) for a in args[1:5])
        with open(args[5], "rb") as f:
            data = f.read()
        c = zlib.compressobj(level, zlib.DEFLATED, wbits, memlevel, strategy)
        out = c.compress(data) + c.flush()
        path = args[6]
    elif len(args) == 3 and args[0] == "decompress":
        with open(args[1], "rb") as f:
            stream = f.read()
        d = zlib.decompressobj()
        try:
            out = d.decompress(stream)
        except zlib.error as e:
            sys.stderr.write("malformed: %s\n" % e)
            return 1
        if not d.eof:
            sys.stderr.write("malformed: stream ends early\n")
            return 1
        path = args[2]
    else:
        sys.stderr.write(__doc__)
        return 2
    with open(path, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
