// The component data dialogs in the program: a double click on a placed
// component opens its dialog, and OK leaves one Open Component step; what is
// typed goes into the cell clicked; Cancel leaves the part as it was.
#include "app/gui/MainWindow.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/commands/Placing.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/MouseEditing.h"
#include "dialogs/compdata/gui/KindDataForms.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "runs/gui/MyChart.h"
#include "tests/app/MainWindowFixture.h"
#include "transformers/bctran/BctranComp.h"
#include "dialogs/bctran/gui/BcTranForm.h"
#include "transformers/hybrid/XfmrComp.h"
#include "dialogs/hybrid/gui/XfmrForm.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer.isActive() || polls > 250; }, 6000));
    timer.stop();

    EXPECT_EQ(title, QStringLiteral("Component: RLC"));
    EXPECT_EQ(rlc->GetDataValue(1), 33);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), stepsBefore + 1);
    ASSERT_NE(doc.UndoRedo->UndoHead(), nullptr);
    EXPECT_EQ(doc.UndoRedo->UndoHead()->Kind, ukOpenComponent);
    CloseComponentLibrary();
}

// Runs `drive` inside the first modal dialog that `open` shows; false when
// none showed.
bool onModal(const std::function<void()>& open, const std::function<void(QWidget&)>& drive)
{
    bool seen = false;
    int polls = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) {
            if (++polls > 300)
                timer.stop();
            return;
        }
        timer.stop();
        seen = true;
        drive(*dlg);
    });
    timer.start();
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 8000));
    timer.stop();
    return seen;
}

