"""Geocentric X and Y (metres) of geographic points at height 0 on the
ellipsoid a = 6378137, e^2 = 0.0066943800042608, through pyproj.

  geo_plane_ref.py LON LAT [LON LAT ...]   (radians) -> one "X Y" row each
Exit code 3 when pyproj is not installed.
"""
import math
import sys

try:
    from pyproj import CRS, Transformer
except ImportError:
    sys.exit(3)

ELLIPSOID = "+a=6378137 +es=0.0066943800042608"
geo = CRS.from_proj4("+proj=longlat " + ELLIPSOID + " +no_defs")
cart = CRS.from_proj4("+proj=geocent " + ELLIPSOID + " +units=m +no_defs")
to_cart = Transformer.from_crs(geo, cart, always_xy=True)
vals = [float(v) for v in sys.argv[1:]]
for i in range(0, len(vals), 2):
    x, y, _ = to_cart.transform(math.degrees(vals[i]), math.degrees(vals[i + 1]), 0.0)
    print("%.17g %.17g" % (x, y))
