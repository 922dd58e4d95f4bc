#pragma once
// Comparison of a render with a reviewed picture in a golden folder of the
// source tree (tests/editor/golden unless another is named). Text is drawn in
// the installed stand-in fonts, so small differences of glyph smoothing are
// allowed; a wrong colour, place or shape is not.
// RZ_UPDATE_GOLDEN=1 writes new pictures into the source tree for review.
#include <QImage>

void compareWithGolden(const QImage& actual, const char* name, const char* folder = "tests/editor/golden");