// A circuit window of the program with the standard library open.
struct LibraryWindow {
    apptest::MainWindowHarness f;
    CircuitWindow* w = nullptr;
    LibraryWindow()
    {
        f.show(1000, 760);
        EXPECT_TRUE(OpenComponentLibrary(
            QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
        w = f.main->NewCircuit();
        QApplication::processEvents();
    }
    ~LibraryWindow() { CloseComponentLibrary(); }
    CircuitDocument& doc() { return w->document(); }
    // Places a library part as the selection menu does: selected, the
    // pointer over it.
    TRorazodComp* place(const char* sup)
    {
        w->placing().AddComponentFromFile(QString::fromLatin1(sup), QString(), true);
        auto* c = dynamic_cast<TRorazodComp*>(doc().ActiveList->GetItem(doc().ActiveList->Count() - 1));
        if (c)
            QTest::mouseMove(w->canvas().viewport(), at(*c));
        return c;
    }
    QPoint at(const TRorazodComp& c) { return w->canvas().virtualToViewport(c.Pos); }
    void doubleClick(const TRorazodComp& c) { QTest::mouseDClick(w->canvas().viewport(), Qt::LeftButton, {}, at(c)); }
};

// A click on a grid's cell, handed by the window system to whatever lies
// there (an open editor or the grid).
void clickCell(QTableWidget& grid, int row, int col)
{
    const QPoint p = grid.visualRect(grid.model()->index(row, col)).center();
    QWidget* under = grid.viewport()->childAt(p);
    QWidget* target = under ? under : grid.viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(grid.viewport(), p));
}

// Keys to whatever has the focus, one after the other with no pause, then Enter.
void typeInto(QWidget& dlg, const char* text)
{
    for (const char* c = text; *c; ++c)
        QTest::keyClick(dlg.focusWidget(), *c);
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
}

// A picture of a window for a reader to look at: saved in the folder
// RZ_SHOTS names, when it is set.
void SaveShot(QWidget& w, const char* name)
{
    const QString folder = qEnvironmentVariable("RZ_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    w.grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

QPushButton* buttonOf(QWidget& dlg, const QString& text)
{
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

// A combo box set from the keyboard, as a user steps through its items.
void choose(QComboBox* box, const char* text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int k = 0; k < box->count() && box->currentText() != QLatin1String(text); ++k)
        QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QLatin1String(text));
}

// A combo box's item picked in its open list with the keys and Enter: one
// choice, where stepping through the closed box makes one at each step.
void pickFromList(QComboBox* box, const char* text)
{
    const int index = box->findText(QLatin1String(text));
    ASSERT_GE(index, 0) << text;
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    QTest::keyClick(list, Qt::Key_Home);
    for (int k = 0; k < index; ++k)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
}

TEST(CompDataWiring, ADoubleClickOpensAPartJustPlacedAndStillSelected)
{
    LibraryWindow lw;
    TRorazodComp* rlc = lw.place("RLC.SUP");
    ASSERT_NE(rlc, nullptr);
    ASSERT_TRUE(rlc->Selected);
    const QPoint placedAt = rlc->Pos;
    QString title;
    EXPECT_TRUE(onModal([&] { lw.doubleClick(*rlc); },
                        [&](QWidget& dlg) {
                            title = dlg.windowTitle();
                            QTest::mouseClick(buttonOf(dlg, "Cancel"), Qt::LeftButton);
                        }));
    EXPECT_EQ(title, QStringLiteral("Component: RLC"));
    EXPECT_FALSE(lw.w->mouse().Editor().Tracking());
    EXPECT_EQ(rlc->Pos, placedAt);
}

// What a user types goes into the cell clicked, however fast it comes: a
// click, the keys and Enter with no pause between them.
TEST(CompDataWiring, TypingAtOnceGoesIntoTheClickedCell)
{
    LibraryWindow lw;
    TRorazodComp* source = lw.place("AC1PH.SUP");
    ASSERT_NE(source, nullptr);
    lw.doc().UnselectAll();
    const struct {
        const char* row;
        const char* typed;
    } steps[] = {
        {"Amp", "55"},  // the highlighted cell, its editor not open yet
        {"f", "60"},    // another row
        {"Pha", "7"},   // the row Enter moved to: its editor is open
    };
    QStringList shown;
    ASSERT_TRUE(onModal([&] { lw.doubleClick(*source); },
                        [&](QWidget& dlg) {
                            auto* grid = dlg.findChild<QTableWidget*>(QStringLiteral("DataGrid"));
                            ASSERT_NE(grid, nullptr);
                            const auto rowOf = [grid](const char* name) {
                                for (int r = 0; r < grid->rowCount(); ++r)
                                    if (grid->item(r, 0)->text() == QLatin1String(name))
                                        return r;
                                return -1;
                            };
                            for (const auto& s : steps) {
                                clickCell(*grid, rowOf(s.row), 2);
                                typeInto(dlg, s.typed);
                            }
                            for (const auto& s : steps)
                                shown << grid->item(rowOf(s.row), 2)->text();
                            QTest::mouseClick(buttonOf(dlg, "OK"), Qt::LeftButton);
                            // A value refused keeps it open.
                            if (dlg.isVisible())
                                dlg.close();
                        }));
    EXPECT_EQ(shown, (QStringList{"55", "60", "7"}));
    EXPECT_EQ(source->GetDataValue(2), 55);
    EXPECT_EQ(source->GetDataValue(3), 60);
    EXPECT_EQ(source->GetDataValue(4), 7);
}

// Cancel leaves a transformer as it was: its icon, nodes and data, and no
// step to undo.
TEST(CompDataWiring, CancelLeavesATransformerAsItWas)
{
    // As the program does at its start: the transformers' own classes.
    RegisterBctranClass();
    RegisterXfmrClass();
    for (const char* sup : {"BCTRAN3.SUP", "XFMR.SUP"}) {
        SCOPED_TRACE(sup);
        LibraryWindow lw;
        TRorazodComp* t = lw.place(sup);
        ASSERT_NE(t, nullptr);
        lw.doc().UnselectAll();
        lw.doc().SetModified(false);
        const std::unique_ptr<TRorazodObject> before = t->Clone();
        const int nodes = t->NodeCount();
        const int steps = lw.doc().UndoRedo->UndoCount();
        EXPECT_TRUE(onModal([&] { lw.doubleClick(*t); },
                            [&](QWidget& dlg) { QTest::mouseClick(buttonOf(dlg, "Cancel"), Qt::LeftButton); }));
        EXPECT_TRUE(t->SameAs(*before));
        EXPECT_EQ(t->NodeCount(), nodes);
        EXPECT_EQ(lw.doc().UndoRedo->UndoCount(), steps);
        EXPECT_FALSE(lw.doc().IsModified);
    }
}

// View on a data dialog shows the program's chart window, with the tools
// of that window, on the dialog's curve.
TEST(CompDataWiring, ViewShowsTheChartWindow)
{
    LibraryWindow lw;
    TRorazodComp* r = lw.place("NLINRES.SUP");
    ASSERT_NE(r, nullptr);
    lw.doc().UnselectAll();
    QString chartTitle, legend;
    int shapes = -1;
    PointRec last;
    ASSERT_TRUE(onModal([&] { lw.doubleClick(*r); },
                        [&](QWidget& dlg) {
                            auto* tabs = dlg.findChild<QTabWidget*>(QStringLiteral("pcComponent"));
                            ASSERT_NE(tabs, nullptr);
                            QTabBar* bar = tabs->tabBar();
                            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
                            QTest::mouseClick(buttonOf(dlg, "Add"), Qt::LeftButton);
                            // A point typed in, each value ended by Enter:
                            // the dialog stays open.
                            auto* points = dlg.findChild<QTableWidget*>(QStringLiteral("PointsGrid"));
                            ASSERT_NE(points, nullptr);
                            for (const auto& [col, typed] : {std::pair{0, "1"}, std::pair{1, "2"}}) {
                                clickCell(*points, 0, col);
                                typeInto(dlg, typed);
                            }
                            ASSERT_TRUE(dlg.isVisible());
                            QTimer chart;
                            chart.setInterval(20);
                            QObject::connect(&chart, &QTimer::timeout, [&] {
                                QWidget* top = QApplication::activeModalWidget();
                                if (!top || top == &dlg)
                                    return;
                                chart.stop();
                                auto* w = dynamic_cast<TChartForm*>(top);
                                if (!w) {
                                    top->close();
                                    return;
                                }
                                chartTitle = w->windowTitle();
                                shapes = w->Shapes().Count();
                                if (shapes > 0) {
                                    legend = w->Shapes().GetItem(0).Legend();
                                    last = w->Shapes().GetItem(0).GetFloatPoint(
                                        w->Shapes().GetItem(0).NumPoints() - 1);
                                }
                                QTest::mouseClick(w->Button1, Qt::LeftButton);
                            });
                            chart.start();
                            QTest::mouseClick(buttonOf(dlg, "View"), Qt::LeftButton);
                            chart.stop();
                            QTest::mouseClick(buttonOf(dlg, "Cancel"), Qt::LeftButton);
                        }));
    EXPECT_EQ(chartTitle, QStringLiteral("View Charts"));
    EXPECT_EQ(shapes, 1);
    EXPECT_EQ(legend, QStringLiteral("Nonlin"));
    EXPECT_EQ(last, (PointRec{1, 2}));
}


// View in the Characteristic page of a part's dialog: the chart window as
// it shows, looked at by `inspect` before Done closes it.
void viewCharacteristic(LibraryWindow& lw, const TRorazodComp& part, const std::function<void(TChartForm&)>& inspect)
{
    bool shown = false;
    ASSERT_TRUE(onModal([&] { lw.doubleClick(part); },
                        [&](QWidget& dlg) {
                            auto* tabs = dlg.findChild<QTabWidget*>(QStringLiteral("pcComponent"));
                            ASSERT_NE(tabs, nullptr);
                            QTabBar* bar = tabs->tabBar();
                            int page = -1;
                            for (int i = 0; i < bar->count(); ++i)
                                if (bar->tabText(i).remove(QLatin1Char('&')) == QLatin1String("Characteristic"))
                                    page = i;
                            ASSERT_GE(page, 0);
                            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
                            QTimer chart;
                            chart.setInterval(20);
                            QObject::connect(&chart, &QTimer::timeout, [&] {
                                QWidget* top = QApplication::activeModalWidget();
                                if (!top || top == &dlg)
                                    return;
                                chart.stop();
                                if (auto* w = dynamic_cast<TChartForm*>(top)) {
                                    shown = true;
                                    inspect(*w);
                                    QTest::mouseClick(w->Button1, Qt::LeftButton);
                                } else {
                                    top->close();
                                }
                            });
                            chart.start();
                            QTest::mouseClick(buttonOf(dlg, "View"), Qt::LeftButton);
                            chart.stop();
                            QTest::mouseClick(buttonOf(dlg, "Cancel"), Qt::LeftButton);
                        }));
    EXPECT_TRUE(shown);
}

// View of an arrester's characteristic (its typical data: a quarter of a
// million volts across) and of a characteristic within +-1, one after the
// other in both orders: each chart shows its whole curve with a bounded
// number of labels and ticks (the axes once made an item per tick of the
// previous chart's interval, and the window froze).
TEST(CompDataWiring, ViewOfWideAndNarrowCharacteristicsInEitherOrder)
{
    LibraryWindow lw;
    TRorazodComp* mov = lw.place("MOVN.SUP");
    ASSERT_NE(mov, nullptr);
    ASSERT_EQ(mov->Nonlin.PointCount(), 9);
    lw.doc().UnselectAll();
    lw.doc().PlacePoint = mov->Pos + QPoint(200, 0);
    TRorazodComp* unit = lw.place("NLINRES.SUP");
    ASSERT_NE(unit, nullptr);
    unit->Nonlin.SetPointCount(2);
    unit->Nonlin.SetValue(1, TValue::Number(-1));
    unit->Nonlin.SetValue(2, TValue::Number(-1));
    unit->Nonlin.SetValue(3, TValue::Number(1));
    unit->Nonlin.SetValue(4, TValue::Number(1));
    lw.doc().UnselectAll();
    QApplication::processEvents();

    struct Seen {
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        size_t labels = 0, ticks = 0;
        QAbstractAxis::AxisType type{};
    };
    const auto look = [&](const TRorazodComp& part) {
        Seen s;
        viewCharacteristic(lw, part, [&](TChartForm& chart) {
            QApplication::processEvents();
            auto* b = qobject_cast<QValueAxis*>(&chart.BottomAxis());
            auto* l = qobject_cast<QValueAxis*>(&chart.LeftAxis());
            ASSERT_TRUE(b && l);
            s = {b->min(), b->max(), l->min(), l->max(),
                 chart.BottomLabels().size() + chart.LeftLabels().size(), chart.BottomMinorTicks().size()};
            EXPECT_EQ(b->tickType(), QValueAxis::TicksFixed);
            EXPECT_EQ(l->tickType(), QValueAxis::TicksFixed);
        });
        return s;
    };
    for (const TRorazodComp* part : {mov, unit, mov, unit}) {
        const bool wide = part == mov;
        SCOPED_TRACE(wide ? "arrester" : "+-1");
        const Seen s = look(*part);
        // The arrester's points mirrored through the origin; +-1 as typed.
        EXPECT_EQ(s.xMin, wide ? -20000 : -1);
        EXPECT_EQ(s.xMax, wide ? 20000 : 1);
        EXPECT_NEAR(s.yMax, wide ? 247520 : 1, 1e-6);
        EXPECT_NEAR(s.yMin, wide ? -247520 : -1, 1e-6);
        EXPECT_GE(s.labels, 4u);
        EXPECT_LE(s.labels, 60u);
        EXPECT_LE(s.ticks, 200u);
    }
}


// OK on a BCTRAN transformer's dialog without an engine: the user is told
// that no engine is set, where to set one, and that Run Solver needs no
// punch file; no engine run is reported.
TEST(CompDataWiring, BctranOkWithoutAnEngineSaysWhy)
{
    RegisterBctranClass();
    LibraryWindow lw;
    ASSERT_TRUE(lw.f.settings->Zod_Cmd.isEmpty());
    TRorazodComp* t = lw.place("BCTRAN3.SUP");
    ASSERT_NE(t, nullptr);
    lw.doc().UnselectAll();
    lw.f.ui.clear();
    // The name the dialog asks for when none is typed.
    lw.f.ui.queueInput(QStringLiteral("T1"));
    ASSERT_TRUE(onModal([&] { lw.doubleClick(*t); },
                        [&](QWidget& dlg) {
                            // Two windings: the one short-circuit test of the
                            // defaults is all a model needs.
                            if (auto* f = dynamic_cast<TBcTranForm*>(&dlg))
                                choose(f->cbNumWindings, "2");
                            QTest::mouseClick(buttonOf(dlg, "OK"), Qt::LeftButton);
                            if (dlg.isVisible())
                                dlg.close();
                        }));
    QStringList asked;
    for (const auto& q : lw.f.ui.questions())
        asked << q.text;
    const QString all = asked.join("|");
    EXPECT_TRUE(all.contains("No Zod engine is set up")) << all.toStdString();
    EXPECT_TRUE(all.contains("Tools > Options > Preferences")) << all.toStdString();
    EXPECT_TRUE(all.contains("Run Solver (Ctrl+F2)")) << all.toStdString();
    EXPECT_FALSE(all.contains("Error in generating")) << all.toStdString();
    EXPECT_NE(lw.f.main->statusLabel()->text(), QStringLiteral("Zod finished"));
}

// What a transformer draws: each icon element's visibility and pen, each
// node's state.
struct IconState {
    std::vector<std::pair<bool, int>> elements;
    std::vector<std::tuple<bool, int, int>> nodes;
    bool operator==(const IconState&) const = default;
};

IconState iconState(const TRorazodComp& c)
{
    IconState s;
    const TIconElementList& elements = c.Image.Icon().Elements;
    for (int i = 0; i < elements.Count(); ++i) {
        const TIconElement* e = elements.GetItem(i);
        const auto* shape = dynamic_cast<const TIconShape*>(e);
        s.elements.emplace_back(e->Visible, shape ? shape->PenWidth : -1);
    }
    for (int n = 1; n <= c.NodeCount(); ++n)
        s.nodes.emplace_back(bool(c.GetNode(n)->Enabled), int(c.GetNode(n)->NumPhases), int(c.GetNode(n)->PhaseIndex));
    return s;
}

// The lines that reach a node's place: visible ones only to enabled nodes
// outside the part, and every such node has one; the node's own line is
// shown just then, as wide as its phases.
void expectLinesOnlyToEnabledNodes(const TRorazodComp& c)
{
    const TIconElementList& elements = c.Image.Icon().Elements;
    for (int n = 1; n <= c.NodeCount(); ++n) {
        const TNode* node = c.GetNode(n);
        const bool outside = node->Enabled && !node->Internal;
        bool reached = false;
        for (int i = 0; i < elements.Count(); ++i) {
            const auto* shape = dynamic_cast<const TIconShape*>(elements.GetItem(i));
            if (!shape)
                continue;
            if (shape->Visible &&
                std::find(shape->Points.begin(), shape->Points.end(), node->Position) != shape->Points.end())
                reached = true;
            if (shape->Kind == 8 && shape->Tag == n) {
                EXPECT_EQ(bool(shape->Visible), outside) << "line of node " << n;
                if (outside) {
                    EXPECT_EQ(shape->PenWidth, std::min<int>(node->NumPhases, 3)) << "line of node " << n;
                }
            }
        }
        EXPECT_EQ(reached, outside) << "node " << n;
    }
}

// A BCTRAN transformer set to three windings and back to two in its dialog
// draws what one set to two windings at once draws: no line to the
// tertiary's terminal or neutral is left.
TEST(CompDataWiring, ABctranBackToTwoWindingsDrawsAsATwoWindingOne)
{
    RegisterBctranClass();
    struct Case {
        const char *phases, *primary, *secondary, *tertiary;
    };
    const Case cases[] = {
        {"3", "Y", "Y", "Y"},
        {"3", "D", "Y", "D"},
        {"3", "A", "A", "Y"},
        {"1", "1W", "1W", "1W"},
    };
    // One pass of the dialog: the structure chosen with the keys, OK, and
    // No to the model question.
    const auto edit = [](LibraryWindow& lw, TRorazodComp& t, const Case& c, const char* windings,
                         const char* name) {
        lw.f.ui.queueResult(ModalResult::No);
        ASSERT_TRUE(onModal([&] { lw.doubleClick(t); },
                            [&](QWidget& dlg) {
                                auto* f = dynamic_cast<TBcTranForm*>(&dlg);
                                ASSERT_NE(f, nullptr);
                                choose(f->cbNumPhases, c.phases);
                                choose(f->cbNumWindings, windings);
                                choose(f->cbCoupH, c.primary);
                                choose(f->cbCoupL, c.secondary);
                                if (f->cbCoupT->isVisible())
                                    choose(f->cbCoupT, c.tertiary);
                                for (int r = 1; r < f->sgShortPos->rowCount(); ++r)
                                    for (int col = 1; col <= 3; ++col)
                                        f->sgShortPos->setItem(r, col,
                                                               new QTableWidgetItem(QString::number(10 * r + col)));
                                if (name) {
                                    f->eName->setFocus();
                                    QTest::keyClicks(f->eName, QLatin1String(name));
                                }
                                QTest::mouseClick(buttonOf(dlg, "OK"), Qt::LeftButton);
                                EXPECT_FALSE(dlg.isVisible());
                                if (dlg.isVisible())
                                    dlg.close();
                            }));
        lw.doc().UnselectAll();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phases) + " phases, " + c.primary + "-" + c.secondary);
        IconState twoAtOnce;
        {
            LibraryWindow lw;
            TRorazodComp* t = lw.place("BCTRAN3.SUP");
            ASSERT_NE(t, nullptr);
            lw.doc().UnselectAll();
            edit(lw, *t, c, "2", "T2");
            expectLinesOnlyToEnabledNodes(*t);
            twoAtOnce = iconState(*t);
        }
        LibraryWindow lw;
        TRorazodComp* t = lw.place("BCTRAN3.SUP");
        ASSERT_NE(t, nullptr);
        lw.doc().UnselectAll();
        edit(lw, *t, c, "3", "T3");
        expectLinesOnlyToEnabledNodes(*t);
        EXPECT_TRUE(t->GetNode(5)->Enabled);
        edit(lw, *t, c, "2", nullptr);
        EXPECT_FALSE(t->GetNode(5)->Enabled);
        EXPECT_FALSE(t->GetNode(6)->Enabled);
        expectLinesOnlyToEnabledNodes(*t);
        EXPECT_TRUE(iconState(*t) == twoAtOnce);
    }
}

