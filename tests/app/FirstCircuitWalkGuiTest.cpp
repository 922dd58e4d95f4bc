// The help book's "Your first circuit", followed step by step through the
// shown main window's own menus, mouse and keys: the components its step 2
// names are chosen from the selection menu, the wires of step 3 are made by
// clicks on the nodes, the data rows of step 4 are found in the dialogs as
// the page names them, the settings of step 5 are typed, and step 6 saves
// and runs the built-in solver. The run's load current settles to the
// amplitude that the typed source and load give (Ohm's law with the
// reactance of the typed inductance): the walk reached a result, not only
// a run.
#include "app/gui/MainWindow.h"
#include "app/gui/SelectionMenu.h"
#include "dialogs/groups/gui/NodeForms.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "runs/window/CircuitRuns.h"
#include "solver/SolverController.h"
#include "solver/gui/SolverForm.h"
#include "app/gui/WindowRuns.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QLineSeries>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <functional>
#include <map>

namespace first_circuit_walk_gui_test {

using namespace rz;
using namespace apptest;

namespace {

// The section of the page from the heading with `id` to the next h2, as text.
QString section(const QString& page, const char* id)
{
    const qsizetype at = page.indexOf(QStringLiteral("id=\"%1\"").arg(QLatin1String(id)));
    if (at < 0)
        return {};
    const qsizetype end = page.indexOf(QStringLiteral("<h2"), at);
    QTextDocument d;
    d.setHtml(page.mid(at - 4, end < 0 ? -1 : end - at + 4));
    return d.toPlainText().simplified();
}

// The words the page shows in bold, markup and entities resolved.
QStringList boldWords(const QString& page, const char* id)
{
    const qsizetype at = page.indexOf(QStringLiteral("id=\"%1\"").arg(QLatin1String(id)));
    const qsizetype end = page.indexOf(QStringLiteral("<h2"), at);
    const QString part = page.mid(at, end < 0 ? -1 : end - at);
    QStringList words;
    static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"));
    for (auto m = bold.globalMatch(part); m.hasNext();) {
        QTextDocument d;
        d.setHtml(m.next().captured(1));
        words << d.toPlainText().simplified();
    }
    return words;
}

QString plain(QString caption) { return caption.remove(QLatin1Char('&')); }

// The action of `menu` reached by the captions of `path`, as shown.
QAction* follow(QMenu* menu, const QStringList& path)
{
    QAction* found = nullptr;
    for (const QString& caption : path) {
        if (!menu)
            return nullptr;
        found = nullptr;
        for (QAction* a : menu->actions())
            if (a->isVisible() && plain(a->text()) == caption)
                found = a;
        if (!found)
            return nullptr;
        menu = found->menu();
    }
    return found;
}

void settle(CircuitWindow& w)
{
    QElapsedTimer t;
    t.start();
    while (w.mouse().Editor().ClickPending() && t.elapsed() < 2000)
        QTest::qWait(5);
}

void click(CircuitWindow& w, QPoint v)
{
    QWidget* vp = w.canvas().viewport();
    const QPoint p = w.canvas().virtualToViewport(v);
    QMouseEvent move(QEvent::MouseMove, p, vp->mapToGlobal(p), Qt::NoButton, w.mouse().Editor().Buttons(), {});
    QApplication::sendEvent(vp, &move);
    QTest::mouseClick(vp, Qt::LeftButton, {}, p);
    settle(w);
}

// Runs `act` on the next modal window once it shows; returns at once.
void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

bool waitNoModal() { return QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 8000); }

// A double click at `v` (virtual units) that opens a modal window, on which
// `act` runs; true when it did and the window closed.
bool doubleClickOpens(CircuitWindow& w, QPoint v, std::function<void(QWidget*)> act)
{
    bool done = false;
    whenModal([&done, act = std::move(act)](QWidget* dlg) {
        act(dlg);
        done = true;
    });
    QTest::mouseDClick(w.canvas().viewport(), Qt::LeftButton, {}, w.canvas().virtualToViewport(v));
    settle(w);
    return QTest::qWaitFor([&] { return done; }, 8000) && waitNoModal();
}

// A key pressed in the circuit, its main window active as under the user's
// hands (the dialogs closed before may have left no window active).
void pressKey(CircuitWindow& w, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QWidget* main = w.window();
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main);
    // The main window enables its actions again on its next round (every
    // 400 ms) after a dialog: a user's next key comes later than that.
    QTest::qWait(450);
    w.canvas().setFocus();
    QTest::keyClick(&w.canvas(), key, mods);
}

