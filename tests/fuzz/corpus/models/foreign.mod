MODEL m VAR x[1..3], y[1..2]
EXEC foreign('modelsum', 'modelsum', x[1], 3, y[1], 2) ENDEXEC