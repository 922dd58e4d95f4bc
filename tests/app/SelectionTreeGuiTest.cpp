// The side bar's selection tree in the program: a single click on a leaf
// places nothing; a double click places the part at the window's place
// point, asking first when it would land on another part; a drag places it
// where it is dropped.
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/commands/Placing.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace selection_tree_gui_test {

using namespace rz;

namespace {

struct Fixture : apptest::MainWindowHarness {
    CircuitWindow* w = nullptr;
    TRorazodComp* switchPart = nullptr;
    Fixture()
    {
        show(1100, 760);
        EXPECT_TRUE(OpenComponentLibrary(
            QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
        w = main->NewCircuit();
        QApplication::processEvents();
        // A switch, clicked last: the place point lies on it.
        w->placing().AddComponentFromFile(QStringLiteral("TSWITCH.SUP"), QString(), true);
        switchPart = dynamic_cast<TRorazodComp*>(doc().ActiveList->GetItem(0));
        EXPECT_NE(switchPart, nullptr);
        if (switchPart) {
            const QPoint at = w->canvas().virtualToViewport(switchPart->Pos);
            QTest::mouseClick(w->canvas().viewport(), Qt::LeftButton, {}, at);
        }
        // The click stands alone: the tree's first click is not its second.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        ui.clear();
        main->sideBar()->Pages()->setCurrentIndex(0);
        QApplication::processEvents();
    }
    ~Fixture() { CloseComponentLibrary(); }
    CircuitDocument& doc() { return w->document(); }
    QTreeWidget& tree() { return *main->sideBar()->SelectionTree(); }
    // The leaf "Resistor" of "Branch Linear", opened and scrolled to.
    QPoint resistorLeaf()
    {
        for (int i = 0; i < tree().topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree().topLevelItem(i);
            if (top->text(0) != QLatin1String("Branch Linear"))
                continue;
            top->setExpanded(true);
            for (int k = 0; k < top->childCount(); ++k)
                if (top->child(k)->text(0) == QLatin1String("Resistor")) {
                    tree().scrollToItem(top->child(k));
                    QApplication::processEvents();
                    return tree().visualItemRect(top->child(k)).center();
                }
        }
        ADD_FAILURE() << "no Resistor leaf";
        return {};
    }
    int overlapQuestions() const
    {
        int n = 0;
        for (const auto& q : ui.questions())
            n += q.text.startsWith(QLatin1String("Sub-circuits overlap."));
        return n;
    }
};

} // namespace

TEST(SelectionTree, ASingleClickPlacesNothing)
{
    Fixture f;
    ASSERT_EQ(f.doc().ActiveList->Count(), 1);
    const QPoint leaf = f.resistorLeaf();
    QTest::mouseClick(f.tree().viewport(), Qt::LeftButton, {}, leaf);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    EXPECT_EQ(f.doc().ActiveList->Count(), 1);
    EXPECT_EQ(f.overlapQuestions(), 0);
}

TEST(SelectionTree, ADoubleClickOnTopOfAPartAsksFirst)
{
    Fixture f;
    const QPoint leaf = f.resistorLeaf();
    // The user picks the leaf, then double-clicks it.
    QTest::mouseClick(f.tree().viewport(), Qt::LeftButton, {}, leaf);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // No: nothing lands on the switch.
    f.ui.queueResult(ModalResult::No);
    QTest::mouseDClick(f.tree().viewport(), Qt::LeftButton, {}, leaf);
    QApplication::processEvents();
    EXPECT_EQ(f.overlapQuestions(), 1);
    EXPECT_EQ(f.doc().ActiveList->Count(), 1);
    // Yes: the user wants it there.
    f.ui.clear();
    f.ui.queueResult(ModalResult::Yes);
    QTest::mouseDClick(f.tree().viewport(), Qt::LeftButton, {}, leaf);
    QApplication::processEvents();
    EXPECT_EQ(f.overlapQuestions(), 1);
    ASSERT_EQ(f.doc().ActiveList->Count(), 2);
    EXPECT_EQ(static_cast<TRorazodComp*>(f.doc().ActiveList->GetItem(1))->SupportName, QStringLiteral("RESISTOR"));
}

TEST(SelectionTree, ADropPlacesThePartWhereItFalls)
{
    Fixture f;
    f.resistorLeaf();
    QWidget* vp = f.w->canvas().viewport();
    const QPoint free = f.w->canvas().virtualToViewport(f.switchPart->Pos) + QPoint(0, 150);
    QMimeData mime;
    mime.setData(QString::fromLatin1(kSelectionItemMime), QByteArrayLiteral("popC_RESISTOR"));
    QDragEnterEvent enter(free, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(free), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(vp, &drop);
    QApplication::processEvents();
    ASSERT_EQ(f.doc().ActiveList->Count(), 2);
    auto* placed = static_cast<TRorazodComp*>(f.doc().ActiveList->GetItem(1));
    EXPECT_EQ(placed->SupportName, QStringLiteral("RESISTOR"));
    EXPECT_EQ(placed->Pos, TGrafix::SnapPt(f.w->canvas().viewportToVirtual(free), 10));
    EXPECT_EQ(f.overlapQuestions(), 0);
}

} // namespace selection_tree_gui_test