// A hybrid transformer set to three or four windings and back to two in its
// dialog draws what one set to two windings at once draws: a line to each
// node it has, as wide as the node's phases, none to the tertiary's or
// quaternary's terminal and neutral, none to hidden core nodes.
TEST(CompDataWiring, AHybridTransformerBackToTwoWindingsDrawsAsATwoWindingOne)
{
    RegisterXfmrClass();
    struct Case {
        const char* windings;
        const char* connections[4];
        bool extNeutral, hideCore;
    };
    const Case cases[] = {
        {"3", {"Y", "Y", "Y", "Y"}, false, false},
        {"3", {"D", "Y", "D", "Y"}, true, false},
        {"4", {"Y", "D", "Y", "Y"}, false, true},
        {"4", {"A", "A", "D", "Y"}, true, true},
    };
    // One pass of the dialog: the windings chosen with the keys, each
    // connection in the box its grid cell opens, the options ticked as the
    // case has them, OK.
    const auto edit = [](LibraryWindow& lw, TRorazodComp& t, const Case& c, const char* windings) {
        ASSERT_TRUE(onModal([&] { lw.doubleClick(t); },
                            [&](QWidget& dlg) {
                                auto* f = dynamic_cast<TXFMRForm*>(&dlg);
                                ASSERT_NE(f, nullptr);
                                choose(static_cast<QComboBox*>(f->widget(QStringLiteral("cbNumWindings"))), windings);
                                QTableWidget* ratings = f->grid(QStringLiteral("sgRatingsConnections"));
                                for (int w = 1; w <= QByteArray(windings).toInt(); ++w) {
                                    clickCell(*ratings, 3, w);
                                    ASSERT_TRUE(f->cbConn->isVisible());
                                    pickFromList(f->cbConn, c.connections[w - 1]);
                                }
                                for (const auto& [name, on] : {std::pair{"cbExtNeutral", c.extNeutral},
                                                               std::pair{"cbHideCoreNodes", c.hideCore}}) {
                                    auto* box = static_cast<QAbstractButton*>(f->widget(QLatin1String(name)));
                                    // On its box, not beside its caption.
                                    if (box->isChecked() != on)
                                        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                                    EXPECT_EQ(box->isChecked(), on) << name;
                                }
                                QTableWidget* shorts = f->grid(QStringLiteral("sgShortPos"));
                                for (int r = 1; r < shorts->rowCount(); ++r)
                                    for (int col = 1; col <= 3; ++col)
                                        shorts->setItem(r, col, new QTableWidgetItem(
                                                                    QString::number(col == 1 ? 10 + r : col == 2 ? 30 : 90)));
                                QTest::mouseClick(f->OKBtn, Qt::LeftButton);
                                EXPECT_FALSE(dlg.isVisible());
                                if (dlg.isVisible())
                                    dlg.close();
                            }));
        lw.doc().UnselectAll();
        // The transformer is the one the case describes.
        const auto* x = dynamic_cast<const TRorazodXFMR*>(&t);
        ASSERT_NE(x, nullptr);
        const int n = QByteArray(windings).toInt();
        ASSERT_EQ(x->Record.NumWindings, n);
        for (int w = 0; w < n; ++w)
            EXPECT_EQ(QByteArrayView("YDAZ").at(x->Record.Coupl[size_t(w)]), c.connections[w][0]) << "winding " << w + 1;
        EXPECT_EQ(x->Record.ExtNeutral, c.extNeutral);
        EXPECT_EQ(x->Record.HideCoreNodes, c.hideCore);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.windings) + " windings, " + c.connections[0] + "-" + c.connections[1] +
                     (c.extNeutral ? ", external neutrals" : "") + (c.hideCore ? ", core hidden" : ""));
        IconState twoAtOnce;
        {
            LibraryWindow lw;
            TRorazodComp* t = lw.place("XFMR.SUP");
            ASSERT_NE(t, nullptr);
            lw.doc().UnselectAll();
            edit(lw, *t, c, "2");
            expectLinesOnlyToEnabledNodes(*t);
            twoAtOnce = iconState(*t);
        }
        LibraryWindow lw;
        TRorazodComp* t = lw.place("XFMR.SUP");
        ASSERT_NE(t, nullptr);
        lw.doc().UnselectAll();
        edit(lw, *t, c, c.windings);
        expectLinesOnlyToEnabledNodes(*t);
        EXPECT_TRUE(t->GetNode(5)->Enabled);
        EXPECT_EQ(bool(t->GetNode(9)->Enabled), c.windings[0] == '4');
        edit(lw, *t, c, "2");
        for (int n : {5, 6, 9, 10})
            EXPECT_FALSE(t->GetNode(n)->Enabled) << "node " << n;
        expectLinesOnlyToEnabledNodes(*t);
        EXPECT_TRUE(iconState(*t) == twoAtOnce);
    }
}

