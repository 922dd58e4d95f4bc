#!/usr/bin/python3
"""Writes the fuzz harnesses' seed corpus (tests/fuzz/corpus/<harness>/) from
the project's fixture generators, plus a few hand-written texts. With the
ordinary build folder given, the XML seeds are the program's own XML form of
the object-stream fixtures.

usage: make_corpus.py [BUILD_DIR]
"""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TOOLS = os.path.join(ROOT, "tests", "tools")
sys.path.insert(0, TOOLS)
import gen_sup  # noqa: E402

# Control-block statements: FORTRAN forms, every operator level, statements,
# the random laws and a text full of faults.
SIMPLE = {
    'arithmetic.txt': b'2**3**2 + -2**2 - MAX(1 5 3) * SEQ6(7) / INVRS(0) MOD 3',
    'errors.txt': b'((1 + "text" 1.5E+ $ FOO(2) IF 3 = 3 A[99]',
    'fortran_forms.txt': b'$I1.GT.$I2',
    'logic.txt': b'A > 0 AND B <= 2 OR NOT(TIMEX)',
    'random.txt': b'LACIGRE(3, 200) + LAIEEE(31, 31) + WEIBULLB(-1, 2, 1, 1.5) + NORMALB(0, 1, 0.5, 1) + UNIFORMI(1, 1) + LOGNORMAL2(1, 100, 20, 61, 1.33, 33.3, 0.605)',
    'huge_numbers.txt': b'2*1E999 + 1e-999 + 1E308*10',
    'statements.txt': b'FOR I = 1 TO 3 BY 1 DO\r\n  A[I] = I * 2 { doubled }\r\nENDFOR\r\nIF A[1] > 1 THEN B = 1 ELSIF A[2] > 1 THEN B = 2 ELSIF 1 THEN WRITE("both", B) ELSE B = 3 ENDIF\r\nWHILE B < 10 DO B = B + 1 ENDWHILE\r\n',
}

# Model texts of the compiler's tests: declarations, every statement form,
# histories, limits, transfer functions, FOREIGN and comments.
MODELS = {
    "layout.mod": b"MODEL m INPUT u1, u2 OUTPUT y, w VAR z, y EXEC y := u1 ENDEXEC",
    "defaults.mod": b"MODEL m DATA a {DFLT: 9}, b INPUT u[1..3] {DFLT: [1, 2, 3]}, v[1..3] {DFLT: 5}\r\n"
                    b"CONST k {VAL: 2*PI} VAR y[1..2]\r\nHISTORY y[1..2] {DFLT: t}, integral(k2) {DFLT: 1}\r\n"
                    b"DELAY CELLS DFLT: 10 CELLS (y[1..2]): 2.5\r\nTIMESTEP MIN: 3*timestep MAX: timestep/4\r\n"
                    b"EXEC ENDEXEC ENDMODEL",
    "statements.mod": b"MODEL m INPUT u VAR x, i, v[1..3] FUNCTION f(a, b) := a*b + u\n"
                      b"FUNCTION g POINTLIST (0, 0) (1, 10) (2, 30)\n"
                      b"INIT x := 1 ENDINIT HISTORY x {DFLT: 2} integral(x) {dflt: 3}\nEXEC\n"
                      b"  IF u > 0 THEN x := f(1, 2) ELSIF u < -1 THEN x := g(2) ELSE x := -2**2 ENDIF\n"
                      b"  FOR i := 1 TO 3 BY 1 DO v[i] := i ENDFOR\n"
                      b"  WHILE x > 10 DO x := x - 1 ENDWHILE\n  DO REDO ENDDO\n"
                      b"  COMBINE ITERATE {5} AS grp x := sum(1|u + 2|x - 3|) ENDCOMBINE\n"
                      b"  x := integral(u) {dmax: 5}\n  integral(x) := 0 {min: 0 max: 1}\n"
                      b"  histdef(x) := t * 2\n  v[1..2] := [1 2]\n  write('x is ', x, random)\n"
                      b"  x := deriv(x) + delay(x, 2*timestep, 1) + x mod 2 AND NOT u OR u <> 1\n"
                      b"ENDEXEC",
    "laplace.mod": b"MODEL m INPUT x VAR y, z HISTORY y {DFLT: 0} EXEC\n"
                   b"  laplace(y/x) {dmin: -1 dmax: 1} := (1|s0)/(1|s0 + 0.1|s1)\n"
                   b"  zfun(z/x) := (1|z0)/(1|z0 - 0.5|z1)\n  cdiffeq(2|d0 + 0.5|d1)|y := x\n"
                   b"  z := derivpol(1|d0 + 2|d1)|x\nENDEXEC",
    "errors.mod": b"MODEL m VAR x, y\nEXEC x := 2 {MIN: 0, MAX: 1} x := 1 + ) y := 2e z := 'abc\n"
                  b"FOR 1 x := laplace(1) COMMENT never closed\nENDEXEC",
    "foreign.mod": b"MODEL m VAR x[1..3], y[1..2]\nEXEC foreign('modelsum', 'modelsum', x[1], 3, y[1], 2) ENDEXEC",
    "comments.mod": b"MODEL m -- a line comment; with a semicolon\nCOMMENT a block\nover lines ENDCOMMENT\n"
                    b"VAR x EXEC x := 1; x := 2 ENDEXEC",
    "selfhistory.mod": b"MODEL selfhist\nVAR y, z, w\nHISTORY y {DFLT: HISTVAL(z, t)} z {DFLT: HISTVAL(y, t)}\n"
                       b"INIT\n  HISTDEF(y) := HISTVAL(y, t-1)\nENDINIT\nEXEC\n  HISTDEF(z) := 2*HISTVAL(z, t)\n"
                       b"  w := HISTVAL(y, 0)\nENDEXEC\nENDMODEL\n",
}

