#!/usr/bin/python3
"""Runs the demonstration page on the screen device under a private Xvfb:
waits for the window, checks that it shows a drawing, presses Return and
expects the program to end. Prints "closed on key" on success."""
import os
import subprocess
import sys
import tempfile
import time

demo = sys.argv[1]
r, w = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(w)
proc = None
try:
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    env = dict(os.environ, DISPLAY=":" + number.decode().strip())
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
    xvfb.terminate()
    xvfb.wait()
