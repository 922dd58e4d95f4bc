"""The program's generator in plain Python: lcg_ref.py SEED COUNT N prints,
per draw, the new state and the integer draw below N taken on it."""
import sys

seed, count, n = (int(a) for a in sys.argv[1:4])
state = seed & 0xFFFFFFFF
for _ in range(count):
    state = (state * 134775813 + 1) % 2**32
    print(state, (state * n) >> 32)
