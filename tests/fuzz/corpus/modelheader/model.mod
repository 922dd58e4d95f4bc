MODEL flt -- filter
COMMENT
old text
ENDCOMMENT
INPUT ua, ub[1..3] {dflt: [1, 2]}
OUTPUT y
DATA a {dflt: 5}; c[1..3] {dflt: 7}
VAR x
EXEC
  y:=a*ua
ENDEXEC
ENDMODEL
