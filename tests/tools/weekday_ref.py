#!/usr/bin/python3
"""Prints every day from FIRST-01-01 to LAST-12-31 as "year month day Www",
the English day name from the datetime module's weekday."""
import datetime
import sys

NAMES = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]


def main(first, last):
    day = datetime.date(first, 1, 1)
    end = datetime.date(last, 12, 31)
    out = []
    while day <= end:
        out.append("%d %d %d %s" % (day.year, day.month, day.day, NAMES[day.weekday()]))
        day += datetime.timedelta(days=1)
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), int(sys.argv[2])))
