// The "Solver" results window and the "Internal solver settings" dialog on
// the offscreen platform: filling from a time run and from a logarithmic
// scan of every value kind, the text export, the cursor readout, and the
// dialog's OK and Cancel with the fields it keeps.
#include "solver/SolverFormData.h"
#include "solver/SolverSettingsEdit.h"
#include "solver/gui/SolverForm.h"
#include "solver/gui/SolverSettingsForm.h"

#include "services/ScriptedUiServices.h"
#include "editor/gui/PlotChartView.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QChart>
#include <QKeyEvent>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace solver_form_gui_test {

using namespace rz;
using namespace rz::solver;

namespace {

// A finished run as the controller hands it over: two outputs recorded.
std::unique_ptr<TSolverThread> TimeRun(int rows) {
    TRunSettings s;
    s.Timestep = 1e-4;
    s.Tmax = 1e-3;
    s.IPLOT = 1;
    auto run = std::make_unique<TSolverThread>(s, "/tmp/r/case.pl4", 1);
    run->Log() = "Rorazod Solver \x84ok\r\nNumber of timesteps: 10\r\n";
    run->OutputCount = 2;
    run->OutputNames = {"V:N1", "V:N2"};
    for (int i = 0; i < rows; ++i) {
        run->Results.push_back(static_cast<float>(i));
        run->Results.push_back(static_cast<float>(1 - 0.5 * i));
    }
    run->ResultRows = rows;
    run->Timings = {1000, 1300, 1700, 0};
    run->TimingCount = 3;
    return run;
}

// Output 3 (magnitude, angle, real, imaginary) of two outputs, 10 to 1000 Hz
// at 10 points a decade.
std::unique_ptr<TSolverThread> ScanRun() {
    TRunSettings s;
    s.SimType = 1;
    s.Fmin = 10;
    s.Fmax = 1000;
    s.Fnpd = 10;
    s.Output = 3;
    auto run = std::make_unique<TSolverThread>(s, "/tmp/r/scan.pl4", 1);
    run->OutputCount = 8;
    run->OutputNames = {"V:N1", "V:N2"};
    for (int i = 0; i < 21; ++i)
        for (int j = 0; j < 8; ++j)
            run->Results.push_back(static_cast<float>(100 * i + j));
    run->ResultRows = 21;
    return run;
}

std::vector<QString> Titles(const TSolverForm& f) {
    std::vector<QString> t;
    for (QLineSeries* s : f.LineSeries)
        t.push_back(s->name());
    return t;
}

// A shown window filled from an 11-row time run.
struct ShownForm {
    ScriptedUiServices ui;
    TSolverForm form{ui};
    std::unique_ptr<TSolverThread> run = TimeRun(11);
    explicit ShownForm(QSize size) {
        form.resize(size);
        form.show();
        form.Fill(*run);
        QApplication::processEvents();
    }
    ~ShownForm() { form.hide(); }
};

} // namespace