// A saturable three-phase transformer set to D/Y in its dialog draws its
// new connection: a lead to each node it keeps, as wide as the node's
// phases (the primary's and secondary's three-phase leads among them), none
// to the neutrals and the tertiary it lost, and the D and Y marks. Right
// after the dialog the first click on its primary terminal starts a wire
// there and the next click ends it.
TEST(CompDataWiring, ASaturableTransformerSetToDeltaWyeDrawsItAndTakesAWireAtOnce)
{
    LibraryWindow lw;
    TRorazodComp* t = lw.place("SATTRAFO.SUP");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(onModal([&] { lw.doubleClick(*t); },
                        [&](QWidget& dlg) {
                            auto* f = dynamic_cast<TSatTrafoDataForm*>(&dlg);
                            ASSERT_NE(f, nullptr);
                            choose(f->cbCoup[0], "D");
                            choose(f->cbCoup[1], "Y");
                            QTest::mouseClick(buttonOf(dlg, "OK"), Qt::LeftButton);
                            EXPECT_FALSE(dlg.isVisible());
                            if (dlg.isVisible())
                                dlg.close();
                        }));
    EXPECT_EQ(std::lround(std::fabs(t->GetDataValue(8)) / 1000), 2);
    EXPECT_EQ(std::lround(std::fabs(t->GetDataValue(12)) / 1000), 1);
    expectLinesOnlyToEnabledNodes(*t);
    for (int n : {1, 2})
        EXPECT_TRUE(t->GetNode(n)->Enabled && t->GetNode(n)->NumPhases == 3) << "node " << n;
    for (int n : {4, 6, 7})
        EXPECT_FALSE(t->GetNode(n)->Enabled) << "node " << n;
    // The marks shown: D on the primary, Y on the secondary, nothing else.
    QStringList marks;
    const TIconElementList& elements = t->Image.Icon().Elements;
    for (int i = 0; i < elements.Count(); ++i)
        if (const auto* x = dynamic_cast<const TIconText*>(elements.GetItem(i)); x && x->Visible && x->Tag > 0)
            marks << x->Text + QLatin1Char('@') + QString::number(x->PosX);
    EXPECT_EQ(marks, (QStringList{"Y@5", "D@-5"}));

    QWidget* viewport = lw.w->canvas().viewport();
    const int wires = lw.doc().ActiveList->Count();
    const QPoint terminal = t->GetNodePos(1);
    const QPoint from = lw.w->canvas().virtualToViewport(terminal);
    const QPoint to = from - QPoint(80, 0);
    QTest::mouseMove(viewport, from);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, from);
    EXPECT_TRUE(QTest::qWaitFor([&] { return lw.w->mouse().Editor().Tracking(); }, 3000))
        << "the first click on the terminal starts no wire";
    QTest::mouseMove(viewport, to);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, to);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lw.w->mouse().Editor().Tracking(); }, 3000));
    ASSERT_EQ(lw.doc().ActiveList->Count(), wires + 1);
    const auto* wire = dynamic_cast<const TRorazodConn*>(lw.doc().ActiveList->GetItem(wires));
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(wire->End1, terminal);
    EXPECT_EQ(wire->End2, TGrafix::SnapPt(lw.w->canvas().viewportToVirtual(to), 10));
    EXPECT_EQ(wire->NumPhases, 3);
    SaveShot(*lw.w, "item5-sattrafo-delta-wye.png");
}

} // namespace comp_data_wiring_gui_test
