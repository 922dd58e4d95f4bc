#!/usr/bin/python3
"""no_drawing_code.py --drawing LIB.a PROGRAM ...

The console programs that read, compile and run circuits carry no code of
the editor's drawing library: a static library's unit comes into a program
whole once one of its symbols is needed, and a drawing unit brings the
graphics libraries along. Exit status 1 names each program and the drawing
functions it holds.
"""
import argparse
import subprocess
import sys


def functions(path, kinds):
    out = subprocess.run(["nm", path], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in kinds:
            names.add(parts[2])
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--drawing", required=True)
    ap.add_argument("programs", nargs="+")
    a = ap.parse_args()
    # Strong definitions only: inline functions and templates (weak) are
    # emitted wherever they are used.
    drawn = functions(a.drawing, "T")
    if not drawn:
        print(f"{a.drawing}: no functions found")
        return 1
    faults = 0
    for program in a.programs:
        held = sorted(drawn & functions(program, "Tt"))
        if held:
            faults += 1
            names = subprocess.run(["c++filt"], input="\n".join(held), capture_output=True, text=True).stdout
            shown = names.splitlines()
            print(f"{program} holds {len(held)} function(s) of the drawing library, such as:")
            for n in shown[:10]:
                print(f"  {n}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
