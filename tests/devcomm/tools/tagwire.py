#!/usr/bin/env python3
"""An independent builder and reader of tagged-command frames and tagged data
tables, written from the protocol description alone. The C++ tests hand frames
across in both directions: two readings of the format that agree are what shows
the wire format is right.

Frame:   SYN 0xFE count(4, little-endian) CR name(6) items GS payload
         count = number of bytes after the CR
Item:    a number as "%d" then the name, or '"' escaped-text '"' then the name
Escape:  backslash doubled; bytes below 0x20 or above 0x7E as backslash + two
         upper-case hex digits; then '"' and GS as backslash + hex as well
Names:   any bytes but digits, '-', '"' and GS
Table:   rows separated by RS; item = name ' ' length ' ' value bytes
Stuffed: ESC before every ESC and EOT of the payload, one EOT after it

Command line (all byte data as hex):
  tagwire.py build NAME [--unframed] [n:KEY=INT] [s:KEY=HEX] [payload=HEX]
  tagwire.py read [--unframed]            frame hex on stdin
  tagwire.py table-build ROW|ROW...       ROW = KEY=HEX,KEY=HEX (empty allowed)
  tagwire.py table-read                   table hex on stdin
  tagwire.py stuff HEX | unstuff HEX
"""

import struct
import sys

SYN, TAG, CR = 0x16, 0xFE, 0x0D
GS, RS = 0x1D, 0x1E
ESC, EOT = 0x1B, 0x04
NAME_STOPS = set(b"0123456789-\"") | {GS}


class WireError(Exception):
    pass


def escape(value: bytes) -> bytes:
    out = bytearray()
    for b in value:
        if b == 0x5C:
            out += b"\\\\"
        elif b < 0x20 or b > 0x7E or b == 0x22:
            out += b"\\%02X" % b
        else:
            out.append(b)
    return bytes(out)


def unescape(text: bytes) -> bytes:
    out = bytearray()
    i = 0
    while i < len(text):
        b = text[i]
        if b != 0x5C:
            out.append(b)
            i += 1
            continue
        if i + 1 < len(text) and text[i + 1] == 0x5C:
            out.append(0x5C)
            i += 2
            continue
        j = i + 1
        if j < len(text) and text[j] in b"xX":
            j += 1
        digits = text[j:j + 2]
        if len(digits) != 2:
            raise WireError("malformed escape at %d" % i)
        out.append(int(digits, 16))
        i = j + 2
    return bytes(out)


def item(name: str, value) -> bytes:
    if isinstance(value, int):
        return str(value).encode() + name.encode()
    return b'"' + escape(value) + b'"' + name.encode()


def build(name: str, items, payload: bytes = b"", framed: bool = True) -> bytes:
    body = name.encode() + b"".join(item(k, v) for k, v in items) + bytes([GS]) + payload
    if not framed:
        return body
    return bytes([SYN, TAG]) + struct.pack("<I", len(body)) + bytes([CR]) + body


def read(data: bytes, framed: bool = True):
    if framed:
        if len(data) < 7 or data[0] != SYN or data[1] != TAG or data[6] != CR:
            raise WireError("no frame")
        (count,) = struct.unpack("<I", data[2:6])
        if count != len(data) - 7:
            raise WireError("count %d, but %d bytes follow" % (count, len(data) - 7))
        data = data[7:]
    if len(data) < 6:
        raise WireError("no name")
    name, rest = data[:6].decode("latin-1"), data[6:]
    gs = rest.find(bytes([GS]))
    if gs < 0:
        raise WireError("no GS")
    text, payload = rest[:gs], rest[gs + 1:]
    items = []
    i = 0
    while i < len(text):
        if text[i] == 0x22:
            close = text.find(b'"', i + 1)
            if close < 0:
                raise WireError("open quote")
            value = unescape(text[i + 1:close])
            i = close + 1
        else:
            j = i
            if j < len(text) and text[j] in b"+-":
                j += 1
            k = j
            while k < len(text) and chr(text[k]).isdigit():
                k += 1
            if k == j:
                raise WireError("no value at %d" % i)
            value = int(text[i:k])
            i = k
        start = i
        while i < len(text) and text[i] not in NAME_STOPS:
            i += 1
        if i == start:
            raise WireError("empty name")
        items.append((text[start:i].decode("latin-1"), value))
    return name, items, payload


def build_table(rows) -> bytes:
    out = bytearray()
    for r, row in enumerate(rows):
        if r:
            out.append(RS)
        for key, value in row:
            out += key.encode() + b" " + str(len(value)).encode() + b" " + value
    return bytes(out)


def read_table(data: bytes):
    rows = [[]]
    i = 0
    while i < len(data):
        if data[i] == RS:
            rows.append([])
            i += 1
            continue
        blank = data.index(b" ", i)
        key = data[i:blank].decode("latin-1")
        second = data.index(b" ", blank + 1)
        length_text = data[blank + 1:second]
        if not length_text.isdigit():
            raise WireError("bad length %r" % length_text)
        length = int(length_text)
        if second + 1 + length > len(data):
            raise WireError("value passes the end")
        rows[-1].append((key, data[second + 1:second + 1 + length]))
        i = second + 1 + length
    return rows


def stuff(payload: bytes) -> bytes:
    out = bytearray()
    for b in payload:
        if b in (ESC, EOT):
            out.append(ESC)
        out.append(b)
    return bytes(out) + bytes([EOT])


def unstuff(data: bytes) -> bytes:
    out = bytearray()
    i = 0
    while i < len(data):
        b = data[i]
        if b == ESC:
            if i + 1 >= len(data):
                raise WireError("ESC at the end")
            out.append(data[i + 1])
            i += 2
        elif b == EOT:
            if i + 1 != len(data):
                raise WireError("EOT before the end")
            return bytes(out)
        else:
            out.append(b)
            i += 1
    raise WireError("no closing EOT")


def main(argv):
    command, args = argv[1], argv[2:]
    framed = "--unframed" not in args
    args = [a for a in args if a != "--unframed"]
    if command == "build":
        name, items, payload = args[0], [], b""
        for token in args[1:]:
            if token.startswith("payload="):
                payload = bytes.fromhex(token[8:])
                continue
            kind, _, rest = token.partition(":")
            key, _, value = rest.partition("=")
            items.append((key, int(value) if kind == "n" else bytes.fromhex(value)))
        print(build(name, items, payload, framed).hex())
    elif command == "read":
        name, items, payload = read(bytes.fromhex(sys.stdin.read().strip()), framed)
        print("name", name)
        for key, value in items:
            if isinstance(value, int):
                print("n", key, value)
            else:
                print("s", key, value.hex())
        print("payload", payload.hex())
    elif command == "table-build":
        rows = []
        for row in args[0].split("|"):
            pairs = [p.partition("=") for p in row.split(",") if p]
            rows.append([(k, bytes.fromhex(v)) for k, _, v in pairs])
        print(build_table(rows).hex())
    elif command == "table-read":
        for r, row in enumerate(read_table(bytes.fromhex(sys.stdin.read().strip()))):
            for key, value in row:
                print("row", r, key, value.hex())
    elif command == "stuff":
        print(stuff(bytes.fromhex(args[0])).hex())
    elif command == "unstuff":
        print(unstuff(bytes.fromhex(args[0])).hex())
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except WireError as error:
        print("error", error)
        sys.exit(1)
