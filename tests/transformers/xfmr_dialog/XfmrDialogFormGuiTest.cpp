// The hybrid transformer's windows: the dialog opened through the component
// editors on a new component and closed with OK, its widgets following the
// logic's state, renders of its pages, the typical-values and core-settings
// windows against reviewed pictures, one screenshot under Xvfb, and the
// sketches as well-formed pictures.
#include "dialogs/hybrid/gui/XfmrForm.h"
#include "dialogs/hybrid/gui/XfmrSideForms.h"
#include "transformers/hybrid/XfmrRecord.h"

#include "model/CompEditors.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/GoldenFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace xfmr_dialog_form_test {

using namespace rz;
using namespace rz::transformers;
using namespace testsupport;

namespace {

// Literals are decoded as Latin-1, so widget names and cell texts in these tests have to stay
// within that set; a UTF-8 sequence would turn into several characters and match nothing.
QString Q(const char* s) { return QString::fromLatin1(s); }
const char* const kGolden = "tests/transformers/xfmr_dialog/golden";

// A two-winding record from a test report, every page's panels filled.
tXFMR Sample()
{
    tXFMR r = ZeroXfmr();
    r.NumPhases = 3;
    r.NumWindings = 2;
    r.TypeOfCore = 1;
    r.Freq = 50;
    r.Ur = {110, 21};
    r.Sr = {40, 40};
    r.Coupl = {0, 1};
    r.PhaseShift = {0, 150};
    r.WindingNo = {1, 2};
    // The four bases are deliberately mixed. WidgetsFollowTheRules expects the test report panel
    // for inductance and the design panel for resistance, so changing the first two breaks it, and
    // changing any of them can alter the rendered pages.
    r.LBasedOn = tBasedOn::tbTestReport;
    r.RBasedOn = tBasedOn::tbDesign;
    r.CBasedOn = tBasedOn::tbTypical;
    r.CoreBasedOn = tBasedOn::tbTestReport;
    // The order is impedance in %, power in MVA, losses in kW, the same as the columns the tests
    // type into sgShortPos.
    r.TestReport.ShortPos[0] = {10.5, 40, 160};
    r.TestReport.AverageCurrents = true;
    // nop has to agree with the number of OpenPos entries filled below, here three.
    r.TestReport.nop = 3;
    // The initialiser takes voltage, losses and then the array of currents: 90 % voltage, 14 kW,
    // 0.3 % current. Swapping the last two would still look plausible.
    r.TestReport.OpenPos[0] = {90, 14, {0.3}};
    r.TestReport.OpenPos[1] = {100, 20, {0.5}};
    r.TestReport.OpenPos[2] = {110, 28, {1.1}};
    r.Core.CoreRelDim[0] = {1, 0.8};
    r.Core.Bmax = 1.7;
    r.Core.Pmax = 1.46;
    r.Core.Saturation[0].Count = 7;
    r.PResPortion = 0.5f;
    for (int k = 0; k < 2; ++k) {
        r.DesignData.Winding[size_t(k)].Cond = 5.8e7;
        r.DesignData.Winding[size_t(k)].CondWidth = 10;
        r.DesignData.Winding[size_t(k)].CondHeight = 2;
        r.DesignData.Winding[size_t(k)].Parallel = 2;
        // The turn lengths come out as 2.5 and 3.5, so the two windings' design columns can be
        // told apart in a picture.
        r.DesignData.Winding[size_t(k)].TurnLength = 2.5 + k;
    }
    return r;
}

// Member order matters: the component and the form are both built from the circuit, so it must be
// constructed before them and destroyed after them.
struct Shown {
    test::TestCircuit circuit;
    TRorazodXFMR comp{&circuit.list};
    TXFMRForm form{circuit.ui, CompDataServices{}};
};

} // namespace

