MODEL m INPUT u VAR x, i, v[1..3] FUNCTION f(a, b) := a*b + u
FUNCTION g POINTLIST (0, 0) (1, 10) (2, 30)
INIT x := 1 ENDINIT HISTORY x {DFLT: 2} integral(x) {dflt: 3}
EXEC
  IF u > 0 THEN x := f(1, 2) ELSIF u < -1 THEN x := g(2) ELSE x := -2**2 ENDIF
  FOR i := 1 TO 3 BY 1 DO v[i] := i ENDFOR
  WHILE x > 10 DO x := x - 1 ENDWHILE
  DO REDO ENDDO
  COMBINE ITERATE {5} AS grp x := sum(1|u + 2|x - 3|) ENDCOMBINE
  x := integral(u) {dmax: 5}
  integral(x) := 0 {min: 0 max: 1}
  histdef(x) := t * 2
  v[1..2] := [1 2]
  write('x is ', x, random)
  x := deriv(x) + delay(x, 2*timestep, 1) + x mod 2 AND NOT u OR u <> 1
ENDEXEC