TEST(Solver_form, FillsFromATimeRunAndFreesTheCurvesWhenHidden) {
    ScriptedUiServices ui;
    TSolverForm form(ui);
    EXPECT_EQ(form.windowTitle(), "Solver");
    EXPECT_EQ(form.ErrorLog->toPlainText(), "ErrorLog");
    auto run = TimeRun(11);
    form.Fill(*run);
    EXPECT_EQ(form.ErrorLog->toPlainText(), QString::fromUtf8("Rorazod Solver \u201Eok\nNumber of timesteps: 10\n"));
    EXPECT_EQ(form.Chart1->axes(Qt::Horizontal).front()->titleText(), "Time [ms]");
    ASSERT_EQ(form.LineSeries.size(), 2u);
    EXPECT_EQ(Titles(form), (std::vector<QString>{"V:N1", "V:N2"}));
    const QList<QPointF> p = form.LineSeries[1]->points();
    ASSERT_EQ(p.size(), 11);
    EXPECT_NEAR(p[10].x(), 1.0, 1e-12); // milliseconds
    EXPECT_EQ(p[10].y(), -4.0);
    // Per-step durations in microseconds (ticks of 100 ns); the first
    // reading has no step before it.
    EXPECT_EQ(form.TimingSeries->name(), "ticks");
    EXPECT_EQ(form.TimingSeries->points(), (QList<QPointF>{{1e-4, 30}, {2e-4, 40}}));
    EXPECT_EQ(form.Chart2->axes(Qt::Vertical).front()->titleText(), "Microseconds per timestep [us]");

    // A stopped run shows the rows it holds, no more; the curves are reused.
    QLineSeries* first = form.LineSeries[0];
    auto shortRun = TimeRun(4);
    form.Fill(*shortRun);
    EXPECT_EQ(form.LineSeries[0], first);
    EXPECT_EQ(form.LineSeries[0]->points().size(), 4);

    form.show();
    form.cbCursorOn->setChecked(true);
    form.cbCursorOnClick();
    EXPECT_TRUE(form.CursorForm->isVisible());
    form.ExitBtnClick();
    EXPECT_TRUE(form.LineSeries.empty());
    EXPECT_TRUE(form.Chart1->series().isEmpty());
    EXPECT_FALSE(form.cbCursorOn->isChecked());
    EXPECT_FALSE(form.CursorForm->isVisible());
    form.Fill(*run);
    EXPECT_EQ(form.LineSeries.size(), 2u);
}

// Return in the window closes it; it never asks for the help.
TEST(Solver_form, ReturnClosesTheWindowAndOpensNoHelp) {
    ScriptedUiServices ui;
    TSolverForm form(ui);
    int helpAsked = 0;
    form.OnHelp = [&helpAsked] { ++helpAsked; };
    auto run = TimeRun(11);
    form.Fill(*run);
    form.show();
    QApplication::processEvents();
    // Return as the keyboard gives it to the window.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    QApplication::processEvents();
    EXPECT_EQ(helpAsked, 0);
    EXPECT_FALSE(form.isVisible());
}

