// The pictures of the commands: every command of the tool bar, the zoom
// buttons and the state faces has one, drawn and not lettered, distinct from
// its neighbours', readable on light and dark palettes, and the tool bar
// still looks like its goldens at 100 % and 200 %.
#include "services/ScriptedUiServices.h"
#include "app/gui/ActionIcons.h"
#include "app/gui/MainActions.h"
#include "app/gui/MainWindow.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace action_icons_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The window colours of a light and a dark desktop palette.
const QColor kLight(0xEF, 0xEF, 0xEF);
const QColor kDark(0x35, 0x35, 0x35);

QImage onBackground(const QIcon& icon, int size, const QColor& background)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(background);
    QPainter p(&img);
    icon.paint(&p, QRect(0, 0, size, size));
    return img;
}

double luminance(QRgb c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// Pixels that stand off the background as clearly as body text on a dim
// screen (contrast ratio 3 and more).
int contrastingPixels(const QImage& img, const QColor& background)
{
    const double lb = luminance(background.rgb());
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double l = luminance(img.pixel(x, y));
            if ((std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05) >= 3.0)
                ++n;
        }
    return n;
}

// Pixels plainly of another colour than the background: the picture shows,
// whatever its theme makes of contrast.
int paintedPixels(const QImage& img, const QColor& background)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (std::abs(qRed(c) - background.red()) + std::abs(qGreen(c) - background.green()) +
                    std::abs(qBlue(c) - background.blue()) >= 96)
                ++n;
        }
    return n;
}

// The actions given a picture wherever they show: every button of the tool
// bar and the zoom buttons of the status bar.
QStringList picturedActions(QToolBar& bar)
{
    QStringList names;
    for (QAction* a : bar.actions())
        if (!a->isSeparator())
            names << a->objectName();
    names << QStringLiteral("aZoomIn") << QStringLiteral("aZoomOut");
    return names;
}

struct Bar {
    QObject owner;
    MainActions actions{&owner};
    QToolBar bar;
    Bar() { actions.buildToolBar(&bar); }
};

// The tool bar drawn at a device pixel ratio, every button enabled, on the
// window colour.
QImage renderToolBar(QToolBar& bar, int ratio)
{
    for (QAction* a : bar.actions())
        a->setEnabled(true);
    // Its whole length: adjustSize() would stop at two thirds of the screen.
    bar.resize(bar.sizeHint());
    bar.show();
    QImage img(bar.size() * ratio, QImage::Format_ARGB32);
    img.setDevicePixelRatio(ratio);
    img.fill(bar.palette().window().color());
    bar.render(&img);
    bar.hide();
    return img;
}

// Share of the picture's pixels in each of 64 colour cells (4 levels a
// channel): coarse enough for anti-aliasing and another theme version, fine
// enough to tell coloured pictures from letters on plates.
std::map<int, double> colourShares(const QImage& img)
{
    std::map<int, double> shares;
    const double one = 1.0 / (img.width() * img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            shares[(qRed(c) / 64) * 16 + (qGreen(c) / 64) * 4 + qBlue(c) / 64] += one;
        }
    return shares;
}

// Every colour cell that covers a visible part of one picture is there in
// the other too, at a third of its share at least.
QString colourDifference(const std::map<int, double>& a, const std::map<int, double>& b, const char* aName,
                         const char* bName)
{
    const double visible = 0.004;
    for (const auto& [cell, share] : a) {
        const auto it = b.find(cell);
        const double other = it == b.end() ? 0.0 : it->second;
        if (share >= visible && other < share / 3)
            return QStringLiteral("colour cell %1 covers %2 % of the %3 but %4 % of the %5")
                .arg(cell)
                .arg(share * 100, 0, 'f', 2)
                .arg(QLatin1String(aName))
                .arg(other * 100, 0, 'f', 2)
                .arg(QLatin1String(bName));
    }
    return {};
}

} // namespace

TEST(ActionIcons, EveryPicturedActionShowsADrawingOfItsOwn)
{
    Bar b;
    const QStringList names = picturedActions(b.bar);
    ASSERT_GE(names.size(), 20);
    std::map<QString, QImage> seen;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QAction* a = b.actions.get(name);
        ASSERT_NE(a, nullptr);
        ASSERT_FALSE(a->icon().isNull());
        // The picture of the table: a theme's, or our drawing, never letters.
        EXPECT_EQ(onBackground(a->icon(), 16, kLight), onBackground(ActionIcons::icon(name), 16, kLight));
        for (int size : {16, 32}) {
            const QImage img = onBackground(a->icon(), size, kLight);
            EXPECT_GE(paintedPixels(img, kLight), size * size / 8) << size << " px";
        }
        // A typo in the table would give two commands one picture.
        const QImage small = onBackground(a->icon(), 16, kLight);
        for (const auto& [other, picture] : seen)
            EXPECT_NE(picture, small) << "same picture as " << other.toStdString();
        seen.emplace(name, small);
    }
}

