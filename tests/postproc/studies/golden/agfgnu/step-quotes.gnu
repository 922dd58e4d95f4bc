set style data lines
set key top left
unset multiplot
set ylabel 'Step Response'
set size 1,1
set grid
unset logscale x
unset logscale y
set format '%5.2E'
set title 'Step Response it''s "A"'
set xlabel 'Time (s)'
plot '-' title ''
  0.00000000E+00  0.00000000E+00
  0.25000000E+00  0.91791500E+00
  0.50000000E+00  0.99326205E+00
e
unset multiplot
pause -1 'Send  <CR>  to end plot'
