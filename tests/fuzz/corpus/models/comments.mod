MODEL m -- a line comment; with a semicolon
COMMENT a block
over lines ENDCOMMENT
VAR x EXEC x := 1; x := 2 ENDEXEC