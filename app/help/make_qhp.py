#!/usr/bin/env python3
"""Writes the help book's project file from its table and pages.

    make_qhp.py TABLE PAGES OUTDIR

TABLE (book.txt) holds three kinds of line; '#' starts a comment:

    page FILE | TITLE          a page of the contents tree; two blanks of
                               indent per level put it under the page above
    context N FILE[#ANCHOR] | TITLE
                               help context number N opens that topic
    key FILE[#ANCHOR] | WORDS  one more entry of the index

Every heading (h1, h2, h3) and every term of a definition list (dt) of a page
is an entry of the index too, pointing at its anchor when it has an id.
The pages and the style sheet are copied into OUTDIR beside Rorazod.qhp, as
the help generator wants them. Fails, naming the line, on a topic whose page
or anchor does not exist, on a context number given twice and on a page left
out of the contents.
"""
import html
import os
import re
import shutil
import sys
from html.parser import HTMLParser

NAMESPACE = "rorazod.book"
FOLDER = "doc"


class PageScan(HTMLParser):
    """The anchors of a page and the words its headings and terms give the index."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.entries = []  # (text, anchor or "")
        self.title = ""
        self._tag = None
        self._id = ""
        self._text = []
        self._in_title = False
        self._last_id = ""

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
            self._last_id = a["id"]
        if tag == "title":
            self._in_title = True
        if tag in ("h1", "h2", "h3", "dt"):
            self._tag = tag
            self._id = a.get("id", "") or (self._last_id if tag == "dt" else "")
            self._text = []

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if tag == self._tag:
            text = " ".join("".join(self._text).split())
            if text:
                self.entries.append((text, self._id))
            self._tag = None

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        if self._tag:
            self._text.append(data)


def fail(msg):
    sys.exit("make_qhp: " + msg)


def main():
    if len(sys.argv) != 4:
        fail("usage: make_qhp.py TABLE PAGES OUTDIR")
    table, pages, out = sys.argv[1:]
    scans = {}
    for name in sorted(os.listdir(pages)):
        if name.endswith(".html"):
            s = PageScan()
            with open(os.path.join(pages, name), encoding="utf-8") as f:
                s.feed(f.read())
            scans[name] = s

    def check(where, ref):
        page, _, anchor = ref.partition("#")
        if page not in scans:
            fail(f"{where}: no page {page}")
        if anchor and anchor not in scans[page].ids:
            fail(f"{where}: {page} has no anchor {anchor}")

    toc = []  # (depth, file, title)
    contexts = {}
    keys = []
    with open(table, encoding="utf-8") as f:
        for no, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            where = f"{table}:{no}"
            head, bar, title = line.partition("|")
            title = title.strip()
            if not bar or not title:
                fail(f"{where}: a line needs '| TITLE'")
            depth = (len(head) - len(head.lstrip(" "))) // 2
            words = head.split()
            if words[0] == "page" and len(words) == 2:
                check(where, words[1])
                toc.append((depth, words[1], title))
            elif words[0] == "context" and len(words) == 3 and words[1].isdigit():
                n = int(words[1])
                if n in contexts:
                    fail(f"{where}: help context {n} given twice")
                check(where, words[2])
                contexts[n] = (words[2], title)
            elif words[0] == "key" and len(words) == 2:
                check(where, words[1])
                keys.append((words[1], title))
            else:
                fail(f"{where}: not a page, context or key line")
    listed = {t[1] for t in toc}
    for name in scans:
        if name not in listed:
            fail(f"{table}: page {name} is not in the contents")

    os.makedirs(out, exist_ok=True)
    for name in os.listdir(pages):
        if name.endswith((".html", ".css", ".png", ".svg")):
            shutil.copyfile(os.path.join(pages, name), os.path.join(out, name))

    e = html.escape
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<QtHelpProject version="1.0">',
             f"  <namespace>{NAMESPACE}</namespace>", f"  <virtualFolder>{FOLDER}</virtualFolder>",
             "  <filterSection>", "    <toc>"]
    stack = []
    for depth, name, title in toc:
        while stack and stack[-1] >= depth:
            lines.append("  " * (len(stack) + 2) + "</section>")
            stack.pop()
        lines.append("  " * (len(stack) + 3) + f'<section title="{e(title)}" ref="{e(name)}">')
        stack.append(depth)
    while stack:
        lines.append("  " * (len(stack) + 2) + "</section>")
        stack.pop()
    lines += ["    </toc>", "    <keywords>"]
    for n, (ref, title) in sorted(contexts.items()):
        lines.append(f'      <keyword name="{e(title)}" id="context-{n}" ref="{e(ref)}"/>')
    for ref, title in keys:
        lines.append(f'      <keyword name="{e(title)}" ref="{e(ref)}"/>')
    for name, s in sorted(scans.items()):
        for text, anchor in s.entries:
            ref = name + ("#" + anchor if anchor else "")
            lines.append(f'      <keyword name="{e(text)}" ref="{e(ref)}"/>')
    lines += ["    </keywords>", "    <files>"]
    for name in sorted(os.listdir(out)):
        if name.endswith((".html", ".css", ".png", ".svg")):
            lines.append(f"      <file>{e(name)}</file>")
    lines += ["    </files>", "  </filterSection>", "</QtHelpProject>", ""]
    with open(os.path.join(out, "Rorazod.qhp"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
