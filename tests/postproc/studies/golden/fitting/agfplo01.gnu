set style data linespoints
set multiplot
set size 1.0, 0.5
set origin 0.0, 0.5
set key top left
set ylabel 'Module'
unset logscale x
unset logscale y
set format '%5.2E'
set title 'Kizilcay F-dependent admittance'
set xlabel 'ORDER'
plot '-' title ' '
    0.1000E+01    0.5000E+00
    0.3000E+01    0.2500E+00
    0.4000E+01    0.2000E+00
    0.5000E+01    0.1667E+00
    0.6000E+01    0.1429E+00
    0.7000E+01    0.1250E+00
    0.8000E+01    0.1111E+00
    0.9000E+01    0.1000E+00
    0.1000E+02    0.9091E-01
    0.1100E+02    0.8333E-01
    0.1200E+02    0.7692E-01
    0.1300E+02    0.7143E-01
    0.1400E+02    0.6667E-01
    0.1500E+02    0.6250E-01
e
set style data linespoints
set origin 0.0, 0.0
set key top left
set ylabel 'Phase'
unset logscale x
unset logscale y
set title 'Optimum order:   15'
set xlabel 'ORDER'
plot '-' title ' '
    0.1000E+01    0.9000E+01
    0.3000E+01    0.7000E+01
    0.4000E+01    0.6000E+01
    0.5000E+01    0.5000E+01
    0.6000E+01    0.4000E+01
    0.7000E+01    0.3000E+01
    0.8000E+01    0.2000E+01
    0.9000E+01    0.1000E+01
    0.1000E+02    0.0000E+00
    0.1100E+02   -0.1000E+01
    0.1200E+02   -0.2000E+01
    0.1300E+02   -0.3000E+01
    0.1400E+02   -0.4000E+01
    0.1500E+02   -0.5000E+01
e
unset multiplot
pause -1 'Send  <CR>  to end plot'
