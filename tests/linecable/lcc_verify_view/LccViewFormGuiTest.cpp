// The "View Model" window offscreen: what it shows at start, its menu, keys,
// tool bar and toggles, the mouse read-out and zoom, the clipboard copies;
// and under Xvfb a screenshot of it on an X screen.
#include "linecable/dialogs/gui/LccViewForm.h"
#include "linecable/model/LCCComponent.h"
#include "tests/linecable/lcc_verify_view/LccViewFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace lcc_view_form_gui_test {

namespace {

using namespace rz;
using namespace lcc_view_fixture;

// A three-phase double-circuit line in bundles of two.
void OverheadLine(TRorazodLCC& lcc)
{
    TLCCData& d = lcc.GetLCCData();
    d.LineCablePipe = 1;
    d.NumPhases = 3;
    d.AutoBundle = true;
    d.Lines.clear();
    const double xs[3] = {-6, 0, 6};
    for (int i = 0; i < 3; ++i) {
        TLine l = Row(uint8_t(i + 1), xs[i], 20, 14, 2);
        l.NB = 2;
        l.Separ = Num(45);
        d.Lines.push_back(l);
    }
    d.Lines.push_back(Row(0, 0, 28, 26, 1)); // ground wire
}

// Three armoured cables in a pipe, cable constants on.
void PipeSystem(TRorazodLCC& lcc)
{
    TLCCData& d = lcc.GetLCCData();
    MakeCables(d, {{90, 0.1}, {210, 0.1}, {330, 0.1}}, 3, 10, true);
    d.InAirGrnd = -1;
    d.Pipe.Depth = Num(1.2);
    d.Pipe.RP1 = Num(0.22);
    d.Pipe.RP2 = Num(0.24);
    d.Pipe.RP3 = Num(0.26);
}

QAction* Item(TLCC_ViewForm& f, const QString& caption)
{
    for (QAction* menu : f.ViewMenu->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->text() == caption)
                return a;
    return nullptr;
}

TEST(LccViewForm, StartMenuAndToggles)
{
    TRorazodLCC lcc(nullptr);
    OverheadLine(lcc);
    TLCC_ViewForm form(lcc);
    form.resize(700, 500);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("View Model"));
    EXPECT_EQ(form.StatusPanels[0]->text(), QStringLiteral("X [m]"));
    EXPECT_EQ(form.StatusPanels[2]->text(), QStringLiteral("Y [m]"));
    EXPECT_EQ(form.StatusPanels[1]->text(), QString());
    EXPECT_TRUE(form.RefLineBtn->isEnabled());
    EXPECT_TRUE(form.MouseCenter);
    EXPECT_EQ(form.ScaleTrackBar->minimum(), 1);
    EXPECT_EQ(form.ScaleTrackBar->maximum(), 10);
    EXPECT_EQ(form.ScaleTrackBar->value(), 5);
    EXPECT_EQ(form.ZoomInBtn->toolTip(), QStringLiteral("Zoom in"));
    EXPECT_EQ(form.CopyMFBtn->toolTip(), QStringLiteral("Copy onto clipboard as metafile"));

    // The menu: captions, shortcuts and checks at start.
    struct MenuRow {
        const char* caption;
        QKeySequence key;
        bool checkable, checked;
    };
    const MenuRow rows[] = {
        {"Copy &Bitmap", QKeySequence(Qt::CTRL | Qt::Key_C), false, false},
        {"Copy &Metafile", QKeySequence(Qt::CTRL | Qt::Key_X), false, false},
        {"&Mouse Center", QKeySequence(Qt::CTRL | Qt::Key_M), true, true},
        {"Zoom &In", QKeySequence(Qt::Key_Plus), false, false},
        {"Zoom &Out", QKeySequence(Qt::Key_Minus), false, false},
        {"Zoom &Fit", QKeySequence(Qt::Key_0), false, false},
        {"Reference &Line", QKeySequence(Qt::CTRL | Qt::Key_R), true, false},
        {"&Toolbar", QKeySequence(Qt::CTRL | Qt::Key_T), true, true},
        {"&Status Bar", QKeySequence(Qt::CTRL | Qt::Key_S), true, true},
        {"Numbering", QKeySequence(Qt::CTRL | Qt::Key_N), true, false},
        {"&Refresh", QKeySequence(Qt::CTRL | Qt::Key_L), false, false},
    };
    for (const MenuRow& r : rows) {
        QAction* a = Item(form, QString::fromUtf8(r.caption));
        ASSERT_TRUE(a) << r.caption;
        EXPECT_EQ(a->shortcut(), r.key) << r.caption;
        EXPECT_EQ(a->isCheckable(), r.checkable) << r.caption;
        EXPECT_EQ(a->isChecked(), r.checked) << r.caption;
    }
    const QStringList menus = {QStringLiteral("&Edit"), QStringLiteral("&View")};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(form.ViewMenu->actions()[i]->text(), menus[i]);

