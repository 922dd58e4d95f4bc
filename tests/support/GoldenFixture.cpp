/*
 * Checks a render against a stored picture in three steps: optionally rewrite the stored one, put
 * the render in a temporary review folder, then count the pixels that differ clearly.
 */
#include "tests/support/GoldenFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace testsupport;

void compareWithGolden(const QImage& actual, const char* name, const char* folder)
{
    const std::filesystem::path golden = sourceDir() / folder / name;
    // There is no return after the save: the comparison below then reads back the picture just
    // written.
    if (std::getenv("RZ_UPDATE_GOLDEN")) {
        ASSERT_TRUE(actual.save(QString::fromStdString(golden.string())));
    }
    // Kept for review when the comparison fails.
    const std::filesystem::path review = std::filesystem::temp_directory_path() / "rz-golden-actual";
    std::filesystem::create_directories(review);
    actual.save(QString::fromStdString((review / name).string()));
    const QImage expected = QImage(QString::fromStdString(golden.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "no golden picture " << golden;
    ASSERT_EQ(expected.size(), actual.size());
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e))});
            // The worst of the three colour channels decides: a difference of 64 still passes, 65
            // counts as one differing pixel.
            differing += d > 64;
        }
    // Half a percent may differ: 600 pixels of a 400 x 300 picture, none below 200 pixels.
    EXPECT_LE(differing, actual.width() * actual.height() / 200)
        << name << ": " << differing << " pixels differ; the render is in " << review;
}

