set style data linespoints
set multiplot
set size 1.0, 0.5
set origin 0.0, 0.5
set key top left
set ylabel 'Module'
set logscale x
set logscale y
set format '%5.2E'
set title 'Kizilcay F-dependent admittance'
set xlabel 'Frequency (Hz)'
plot '-' title 'Theory', '-' title 'Fitted'
    0.1000E+02    0.1000E+01
    0.3728E+02    0.9993E+00
    0.1389E+03    0.9905E+00
    0.5179E+03    0.8880E+00
    0.1931E+04    0.4599E+00
    0.7197E+04    0.1376E+00
    0.2683E+05    0.3725E-01
    0.1000E+06    0.9999E-02
e
    0.1000E+02    0.1000E+01
    0.3728E+02    0.1008E+01
    0.1389E+03    0.9995E+00
    0.5179E+03    0.8892E+00
    0.1931E+04    0.4564E+00
    0.7197E+04    0.1363E+00
    0.2683E+05    0.3715E-01
    0.1000E+06    0.1007E-01
e
set style data linespoints
set origin 0.0, 0.0
set key top left
set ylabel 'Phase'
set logscale x
unset logscale y
set title ''
set xlabel 'Frequency (Hz)'
plot '-' title 'Theory', '-' title 'Fitted'
    0.1000E+02   -0.5729E+00
    0.3728E+02   -0.2135E+01
    0.1389E+03   -0.7911E+01
    0.5179E+03   -0.2738E+02
    0.1931E+04   -0.6262E+02
    0.7197E+04   -0.8209E+02
    0.2683E+05   -0.8787E+02
    0.1000E+06   -0.8943E+02
e
    0.1000E+02   -0.7294E-01
    0.3728E+02   -0.1635E+01
    0.1389E+03   -0.7411E+01
    0.5179E+03   -0.2688E+02
    0.1931E+04   -0.6212E+02
    0.7197E+04   -0.8159E+02
    0.2683E+05   -0.8737E+02
    0.1000E+06   -0.8893E+02
e
unset multiplot
pause -1 'Send  <CR>  to end plot'