    // Toggles through the menu items.
    form.ToolbarItem->trigger();
    EXPECT_FALSE(form.ToolbarItem->isChecked());
    EXPECT_FALSE(form.ToolBox->isVisible());
    form.ToolbarItem->trigger();
    EXPECT_TRUE(form.ToolBox->isVisible());
    form.StatusBarItem->trigger();
    EXPECT_FALSE(form.StatusBar->isVisible());
    form.StatusBarItem->trigger();
    EXPECT_TRUE(form.StatusBar->isVisible());
    form.MouseCenterItem->trigger();
    EXPECT_FALSE(form.MouseCenter);
    EXPECT_FALSE(form.MouseCenterItem->isChecked());
    form.NumberingItem->trigger();
    EXPECT_TRUE(form.NumberingItem->isChecked());
    EXPECT_TRUE(form.View().Numbering);
    form.RefLineBtn->click();
    EXPECT_TRUE(form.View().RefLine);
    EXPECT_TRUE(form.RefLineItem->isChecked());
    form.RefLineItem->trigger();
    EXPECT_FALSE(form.View().RefLine);
    EXPECT_FALSE(form.RefLineBtn->isChecked());
}

TEST(LccViewForm, ZoomKeysAndMouse)
{
    TRorazodLCC lcc(nullptr);
    OverheadLine(lcc);
    TLCC_ViewForm form(lcc);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TLccSectionView& v = form.View();
    const float fit = v.Scale;
    ASSERT_GT(fit, 0);
    EXPECT_EQ(v.Width, form.PB->width());
    // Zoom fit at track bar 5 of 10 puts the extents' centre in the middle;
    // they reach down to the ground.
    EXPECT_DOUBLE_EQ(v.YYmin, 0);
    EXPECT_NEAR(v.YYmax, 26 + 2.0 / 3, 1e-12);
    EXPECT_EQ(v.WorldToPixel((v.XXmax + v.XXmin) / 2, (v.YYmax + v.YYmin) / 2),
              QPoint(form.PB->width() / 2, form.PB->height() / 2));

    // The keys: "+" and "-" zoom about the centre, Ctrl+D and Ctrl+U step
    // the track bar and fit, "0" fits.
    QTest::keyClick(&form, Qt::Key_Plus);
    EXPECT_FLOAT_EQ(v.Scale, 2 * fit);
    QTest::keyClick(&form, Qt::Key_Minus);
    QTest::keyClick(&form, Qt::Key_Minus);
    EXPECT_FLOAT_EQ(v.Scale, fit / 2);
    QTest::keyClick(&form, Qt::Key_0);
    EXPECT_FLOAT_EQ(v.Scale, fit);
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(form.ScaleTrackBar->value(), 4);
    EXPECT_FLOAT_EQ(v.Scale, fit * 4 / 5);
    QTest::keyClick(form.ScaleTrackBar, Qt::Key_U, Qt::ControlModifier);
    QTest::keyClick(form.ScaleTrackBar, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(form.ScaleTrackBar->value(), 6);
    EXPECT_FLOAT_EQ(v.Scale, fit * 6 / 5);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(form.ViewKeyPress(QChar(21)));
    EXPECT_EQ(form.ScaleTrackBar->value(), 10);
    for (int i = 0; i < 12; ++i)
        form.ViewKeyPress(QChar(4));
    EXPECT_EQ(form.ScaleTrackBar->value(), 1);
    EXPECT_FALSE(form.ViewKeyPress(QLatin1Char('x')));
    form.ScaleTrackBar->setValue(5);

    // The mouse read-out: 4 decimals in 10 characters.
    const QPoint centre(form.PB->width() / 2, form.PB->height() / 2);
    QTest::mouseMove(form.PB, centre + QPoint(10, -20));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.StatusPanels[1]->text(), TLccSectionView::CoordinateText(v.xr));
    EXPECT_EQ(form.StatusPanels[1]->text().size(), 10);
    EXPECT_NEAR(v.xr, 10 / double(v.Scale), 1e-9);

    // A left click doubles about the clicked point, a right click halves.
    QTest::mouseClick(form.PB, Qt::LeftButton, {}, centre + QPoint(30, 0));
    EXPECT_FLOAT_EQ(v.Scale, 2 * fit);
    EXPECT_EQ(v.WorldToPixel(v.xr, v.yr), centre);
    QTest::mouseClick(form.PB, Qt::RightButton, {}, centre);
    EXPECT_FLOAT_EQ(v.Scale, fit);
    // Twenty zooms in stop at 16384 pixels per metre.
    for (int i = 0; i < 20; ++i)
        form.ZoomInBtn->click();
    EXPECT_EQ(v.Scale, 16384.0f);
    form.ZoomFitBtn->click();
    EXPECT_FLOAT_EQ(v.Scale, fit);
    // A resize fits again.
    form.resize(form.width() + 200, form.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(v.Width, form.PB->width());
}

TEST(LccViewForm, PipeAndCopies)
{
    TRorazodLCC lcc(nullptr);
    PipeSystem(lcc);
    TLCC_ViewForm form(lcc);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // No reference line for a pipe.
    EXPECT_FALSE(form.RefLineBtn->isEnabled());
    EXPECT_FALSE(form.RefLineItem->isEnabled());

    form.CopyBitmapItem->trigger();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->hasImage());
    EXPECT_FALSE(mime->hasFormat(QStringLiteral("image/svg+xml")));
    const QImage copy = qvariant_cast<QImage>(mime->imageData());
    EXPECT_EQ(copy.size(), form.PB->size());
    // The copy is drawn on white; the pipe's wall is black here (cable
    // constants off, ten phases, nine cable conductors: the pipe is conductor 10).
    const QPoint wall = form.View().WorldToPixel(0.23, -1.2);
    EXPECT_EQ(QColor(copy.pixel(wall)), QColor(Qt::black));
    EXPECT_EQ(QColor(copy.pixel(2, 2)), QColor(Qt::white));

    form.CopyMFBtn->click();
    mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    QXmlStreamReader r(svg);
    while (!r.atEnd())
        r.readNext();
    EXPECT_FALSE(r.hasError());
    EXPECT_TRUE(mime->hasImage());
    if (testsupport::runCommand({"/bin/sh", "-c", "command -v xmllint"}) == 0) {
        testsupport::TempDir dir;
        const std::filesystem::path file = dir / "section.svg";
        testsupport::writeFile(file, svg.toStdString());
        std::string out;
        EXPECT_EQ(testsupport::runCommand({"xmllint", "--noout", file.string()}, &out), 0) << out;
    }
}