// A key on the canvas that opens a modal window, on which `act` runs.
bool keyOpens(CircuitWindow& w, Qt::Key key, Qt::KeyboardModifiers mods, std::function<void(QWidget*)> act)
{
    bool done = false;
    whenModal([&done, act = std::move(act)](QWidget* dlg) {
        act(dlg);
        done = true;
    });
    pressKey(w, key, mods);
    return QTest::qWaitFor([&] { return done; }, 8000) && waitNoModal();
}

// The data grid's row named `name` (column 0), or -1.
int rowOf(QTableWidget& grid, const QString& name)
{
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.item(r, 0) && grid.item(r, 0)->text().trimmed() == name)
            return r;
    return -1;
}

} // namespace

TEST(FirstCircuitWalk, ThePagesStepsReachARunWithTheLoadCurrentOfTheTypedData)
{
    MainWindowHarness f;
    f.show(1100, 800);
    ASSERT_TRUE(OpenComponentLibrary(q(testsupport::binaryDir() / "library" / "Rorazod.scl")));
    const QString page = QString::fromUtf8(testsupport::readFile(testsupport::sourceDir() / "app/help/book/first-circuit.html"));
    ASSERT_FALSE(page.isEmpty());
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));

    // 1. File > New.
    f.action("aNew")->trigger();
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    w->mouse().SetDoubleClickInterval(30);
    CircuitDocument& doc = w->document();

    // 2. Each component from the selection menu, with a right click where it
    // goes: the menu paths as the page writes them.
    QStringList paths;
    for (const QString& b : boldWords(page, "place"))
        if (b.contains(QStringLiteral(" > ")))
            paths << b;
    ASSERT_EQ(paths.size(), 3) << paths.join(QStringLiteral(" | ")).toStdString();
    const QPoint origin =
        TGrafix::SnapPt(w->canvas().viewportToVirtual(w->canvas().viewport()->rect().center()), 10) - QPoint(200, 0);
    std::vector<TRorazodComp*> parts;
    for (int k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(paths[k].toStdString());
        const QPoint at = origin + QPoint(200 * k, 0);
        QWidget* vp = w->canvas().viewport();
        const QPoint p = w->canvas().virtualToViewport(at);
        QTest::mousePress(vp, Qt::RightButton, {}, p);
        QMenu* menu = f.main->selectionMenu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
        QTest::mouseRelease(vp, Qt::RightButton, {}, p);
        QAction* item = follow(menu, paths[k].split(QStringLiteral(" > ")));
        ASSERT_NE(item, nullptr) << "no such menu item";
        item->trigger();
        menu->hide();
        ASSERT_TRUE(waitNoModal());
        ASSERT_EQ(doc.ActiveList->Count(), k + 1);
        auto* c = dynamic_cast<TRorazodComp*>(doc.ActiveList->GetItem(k));
        ASSERT_NE(c, nullptr);
        parts.push_back(c);
    }
    TRorazodComp *source = parts[0], *sw = parts[1], *load = parts[2];
    // The source's node is its first; the switch and the load run from node 1
    // to node 2.
    const auto nodeNear = [](TRorazodComp* c, QPoint towards) {
        int best = 1;
        for (int n = 1; n <= c->NodeCount(); ++n)
            if (c->GetNode(n) && c->GetNode(n)->Enabled &&
                (c->GetNodePos(n) - towards).manhattanLength() < (c->GetNodePos(best) - towards).manhattanLength())
                best = n;
        return best;
    };

    // 3. Wires: a click on a node, a click on the next.
    const std::pair<TRorazodComp*, TRorazodComp*> wires[] = {{source, sw}, {sw, load}};
    for (auto [from, to] : wires) {
        const QPoint a = from->GetNodePos(nodeNear(from, to->Pos));
        const QPoint b = to->GetNodePos(nodeNear(to, from->Pos));
        click(*w, a);
        ASSERT_TRUE(w->mouse().Editor().Tracking()) << "a click on the node started no wire";
        click(*w, b);
        ASSERT_TRUE(waitNoModal());
    }
    int conns = 0;
    for (int i = 0; i < doc.ActiveList->Count(); ++i)
        if (auto* c = dynamic_cast<TRorazodConn*>(doc.ActiveList->GetItem(i))) {
            ++conns;
            EXPECT_EQ(c->NumPhases, 3);
        }
    EXPECT_EQ(conns, 2);
    // The load's far end to ground in the node dialog, opened with a double
    // click on the node.
    const QPoint far = load->GetNodePos(nodeNear(load, load->Pos + QPoint(100, 0)));
    ASSERT_NE(section(page, "wire").indexOf(QStringLiteral("node dialog")), -1);
    // Nothing selected (a click on an empty place), so that the double click
    // takes the node, not the selected component.
    click(*w, origin + QPoint(0, 150));
    ASSERT_EQ(doc.SelectList.Count(), 0);
    bool grounded = false;
    ASSERT_TRUE(doubleClickOpens(*w, far, [&](QWidget* dlg) {
        auto* ground = dlg->findChild<QCheckBox*>(QStringLiteral("GroundBtn"));
        if (ground && !ground->isChecked())
            QTest::mouseClick(ground, Qt::LeftButton, {}, QPoint(5, ground->height() / 2));
        grounded = ground && ground->isChecked();
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (plain(b->text()) == QStringLiteral("OK"))
                QTest::mouseClick(b, Qt::LeftButton);
    })) << "the double click on the node opened nothing";
    EXPECT_TRUE(grounded) << "no node dialog with a ground box";

    // 4. Data: every row the page names for a component is in its dialog;
    // the values typed are the page's where it gives them.
    const QString data = section(page, "data");
    struct Rows {
        TRorazodComp* part;
        std::map<QString, QString> typed;
        const char* output;
    };
    const Rows rows[] = {
        {source, {{"Amp_A", "1000"}, {"f", "50"}, {"Pha_A", "0"}, {"Tsta_A", "-1"}, {"Tsto_A", "1"}}, nullptr},
        {sw,
         {{"T_cl_A", "0.005"}, {"T_cl_B", "0.005"}, {"T_cl_C", "0.005"}, {"T_op_A", "1"}, {"T_op_B", "1"}, {"T_op_C", "1"}},
         nullptr},
        {load, {{"R_A", "10"}, {"R_B", "10"}, {"R_C", "10"}, {"L_A_XOPT", "10"}, {"L_B_XOPT", "10"}, {"L_C_XOPT", "10"}}, "Current"},
    };
    for (const Rows& r : rows) {
        SCOPED_TRACE(r.typed.begin()->first.toStdString());
        QStringList missing;
        ASSERT_TRUE(doubleClickOpens(*w, r.part->Pos, [&](QWidget* dlg) {
            auto* grid = dlg->findChild<QTableWidget*>(QStringLiteral("DataGrid"));
            for (const auto& [name, value] : r.typed) {
                if (!data.contains(name))
                    missing << name + " (page)";
                const int row = grid ? rowOf(*grid, name) : -1;
                if (row < 0 || !grid->item(row, 2)) {
                    QStringList rows;
                    for (int k = 0; grid && k < grid->rowCount(); ++k)
                        rows << (grid->item(k, 0) ? grid->item(k, 0)->text() : QString());
                    missing << name + " (dialog rows: " + rows.join(QLatin1Char(' ')) + ")";
                    continue;
                }
                grid->setCurrentCell(row, 2);
                grid->item(row, 2)->setText(value);
            }
            if (r.output) {
                auto* out = dlg->findChild<QComboBox*>(QStringLiteral("cbOutput"));
                const int i = out ? out->findText(QLatin1String(r.output), Qt::MatchContains) : -1;
                if (i < 0)
                    missing << QStringLiteral("the current output");
                else
                    out->setCurrentIndex(i);
            }
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("OkBtn")), Qt::LeftButton);
        })) << "the double click opened no dialog";
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
    }

    // 5. F3 opens the simulation settings: delta T 1E-5, Tmax 0.1.
    const QString settings = section(page, "settings");
    ASSERT_TRUE(settings.contains(QStringLiteral("F3")) && settings.contains(QStringLiteral("1E-5")) &&
                settings.contains(QStringLiteral("0.1 s")));
    bool typed = false;
    ASSERT_TRUE(keyOpens(*w, Qt::Key_F3, {}, [&](QWidget* dlg) {
        auto* dt = dlg->findChild<QLineEdit*>(QStringLiteral("eDeltaT"));
        auto* tmax = dlg->findChild<QLineEdit*>(QStringLiteral("eTmax"));
        if (dt && tmax) {
            dt->setText(QStringLiteral("1E-5"));
            tmax->setText(QStringLiteral("0.1"));
            typed = true;
        }
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (plain(b->text()) == QStringLiteral("OK")) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
    })) << "F3 opened nothing";
    EXPECT_TRUE(typed) << "F3 opened no settings with delta T and Tmax";
    EXPECT_DOUBLE_EQ(doc.Header.DeltaT, 1e-5);
    EXPECT_DOUBLE_EQ(doc.Header.Tmax, 0.1);

    // 6. Ctrl+S saves (the name asked for), Ctrl+F2 runs the built-in solver,
    // whose results window shows the outputs.
    const QString run = section(page, "run");
    ASSERT_TRUE(run.contains(QStringLiteral("Ctrl+S")) && run.contains(QStringLiteral("Ctrl+F2")));
    f.ui.queueFileName(q(f.dir / "first.qcp"));
    pressKey(*w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitNoModal());
    ASSERT_TRUE(std::filesystem::exists(f.dir / "first.qcp")) << f.ui.messages().join("|").toStdString();
    doc.Settings.ResultDir = q(f.dir.path()) + "/res/";
    std::filesystem::create_directories(f.dir / "res");

    std::map<QString, QList<QPointF>> curves;
    whenModal([&](QWidget* dlg) {
        auto* form = dynamic_cast<solver::TSolverForm*>(dlg);
        if (!form)
            return;
        for (size_t i = 0; i < form->LineSeries.size() && i < form->FullPoints.size(); ++i)
            curves[form->LineSeries[i]->name()] = form->FullPoints[i];
        form->ExitBtn->click();
    });
    pressKey(*w, Qt::Key_F2, Qt::ControlModifier);
    const solver::TSolverController& c = f.main->runs().of(*w).SolverController();
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }))
        << f.ui.messages().join("|").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !curves.empty(); }, 8000)) << "no results window";
    ASSERT_TRUE(waitNoModal());
    CloseComponentLibrary();

    // 7. The load currents: in the last period (the DC offset of the 5 ms
    // closing long gone, L/R = 1 ms) each peaks at 1000 / |10 + j*2*pi*50*0.01|.
    const double want = 1000 / std::hypot(10.0, 2 * M_PI * 50 * 0.01);
    int currents = 0;
    for (const auto& [name, points] : curves) {
        double peak = 0;
        for (const QPointF& p : points)
            if (p.x() >= 0.08 * (points.last().x() / 0.1))
                peak = std::max(peak, std::abs(p.y()));
        if (std::abs(peak - want) < 0.01 * want)
            ++currents;
    }
    QStringList names;
    for (const auto& [name, points] : curves)
        names << name;
    // The load's three; the switch's, when it writes them, are the same.
    EXPECT_GE(currents, 3) << "outputs: " << names.join(QStringLiteral(", ")).toStdString() << "; want peaks of "
                           << want;
}

} // namespace first_circuit_walk_gui_test