TEST(ActionIcons, TableNamesRealActionsAndDrawingsWithoutLetters)
{
    Bar b;
    for (auto table : {ActionIcons::pictures(), ActionIcons::secondPictures()}) {
        for (const ActionPicture& p : table) {
            SCOPED_TRACE(p.action);
            EXPECT_NE(b.actions.get(QString::fromLatin1(p.action)), nullptr);
            QFile svg(ActionIcons::resourcePath(p.file));
            ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << p.file;
            const QByteArray text = svg.readAll();
            EXPECT_TRUE(text.contains("viewBox=\"0 0 16 16\"")) << p.file;
            // Letters on a plate are what these pictures replace.
            EXPECT_FALSE(text.contains("<text")) << p.file;
        }
    }
    for (const ActionPicture& p : ActionIcons::pictures())
        EXPECT_FALSE(b.actions.get(QString::fromLatin1(p.action))->icon().isNull()) << p.action;
}

TEST(ActionIcons, OwnDrawingsReadOnLightAndDarkPalettes)
{
    const QStringList files = QDir(QStringLiteral(":/actions")).entryList({QStringLiteral("*.svg")});
    ASSERT_GE(files.size(), 60);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QIcon icon(QStringLiteral(":/actions/") + file);
        for (int size : {16, 32}) {
            for (const QColor& background : {kLight, kDark}) {
                const QImage img = onBackground(icon, size, background);
                // A sixteenth of the square at least stands off the window colour:
                // a thin line tool, as a line, a little more.
                EXPECT_GE(contrastingPixels(img, background), size * size / 16)
                    << size << " px on " << background.name().toStdString();
            }
        }
    }
}

TEST(ActionIcons, StandardPicturesComeFromTheThemeWithOurDrawingBehind)
{
    Bar b;
    const QIcon ours = QIcon(ActionIcons::resourcePath("document-new"));
    const QIcon shown = b.actions.get(QStringLiteral("aNew"))->icon();
    if (QIcon::themeName() == QLatin1String("Tango")) {
        EXPECT_EQ(shown.name(), QStringLiteral("document-new"));
        // The theme has no zoom pictures: ours stand in.
        EXPECT_EQ(onBackground(b.actions.get(QStringLiteral("aZoomIn"))->icon(), 16, kLight),
                  onBackground(QIcon(ActionIcons::resourcePath("zoom-in")), 16, kLight));
    } else {
        EXPECT_EQ(onBackground(shown, 16, kLight), onBackground(ours, 16, kLight));
    }
}

TEST(ActionIcons, FacesFollowTheStateOfTheirCommand)
{
    TempDir dir;
    const QByteArray oldAppData = qgetenv("APPDATA");
    qputenv("APPDATA", dir.path().string().c_str());
    {
        ScriptedUiServices ui;
        TSettings settings(ui);
        MainWindow main(ui, settings, {q(dir.path()) + "/prog/", q(dir.path()) + "/user/"});
        QAction* run = main.action(QStringLiteral("aRunZod"));
        const QImage idle = onBackground(run->icon(), 16, kLight);
        main.SetRunState(true);
        const QImage running = onBackground(run->icon(), 16, kLight);
        EXPECT_NE(running, idle);
        EXPECT_EQ(running, onBackground(QIcon::fromTheme(QStringLiteral("process-stop"),
                                                         QIcon(ActionIcons::resourcePath("process-stop"))),
                                        16, kLight));
        main.SetRunState(false);
        EXPECT_EQ(onBackground(run->icon(), 16, kLight), idle);

        // The enabling rounds put the same face again and again: no repaint.
        QAction* hide = main.action(QStringLiteral("aHide"));
        int changes = 0;
        QObject::connect(hide, &QAction::changed, [&] { ++changes; });
        ActionIcons::setFace(hide, true);
        const QImage unhide = onBackground(hide->icon(), 16, kLight);
        ActionIcons::setFace(hide, true);
        EXPECT_EQ(changes, 1);
        ActionIcons::setFace(hide, false);
        EXPECT_NE(onBackground(hide->icon(), 16, kLight), unhide);
    }
    qputenv("APPDATA", oldAppData);
}

TEST(ActionIcons, ToolBarLooksLikeItsGoldens)
{
    ActionIcons::useDesktopTheme();
    if (QIcon::themeName() != QLatin1String("Tango"))
        GTEST_SKIP() << "the goldens show the Tango icon theme, which scripts/install-deps.sh installs";
    for (int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        Bar b;
        const QImage actual = renderToolBar(b.bar, ratio);
        const QString stem = QStringLiteral("toolbar-%1").arg(ratio * 100);
        // Kept beside the test for a look, and to replace the golden when the
        // pictures change on purpose.
        const QString keep = q(binaryDir()) + "/tests/app/" + stem + ".actual.png";
        actual.save(keep);
        const QString where = QStringLiteral(" (this run's tool bar: ") + keep + ")";
        const QImage golden(q(sourceDir() / "tests/app/golden") + "/" + stem + ".png");
        ASSERT_FALSE(golden.isNull()) << stem.toStdString() << where.toStdString();

        EXPECT_LE(std::abs(actual.width() - golden.width()), golden.width() / 10) << where.toStdString();
        EXPECT_LE(std::abs(actual.height() - golden.height()), golden.height() / 5) << where.toStdString();
        const auto a = colourShares(actual), g = colourShares(golden);
        EXPECT_EQ(colourDifference(g, a, "golden", "tool bar"), QString()) << where.toStdString();
        EXPECT_EQ(colourDifference(a, g, "tool bar", "golden"), QString()) << where.toStdString();
    }
}

} // namespace action_icons_gui_test
