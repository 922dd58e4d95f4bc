set style data lines
set title 'THD OF THE FEEDER'."\n".'sliding window'
set logscale x
set xlabel 'Time (s)'
set ylabel 'THD (%)'
plot '-' \
title 'curve 1        '
  0.40000000E+01  0.10000000E+01
  0.14000000E+02  0.20000000E+01
  0.24000000E+02  0.30000000E+01
  0.34000000E+02  0.40000000E+01
e
pause -1 'Send  <CR>  to end plot'
