// The fit result window offscreen: the series of both displays, the legend
// entries, the popup menu's save files and clipboard forms, and the window
// calls of the fit services.
#include "services/ScriptedUiServices.h"
#include "linecable/fitting/gui/ShowFitForm.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QLegend>
#include <QLegendMarker>
#include <QMimeData>
#include <QScatterSeries>
#include <QScreen>
#include <QImage>
#include <QTest>
#include <QXYSeries>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace show_fit_form_gui_test {

namespace {

using namespace rz;

struct FitRows {
    Matrix f, fit;
    Vector s;
};

// Three rows over four frequencies; row 1 fits its data exactly at 100 Hz.
FitRows ThreeRows() {
    FitRows r;
    r.f.SetSize(3, 4, true);
    r.fit.SetSize(3, 4, true);
    r.s.SetSize(4, false);
    for (int32_t k = 0; k < 4; ++k) {
        // The frequencies are 10, 100, 1000 and 10000, stored as real numbers; the saved x file is
        // checked against them.
        r.s.Put(k, std::pow(10.0, k + 1));
        for (int32_t row = 0; row < 3; ++row) {
            // Row 0 at k = 2 is 3 - 1j, the value behind the angle checked in FitDisplay. At k = 0
            // the samples are real.
            r.f.PutC(row, k, {1.0 + row + k, -0.5 * k});
            // The comparison counts as 0 or 1, so the fit is off by 0.01 in the real part
            // everywhere but at k = 1, and there it is exact in all three rows.
            r.fit.PutC(row, k, {1.0 + row + k + 0.01 * (k != 1), -0.5 * k});
        }
    }
    return r;
}

// The names come in the chart's series order, which the tests rely on when they pick a series by
// index.
std::vector<std::string> Names(QChart* chart) {
    std::vector<std::string> out;
    for (QAbstractSeries* s : chart->series())
        out.push_back(s->name().toStdString());
    return out;
}

TEST(ShowFitForm, FitDisplay) {
    ScriptedUiServices ui;
    TShowFitForm form(ui, QStringLiteral("/tmp"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vector fitting results"));
    const FitRows r = ThreeRows();
    form.ShowFit("Yc", r.f, r.fit, r.s);
    // Three rows give data, error and fit each in the upper chart, hence 9, and data and fit each
    // in the lower one, hence 6. The checks are fatal because series are picked by index below.
    ASSERT_EQ(form.ChartAbs->series().size(), 9);
    ASSERT_EQ(form.ChartAng->series().size(), 6);
    EXPECT_EQ(form.ChartAbs->title(), QStringLiteral("Magnitude Yc"));
    EXPECT_EQ(form.ChartAng->title(), QStringLiteral("Angle Yc"));
    EXPECT_EQ(Names(form.ChartAbs), (std::vector<std::string>{"abs(f1)", "abs(f1)err", "abs(f1)fit", "abs(f2)",
                                                              "abs(f2)err", "abs(f2)fit", "abs(f3)", "abs(f3)err",
                                                              "abs(f3)fit"}));
    EXPECT_EQ(Names(form.ChartAng)[1], "abs(f1)fit");
    auto* data = qobject_cast<QXYSeries*>(form.ChartAbs->series()[0]);
    auto* err = qobject_cast<QXYSeries*>(form.ChartAbs->series()[1]);
    auto* fit = qobject_cast<QScatterSeries*>(form.ChartAbs->series()[2]);
    // qobject_cast gives null for a series of another type, so this also proves that the fit is
    // drawn as a scatter series.
    ASSERT_TRUE(data && err && fit);
    EXPECT_EQ(err->color(), QColor(0, 255, 0));
    EXPECT_EQ(fit->color(), data->color());
    EXPECT_EQ(fit->markerShape(), QScatterSeries::MarkerShapeCircle);
    EXPECT_NE(qobject_cast<QXYSeries*>(form.ChartAbs->series()[3])->color(), data->color());
    EXPECT_EQ(err->at(1), QPointF(100.0, 0.0)); // the point on the fit
    // At 10 Hz data and fit are both real, 1 and 1.01, so the error is the plain difference of
    // 0.01.
    EXPECT_NEAR(err->at(0).y(), 0.01, 1e-12);
    // Sample 2 of row 0 is 3 - 1j, which gives about -18.43 degrees: the lower chart is in
    // degrees, not radians.
    EXPECT_NEAR(qobject_cast<QXYSeries*>(form.ChartAng->series()[0])->at(2).y(),
                std::atan2(-1.0, 3.0) * 180.0 / M_PI, 1e-12);
    // Captions name the rows; rows past them take the default title.
    form.ShowFit("H", r.f, r.fit, r.s, {"Zc1"});
    // Only one caption was passed for three rows. Index 3 is the data series of the second row,
    // which falls back to its numbered name. The series pointers taken before the second ShowFit
    // belong to the earlier display and are not used again.
    EXPECT_EQ(Names(form.ChartAbs)[0], "abs(Zc1)");
    EXPECT_EQ(Names(form.ChartAbs)[3], "abs(f2)");
    // The legend entry hides and shows its series and stays in the legend.
    QLegendMarker* marker = form.ChartAbs->legend()->markers()[0];
    // Emitting the signal stands in for a mouse click on the entry. Qt Charts hides the marker of
    // a hidden series by itself, so the visibility check below shows that the form brings it back;
    // without that the series could not be switched on again.
    emit marker->clicked();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.ChartAbs->series()[0]->isVisible());
    EXPECT_TRUE(form.ChartAbs->legend()->markers()[0]->isVisible());
    EXPECT_EQ(form.ChartAbs->legend()->markers().size(), 9);
    emit marker->clicked();
    EXPECT_TRUE(form.ChartAbs->series()[0]->isVisible());
}

// Elements grow with i + j, so the matrix is symmetric and its entries can be told apart. With
// base 0.1 and complex set, element (0,1) is 1.1 + 0.2j; a real matrix gets no imaginary part.
std::unique_ptr<TMatrix> Filled(int32_t n, double base, bool complex) {
    auto m = std::make_unique<TMatrix>(n, complex);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            m->SetComplex(i, j, {base + i + j, complex ? base * 2 : 0.0});
    return m;
}

TEST(ShowFitForm, MatrixDisplay) {
    ScriptedUiServices ui;
    TShowFitForm form(ui, QStringLiteral("/tmp"));
    Vector freq;
    freq.FromArray({50.0, 500.0});
    TMatrixList z, y, c;
    z.Add(Filled(3, 0.1, true));
    z.Add(Filled(3, 0.2, true));
    y.Add(Filled(3, 1e-6, true));
    y.Add(Filled(3, 2e-6, true));
    c.Add(Filled(3, 1e-8, false));
    form.PlotZYmatrix(freq, z, c, true);
    // A symmetric 3×3 matrix has six different elements, and each gives an R and an X series,
    // hence 12. The capacitance list yields only B, hence 6.
    ASSERT_EQ(form.ChartAbs->series().size(), 12);
    ASSERT_EQ(form.ChartAng->series().size(), 6);
    EXPECT_EQ(Names(form.ChartAbs)[0], "R11");
    // R and X alternate for each element: R11, X11, R12, X12.
    EXPECT_EQ(Names(form.ChartAbs)[3], "X12");
    EXPECT_EQ(Names(form.ChartAng)[1], "B12");
    EXPECT_EQ(form.ChartAbs->title(), QStringLiteral("Z matrix, R (black) and X (red)"));
    EXPECT_EQ(qobject_cast<QXYSeries*>(form.ChartAbs->series()[1])->color(), QColor(255, 0, 0));
    // The list holds one capacitance matrix for two frequencies, and it serves the second one too.
    // The first element is 1e-8, so B11 at 500 Hz is 2π·500·1e-8 ≈ 3.14e-5.
    EXPECT_NEAR(qobject_cast<QXYSeries*>(form.ChartAng->series()[0])->at(1).y(), 2 * M_PI * 500 * 1e-8, 1e-18);
    form.PlotZYmatrix(freq, z, y, false);
    // Twelve and not eighteen: a new display replaces the series of the one before. With the flag
    // false the second list is taken as complex admittance, so G appears beside B.
    EXPECT_EQ(form.ChartAng->series().size(), 12);
    EXPECT_EQ(Names(form.ChartAng)[0], "G11");
}

TEST(ShowFitForm, SaveToFile) {
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    const QString folder = QString::fromStdString(dir.path().string());
    TShowFitForm form(ui, folder);
    const FitRows r = ThreeRows();
    form.ShowFit("Yc", r.f, r.fit, r.s);
    ui.queueFileName(folder + QStringLiteral("/Fitting")); // the extension is added
    // The popup has to be opened on a chart before an action is triggered, since that chart
    // decides what the action works on. The file name must be queued by then, as the dialog's
    // answer is taken from the queue.
    form.OpenPopupOn(form.ChartAbs);
    form.miSaveToFile->trigger();
    // One dialog serves all three files; their names are derived from the single answer.
    ASSERT_EQ(ui.questions().size(), 1);
    EXPECT_EQ(ui.questions()[0].text, QStringLiteral("Export Matrices"));
    for (const char* name : {"Fitting.txt", "Fitting_fit.txt", "Fitting_x.txt"})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    EXPECT_EQ(testsupport::readFile(dir / "Fitting_x.txt"), "Re=[10,100,1000,10000];\r\n");
    // rfind with position 0 can only match at the start, so this is a prefix test. The numbers are
    // the real parts of row 0, and the semicolon closes the row.
    EXPECT_EQ(testsupport::readFile(dir / "Fitting.txt").rfind("Re=[1,2,3,4;", 0), 0u);

    // Matrix display from the lower chart: the Y list, not Z.
    Vector freq;
    freq.FromArray({50.0});
    TMatrixList z, y;
    z.Add(Filled(2, 0.1, false));
    y.Add(Filled(2, 7.0, false));
    form.PlotZYmatrix(freq, z, y, false);
    ui.queueFileName(folder + QStringLiteral("/Lists.txt"));
    form.OpenPopupOn(form.ChartAng);
    form.miSaveToFile->trigger();
    // Base 7 gives the rows 7, 8 and 8, 9. Each row is a line, and a real matrix is still written
    // with an imaginary part of zero.
    EXPECT_EQ(testsupport::readFile(dir / "Lists.txt"), "7+0i,8+0i\r\n8+0i,9+0i\r\n");
    // A cancelled dialog writes nothing.
    ui.queueFileName(QString());
    form.miSaveToFile->trigger();
    // Three files come from the first save and two from the second. A cancelled save that still
    // wrote something new would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5);
}

TEST(ShowFitForm, ClipboardForms) {
    ScriptedUiServices ui;
    TShowFitForm form(ui, QString());
    const FitRows r = ThreeRows();
    form.ShowFit("Yc", r.f, r.fit, r.s);
    form.OpenPopupOn(form.ChartAng);
    form.miCopyMetaFile->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(mime->hasImage());
    form.miCopybitmap->trigger();
    // The clipboard owns the mime data and replaces it with each copy, so the pointer has to be
    // fetched again. The missing SVG format shows that the bitmap copy replaced the earlier
    // content instead of adding to it.
    mime = QApplication::clipboard()->mimeData();
    EXPECT_FALSE(mime->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(mime->hasImage());
    EXPECT_EQ(form.ChartAng->backgroundBrush(), form.ChartAbs->backgroundBrush()); // look restored
}

// The services answer both window calls with a filled window.
class PresentedServices : public TFitWindowServices {
public:
    using TFitWindowServices::TFitWindowServices;
    std::vector<std::pair<int, int>> shown; // series of both charts
    QString title;

protected:
    // Records what the filled window holds instead of showing it, so the test does not wait for a
    // user. The title is overwritten by each call and must be read before the next one.
    void Present(TShowFitForm& form) override {
        shown.emplace_back(form.ChartAbs->series().size(), form.ChartAng->series().size());
        title = form.ChartAbs->title();
    }
};

TEST(ShowFitForm, FitServicesOpenTheWindow) {
    ScriptedUiServices ui;
    RecordingFitServices inner;
    PresentedServices services(inner, ui, nullptr, QString());
    const FitRows r = ThreeRows();
    services.ShowFitResults(r.f, r.fit, r.s, "Propagation function, H");
    EXPECT_EQ(services.title, QStringLiteral("Magnitude Propagation function, H"));
    TMatrixData imported;
    imported.Frequencies.FromArray({50.0, 60.0});
    imported.ZMatrices.Add(Filled(3, 0.1, true));
    imported.ZMatrices.Add(Filled(3, 0.2, true));
    imported.YMatrices.Add(Filled(3, 1e-8, false));
    // Marks the Y matrices as capacitances, so the lower chart gets 6 series; as admittances they
    // would give 12.
    imported.YIsCapacitance = 1;
    ShowLccMatrices(imported, services);
    EXPECT_EQ(services.shown, (std::vector<std::pair<int, int>>{{9, 6}, {12, 6}}));
    services.Status("Fit Yc", 15);
    // Only the status call reached the inner services: the two window calls were answered by the
    // wrapper and not passed on.
    EXPECT_EQ(inner.Calls().size(), 1u);
}

// Runs inside Xvfb only (started by the next test): shows the window on the
// X screen and saves what the screen shows of it.
TEST(ShowFitForm, DrawnOnScreen) {
    // The variable is both the switch and the path of the picture. An ordinary run of the suite
    // has it unset and skips the test.
    const char* target = std::getenv("RZ_FIT_SCREENSHOT");
    if (!target)
        GTEST_SKIP() << "run by ScreenshotUnderXvfb";
    ScriptedUiServices ui;
    TShowFitForm form(ui, QString());
    const FitRows r = ThreeRows();
    form.ShowFit("Yc", r.f, r.fit, r.s);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Exposed does not yet mean painted. The grab reads the pixels of the screen, so the charts
    // need time to be drawn first.
    QTest::qWait(300);
    const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG"));
}

TEST(ShowFitForm, ScreenshotUnderXvfb) {
    if (testsupport::runCommand({"/bin/sh", "-c", "command -v Xvfb"}) != 0)
        GTEST_SKIP() << "Xvfb not installed";
    testsupport::TempDir dir;
    const std::string png = (dir / "fit_window.png").string();
    // On Linux this link names the running test binary, which is started again under Xvfb. The
    // filter limits that second run to DrawnOnScreen, so it cannot start itself over and over.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/with_xvfb.py").string(), "env",
                                       "QT_QPA_PLATFORM=xcb",
                                       "RZ_FIT_SCREENSHOT=" + png, self, "--gtest_filter=ShowFitForm.DrawnOnScreen"},
                                      &out),
              0)
        << out;
    QImage shot(QString::fromStdString(png));
    // A child run that skipped its test would still exit with 0; only the missing picture gives it
    // away.
    ASSERT_FALSE(shot.isNull()) << out;
    EXPECT_GE(shot.width(), 800);
    EXPECT_GE(shot.height(), 600);
    // Both charts drew: the upper and the lower half each hold more than one colour.
    for (int half = 0; half < 2; ++half) {
        std::set<QRgb> colours;
        // For a height of 600 the halves cover rows 20 to 279 and 320 to 579. The margin of 20
        // keeps the window edges and the boundary between the halves out, so an empty chart cannot
        // pass on its neighbour's colours.
        for (int y = half * shot.height() / 2 + 20; y < (half + 1) * shot.height() / 2 - 20; y += 7)
            for (int x = 0; x < shot.width(); x += 7)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 5u) << "half " << half;
    }
}

} // namespace

}  // namespace show_fit_form_gui_test