// A long run (here 200,000 rows, a sine with one spike and one dip) is
// drawn as its envelope: a few thousand points whose extremes are the
// curve's, so the window takes it at once and holds no chart of every row;
// the export and the cursor read every row; closed, the window lets go.
TEST(Solver_form, ALongRunIsDrawnAsItsEnvelopeAndExportedWhole) {
    constexpr int kRows = 200000;
    TRunSettings s;
    s.Timestep = 1e-6;
    s.Tmax = 1e-6 * (kRows - 1);
    s.IPLOT = 1;
    auto run = std::make_unique<TSolverThread>(s, "/tmp/r/long.pl4", 1);
    run->OutputCount = 1;
    run->OutputNames = {"V:N1"};
    for (int i = 0; i < kRows; ++i)
        run->Results.push_back(static_cast<float>(i == 123457 ? 7.5 : i == 4321 ? -9.25 : std::sin(i * 1e-3)));
    run->ResultRows = kRows;
    run->Timings.assign(size_t(kRows) + 2, 0);
    for (int i = 0; i < kRows; ++i)
        run->Timings[size_t(i)] = 1000LL * i + (i == 777 ? 50000 : 0);
    run->TimingCount = kRows;
    ScriptedUiServices ui;
    TSolverForm form(ui);
    form.show();
    form.Fill(*run);
    const QList<QPointF> drawn = form.LineSeries[0]->points();
    EXPECT_LE(drawn.size(), 2 * 4096 + 2);
    EXPECT_GT(drawn.size(), 4096);
    double lo = 1e9, hi = -1e9;
    for (const QPointF& p : drawn) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    EXPECT_EQ(hi, 7.5);
    EXPECT_EQ(lo, -9.25);
    EXPECT_EQ(drawn.front().x(), 0);
    EXPECT_NEAR(drawn.back().x(), (kRows - 1) * 1e-3, 1e-6);
    const QList<QPointF> timings = form.TimingSeries->points();
    EXPECT_LE(timings.size(), 2 * 4096 + 2);
    double slowest = 0;
    for (const QPointF& p : timings)
        slowest = std::max(slowest, p.y());
    EXPECT_EQ(slowest, (1000.0 + 50000) / 10);

    testsupport::TempDir dir;
    ui.queueFileName(QString::fromStdString((dir / "long").string()));
    form.miSaveToFileClick();
    const std::string text = testsupport::readFile(dir / "long.txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kRows + 1);
    EXPECT_NE(text.find(",7.5\r\n"), std::string::npos);

    form.ExitBtnClick();
    EXPECT_TRUE(form.FullPoints.empty());
    EXPECT_TRUE(form.TimingSeries->points().isEmpty());
}

// A curve short enough is drawn whole; a longer one keeps, bucket by
// bucket, its lowest and highest point in their order, and its ends.
TEST(Solver_form, TheEnvelopeKeepsEveryBucketsExtremesInOrder) {
    QList<QPointF> few;
    for (int i = 0; i < 10; ++i)
        few.append(QPointF(i, i % 3));
    EXPECT_EQ(ChartEnvelope(few, 4), few);
    QList<QPointF> many;
    for (int i = 0; i < 102; ++i)
        many.append(QPointF(i, (i * 37) % 11));
    const QList<QPointF> e = ChartEnvelope(many, 10);
    ASSERT_EQ(e.front(), many.front());
    ASSERT_EQ(e.back(), many.back());
    for (int b = 0; b < 10; ++b) {
        // Points 1..100 in ten buckets of ten.
        QPointF lo = many[1 + 10 * b], hi = lo;
        for (int i = 1 + 10 * b; i < 11 + 10 * b; ++i) {
            if (many[i].y() < lo.y())
                lo = many[i];
            if (many[i].y() > hi.y())
                hi = many[i];
        }
        const QPointF first = lo.x() < hi.x() ? lo : hi, second = lo.x() < hi.x() ? hi : lo;
        EXPECT_EQ(e[1 + 2 * b], first) << b;
        EXPECT_EQ(e[2 + 2 * b], second) << b;
    }
    EXPECT_EQ(e.size(), 22);
}

// A large circuit's log (hundreds of megabytes) is not put whole into the
// Diagnosis page: its head and its end are, the run's closing messages
// among them, with a line that counts what is left out and names the
// listing that holds it.
TEST(Solver_form, TheDiagnosisOfALargeLogShowsItsHeadAndEndAndNamesTheListing) {
    std::string log = "Rorazod Solver head\r\n";
    for (int i = 0; i < 200000; ++i)
        log += "TSolverBranch.cnRLC3 created.\r\n";
    log += "Number of seconds used: 12\r\n";
    const QString shown = DiagnosisText(log, "/tmp/case/feedersI.lis", 64 * 1024);
    EXPECT_LT(shown.size(), 70 * 1024);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Rorazod Solver head\n")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Number of seconds used: 12\n")));
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    const QString note = QStringLiteral("lines left out here: the whole log is the listing file /tmp/case/feedersI.lis");
    ASSERT_TRUE(shown.contains(note));
    // Every line is either shown or counted.
    const int skipped = shown.section(note, 0, 0).section(QStringLiteral("\n... "), -1).toInt();
    EXPECT_EQ(shown.count(QStringLiteral("created.")) + skipped, 200000);
    // A log within the bound is shown whole.
    EXPECT_EQ(DiagnosisText("a\r\nb\r\n", "x.lis", 64), QStringLiteral("a\nb\n"));
}

TEST(Solver_form, FillsFromALogarithmicScanOfEveryValueKind) {
    ScriptedUiServices ui;
    TSolverForm form(ui);
    auto run = ScanRun();
    form.Fill(*run);
    auto* axis = qobject_cast<QLogValueAxis*>(form.Chart1->axes(Qt::Horizontal).front());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->titleText(), "Frequency [Hz]");
    EXPECT_DOUBLE_EQ(axis->min(), 10);
    EXPECT_DOUBLE_EQ(axis->max(), 1000);
    // Each output's name on all four of its curves.
    EXPECT_EQ(Titles(form), (std::vector<QString>{"V:N1", "V:N1", "V:N1", "V:N1", "V:N2", "V:N2", "V:N2", "V:N2"}));
    const QList<QPointF> p = form.LineSeries[5]->points();
    ASSERT_EQ(p.size(), 21);
    EXPECT_DOUBLE_EQ(p[0].x(), 10);
    EXPECT_NEAR(p[20].x(), 1000, 1e-9);
    EXPECT_EQ(p[20].y(), 2005);
    // A time run after it gets the linear time axis back.
    auto time = TimeRun(11);
    form.Fill(*time);
    EXPECT_NE(qobject_cast<QValueAxis*>(form.Chart1->axes(Qt::Horizontal).front()), nullptr);
    EXPECT_EQ(form.LineSeries.size(), 2u);
}

