set style data boxes
set boxwidth 0.75
set xrange [ 0.0000E+00 : 0.1400E+02 ]

set title 'Line 1 ''quoted'''."\n".'line 2'."\n".'line 3'
unset logscale x
set grid
set xlabel 'Harmonic order'
set ylabel 'Current (A) of the f'
plot '-' title 'a''";system(''id'
  0.00000000E+00  0.50000000E+00
  0.10000000E+01  0.10000000E+03
  0.20000000E+01  0.50000000E+02
  0.30000000E+01  0.33333333E+02
  0.40000000E+01  0.25000000E+02
  0.50000000E+01  0.20000000E+02
  0.60000000E+01  0.16666667E+02
  0.70000000E+01  0.14285714E+02
  0.80000000E+01  0.12500000E+02
  0.90000000E+01  0.11111111E+02
  0.10000000E+02  0.10000000E+02
  0.11000000E+02  0.90909091E+01
  0.12000000E+02  0.83333333E+01
  0.13000000E+02  0.76923077E+01
e
pause -1 'Send  <CR>  to end plot'