// Runs inside Xvfb only (started by the next test): shows the window on the
// X screen with numbering on and saves what the screen shows of it.
TEST(LccViewForm, DrawnOnScreen)
{
    const char* target = std::getenv("RZ_LCC_VIEW_SCREENSHOT");
    if (!target)
        GTEST_SKIP() << "run by ScreenshotUnderXvfb";
    TRorazodLCC lcc(nullptr);
    PipeSystem(lcc);
    lcc.GetLCCData().CableConstant = true;
    lcc.GetLCCData().Cable(1)->Conductor(3)->Grounded = true;
    lcc.GetLCCData().Pipe.Infinite = true;
    TLCC_ViewForm form(lcc);
    form.resize(700, 560);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.NumberingItem->trigger();
    // Three clicks on the pipe's centre bring it close; the pointer follows.
    for (int i = 0; i < 3; ++i) {
        const QPoint centre = form.View().WorldToPixel(0, -1.2);
        QTest::mouseClick(form.PB, Qt::LeftButton, {}, centre);
    }
    QTest::qWait(300);
    const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG"));
}

TEST(LccViewForm, ScreenshotUnderXvfb)
{
    if (testsupport::runCommand({"/bin/sh", "-c", "command -v Xvfb"}) != 0)
        GTEST_SKIP() << "Xvfb not installed";
    testsupport::TempDir dir;
    const std::string png = (dir / "lcc_view.png").string();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/with_xvfb.py").string(), "env",
                                       "QT_QPA_PLATFORM=xcb", "RZ_LCC_VIEW_SCREENSHOT=" + png, self,
                                       "--gtest_filter=LccViewForm.DrawnOnScreen"},
                                      &out),
              0)
        << out;
    QImage shot(QString::fromStdString(png));
    ASSERT_FALSE(shot.isNull()) << out;
    EXPECT_GE(shot.width(), 600);
    EXPECT_GE(shot.height(), 450);
    if (const char* keep = std::getenv("RZ_LCC_VIEW_KEEP"))
        shot.save(QString::fromLocal8Bit(keep), "PNG");
    // The infinitely thick pipe's red wall, black cores and red numbers:
    // plenty of red and of black in the middle of the window.
    int red = 0, black = 0;
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y)
        for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x) {
            const QColor c(shot.pixel(x, y));
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            black += c.red() < 40 && c.green() < 40 && c.blue() < 40;
        }
    EXPECT_GT(red, 500);
    EXPECT_GT(black, 500);
}

} // namespace

} // namespace lcc_view_form_gui_test