TEST(Solver_form, TextExport) {
    ScriptedUiServices ui;
    TSolverForm form(ui);
    auto run = TimeRun(3);
    run->Results[1] = 0.25f;
    form.Fill(*run);
    testsupport::TempDir dir;
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* name;
        std::vector<bool> shown;
        std::string want;
    };
    const std::vector<Case> cases{
        // A header row names the axis and each curve written.
        {"both", {true, true}, "Time [ms],V:N1,V:N2\r\n0,0,0.25\r\n0.1,1,0.5\r\n0.2,2,0\r\n"},
        {"firstHidden", {false, true}, "Time [ms],V:N2\r\n0,0.25\r\n0.1,0.5\r\n0.2,0\r\n"},
        {"noneShown", {false, false}, ""},
    };
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < c.shown.size(); ++k)
            form.LineSeries[k]->setVisible(c.shown[k]);
        ui.queueFileName(QString::fromStdString((dir / c.name).string()));
        form.miSaveToFileClick();
        EXPECT_EQ(testsupport::readFile(dir / (std::string(c.name) + ".txt")), c.want) << c.name;
    }
    QLocale::setDefault(before);
    EXPECT_EQ(ui.questions().front().text, "Save to csv-file");
    // Cancelled: nothing written.
    form.miSaveToFileClick();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST(Solver_form, CursorReadout) {
    ShownForm shown({900, 600});
    TSolverForm& form = shown.form;
    form.cbCursorOn->setChecked(true);
    form.cbCursorOnClick();
    const QRect plot = form.PlotRect();
    ASSERT_GT(plot.width(), 50);
    EXPECT_EQ(form.sCursor->x(), form.CursorX - 1);
    // The read-out opens beside the results window, wholly on its screen.
    ASSERT_TRUE(form.CursorForm->isVisible());
    const QRect room = form.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(form.CursorForm->frameGeometry())) << room.width() << "x" << room.height();

    const auto drag = [&](int x) {
        form.Chart1MouseMove({form.CursorX - 1, plot.center().y()});
        form.Chart1MouseDown({form.CursorX - 1, plot.center().y()});
        EXPECT_TRUE(form.Dragging);
        form.Chart1MouseMove({x, plot.center().y()});
        form.Chart1MouseUp(Qt::LeftButton, {x, plot.center().y()}, {});
        EXPECT_FALSE(form.Dragging);
        return form.CursorForm->Text()->toPlainText();
    };
    const auto pixelOf = [&](double x) {
        const QPointF at = form.Chart1->mapToScene(form.Chart1->mapToPosition(QPointF(x, 0), form.LineSeries[1]));
        return form.Chart1View->mapFromScene(at).x();
    };
    EXPECT_EQ(drag(pixelOf(0.995)), "x:1\nV:N1  10\nV:N2  -4");
    // Between points the next one is read; hidden curves give no line.
    form.LineSeries[0]->setVisible(false);
    EXPECT_EQ(drag(pixelOf(0.45)), "x:0.5\nV:N2  -1.5");
    // Dragged far right, the line is held at the plot's edge.
    drag(plot.right() + 500);
    EXPECT_EQ(form.CursorX, plot.right());
    // An axis reaching past the data: beyond the last point reads point 0.
    form.LineSeries[0]->setVisible(true);
    form.Bottomauto->setChecked(false);
    form.BottomMin->setText("0");
    form.BottomMax->setText("5");
    EXPECT_EQ(drag(plot.right()), "x:0\nV:N1  0\nV:N2  1");
    // Away from the line a press zooms, it does not drag.
    form.Chart1MouseMove({form.CursorX + 50, plot.center().y()});
    form.Chart1MouseDown({form.CursorX + 50, plot.center().y()});
    EXPECT_FALSE(form.Dragging);
}

