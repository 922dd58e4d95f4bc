MODEL m INPUT x VAR y, z HISTORY y {DFLT: 0} EXEC
  laplace(y/x) {dmin: -1 dmax: 1} := (1|s0)/(1|s0 + 0.1|s1)
  zfun(z/x) := (1|z0)/(1|z0 - 0.5|z1)
  cdiffeq(2|d0 + 0.5|d1)|y := x
  z := derivpol(1|d0 + 2|d1)|x
ENDEXEC