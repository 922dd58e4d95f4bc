// The program windows made at start-up: the vector icon editor is one of
// them, reached by the "Vector Editor" command, painted on the circuits'
// background setting.
#include "tests/app/MainWindowFixture.h"

#include "app/gui/ProgramWindows.h"
#include "dialogs/icons/gui/VectorForm.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace rz;

TEST(ProgramWindows, TheVectorEditorIsMadeAtStartUpAndServesItsCommand)
{
    apptest::MainWindowHarness f;
    f.show(900, 700);
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    TVectorForm* form = Singletons().VectorEditor;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vector graphic editor"));
    EXPECT_EQ(form->parentWidget(), f.main.get());
    EXPECT_FALSE(form->isVisible());

    // The background setting is read at every paint: a change shows at once.
    f.settings->Back = 0x00FFFFu;  // yellow in the settings' byte order
    EXPECT_EQ(form->background(), QColor(255, 255, 0));
    f.settings->Back = 0xFF000005u;  // the system window colour
    EXPECT_EQ(form->background(), QColor(Qt::white));

    // The command runs the one editor, modally, in file mode.
    EXPECT_FALSE(f.main->missingActions().contains(QStringLiteral("aVectorEditor")));
    QWidget* shown = nullptr;
    QTimer::singleShot(0, [&shown] {
        shown = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QDialog*>(shown))
            d->reject();
    });
    f.action("aVectorEditor")->trigger();
    EXPECT_EQ(shown, form);
    EXPECT_EQ(f.main->findChildren<QDialog*>(QStringLiteral("VectorForm")).size(), 1);

    windows.reset();
    EXPECT_EQ(Singletons().VectorEditor, nullptr);
}

// Starting the program (the main window shown, then the windows made at
// start-up) puts no line of an editor a view does not own on the error
// output: every grid's editors are opened and closed by the grid they are in.
TEST(ProgramWindows, StartingSaysNothingOfEditorsOfOtherViews)
{
    static QStringList said;
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
    {
        apptest::MainWindowHarness f;
        f.show(900, 700);
        auto windows = std::make_unique<SingletonWindows>(*f.main);
        for (int k = 0; k < 5; ++k)
            QApplication::processEvents();
        windows.reset();
    }
    qInstallMessageHandler(previous);
    QStringList editors;
    for (const QString& line : said)
        if (line.contains(QStringLiteral("does not belong to this view")))
            editors << line;
    EXPECT_EQ(editors.join('\n').toStdString(), "");
}

} // namespace
