// The verification windows offscreen: the data dialog's panels, checks and
// grid; the scan window's series following its radio groups, its phase and
// mode buttons, and its SVG copy; the power-frequency window's grids, the
// mutual group and the report.
#include "linecable/engine/gui/VerifyForms.h"
#include "services/ScriptedUiServices.h"
#include "tests/linecable/engine/LccCaseFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QChart>
#include <QRadioButton>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLegend>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QTableWidget>

#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>

using namespace rz;

namespace verify_forms_gui_test {

// Writes a synthetic scan listing with CR LF line ends: per block a title, six filler lines, then
// three frequencies with one line for each phase. Without the mutual block the text has two blocks
// instead of three, which the windows must reflect in their mode buttons.
QByteArray scanText(int nph, bool mutual)
{
    QByteArray t = "scan\r\n";
    QList<QByteArray> blocks = {"ZERO-SEQUENCE IMPEDANCE TEST", "POSITIVE-SEQUENCE IMPEDANCE TEST"};
    if (mutual)
        blocks << "MUTUAL IMPEDANCE TEST";
    int g = 0;
    for (const QByteArray& b : blocks) {
        t += "  " + b + "\r\n";
        for (int i = 0; i < 6; ++i)
            t += " h\r\n";
        for (int f = 0; f < 3; ++f) {
            for (int k = 1; k <= nph; ++k) {
                // Only the first phase of a frequency carries the frequency itself, 10, 100 or
                // 1000; the other phases start with a blank in its place.
                t += k == 1 ? " " + QByteArray::number(std::pow(10.0, f + 1), 'E', 4) + " " : QByteArray(" ");
                // The value tells where it came from: 100 per block, 10 per phase, plus the
                // frequency index, with the second number one above the first. Block 2, phase 4,
                // second frequency gives 200 + 40 + 1 + 1 = 242 and 243, so a mixed-up series
                // shows up as a wrong number.
                t += "GENI" + QByteArray(1, char('A' + k - 1)) + " " +
                     QByteArray::number(100 * g + 10 * k + f + 1.0, 'E', 6) + " 0 0 0 " +
                     QByteArray::number(100 * g + 10 * k + f + 2.0, 'E', 6) + " 0\r\n";
            }
            t += "\r\n";
        }
        t += "Blank card ending\r\n";
        ++g;
    }
    return t;
}

// The file is opened without text translation, so the CR LF ends reach the reader as written. The
// QFile closes when the function returns, so the content is on disk before the path is used.
QString writeTemp(const testsupport::TempDir& t, const char* name, const QByteArray& bytes)
{
    const QString p = QString::fromStdString((t.path() / name).string());
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
}

TEST(VerifyForms, ScanSeriesFollowTheRadioGroups)
{
    testsupport::TempDir t;
    const QString lis = writeTemp(t, "xVerify.lis", scanText(6, true));
    ScriptedUiServices ui;
    TVerifyForm form(6);
    form.CreateSeries();
    ASSERT_TRUE(form.ReadListing(lis, 6, ui)) << ui.messages().join('|').toStdString();
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), "Line Model Frequency Scan results");
    // NPH 6: six phase buttons and the mutual mode.
    EXPECT_EQ(form.PhaseGrp->Count(), 6);
    EXPECT_EQ(form.ImpedanceGrp->Count(), 3);
    // Collects the visible series as (group, index) pairs. Each group has twelve series, two for
    // each of up to six phases, so phase k counted from 1 owns the indexes 2(k − 1) and 2(k − 1) +
    // 1.
    auto shown = [&] {
        std::vector<std::pair<int, int>> out;
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < 12; ++i)
                if (form.Series(g, i)->isVisible())
                    out.push_back({g, i});
        return out;
    };
    // The window opens on the first mode and the first phase.
    EXPECT_EQ(shown(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}}));
    form.ImpedanceGrp->Button(2)->click();
    // Button 3 is the fourth phase, hence series 6 and 7; both radio groups must act together for
    // the pair to land in group 2.
    form.PhaseGrp->Button(3)->click();
    EXPECT_EQ(shown(), (std::vector<std::pair<int, int>>{{2, 6}, {2, 7}}));
    // The points of group 2, phase 4: model first, exact second.
    QLineSeries* model = form.Series(2, 6);
    QLineSeries* exact = form.Series(2, 7);
    EXPECT_EQ(model->name(), "Model");
    EXPECT_EQ(exact->name(), "Exact");
    ASSERT_EQ(model->count(), 3);
    // Point 1 is the second frequency, 10 to the power 2. The x value stays the plain frequency,
    // not its logarithm.
    EXPECT_EQ(model->at(1), QPointF(100, 242));
    EXPECT_EQ(exact->at(1), QPointF(100, 243));
    // Only the shown pair has legend entries.
    form.show();
    // Lets the pending show and layout events run before the legend is inspected.
    QApplication::processEvents();
    int markers = 0;
    for (QLegendMarker* m : form.Chart->legend()->markers())
        markers += m->isVisible();
    EXPECT_EQ(markers, 2);

    // The copy: an SVG picture and a bitmap.
    form.CopyBtnClick();
    // The clipboard keeps ownership of the mime data, so it is only read here and not deleted.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat("image/svg+xml"));
    EXPECT_TRUE(mime->hasImage());
    const QString svg = writeTemp(t, "copy.svg", mime->data("image/svg+xml"));
    // The well-formedness check runs only where xmllint is installed; elsewhere the test passes on
    // the format checks alone.
    if (testsupport::runCommand({"/bin/sh", "-c", "command -v xmllint"}) == 0) {
        EXPECT_EQ(testsupport::runCommand({"xmllint", "--noout", svg.toStdString()}), 0);
    }
}

