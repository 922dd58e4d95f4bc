#!/usr/bin/python3
"""Runs the demonstration page on the screen device of a private Xvfb (run it
under tests/tools/with_xvfb.py, which gives it the display): waits for the
window, checks that it shows a drawing, presses Return and expects the
program to end. Prints "closed on key" on success."""
import os
import subprocess
import sys
import tempfile
import time

demo = sys.argv[1]
env = dict(os.environ)
if "DISPLAY" not in env:
    sys.exit("run under tests/tools/with_xvfb.py: no DISPLAY")
proc = None
try:
    proc = subprocess.Popen([demo, "--devices", "xwin"], env=env)
    found = subprocess.run(["xdotool", "search", "--sync", "--name", "^Plot$"], env=env, capture_output=True,
                           text=True, timeout=30)
    window = found.stdout.split()[0]
    # the drawing: wait until the screen shows more than the blank window
    with tempfile.TemporaryDirectory() as tmp:
        shot = os.path.join(tmp, "shot.png")
        colours = 0
        for _ in range(50):
            subprocess.run(["import", "-window", "root", shot], env=env, check=True)
            colours = int(subprocess.run(["identify", "-format", "%k", shot], capture_output=True,
                                         text=True).stdout or "0")
            if colours > 4:
                break
            time.sleep(0.2)
        if colours <= 4:
            sys.exit("the window shows no drawing (%d colours)" % colours)
    if proc.poll() is not None:
        sys.exit("the program ended before the key")
    # the window goes on the key press, so xdotool's key release may find it gone: its status is not checked
    subprocess.run(["xdotool", "key", "--window", window, "Return"], env=env, stderr=subprocess.DEVNULL)
    proc.wait(timeout=20)
    if proc.returncode != 0:
        sys.exit("the program failed: %d" % proc.returncode)
    print("closed on key")
finally:
    if proc and proc.poll() is None:
        proc.kill()