// Drives a whole edit without a user. EditComp opens the form, the last callback given to
// RegisterXfmrDialog takes the place of the modal loop, types into the widgets and returns what
// OKBtnClick says, and the component is then checked for the typed data.
TEST(XfmrDialogForm, NewComponentThroughTheEditorsAndOk) {
    test::TestCircuit c;
    int windows = 0;
    TXFMRForm* first = nullptr;
    // The setup callback puts the system frequency at 60, which differs from the 50 of the sample
    // record; the check on Record.Freq after the edit shows that it reached the component.
    RegisterXfmrDialog(
        c.editors, c.ui, CompDataServices{}, [] { return nullptr; }, [](TXFMRForm& f) { f.Logic().SysFreq = 60; },
        [&](TXFMRForm& f) {
            ++windows;
            if (!first)
                first = &f;
            EXPECT_EQ(first, &f); // one window serves every edit
            auto* rc = f.grid(Q("sgRatingsConnections"));
            // Column 0 holds the row titles and each winding has one column after it, so three
            // windings give 1 + 3 = 4. That is why the loops below write to column w + 1.
            EXPECT_EQ(rc->columnCount(), 4);
            EXPECT_EQ(rc->item(3, 1)->text(), Q("Y"));
            EXPECT_EQ(static_cast<QComboBox*>(f.widget(Q("cbNumWindings")))->currentText(), Q("3"));
            EXPECT_FALSE(f.widget(Q("cbNumPhases"))->isEnabled());
            EXPECT_FALSE(f.HelpBtn->isEnabled());
            EXPECT_FALSE(f.EditDefinitionsBtn->isEnabled());
            // Typed into the widgets: voltages and powers of three windings.
            const char* cells[3][2] = {{"220", "100"}, {"110", "100"}, {"20", "30"}};
            for (int w = 0; w < 3; ++w) {
                rc->item(1, w + 1)->setText(Q(cells[w][0]));
                rc->item(2, w + 1)->setText(Q(cells[w][1]));
            }
            // Three windings make 3 * 2 / 2 = 3 pairs, one row each below the header row, with
            // impedance, power and losses in columns 1 to 3.
            auto* sp = f.grid(Q("sgShortPos"));
            const char* tests[3][3] = {{"12", "100", "300"}, {"20", "30", "150"}, {"7", "30", "90"}};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    sp->item(r + 1, k + 1)->setText(Q(tests[r][k]));
            static_cast<QLineEdit*>(f.widget(Q("EditComment")))->setText(Q("typed"));
            return f.OKBtnClick();
        });
    TRorazodXFMR x(&c.list);
    x.Kind = 42;
    // Set before the edit so that the check after EditComp can see an accepted edit clear it.
    x.Unopened = true;
    x.SetDataCount(23);
    for (int k = 14; k <= 17; ++k)
        x.GetData(k)->SetStoredValue(k == 14 ? 2.0f : 0.0f);
    // An ASSERT, because the checks below mean nothing if the edit was refused; the messages
    // collected by the circuit's ui tell why it was.
    ASSERT_TRUE(c.editors.EditComp(&x)) << c.ui.messages().join(Q("|")).toStdString();
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(x.Unopened);
    EXPECT_EQ(x.Comment, Q("typed"));
    EXPECT_DOUBLE_EQ(x.Record.Ur[0], 220);
    EXPECT_DOUBLE_EQ(x.Record.Freq, 60);
    EXPECT_EQ(x.MatrixOrder, 12);
    EXPECT_TRUE(x.NeedsUpdate);
    // The second edit reuses the window; Cancel keeps the component.
    const TXfmrBytes before = EncodeXfmr(x.Record);
    // Registering again swaps the modal step for one that returns false at once, which is how a
    // cancelled dialog ends.
    RegisterXfmrDialog(c.editors, c.ui, CompDataServices{}, {}, {}, [](TXFMRForm&) { return false; });
    EXPECT_FALSE(c.editors.EditComp(&x));
    // Comparing the encoded bytes covers the record as a whole, where single field checks could
    // miss a change.
    EXPECT_EQ(EncodeXfmr(x.Record), before);
}

