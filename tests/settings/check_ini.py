#!/usr/bin/python3
"""Prints every key of an INI file as configparser reads it (no
interpolation), one "section\tkey\tvalue" line each, keys in file order."""
import configparser
import sys

p = configparser.ConfigParser(interpolation=None, strict=True)
p.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    p.read_file(f)
for s in p.sections():
    for k, v in p.items(s):
        print("%s\t%s\t%s" % (s, k, v))