PICKS = {
    "clike": ["clike_basic", "clike_power", "clike_fscan_mod3", "clike_full8", "clike_busnums", "clike_nenerg",
              "clike_ssomit"],
    "pisa": ["pisa_save", "pisa_comments", "pisa_fscan15_mod3", "pisa_full8", "pisa_nenerg", "pisa_repair"],
    "unformatted": ["unf_basic", "unf_power", "unf_fscan_mod3", "unf_full8", "unf_busnums", "unf_nenerg"],
    "salford": ["sal_basic", "sal_numvar63", "sal_full8", "sal_numbus0_three", "sal_power", "sal_nenerg"],
    "formatted": ["fmt_basic.pl4", "fmt_power.pl4", "fmt_modhfs.pl4", "fmt_busnums.pl4", "fmt_nenerg.pl4"],
    "wide": ["wide_time13.pl4", "wide_freq.pl4", "wide_key_after_npower.pl4"],
    "adf": ["adf_comment_time.adf", "adf_step.adf", "adf_names.adf"],
    "pss": ["pss_5.pss", "pss_25.pss", "pss_12_9.pss"],
    "csv": ["csv_full.csv", "csv_power.csv", "csv_hertz.csv", "csv_blank_lines.csv"],
    "sup": ["current_vector.sup", "current_bitmap.sup", "current_origin.sup", "v2.sup", "v3.sup", "v4.sup", "v5.sup"],
    "objstream": ["comp.bin", "conn.bin", "group.bin", "unknown.bin", "old74.bin", "old74_current.bin", "protected.bin",
                  "placeholders.bin", "classes.bin", "classes74.bin", "comtrade72.bin", "plots.bin", "plots703.bin",
                  "decorations.bin", "decorations74.bin", "lcc.bin", "lcc74.bin"],
}

# Line and cable data cases of every kind (gen_datacase.py).
DATACASE = ["lcc_bundles", "lcc_ground", "cable_single", "cable_pipe", "cable_form"]

# Fitter result files of every block kind, and two damaged ones (gen_agf.py).
AGF = ["vd_step", "ca_blocks", "vd_then_ca", "kizilcay", "unstable_blank", "step_first", "truncated", "lying"]

# Multi-run studies of every variant for the splitters (gen_pl4_split.py).
SPLIT = ["clike4", "pisa8", "pisa_nc10_grouped", "pisa_comments", "salford", "unf4", "unf_falling", "formatted",
         "wide", "wide_w11_leading"]

VARIABLES = {
    "study.var": open(os.path.join(ROOT, "examples", "breaker-study.var"), "rb").read(),
    "forms.var": b"K=7\r\nA=@[1, 2.5, x]\r\nB=@LIN,0,10\r\nC=@LOG,1,100\r\nD=@POW,0,10,2\r\n"
                 b"E=@EXP 0 10 e\r\nF=@FILEA,table.txt,2\r\nG=@NONE\r\n",
    "parser.var": b"A=0.1\nB=A**2*1E22\nC=(A+1)*SIN(PI/4)\nD=1E-7\nE=2 .GT. 1\nF=SEQ6(7)\n"
                  b"G=123456.789\nH=IF(KNT > 2, -B, MAX(A, D))\n",
    "comments.var": b"% a comment line\n/* a block\n   comment */\nLONGNAME1 = 2 ; trailing\nX=LONGNAME1/0\n",
}


