set title 'Harmonic distortion'."\n".'case 2'
set xlabel 'Time (s)'
set ylabel 'Percent'
plot '-' \
title 'curve 1        ', '-' \
title 'curve 2        '
  0.50000000E+02  0.22360680E+02
  0.10000000E+03  0.20000000E+02
  0.15000000E+03  0.10000000E+02
e
  0.50000000E+02  0.00000000E+00
  0.10000000E+03  0.20000000E+01
  0.15000000E+03  0.10000000E+01
e
pause -1 'Send  <CR>  to end plot'
