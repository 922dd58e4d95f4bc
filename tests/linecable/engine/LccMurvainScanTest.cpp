// The post-processor's scan of data cases reads the line cases this
// program writes: each conductor where the section puts it.
#include "linecable/engine/LccDataCase.h"
#include "postproc/studies/DataCase.h"

#include "tests/linecable/engine/LccCaseFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace rz;
using lcctest::LccCase;

namespace {

// Each of the four combinations of model and AutoBundle gets a fresh case, which is written to
// bytes, cut into lines and scanned. Writer and reader are thus checked against each other with no
// stored file between them.
TEST(lcc_datacase, MurvainScanFindsTheConductorsOfBergeronAndPiCases)
{
    testsupport::TempDir t;
    for (const int model : {0, 1}) {
        for (const bool bundles : {false, true}) {
            LccCase c(3);
            c.addRow(1, 0, 1.5, 0.05, -5.5, 20, 12);
            c.addRow(2, 0, 1.5, 0.05, 0, 21, 13);
            c.addRow(3, 0, 1.5, 0.05, 5.5, 22, 14);
            c.addRow(0, 0, 0.5, 2.5, 0, 28, 20);
            c.d().ModelType = uint8_t(model);
            c.d().AutoBundle = bundles;
            // The bundle fields are filled in all four passes, but compared only when AutoBundle
            // is on.
            for (TLine& l : c.d().Lines) {
                l.NB = 2;
                l.Separ = lcctest::Num(40);
            }
            const QByteArray bytes = c.write(QString::fromStdString(t.path().string()), QStringLiteral("scan"));
            ASSERT_FALSE(bytes.isEmpty());
            std::vector<std::string> lines;
            std::istringstream in(bytes.toStdString());
            for (std::string l; std::getline(in, l);) {
                // getline cuts at the line feed and leaves the carriage return of a CRLF ending,
                // which would otherwise count as a character of the card.
                if (!l.empty() && l.back() == '\r')
                    l.pop_back();
                lines.push_back(l);
            }
            pp::DataCaseScan scan(lines);
            std::vector<std::string> notes;
            const std::optional<pp::CrossSection> cs = scan.next(notes);
            ASSERT_TRUE(cs.has_value()) << model << bundles << (notes.empty() ? "" : notes.front());
            EXPECT_EQ(cs->kind, pp::CaseKind::LineConstants);
            // This must stop the test on a mismatch, because the loop below uses one index for
            // both lists. It also means that the scan has to keep the order of the rows.
            ASSERT_EQ(cs->conductors.size(), c.d().Lines.size());
            for (size_t i = 0; i < cs->conductors.size(); ++i) {
                const pp::Conductor& k = cs->conductors[i];
                const TLine& l = c.d().Lines[i];
                EXPECT_EQ(k.phase, l.PhNo);
                EXPECT_DOUBLE_EQ(k.horiz, l.Horiz.GetFloat(nullptr));
                EXPECT_DOUBLE_EQ(k.vtower, l.Vtow.GetFloat(nullptr));
                EXPECT_DOUBLE_EQ(k.vmid, l.Vmid.GetFloat(nullptr));
                if (bundles) {
                    EXPECT_EQ(k.nb, 2);
                    EXPECT_DOUBLE_EQ(k.separ, 40);
                }
            }
        }
    }
}

} // namespace
