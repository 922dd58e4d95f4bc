MODEL m DATA a {DFLT: 9}, b INPUT u[1..3] {DFLT: [1, 2, 3]}, v[1..3] {DFLT: 5}
CONST k {VAL: 2*PI} VAR y[1..2]
HISTORY y[1..2] {DFLT: t}, integral(k2) {DFLT: 1}
DELAY CELLS DFLT: 10 CELLS (y[1..2]): 2.5
TIMESTEP MIN: 3*timestep MAX: timestep/4
EXEC ENDEXEC ENDMODEL