// A study's twelve curves, six voltages of some hundred kilovolts and six
// currents of some hundred amperes: each curve its own colour, whole names
// in the legend, the amperes on an axis of their own, the axes following
// what is shown, and a cursor that takes the first press and keeps its time
// through a zoom.
TEST(Solver_form, TwelveCurvesOfTwoKinds) {
    TRunSettings s;
    s.Timestep = 1e-4;
    s.Tmax = 1e-3;
    s.IPLOT = 1;
    auto run = std::make_unique<TSolverThread>(s, "/tmp/r/case.pl4", 1);
    const int n = 12, rows = 11;
    run->OutputCount = n;
    for (int k = 0; k < 6; ++k)
        run->OutputNames.push_back("v: SEND" + std::string(1, char('A' + k)));
    for (int k = 0; k < 6; ++k)
        run->OutputNames.push_back("i: RECV" + std::string(1, char('A' + k)) + "-LOAD" + std::string(1, char('A' + k)));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < n; ++j)
            run->Results.push_back(static_cast<float>(j < 6 ? (j + 1) * 1e5 * std::sin(i + j) : (j - 5) * 100.0 * std::cos(i)));
    run->ResultRows = rows;
    ScriptedUiServices ui;
    TSolverForm form(ui);
    form.resize(1100, 650);
    form.show();
    form.Fill(*run);
    QApplication::processEvents();
    ASSERT_EQ(form.LineSeries.size(), size_t(n));

    std::set<QRgb> colours;
    for (QLineSeries* c : form.LineSeries)
        colours.insert(c->color().rgb());
    EXPECT_EQ(colours.size(), size_t(n));
    // Whole names: the legend beside the chart is as wide as the longest.
    EXPECT_EQ(form.Chart1->legend()->alignment(), Qt::AlignRight);
    const QFontMetrics fm(form.Chart1->legend()->font());
    EXPECT_GE(form.Chart1->legend()->geometry().width(), fm.horizontalAdvance("i: RECVA-LOADA"));
    // Amperes on the right axis, volts on the left.
    ASSERT_NE(form.RightAxis(), nullptr);
    EXPECT_TRUE(form.RightAxis()->isVisible());
    for (QLineSeries* c : form.LineSeries) {
        const bool current = c->name().startsWith("i:");
        EXPECT_TRUE(c->attachedAxes().contains(current ? form.RightAxis() : form.LeftAxis())) << c->name().toStdString();
    }
    auto range = [](QAbstractAxis* a) {
        auto* v = qobject_cast<QValueAxis*>(a);
        return std::pair{v->min(), v->max()};
    };
    EXPECT_GT(range(form.LeftAxis()).second, 1e5);
    EXPECT_LT(range(form.RightAxis()).second, 1e3);
    // Hiding the largest voltage through its legend entry rescales the left axis.
    const double before = range(form.LeftAxis()).second;
    for (QLegendMarker* m : form.Chart1->legend()->markers(form.LineSeries[5]))
        emit m->clicked();
    EXPECT_FALSE(form.LineSeries[5]->isVisible());
    EXPECT_LT(range(form.LeftAxis()).second, before * 0.95);
    // Only voltages shown: the amperes' axis goes, and comes back with a current.
    for (int k = 6; k < 12; ++k)
        for (QLegendMarker* m : form.Chart1->legend()->markers(form.LineSeries[size_t(k)]))
            emit m->clicked();
    EXPECT_FALSE(form.RightAxis()->isVisible());
    for (QLegendMarker* m : form.Chart1->legend()->markers(form.LineSeries[7]))
        emit m->clicked();
    EXPECT_TRUE(form.RightAxis()->isVisible());

    // The cursor line: the first press on it takes it, no move before.
    form.cbCursorOn->setChecked(true);
    form.cbCursorOnClick();
    QApplication::processEvents();
    const QRect plot = form.PlotRect();
    const QPoint onLine(1, 10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(onLine), form.sCursor->mapToGlobal(QPointF(onLine)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(form.sCursor, &press);
    EXPECT_TRUE(form.Dragging);
    form.Chart1MouseMove({plot.left() + plot.width() / 2, plot.center().y()});
    form.Chart1MouseUp(Qt::LeftButton, {plot.left() + plot.width() / 2, plot.center().y()}, {});
    const double t = form.CursorValue();
    ASSERT_TRUE(std::isfinite(t));
    // A zoom around it: the line moves with the data, its time stays.
    form.Bottomauto->setChecked(false);
    form.BottomMin->setText(QString::number(t - 0.2));
    form.BottomMax->setText(QString::number(t + 0.6));
    QApplication::processEvents();
    EXPECT_NEAR(form.CursorValue(), t, 1e-9);
    const QPointF at = form.Chart1->mapToScene(form.Chart1->mapToPosition(QPointF(t, 0), form.LineSeries[0]));
    EXPECT_LE(std::abs(form.Chart1View->mapFromScene(at).x() - form.CursorX), 1);
    EXPECT_TRUE(form.CursorForm->Text()->toPlainText().startsWith("x:"));
    form.hide();
}

// The colours of the list are of hues of their own: no curve is a darker
// twin of another (navy and blue, dark red and red), the two without a hue
// stand apart in lightness, and every colour is another.
TEST(Solver_form, CurveColoursAreOfHuesOfTheirOwn) {
    const std::size_t n = CurveListColours();
    ASSERT_GE(n, 12u);
    std::set<uint32_t> all;
    for (std::size_t i = 0; i < 40; ++i)
        all.insert(CurveRgb(i));
    EXPECT_EQ(all.size(), 40u);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const QColor a = QColor::fromRgb(CurveRgb(i)), b = QColor::fromRgb(CurveRgb(j));
            SCOPED_TRACE(a.name().toStdString() + " " + b.name().toStdString());
            if (a.hsvHue() < 0 && b.hsvHue() < 0) {
                EXPECT_GE(std::abs(a.value() - b.value()), 100);
                continue;
            }
            if (a.hsvHue() < 0 || b.hsvHue() < 0)
                continue;
            const int d = std::abs(a.hsvHue() - b.hsvHue());
            EXPECT_GE(std::min(d, 360 - d), 25);
        }
}

