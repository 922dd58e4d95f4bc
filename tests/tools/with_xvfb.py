#!/usr/bin/python3
"""with_xvfb.py COMMAND [ARG...]: runs COMMAND on a private Xvfb screen of
1024x768x24 and exits with its status. The X server picks a free display
number itself (-displayfd), so any number of runs may go on at once."""
import os
import subprocess
import sys

if len(sys.argv) < 2:
    sys.exit(__doc__)
r, w = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(w)
try:
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    env = dict(os.environ, DISPLAY=":" + number.decode().strip())
    sys.exit(subprocess.run(sys.argv[1:], env=env).returncode)
finally:
    xvfb.terminate()
    xvfb.wait()
