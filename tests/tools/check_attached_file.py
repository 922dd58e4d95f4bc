#!/usr/bin/python3
"""Checks the attached files of an object stream against a file on disk,
independently of the program's own reader.

The stream holds a 2-byte version code (current layout), a 32-bit object
count and the object records. Every attached-file record (type code 34) must
keep, in its content, the zlib stream of ORIGINAL, one text unit per byte
through Windows-1252. Usage: check_attached_file.py STREAM ORIGINAL
Exit status 0 when every attached file matches and there is at least one.
"""
import struct
import sys
import zlib

C1 = (0x81, 0x8D, 0x8F, 0x90, 0x9D)


def unit_to_byte(u):
    if u in C1:
        return u
    return ord(chr(u).encode("cp1252"))


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise ValueError("stream ends early at %d" % self.at)
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))[0]

    def text8(self):
        n = self.unpack("i")
        return self.take(max(n, 0))

    def text16(self):
        n = self.unpack("i")
        return self.take(2 * max(n, 0)).decode("utf-16-le")


def main():
    with open(sys.argv[1], "rb") as f:
        r = Reader(f.read())
    with open(sys.argv[2], "rb") as f:
        original = f.read()
    version = r.unpack("H")
    if version != 0x0705:
        print("unexpected version %04x" % version)
        return 1
    found = 0
    for _ in range(r.unpack("i")):
        code = r.unpack("H")
        start = r.at
        length = r.unpack("q")
        if code != 34:
            r.at = start + length
            continue
        # Base record: Hidden value, caption, caption offset and angle, reserved.
        r.take(1), r.text8(), r.take(4), r.text16(), r.take(8 + 2 + 16)
        # Picture record: position, width, flag, transparency, kind, graphic.
        r.take(8 + 2 + 3)
        r.take(r.unpack("q"))
        name = r.text16()
        size_kb = r.unpack("i")
        content = r.text16()
        stream = bytes(unit_to_byte(ord(c)) for c in content)
        unpacked = zlib.decompress(stream)
        if unpacked != original or size_kb != len(original) // 1024:
            print("attached file %s differs from %s" % (name, sys.argv[2]))
            return 1
        found += 1
        if r.at != start + length:
            print("record length of %s does not match its fields" % name)
            return 1
    if found == 0:
        print("no attached file in the stream")
        return 1
    print("%d attached file(s) match" % found)
    return 0


if __name__ == "__main__":
    sys.exit(main())