// OK on a value the model cannot take: the window stays, the user is put
// on its cell, on the page that holds it.
TEST(XfmrDialogForm, OkOnARefusedValuePutsTheUserOnItsCell) {
    test::TestCircuit c;
    // EditComp also returns false if the form never opens, so the counter proves that the callback
    // and its checks did run.
    int refused = 0;
    RegisterXfmrDialog(
        c.editors, c.ui, CompDataServices{}, [] { return nullptr; }, {},
        [&](TXFMRForm& f) {
            f.show();
            auto* rc = f.grid(Q("sgRatingsConnections"));
            const char* cells[3][2] = {{"220", "100"}, {"110", "100"}, {"20", "30"}};
            for (int w = 0; w < 3; ++w) {
                rc->item(1, w + 1)->setText(Q(cells[w][0]));
                rc->item(2, w + 1)->setText(Q(cells[w][1]));
            }
            auto* sp = f.grid(Q("sgShortPos"));
            // The only bad value is the power of 0 in the second row, second column. The focus
            // checks expect row 2, column 2, and the message names the same cell as P-T, Pow.
            // (MVA).
            const char* tests[3][3] = {{"12", "100", "300"}, {"20", "0", "150"}, {"7", "30", "90"}};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    sp->item(r + 1, k + 1)->setText(Q(tests[r][k]));
            QTabWidget* pages = f.pcXFMR;
            // Start from a page that does not hold the grid: take page 0, and move to page 1 if
            // the grid turns out to be there. Otherwise the check that OK changes the page could
            // pass without any change.
            pages->setCurrentIndex(0);
            if (pages->currentWidget()->isAncestorOf(sp))
                pages->setCurrentIndex(1);
            EXPECT_FALSE(f.OKBtnClick());
            ++refused;
            EXPECT_TRUE(pages->currentWidget()->isAncestorOf(sp));
            EXPECT_EQ(f.focusWidget(), sp);
            EXPECT_EQ(sp->currentRow(), 2);
            EXPECT_EQ(sp->currentColumn(), 2);
            return false;
        });
    TRorazodXFMR x(&c.list);
    x.Kind = 42;
    x.Unopened = true;
    x.SetDataCount(23);
    for (int k = 14; k <= 17; ++k)
        x.GetData(k)->SetStoredValue(k == 14 ? 2.0f : 0.0f);
    EXPECT_FALSE(c.editors.EditComp(&x));
    EXPECT_EQ(refused, 1);
    const QStringList said = c.ui.messages();
    // One refusal must give exactly one message; the ASSERT also guards the access to said[0].
    ASSERT_EQ(said.size(), 1) << said.join(Q("|")).toStdString();
    EXPECT_TRUE(said[0].contains(Q("P-T: Pow. (MVA) 0"))) << said[0].toStdString();
}

TEST(XfmrDialogForm, WidgetsFollowTheRules) {
    Shown s;
    s.comp.Record = Sample();
    // The checks run inside OpenXFMR, once the form has loaded the record, so the record must be
    // set and Modal assigned before that call. Returning false makes OpenXFMR report a cancelled
    // edit.
    s.form.Modal = [](TXFMRForm& f) {
        // Pages: the test report panel on Inductance, the design panel on Resistance.
        EXPECT_FALSE(f.widget(Q("pLTestReport"))->isHidden());
        // isHidden reads the widget's own hidden state, so it also works for panels on a page that
        // is not in front; isVisible would be false there whatever the rules decided.
        EXPECT_TRUE(f.widget(Q("pLDesign"))->isHidden());
        EXPECT_FALSE(f.widget(Q("pRDesign"))->isHidden());
        // Choosing "M4" through the widget fills and disables the edits.
        auto* material = static_cast<QComboBox*>(f.widget(Q("cbCoreMaterial")));
        material->setCurrentIndex(2);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test has to
        // send it by hand.
        emit material->activated(2);
        EXPECT_EQ(static_cast<QLineEdit*>(f.widget(Q("leCoreB")))->text(), Q("0.523"));
        EXPECT_FALSE(f.widget(Q("leCoreB"))->isEnabled());
        // A page change copies the inductance design rows to the capacitance page.
        f.grid(Q("sgLDesign"))->item(1, 2)->setText(Q("0.25"));
        f.pcXFMR->setCurrentIndex(2);
        EXPECT_EQ(f.grid(Q("sgCDesign"))->item(1, 2)->text(), Q("0.25"));
        EXPECT_EQ(f.Logic().Page, 2);
        // The connection box covers a row-3 cell.
        f.grid(Q("sgRatingsConnections"))->setCurrentCell(3, 2);
        EXPECT_TRUE(f.Logic().ConnBox.shown);
        // Column 2 is the second winding, whose coupling of 1 in the sample record is shown as D.
        EXPECT_EQ(f.cbConn->currentText(), Q("D"));
        return false;
    };
    EXPECT_FALSE(s.form.OpenXFMR(s.comp));
}

