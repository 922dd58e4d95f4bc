"""The engine stand-in's answer to a line/cable constants data case (as the
line/cable component writes it: lcc_case_read.py reads it).

Bergeron and PI cases get BASE + "pch" from `lcc-model`, JMarti and Semlyen
cases from `lcc-fit --text`, both run on the section the case describes
(`lcc_case_read.py --lcc-params`); a Noda case gets the fitting data file
its setup names instead (what the fitter stand-in reads). Every case gets a listing,
BASE + "lis". The tools are found in $ZOD_STANDIN_TOOLS (the build's tools
folder: TOOLS/lcc-model/lcc-model).

Environment:
  ZOD_STANDIN_PUNCH   NONE: no punch (nor fitting data) file; EMPTY: an empty
                      one; FILE:PATH the bytes of the file PATH instead of the
                      model (a damaged punch file)
  ZOD_STANDIN_LEAVE   words among dbg, bin, tmp: BASE + "dbg", "dum1.bin" and
                      "zod1.tmp" are left in the working folder as well
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import lcc_case_read  # noqa: E402

SETUPS = ("JMARTI SETUP", "NODA SETUP", "SEMLYEN SETUP", "LINE CONSTANTS", "CABLE CONSTANTS")


def is_lcc_case(data):
    """Whether the deck is a line/cable constants data case."""
    lines = [l.strip().upper() for l in data.split(b"\n")[:4]]
    if not lines or lines[0] != b"BEGIN NEW DATA CASE":
        return False
    rest = [l for l in lines[1:] if l != b"$ERASE"]
    return bool(rest) and rest[0].decode("latin-1") in SETUPS


def tool(name):
    folder = os.environ.get("ZOD_STANDIN_TOOLS", "")
    return os.path.join(folder, name, name)


def model_text(case, section_path):
    model = case["model"]
    if model in (0, 1):
        argv = [tool("lcc-model"), section_path, "bergeron" if model == 0 else "pi"]
    else:
        argv = [tool("lcc-fit"), section_path, "--model", "jmarti" if model == 2 else "semlyen", "--text"]
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError(done.stderr.decode("latin-1", "replace").strip())
    return done.stdout


def fitting_data(case):
    """The Noda case's fitting data: the name and settings the setup gives."""
    fd = case["setup"]["FD"]
    lines = ["C Stand-in fitting data of %s" % case["setup"]["aft"]]
    lines += ["%d %s" % (k, lcc_case_read.g(fd[k])) for k in sorted(fd)]
    return "".join(l + "\r\n" for l in lines).encode("cp1252")


def answer(deck, base):
    listing = ["Stand-in line/cable constants run of %s." % os.path.basename(deck)]
    punch = os.environ.get("ZOD_STANDIN_PUNCH", "").upper()
    leave = os.environ.get("ZOD_STANDIN_LEAVE", "").lower().replace(",", " ").split()
    status = 0
    try:
        with open(deck, "rb") as f:
            case = lcc_case_read.read_case(f.read())
        noda = case["model"] == 3
        # A Noda case names its fitting data file itself (as "NAME.AFT").
        out = os.path.join(os.path.dirname(base), case["setup"]["aft"]) if noda else base + "pch"
        if punch.startswith("FILE:"):
            with open(os.environ["ZOD_STANDIN_PUNCH"][5:], "rb") as f:
                data = f.read()
            with open(out, "wb") as f:
                f.write(data)
            listing.append("Punched %s (%d bytes, given)." % (os.path.basename(out), len(data)))
        elif punch != "NONE":
            data = b""
            if punch != "EMPTY":
                if noda:
                    data = fitting_data(case)
                else:
                    section = base + "section"
                    with open(section, "w") as f:
                        f.write(lcc_case_read.section_text(case))
                    try:
                        data = model_text(case, section)
                    finally:
                        os.remove(section)
            with open(out, "wb") as f:
                f.write(data)
            listing.append("Punched %s (%d bytes)." % (os.path.basename(out), len(data)))
    except (lcc_case_read.CaseError, RuntimeError, OSError, KeyError, TypeError, ValueError) as e:
        listing.append("Error: %s" % e)
        status = 1
    with open(base + "lis", "wb") as f:
        f.write("".join(l + "\r\n" for l in listing).encode("cp1252", "replace"))
    folder = os.path.dirname(base) or "."
    if "dbg" in leave:
        with open(base + "dbg", "wb") as f:
            f.write(b"debug\r\n")
    for word, name in (("bin", "dum1.bin"), ("tmp", "zod1.tmp")):
        if word in leave:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"scratch")
    return status
