#!/usr/bin/python3
"""The function-order list of a program resolves: most of the names it lists
are functions the program has.

    check_order_list.py PROGRAM ORDER_FILE [--least FRACTION]

The link places the listed functions together at the front of the program's
code; a name the program lacks is passed over without a word. When the code
changes under a list that was not made again, fewer and fewer names resolve
and the gain goes quietly: this fails once fewer than FRACTION (0.9) of the
listed names are symbols the program defines, and names some that do not
resolve.
"""
import subprocess
import sys


def defined_names(program):
    out = subprocess.run(['nm', '--defined-only', program], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.add(parts[2])
    return names


def main(argv):
    least = 0.9
    if '--least' in argv:
        at = argv.index('--least')
        least = float(argv[at + 1])
        del argv[at:at + 2]
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, order = argv[1], argv[2]
    with open(order) as f:
        listed = [line.strip() for line in f if line.strip()]
    if not listed:
        print(f'{order}: no names listed', file=sys.stderr)
        return 1
    have = defined_names(program)
    missing = [name for name in listed if name not in have]
    share = 1 - len(missing) / len(listed)
    print(f'{len(listed) - len(missing)} of {len(listed)} names resolve ({share:.1%})')
    if share < least:
        print(f'fewer than {least:.0%} of the names in {order} are functions of {program}; '
              f'remake the list (scripts/order-functions.sh). Some that are not:', file=sys.stderr)
        for name in missing[:10]:
            print('  ' + name, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
