set style data lines
set key top left
unset multiplot
set ylabel 'Step Response'
set size 1,1
set grid
unset logscale x
unset logscale y
set format '%5.2E'
set title 'Step Response FIVE MS'
set xlabel 'Time (s)'
plot '-' title ''
  0.00000000E+00  0.00000000E+00
  0.10000000E-02  0.63212056E+00
  0.20000000E-02  0.86466472E+00
  0.30000000E-02  0.95021293E+00
  0.40000000E-02  0.98168436E+00
  0.50000000E-02  0.99326205E+00
e
unset multiplot
pause -1 'Send  <CR>  to end plot'