TEST(VerifyForms, ThreePhasesOfferNoMutualMode)
{
    testsupport::TempDir t;
    const QString lis = writeTemp(t, "xVerify.lis", scanText(3, false));
    ScriptedUiServices ui;
    TVerifyForm form(3);
    form.CreateSeries();
    ASSERT_TRUE(form.ReadListing(lis, 3, ui));
    form.FormShow();
    EXPECT_EQ(form.PhaseGrp->Count(), 3);
    EXPECT_EQ(form.ImpedanceGrp->Items(), (QStringList{"&Zero seq.", "&Positive seq."}));
    // A listing that fails shows its box and no window.
    const QString bad = writeTemp(t, "bad.lis", scanText(3, false).replace("GENIA", "GENIB"));
    // The replacement turns the first phase line of every frequency into a second B, so the reader
    // meets B where A is due.
    EXPECT_FALSE(ShowScanResults(nullptr, bad, 3, ui));
    EXPECT_TRUE(ui.messages().last().startsWith("Unexpected phase identifier encountered.\n"));
}

TEST(VerifyForms, PowerFrequencyWindowAndReport)
{
    testsupport::TempDir t;
    // One circuit of three phases.
    QByteArray lis = " Solution at nodes with known voltage.\r\n h1\r\n h2\r\n h3\r\n h4\r\n";
    // Writes the two lines of one node: the first holds the real part and the magnitude of the
    // current, the second the imaginary part and the angle. The magnitude comes from hypot and
    // must agree with the angle passed in: 0.5 − j1 lies at −63.43 degrees.
    auto node = [&](const char* name, double ire, double iim, double ia) {
        lis += QByteArray("  ") + name + " 1.0 1.0 " + QByteArray::number(ire) + " " +
               QByteArray::number(std::hypot(ire, iim)) + " 0 1\r\n";
        lis += "   0.0 0.0 " + QByteArray::number(iim) + " " + QByteArray::number(ia) + " " +
               QByteArray::number(-0.5 * iim) + " 1\r\n";
    };
    node("ZO01__", 0, 0.003, 90);
    node("ZS01__", 0.3, -0.6, -63.43494882);
    for (const char* n : {"PO0101", "PO0102", "PO0103"})
        node(n, 0, 0.001, 90);
    for (const char* n : {"PS0101", "PS0102", "PS0103"})
        node(n, 0.5, -1, -63.43494882);
    const QString name = writeTemp(t, "xVerifyf.lis", lis);
    TVerify v(3);
    for (int i = 1; i <= 3; ++i)
        v.SetCircuit(i, 1);
    // All three phases are put in circuit 1 before the circuits are counted, which is what gives
    // the grid one row and no mutual part.
    v.CountCircuits();
    v.PowFreq = 50;
    v.Voltage = 400;
    ScriptedUiServices ui;
    TVerifyPFForm form(v, name, ui);
    ASSERT_TRUE(form.ReadListing()) << ui.messages().join('|').toStdString();
    form.VerifyPFShow();
    EXPECT_EQ(form.PosZeroStringGrid->rowCount(), 1);
    EXPECT_EQ(form.PosZeroStringGrid->horizontalHeaderItem(3)->text(), "R+ [ohm]");
    // The positive-sequence nodes carry 0.5 − j1 at a voltage of 1, so Z = 1/(0.5 − j1) = (0.5 +
    // j1)/1.25 = 0.4 + j0.8 ohm.
    EXPECT_EQ(form.PosZeroStringGrid->item(0, 3)->text(), "0.4");
    EXPECT_EQ(form.PosZeroStringGrid->item(0, 4)->text(), "0.8");
    // The window has not been shown yet, so isVisible would be false for every child; isHidden
    // tells whether the group was hidden on purpose.
    EXPECT_TRUE(form.gbMutual->isHidden());
    EXPECT_EQ(form.lFreq->text(), "50");
    EXPECT_EQ(form.lVolt->text(), "400");
    // Every column is shown whole: the table opens as wide as its columns.
    form.show();
    QApplication::processEvents();
    int columns = 0;
    for (int col = 0; col < form.PosZeroStringGrid->columnCount(); ++col)
        columns += form.PosZeroStringGrid->columnWidth(col);
    // The viewport leaves out the frame and the row header, so it is the width really left for the
    // columns.
    EXPECT_GE(form.PosZeroStringGrid->viewport()->width(), columns);
    EXPECT_FALSE(form.PosZeroStringGrid->horizontalScrollBar()->isVisible());
    form.hide();
    // The report goes where the user says.
    const QString report = QString::fromStdString((t.path() / "report.txt").string());
    // Queued before the click, because the report handler asks the services for the file name
    // while it runs.
    ui.queueFileName(report);
    form.ReportButtonClick();
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("Calculated steady state benchmark data for line/cable model\r\n"
                                "Frequency [Hz]:  5.00000000000000E+0001\r\n"));
    // With a single circuit the text stops right after the R00 and X00 heading, with no values
    // beneath it.
    EXPECT_TRUE(text.endsWith("           R00 [ohm] X00 [ohm]\r\n"));
}

