#!/usr/bin/python3
"""Writes a project file whose unpacked stream is SIZE_MIB mebibytes: one
picture whose kept bytes are a small PNG followed by zeros, so that the
container stays small while its stream passes any size asked for.

usage: gen_big_project.py SIZE_MIB OUT.qcp
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_objstream as g  # noqa: E402
import gen_project as p  # noqa: E402


def main():
    size = int(sys.argv[1]) << 20
    picture = g.png(4, 2, (200, 30, 30))
    picture += bytes(max(0, size - len(picture)))
    record = g.frame(33, g.base() + g.pict_own(data=picture))
    stream = p.stream(p.header(count=1), [record], p.variables_new(0, 0, 0, 0, ""))
    p.write_qcp(sys.argv[2], "big.$$$", stream)


if __name__ == "__main__":
    main()
