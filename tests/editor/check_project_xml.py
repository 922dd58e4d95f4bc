#!/usr/bin/python3
"""Prints the children of a project file's header element, one per line,
and the variables element's attributes, as ElementTree reads the file."""
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "project", root.tag
for child in root.find("header"):
    print(child.tag)
v = root.find("variables")
print("variables " + " ".join("%s=%s" % kv for kv in sorted(v.attrib.items())))