def settings_text():
    groups = [
        ["50.", "50.", "1.", "0.", "0.", "1.", "1.", "1.E-5"],
        ["1.", "-1.", "-1.", "1.", "15.", "5.", "0.", "1."],
        ["1", "1", "1", "1", "0", "1", "0", "1"],
        ["1", "40", "0", "0", "0", "1", "1", "1"],
        ["1", "1", "1", "1", "1", "0", "3", "0"],
        ["1", "1", "1", "12", "1", "1", "1", "0"],
        ["0", "1", "20", "30", "1000", "700", "1", "1"],
        ["1", "0", "1", "1", "1", "1", "22", "1"],
        ["1", "1", "0"]]
    t = ""
    for g in groups:
        t += "values of the group\n" + "".join(v.rjust(10) for v in g) + "   trailing text\r\n"
    return (t + "converter\nhp2xx\neditor\nvi\nfont\n  HELVE\n").encode("ascii")


HAND_XML = b"""<circuit>
  <conn Caption="bare"/>
  <conn Caption="c"><conn_content Pos1X="1" Pos2X="40" Phases="3"/></conn>
  <comp Name="NOPE"><comp_content PosX="1"/></comp>
  <comp Name="rlc" Id="R2"><comp_content PosY="abc"><node Name="From" Value="N1"/><data Name="R" Value="7"/></comp_content></comp>
  <future-object Caption="x"><inner/></future-object>
  <comp Name="RLC" Hidden="1"><comp_content Protected="true"/></comp>
  <comp Name="RLC"><comp_content><nonlin><point X="1" Y="2"/></nonlin></comp_content></comp>
  <comp Name="GROUP"><objects><comp Name="RLC" Id="M"/></objects></comp>
</circuit>
"""


HAND_PROJECT_XML = b"""<?xml version="1.0"?>
<project Application="Rorazod" Version="7" VersionXML="1">
  <header Timestep="1E-6" Tmax="0.02" XOPT="50" TopLeftX="10" TopLeftY="-20">
    <header_output IOUT="300000" AutoCode="999"/>
    <header_freqscan SimType="2" Fmin="x"/>
    <header_loadflow NITERA="-1" VSCALE="1e400"/>
    <header_um/>
  </header>
  <objects>
    <comp Name="RLC" Id="R1"><comp_content PosX="100" PosY="200"><data Name="R" Value="A*2"/></comp_content></comp>
    <comp Name="GROUP"><objects><conn><conn_content Pos1X="1" Pos2X="40"/></conn></objects></comp>
  </objects>
  <variables NumSim="3" IOPCVP="70000" UseParser="2">
    <v Name="TOOLONGNAME" Expr="1"/>
    <v Name="A" Expr="TOOLON+1"/>
  </variables>
</project>
"""

ROR_INI = b"""[Rorazod]
AutoSaveInterval=-1
SaveToolbarState=yes
StyleName=Caf\xe9
[Preferences]
UndoBuffers=250
BackgroundColor=#FF00
[View Options]
Vmin2= 4.8E+0001
Vmax2=1e39
Color3=Red
CircuitFontSize=$7FFFFFFF
[Zod Settings]
DeltaT=1.0E-0006
IOut=70000
Var.Count=3
Var1.Name=a
Var1.Value=1
Var3.Name=c
Var3.Value=@LIN,0,10
BatchJob2.Name=Two
BatchJob2.Parameter=300
[Objects]
Toolbar=Off
[Reload]
Reload1=/Home/U/Case.QCP
[EnvVar]
A=1
 B = 2
[Solver]
InterpolTol=nan
[Other]
x=y
"""


def project_seeds(tmp, build):
    """The project-file harnesses' seeds: encoded project files, a foreign
    archive, an old circuit header; with the build folder, the XML form."""
    gen = os.path.join(tmp, "gen_project.py")
    subprocess.run([sys.executable, os.path.join(TOOLS, "gen_project.py"), gen], check=True)
    for n in ("current", "empty", "old74", "future"):
        with open(os.path.join(gen, n + ".qcp"), "rb") as f:
            put("project", n + ".qcp", f.read())
    with open(os.path.join(gen, "current.stream"), "rb") as f:
        stream = f.read()
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(zipfile.ZipInfo("readme.txt", (2026, 1, 1, 0, 0, 0)), b"text first\n")
        z.writestr(zipfile.ZipInfo("case.$$$", (2026, 1, 1, 0, 0, 0)), stream)
    put("project", "text_first.zip", buf.getvalue())
    put("project", "circuit.cir", b"ZEBC\x00\x02" + bytes(20))
    clipboard_seeds(stream)
    old_project_seeds(tmp)
    put("xmlproject", "hand.xml", HAND_PROJECT_XML)
    if build:
        tool = os.path.join(build, "tools", "rz-proj", "rz-proj")
        out = os.path.join(tmp, "current.xml")
        subprocess.run([tool, "convert", os.path.join(gen, "current.qcp"), out], check=True)
        with open(out, "rb") as f:
            put("xmlproject", "current.xml", f.read())


