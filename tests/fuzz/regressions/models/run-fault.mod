MODEL m
VAR x, y
HISTORY x {DFLT: 0}
EXEC
  x := 1e300 * t
  y := x * x + DELAY(x, 9.5*timestep, 2)
ENDEXEC
