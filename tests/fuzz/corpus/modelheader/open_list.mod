MODEL x
DATA p[1..2] {dflt: [3, 9