def clipboard_seeds(stream):
    """Clipboard contents: the project stream packed as the one deflated
    entry the program writes, with zero bytes after it, and an old version."""
    def packed(data):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w") as z:
            info = zipfile.ZipInfo("Rorazod project on clipboard.$$$", (2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
        return buf.getvalue()
    put("clipboard", "selection.zip", packed(stream))
    put("clipboard", "trailing_zeros.zip", packed(stream) + bytes(64))
    put("clipboard", "version1280.zip", packed(b"ZEBP\x00\x05" + bytes(200)))


def old_project_seeds(tmp):
    """Archives of the four old stream layouts, and the version-5 stream as
    clipboard data."""
    gen = os.path.join(tmp, "gen_oldproj.py")
    # The harnesses run without fonts, which texts need.
    subprocess.run([sys.executable, os.path.join(TOOLS, "gen_oldproj.py"), gen, "--no-texts"], check=True)
    for n in ("v256.qdp", "v768.qdp", "v1024.qdp", "v1280.qd5", "forms1280.qd5", "forms768.qdp", "lines768.qdp",
              "lines1024.qdp", "lines1280.qd5"):
        with open(os.path.join(gen, n), "rb") as f:
            put("project", n, f.read())
    with open(os.path.join(gen, "v1280.stream"), "rb") as f:
        stream = f.read()
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        info = zipfile.ZipInfo("Rorazod project on clipboard.$$$", (2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, stream)
    put("clipboard", "old_v1280.zip", buf.getvalue())
    # Line/cable sections on the clipboard: their records without the archive.
    with zipfile.ZipFile(os.path.join(gen, "lines1280.qd5")) as z:
        stream = z.read(z.namelist()[0])
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        info = zipfile.ZipInfo("Rorazod project on clipboard.$$$", (2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, stream)
    put("clipboard", "old_lines1280.zip", buf.getvalue())


def put(harness, name, data):
    d = os.path.join(HERE, "corpus", harness)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else None
    with tempfile.TemporaryDirectory() as tmp:
        for tool, sub in (("gen_pl4.py", ["all"]), ("gen_pl4_seq.py", ["all"]), ("gen_sup.py", []),
                          ("gen_objstream.py", []), ("gen_comtrade.py", ["all"]), ("gen_pl4_text.py", ["all"])):
            subprocess.run([sys.executable, os.path.join(TOOLS, tool)] + sub + [os.path.join(tmp, tool)], check=True)
        for harness, names in PICKS.items():
            src = {"clike": "gen_pl4.py", "pisa": "gen_pl4.py", "unformatted": "gen_pl4_seq.py",
                   "salford": "gen_pl4_seq.py", "sup": "gen_sup.py",
                   "objstream": "gen_objstream.py"}.get(harness, "gen_pl4_text.py")
            for n in names:
                fn = n + ".pl4" if src in ("gen_pl4.py", "gen_pl4_seq.py") else n
                with open(os.path.join(tmp, src, fn), "rb") as f:
                    put(harness, fn, f.read())
        split = os.path.join(tmp, "gen_pl4_split.py")
        subprocess.run([sys.executable, os.path.join(TOOLS, "gen_pl4_split.py"), "all", split], check=True)
        for n in SPLIT:
            with open(os.path.join(split, n, "case.pl4"), "rb") as f:
                put("split", n + ".pl4", f.read())
        # A recording is its configuration, a NUL byte and its data file.
        rec = os.path.join(tmp, "gen_comtrade.py")
        for n in ("rev1991", "rev1999", "rev2013", "bin3a20d", "split", "float250", "bin32"):
            with open(os.path.join(rec, n + ".cfg"), "rb") as f:
                cfg = f.read()
            with open(os.path.join(rec, n + ".dat"), "rb") as f:
                put("comtrade", n + ".rec", cfg + b"\0" + f.read())
        cff = os.path.join(tmp, "gen_comtrade_cff")
        subprocess.run([sys.executable, os.path.join(TOOLS, "gen_comtrade.py"), "cff", cff], check=True)
        for n in ("mix", "units", "rates", "float"):
            with open(os.path.join(cff, n + ".cff"), "rb") as f:
                put("cff", n + ".cff", f.read())
        agf = os.path.join(tmp, "gen_agf.py")
        subprocess.run([sys.executable, os.path.join(TOOLS, "gen_agf.py"), "all", agf], check=True)
        for n in AGF:
            with open(os.path.join(agf, n + ".agf"), "rb") as f:
                put("agf", n + ".agf", f.read())
        cases = os.path.join(tmp, "gen_datacase.py")
        subprocess.run([sys.executable, os.path.join(TOOLS, "gen_datacase.py"), cases], check=True)
        for n in DATACASE:
            with open(os.path.join(cases, n + ".dat"), "rb") as f:
                put("datacase", n + ".dat", f.read())
        project_seeds(tmp, build)
        if build:
            tool = os.path.join(build, "tools", "rz-objstream", "rz-objstream")
            for n in ("comp.bin", "group.bin", "unknown.bin", "placeholders.bin", "old74.bin", "classes.bin",
                      "lcc.bin"):
                xml = subprocess.run([tool, "to-xml", os.path.join(tmp, "gen_objstream.py", n)], check=True,
                                     stdout=subprocess.PIPE).stdout
                put("objxml", n.replace(".bin", ".xml"), xml)

    # A small archive: every unpacking path, no entry of more than a few KB.
    small = b"TOBEORNOTTOBEORTOBEORNOT#" * 40
    packed, _ = gen_sup.shrink(small)
    sup = gen_sup.current_vector()[0]
    put("libarchive", "library.zip", gen_sup.zip_archive([
        ("Small.txt", 1, packed, small),
        ("Resistor.sup", 8, gen_sup.deflate_raw(sup), sup),
        ("Stored.sup", 0, sup, sup),
    ]))
    put("libarchive", "shrunk_only.zip", gen_sup.zip_archive([("Text.txt", 1, packed, small)]))
    for name, data in VARIABLES.items():
        put("variables", name, data)
    for name, data in MODELS.items():
        put("models", name, data)
    for name, data in SIMPLE.items():
        put("simple", name, data)
    put("settings", "murvain.ini", settings_text())
    put("rzsettings", "edges.ini", ROR_INI)
    with open(os.path.join(ROOT, "tests", "app", "settings", "golden", "Rorazod.ini"), "rb") as f:
        put("rzsettings", "golden.ini", f.read())
    put("request", "lines.txt", b"# 3 -5 7\n$4-8\nPLOT 1,2;3\n#5-30 9\n# 1.2.3\nBLANK\nEND\n")
    put("request", "functions.txt", b"#rms(1) var(1 2)\n#var(1)rms(2)\n#pow(-1 2) egy(3)\n#der 3 12)\n"
                                    b"#sum(1 2 -3) integral(4\n#var(1 2e 4)\n")
    put("request", "titles.txt", b"/ 1E1 -2.9 0 13\nCASE 1\n\nTime(s)\nend here\n")
    put("objxml", "hand.xml", HAND_XML)
    # Free-format oddities: repeats, empty values, slashes, quotes, D exponents.
    put("csv", "forms.csv", b"Type, 'V-node', \"I-bran\"\n0, 2*1.5\n1d-3,,/\n2*2e-3\n-9999\nNPOWER, 1\n2,\n3\n")
    ruler = b"REAC-----+FREAC----+FREF-----+-FMIN----+FMAX-----+ANP------+BUS1-+BUS2-+\n"
    branches = b"R--------+F0-------+Foo------+\n"
    put("filterlist", "filter01.dat", ruler + b" -1.236918       50.       0.0      .001     1000.    10000.FROM  TO\n" +
        branches + b"      .4999       0.0      108.\n .20112371      227.      295.\n 1.1093641     1000.       0.0\nEND\n")
    put("filterlist", "twentythree.dat", ruler + b"       30.       50.       0.0        1.     2000.       50.FROM\n" +
        branches + b"".join(b"%10.2f%10.1f%10.1f\n" % (0.01 * i, 100.0 * i, 100.0 * i + 50) for i in range(1, 24)))
    put("filterlist", "end_first.dat", ruler + b"      10.0      50.0   1.2E+01  1.5-03FROM  TO\r\n" + branches + b"END\n")
    put("filterlist", "closed.dat", b"END\n")
    put("agf", "shaft.dat", b"GEN-LP\nMETRIC \n  689.4757\n      0.50\n      0.10\n       2.0\n       1.2\n       1.1\n")
    put("adf", "forms.adf", b"1D-3 // x\n  a                    b\n3*1 ,\n,2 /\n")


if __name__ == "__main__":
    main()