TEST(Solver_form, CopiesTheChartAsSvgAndAsAnImage) {
    ShownForm shown({600, 400});
    TSolverForm& form = shown.form;
    const QBrush look = form.Chart1->backgroundBrush();
    form.miCopyMetaFileClick();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasFormat("image/svg+xml"));
    EXPECT_TRUE(mime->data("image/svg+xml").contains("<svg"));
    EXPECT_EQ(form.Chart1->backgroundBrush(), look);
    form.miCopybitmapClick();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

TEST(Solver_form, EditChartSetsTitlesVisibilityAndColour) {
    ScriptedUiServices ui;
    TSolverForm form(ui);
    auto run = TimeRun(11);
    form.Fill(*run);
    QTimer::singleShot(0, &form, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Edit chart");
        const auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        EXPECT_EQ(edits[0]->text(), "Time [ms]");
        edits[1]->setText("Volts");
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_EQ(list->count(), 2);
        list->item(1)->setCheckState(Qt::Unchecked);
        list->item(0)->setData(Qt::DecorationRole, QColor(Qt::red));
        static_cast<QDialog*>(dialog)->accept();
    });
    form.miEditChartClick();
    EXPECT_EQ(form.Chart1->axes(Qt::Vertical).front()->titleText(), "Volts");
    EXPECT_TRUE(form.LineSeries[0]->isVisible());
    EXPECT_FALSE(form.LineSeries[1]->isVisible());
    EXPECT_EQ(form.LineSeries[0]->color(), QColor(Qt::red));
}