TEST(VerifyForms, DataDialogPanelsAndChecks)
{
    lcctest::LccCase c(3);
    TVerify v(3);
    for (int i = 1; i <= 3; ++i)
        v.SetCircuit(i, 1);
    v.CountCircuits();
    // Kind 1 opens the dialog on the power-frequency panel; button 0 of the kind group switches to
    // the other panel at the end of the test.
    v.Kind = 1;
    v.PowFreq = 50;
    TVerifyDataForm form(v, *c.lcc, c.ui);
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), "Verify Data");
    EXPECT_TRUE(form.LMFS_Panel->isHidden());
    EXPECT_FALSE(form.PFC_Panel->isHidden());
    EXPECT_EQ(form.PowFreqEdit->text(), "50");
    EXPECT_EQ(form.VoltageEdit->text(), "0");
    EXPECT_EQ(form.CircuitStringGrid->rowCount(), 3);
    // The voltage is still 0: refused, the dialog stays.
    form.OkBtnClick();
    // value() gives an empty string when no message came, so a missing refusal fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(c.ui.messages().value(0), "\"Voltage\" must be greater than zero!");
    EXPECT_NE(form.result(), QDialog::Accepted);
    form.VoltageEdit->setText("400");
    // The circuits become 1, 1, 3, which skips 2 and must be refused. The grid row counts from 0
    // while the message counts from 1, so row 2 is reported as row 3. With 1, 1, 2 the same button
    // accepts.
    form.CircuitStringGrid->item(2, 1)->setText("3");
    form.OkBtnClick();
    EXPECT_TRUE(c.ui.messages().value(1).startsWith("Circuit 3 in row 3"));
    form.CircuitStringGrid->item(2, 1)->setText("2");
    form.OkBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // An accepted dialog has written its fields back to the caller's v.
    EXPECT_EQ(v.Voltage, 400);
    EXPECT_EQ(v.MaxCircuit(), 2);
    // View old case: the power frequency is disabled, the voltage not.
    form.ViewOldBoxPFC->setChecked(true);
    EXPECT_FALSE(form.PowFreqEdit->isEnabled());
    EXPECT_TRUE(form.VoltageEdit->isEnabled());
    form.VerifyKind->Button(0)->click();
    EXPECT_FALSE(form.LMFS_Panel->isHidden());
    EXPECT_TRUE(form.PFC_Panel->isHidden());
}

} // namespace verify_forms_gui_test