TEST(XfmrDialogForm, RendersMatchTheReviewedPictures) {
    Shown s;
    s.comp.Record = Sample();
    s.form.Modal = [](TXFMRForm& f) {
        // A fixed size keeps the rendered pictures the same size as the stored ones; changing it
        // means new golden pictures.
        f.resize(900, 760);
        for (int page = 0; page < 4; ++page) {
            f.pcXFMR->setCurrentIndex(page);
            f.ensurePolished();
            // Converting to RGB32 gives each picture one known pixel format before the comparison,
            // whatever format the grab delivers.
            const QImage img = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
            compareWithGolden(img, ("page" + std::to_string(page) + ".png").c_str(), kGolden);
        }
        return false;
    };
    s.form.OpenXFMR(s.comp);
    TXFRM_TypicalForm typical;
    typical.resize(460, 330);
    typical.ShowGroup(1);
    compareWithGolden(typical.grab().toImage().convertToFormat(QImage::Format_RGB32), "typical.png", kGolden);
    TXFMR_CoreSettingsForm settings;
    TXfmrCoreSettings state;
    tCore core;
    core.TypeInductance = 2;
    core.ZeroInductance = 10;
    core.Saturation[0].Count = 7;
    // Modal must be set before CoreSettings below, which calls the lambda that hands its state to
    // settings.Run; the picture is taken from within that run.
    settings.Modal = [](TXFMR_CoreSettingsForm& f) {
        f.resize(360, 520);
        compareWithGolden(f.grab().toImage().convertToFormat(QImage::Format_RGB32), "core_settings.png", kGolden);
        return false;
    };
    state.CoreSettings(core, true, [&](TXfmrCoreSettings& st) { return settings.Run(st); });
}

TEST(XfmrDialogForm, SketchesAreWellFormedPictures) {
    const auto folder = sourceDir() / "dialogs/hybrid/gui/sketches";
    const QStringList names = XfmrSketchNames();
    EXPECT_EQ(names.size(), 13);
    // xmllint is optional: without it the check for well-formed XML is left out, while the
    // existence and drawing checks still run.
    const bool haveLint = runCommand({"/bin/sh", "-c", "command -v xmllint"}) == 0;
    for (const QString& n : names) {
        const auto file = folder / (n.toStdString() + ".svg");
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        if (haveLint) {
            std::string out;
            EXPECT_EQ(runCommand({"xmllint", "--noout", file.string()}, &out), 0) << out;
        }
        const QImage img = XfmrSketch(n).toImage();
        // Every third pixel in both directions is sampled. A blank picture gives one colour and a
        // null image none, so both fail the demand for more than two.
        std::set<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 2u) << n.toStdString();
    }
}

// Runs inside Xvfb only (started by the next test).
TEST(XfmrDialogForm, DrawnOnScreen) {
    // The variable is both the switch and the path of the PNG to write; in an ordinary run it is
    // unset and the test skips itself.
    const char* target = std::getenv("RZ_XFMR_SCREENSHOT");
    if (!target)
        GTEST_SKIP() << "run by ScreenshotUnderXvfb";
    Shown s;
    s.comp.Record = Sample();
    s.form.Modal = [&](TXFMRForm& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        // An exposed window may not have finished painting, so a short extra wait comes before the
        // grab.
        QTest::qWait(300);
        // grabWindow takes the pixels from the screen, unlike the grab used for the golden
        // pictures, which renders the widget itself; hence the need for a real display.
        const QImage shot = f.screen()->grabWindow(f.winId()).toImage();
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG"));
        f.hide();
        return false;
    };
    s.form.OpenXFMR(s.comp);
}

TEST(XfmrDialogForm, ScreenshotUnderXvfb) {
    if (runCommand({"/bin/sh", "-c", "command -v Xvfb"}) != 0)
        GTEST_SKIP() << "Xvfb not installed";
    TempDir dir;
    const std::string png = (dir / "xfmr.png").string();
    // The test starts its own executable again, found through the Linux /proc link, so the child
    // is the same build.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string out;
    // The env command sets the variables for the child only. The filter is essential: without it
    // the child would run this test too and start further children.
    ASSERT_EQ(runCommand({python(), (sourceDir() / "tests/tools/with_xvfb.py").string(), "env", "QT_QPA_PLATFORM=xcb",
                          "RZ_XFMR_SCREENSHOT=" + png, self, "--gtest_filter=XfmrDialogForm.DrawnOnScreen"},
                         &out),
              0)
        << out;
    QImage shot(QString::fromStdString(png));
    // A skipped test still exits with 0, so the status alone does not show that a picture was
    // taken; loading the file does.
    ASSERT_FALSE(shot.isNull()) << out;
    EXPECT_GE(shot.width(), 600);
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 5)
        for (int x = 0; x < shot.width(); x += 5)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 5u);
}

} // namespace xfmr_dialog_form_test