TEST(Solver_form, CursorIndexAndAxisLimits) {
    const QList<QPointF> pts{{0, 1}, {1, 2}, {2, 3}};
    EXPECT_EQ(CursorPointIndex(pts, -1), 0);
    EXPECT_EQ(CursorPointIndex(pts, 0.5), 1);
    EXPECT_EQ(CursorPointIndex(pts, 2), 2);
    EXPECT_EQ(CursorPointIndex(pts, 2.5), 0);
    EXPECT_EQ(CursorPointIndex({}, 1), 0);
    EXPECT_EQ(AxisLimit("1.5"), 1.5);
    EXPECT_EQ(AxisLimit("abc"), 0);
    EXPECT_EQ(AxisLimit(""), 0);
}

namespace {

// Runs the dialog on `h`, edits it through `edit` once shown, then presses
// `press`.
bool RunDialog(TSolverHeader& h, const std::function<void(TSolverSettingsForm&)>& edit, bool ok) {
    TSolverSettingsForm form;
    QTimer::singleShot(0, &form, [&] {
        edit(form);
        (ok ? form.Button1 : form.Button2)->click();
    });
    return form.ShowSolverSettings(h);
}

void ChangeEverything(TSolverSettingsForm& f) {
    for (QCheckBox* c : {f.cbInterpolate, f.cbScatterRemoval, f.cbIterateNonlin, f.cbIterateTACS, f.cbShowDebug,
                         f.cbSwitchInfo, f.cbNonlinInfo, f.cbInterpolInfo})
        c->setChecked(!c->isChecked());
    f.leMergeSwitching->setText("0.5");
    f.leSwitchResistance->setText("2");
    f.lePrintSystemAt->setText("0.01");
    f.leFileNameSuffix->setText("X");
}

} // namespace

TEST(Solver_settingsDialog, ShowsTheRecordAndCancelKeepsIt) {
    TSolverHeader h;
    h.InterpolTol = 0.002;
    h.FilenameSuffix = "  I  ";
    const TSolverHeader before = h;
    bool seen = false;
    EXPECT_FALSE(RunDialog(h, [&](TSolverSettingsForm& f) {
        seen = true;
        EXPECT_EQ(f.windowTitle(), "Internal solver settings");
        EXPECT_EQ(f.leMergeSwitching->text(), "0.002");
        EXPECT_EQ(f.leSwitchResistance->text(), "1e-06");
        EXPECT_EQ(f.leFileNameSuffix->text(), "I");
        EXPECT_EQ(f.cbShowDebug->isChecked(), h.ShowDebugWindow);
        EXPECT_EQ(f.cbInterpolInfo->isChecked(), h.PrintInterpolTimes);
        ChangeEverything(f);
    }, false));
    EXPECT_TRUE(seen);
    EXPECT_EQ(h, before);
}

TEST(Solver_settingsDialog, OkStoresEveryFieldThatReads) {
    TSolverHeader h;
    const TSolverHeader before = h;
    EXPECT_TRUE(RunDialog(h, [](TSolverSettingsForm& f) {
        ChangeEverything(f);
        f.leMergeSwitching->setText("abc");
        f.leFileNameSuffix->setText("  run 2  ");
    }, true));
    EXPECT_EQ(h.InterpolTol, before.InterpolTol);
    EXPECT_EQ(h.SwitchRes, 2);
    EXPECT_EQ(h.PrintSystemAt, 0.01);
    EXPECT_EQ(h.FilenameSuffix, "run 2");
    EXPECT_EQ(h.Interpolate, !before.Interpolate);
    EXPECT_EQ(h.IterateNonlin, !before.IterateNonlin);
    EXPECT_EQ(h.PrintInterpolTimes, !before.PrintInterpolTimes);

    // Suffixes: blanks only become empty; one that leaves the folder is refused.
    struct Case {
        const char* typed;
        const char* stored;
    };
    for (const Case c : {Case{"   ", ""}, Case{"../up", "keep"}, Case{"a/b", "keep"}, Case{"a\\b", "keep"},
                         Case{"..", "keep"}, Case{"v1.2", "v1.2"}}) {
        TSolverHeader s;
        s.FilenameSuffix = "keep";
        EXPECT_TRUE(RunDialog(s, [&](TSolverSettingsForm& f) { f.leFileNameSuffix->setText(c.typed); }, true));
        EXPECT_EQ(s.FilenameSuffix, c.stored) << c.typed;
    }
}

}  // namespace solver_form_gui_test
