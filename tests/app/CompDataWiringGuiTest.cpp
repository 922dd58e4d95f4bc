// The component data dialogs in the program: a double click on a placed
// component opens its dialog, and OK leaves one Open Component step.
#include "app/gui/MainWindow.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/commands/Placing.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace comp_data_wiring_gui_test {

using namespace rz;

TEST(CompDataWiring, DoubleClickOnAPlacedRlcOpensItsDialog)
{
    apptest::MainWindowHarness f;
    f.show(1000, 760);
    ASSERT_TRUE(OpenComponentLibrary(
        QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
    CircuitWindow* w = f.main->NewCircuit();
    QApplication::processEvents();
    CircuitDocument& doc = w->document();
    w->placing().AddComponentFromFile(QStringLiteral("RLC.SUP"), QString(), true);
    ASSERT_EQ(doc.ActiveList->Count(), 1);
    auto* rlc = dynamic_cast<TRorazodComp*>(doc.ActiveList->GetItem(0));
    ASSERT_NE(rlc, nullptr);
    doc.UnselectAll();
    const int stepsBefore = doc.UndoRedo->UndoCount();

    QString title;
    int polls = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++polls;
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg)
            return;
        title = dlg->windowTitle();
        if (auto* grid = dlg->findChild<QTableWidget*>(QStringLiteral("DataGrid")))
            grid->item(0, 2)->setText(QStringLiteral("33"));
        if (auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")))
            ok->click();
        timer.stop();
    });
    timer.start();
    const QPoint at = w->canvas().virtualToViewport(rlc->Pos);
    QTest::mouseDClick(w->canvas().viewport(), Qt::LeftButton, {}, at);
    QTest::qWaitFor([&] { return !timer.isActive() || polls > 250; }, 6000);
    timer.stop();

    EXPECT_EQ(title, QStringLiteral("Component: RLC"));
    EXPECT_EQ(rlc->GetDataValue(1), 33);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), stepsBefore + 1);
    ASSERT_NE(doc.UndoRedo->UndoHead(), nullptr);
    EXPECT_EQ(doc.UndoRedo->UndoHead()->Kind, ukOpenComponent);
    CloseComponentLibrary();
}

} // namespace comp_data_wiring_gui_test
