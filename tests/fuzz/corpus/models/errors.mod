MODEL m VAR x, y
EXEC x := 2 {MIN: 0, MAX: 1} x := 1 + ) y := 2e z := 'abc
FOR 1 x := laplace(1) COMMENT never closed
ENDEXEC