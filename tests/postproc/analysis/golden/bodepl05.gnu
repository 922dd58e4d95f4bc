set style data lines
set multiplot
set size 1.0, 0.5
set origin 0.0, 0.5
set key top left
set ylabel 'Magnitude(dB)'
set grid
set logscale x
unset logscale y
set format '%5.2E'
set title 'Bus 3'."\n".'Case 2'."\n".'ignored'
plot '-' title 'Bode plot (Magnitude (BUS3A -BUS3B)'
    0.2000E+01    0.0000E+00
    0.5000E+02    0.2000E+02
    0.5000E+04   -0.6000E+02
e
set style data lines
set origin 0.0, 0.0
set key top left
set ylabel 'Phase (Degrees)'
set grid
set logscale x
unset logscale y
set format '%5.2E'
set xlabel 'Frequency(Hz)'
set title ' '
plot '-' title 'Bode plot(Phase(BUS3A -BUS3B)'
    0.2000E+01    0.0000E+00
    0.5000E+02   -0.4500E+02
    0.5000E+04   -0.9000E+02
e
unset multiplot
pause -1 'Send  <CR>  to end plot'
