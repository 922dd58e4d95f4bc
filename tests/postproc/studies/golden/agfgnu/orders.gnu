set style data linespoints
set multiplot
set size 1.0, 0.5
set origin 0.0, 0.5
set key top left
set ylabel 'Module'
set grid
unset logscale x
unset logscale y
set format '%5.2E'
set title 'Kizilcay F-dependent admittance'
set xlabel 'ORDER'
plot '-' title ' '
    0.1000E+01    0.9000E+00
    0.2000E+01    0.4000E+00
    0.4000E+01    0.5000E-01
    0.5000E+01    0.1000E-01
e
set style data linespoints
set origin 0.0, 0.0
set key top left
set ylabel 'Phase'
set grid
unset logscale x
unset logscale y
set title 'Optimum order:    5'
set xlabel 'ORDER'
plot '-' title ' '
    0.1000E+01    0.1200E+02
    0.2000E+01    0.8000E+01
    0.4000E+01    0.2500E+01
    0.5000E+01    0.1000E+01
e
unset multiplot
pause -1 'Send  <CR>  to end plot'
