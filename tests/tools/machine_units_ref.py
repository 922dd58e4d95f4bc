#!/usr/bin/python3
"""Unit factors of machine shaft data from their definitions (NIST SP 811).

usage: machine_units_ref.py

Prints one "NAME VALUE" line each: lbft2 (kg m^2 per lb ft^2), lbfts (N m s
per lbf ft s), hp (W per mechanical horsepower) and inertia, the factor k in
J [kg m^2] = k H S / n^2 for an inertia constant H [s], a rating S [kVA] and a
speed n [rpm] (from H S = J w^2 / 2, w = n pi / 30).
"""
import math

POUND = 0.45359237          # kg, exact
FOOT = 0.3048               # m, exact
STANDARD_GRAVITY = 9.80665  # m/s^2, exact
POUND_FORCE = POUND * STANDARD_GRAVITY

print("lbft2 %.12g" % (POUND * FOOT ** 2))
print("lbfts %.12g" % (POUND_FORCE * FOOT))
print("hp %.12g" % (550 * POUND_FORCE * FOOT))
print("inertia %.12g" % (2 * 1000 * 900 / math.pi ** 2))
