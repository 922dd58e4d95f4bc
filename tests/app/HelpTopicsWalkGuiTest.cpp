// F1 in the program's dialogs and windows, opened as a user opens them (a
// double click on a placed component or node, a key, a menu action, a tab
// clicked), asks for a topic of the help book that describes the window as
// it shows itself: each control of the table below is a caption the window
// shows (a label, box, button, tab, column or menu entry) and a text of the
// topic's section. A control renamed in the window or in the book alone
// fails the walk; so does F1 landing elsewhere. The book's index and search
// find the programs and words a user looks for.
#include "app/gui/HelpDesk.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/WindowRuns.h"
#include "app/help/gui/HelpBook.h"
#include "app/help/gui/HelpBookWindow.h"
#include "dialogs/compdata/gui/PasswordForm.h"
#include "editor/CircuitDocument.h"
#include "editor/commands/Placing.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitMouse.h"
#include "editor/gui/CircuitWindow.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "solver/gui/SolverForm.h"
#include "app/gui/SelectionMenu.h"
#include "tests/app/MainWindowFixture.h"
#include "transformers/bctran/BctranComp.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace help_topics_walk_gui_test {

using namespace rz;

namespace {

QString builtBook() { return apptest::q(testsupport::binaryDir() / "app" / "Rorazod.qch"); }

// A caption as a user reads it: without its shortcut marks, its closing
// colon and its runs of blanks.
QString shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text = text.simplified();
    if (text.endsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char('=')))
        text.chop(1);
    return text.trimmed();
}

// Every caption the window and its parts show, on any page.
std::set<QString> captions(QWidget& window)
{
    std::set<QString> out;
    const auto add = [&out](const QString& t) {
        if (!shown(t).isEmpty())
            out.insert(shown(t));
    };
    add(window.windowTitle());
    for (QLabel* l : window.findChildren<QLabel*>())
        add(l->text());
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        add(b->text());
    for (QGroupBox* g : window.findChildren<QGroupBox*>())
        add(g->title());
    for (QTabBar* t : window.findChildren<QTabBar*>())
        for (int i = 0; i < t->count(); ++i)
            add(t->tabText(i));
    for (QTableWidget* g : window.findChildren<QTableWidget*>()) {
        for (int c = 0; c < g->columnCount(); ++c)
            if (g->horizontalHeaderItem(c))
                add(g->horizontalHeaderItem(c)->text());
        // A component's data items are the rows of its data grid, by name.
        if (g->objectName() == QLatin1String("DataGrid"))
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->item(r, 0))
                    add(g->item(r, 0)->text());
    }
    for (QComboBox* c : window.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i)
            add(c->itemText(i));
    for (QAction* a : window.findChildren<QAction*>())
        add(a->text());
    return out;
}

// The text of the topic's section: from its anchor to the next heading of
// its level or above; a whole page for a topic without an anchor.
QString sectionText(const QByteArray& page, const QString& anchor)
{
    QString html = QString::fromUtf8(page);
    if (!anchor.isEmpty()) {
        const qsizetype id = html.indexOf(QStringLiteral("id=\"%1\"").arg(anchor));
        if (id < 0)
            return {};
        const qsizetype open = html.lastIndexOf(QLatin1Char('<'), id);
        const QString tag = html.mid(open + 1, 2);
        qsizetype end = -1;
        if (tag == QLatin1String("h2") || tag == QLatin1String("h1")) {
            end = html.indexOf(QStringLiteral("<h2"), id);
        } else if (tag == QLatin1String("h3")) {
            const qsizetype h3 = html.indexOf(QStringLiteral("<h3"), id), h2 = html.indexOf(QStringLiteral("<h2"), id);
            end = h3 < 0 ? h2 : h2 < 0 ? h3 : std::min(h2, h3);
        }
        html = html.mid(open, end < 0 ? -1 : end - open);
    }
    QTextDocument d;
    d.setHtml(html);
    return d.toPlainText().simplified();
}

// Polls for a modal window and runs `act` on it once.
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

struct Walk {
    apptest::MainWindowHarness f;
    std::unique_ptr<SingletonWindows> windows;
    CircuitWindow* w = nullptr;
    QTemporaryDir user;
    std::unique_ptr<HelpBook> book;

    Walk()
    {
        // As the program's start does.
        RegisterBctranClass();
        f.show(1100, 800);
        windows = std::make_unique<SingletonWindows>(*f.main);
        EXPECT_TRUE(OpenComponentLibrary(apptest::q(testsupport::binaryDir() / "library" / "Rorazod.scl")));
        w = f.main->NewCircuit();
        w->mouse().SetDoubleClickInterval(30);
        book = std::make_unique<HelpBook>(builtBook(), user.filePath(QStringLiteral("help/Rorazod.qhc")));
        EXPECT_TRUE(book->open());
        f.main->activateWindow();
        (void)QTest::qWaitForWindowActive(f.main.get());
    }
    ~Walk()
    {
        windows.reset();
        CloseComponentLibrary();
    }
    // A component placed with the selection menu's item of that name.
    TRorazodComp* place(const char* item)
    {
        w->document().UnselectAll();
        if (QAction* a = f.main->selectionMenu()->Item(QLatin1String(item)))
            a->trigger();
        auto* c = dynamic_cast<TRorazodComp*>(w->document().ActiveList->GetItem(w->document().ActiveList->Count() - 1));
        w->document().UnselectAll();
        return c;
    }
    void doubleClick(QPoint v)
    {
        QTest::mouseDClick(w->canvas().viewport(), Qt::LeftButton, {}, w->canvas().virtualToViewport(v));
    }
    // A key in the circuit, its main window active; the window enables its
    // actions again on its next round (400 ms) after a dialog, and a user's
    // key comes later than that.
    void key(Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        f.main->activateWindow();
        (void)QTest::qWaitForWindowActive(f.main.get());
        QTest::qWait(450);
        w->canvas().setFocus();
        QTest::keyClick(&w->canvas(), k, m);
    }
};

// One row of the walk: how the window opens (calling `inside` while it
// shows), the captions it must show and its topic describe, and the anchor
// F1 must reach ("" for a whole page, named by `page`).
struct Row {
    const char* what;
    std::function<void(Walk&, std::function<void(QWidget&)>)> open;
    QStringList controls;
    const char* page;
    const char* anchor;
};

// A component placed from the selection menu, its dialog opened with a
// double click.
auto component(const char* item, std::function<void(QWidget&)> prepare = {})
{
    return [item, prepare](Walk& k, std::function<void(QWidget&)> inside) {
        TRorazodComp* c = k.place(item);
        ASSERT_NE(c, nullptr) << item;
        bool done = false;
        whenModal([inside, prepare, &done](QWidget* dlg) {
            if (prepare)
                prepare(*dlg);
            inside(*dlg);
            done = true;
            QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
        });
        k.doubleClick(c->Pos);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 8000))
            << "the double click opened no dialog; said: " << k.f.ui.messages().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 8000));
    };
}

// The simulation settings (F3), the tab of `page` clicked.
auto settingsPage(int page)
{
    return [page](Walk& k, std::function<void(QWidget&)> inside) {
        bool done = false;
        whenModal([inside, page, &done](QWidget* dlg) {
            auto* tabs = dlg->findChild<QTabWidget*>();
            if (tabs) {
                QTabBar* bar = tabs->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
                bar->setFocus();
            }
            inside(*dlg);
            done = true;
            QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
        });
        k.key(Qt::Key_F3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 8000)) << "F3 opened no dialog";
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 8000));
    };
}

const Row kRows[] = {
    {"the BCTRAN dialog", component("popC_BCTRAN3"),
     {"Phases", "Windings", "Type of core", "Triplex", "Other", "Test frequency [Hz]", "Name", "AR Output",
      "Auto-add nonlinearities", "L-L voltage [kV]", "Power [MVA]", "Connections", "Phase shift [deg]",
      "Ext. neutral connections", "AutoTrafo by Zod", "Open circuit", "Short circuit", "Performed at", "Connect at",
      "Zero sequence data available", "positive sequence", "zero sequence", "Positive core magnetization",
      "Linear internal", "External Lm", "External Lm || Rm", "View/Copy", "Rm", "Lm-rms", "Lm-flux",
      "Tests with open delta?", "Provide resistances directly", "Resist. [Ω]", "OK", "Run Zod", "View +", "Copy +",
      "Import", "Export", "Edit defin.", "Help", "Cancel"},
     "transformers.html", "bctran"},
    {"the AC source dialog", component("popC_ACSOURCE"),
     {"Type of source", "Voltage", "Current", "Num phases", "Single", "3-phase", "3*1-phase", "Amplitude",
      "Peak L-G", "RMS L-G", "RMS L-L", "Angle units", "Degrees", "Seconds", "Grounding", "Grounded", "Floating"},
     "components.html", "ac-source"},
    {"a metal-oxide arrester's dialog", component("popC_MOVn"),
     {"V_ref", "Gap", "Columns", "I_mult", "V_mult", "Tol", "I_min", "Characteristic"}, "components.html", "arrester"},
    {"the Output Manager of a statistical study",
     [](Walk& k, std::function<void(QWidget&)> inside) {
         k.place("popC_RESISTOR");
         k.w->document().Header.Nenerg = 10;
         k.key(Qt::Key_F9); // Zod > Output
         QWidget* form = nullptr;
         ASSERT_TRUE(QTest::qWaitFor(
             [&] {
                 for (QWidget* t : QApplication::topLevelWidgets())
                     if (t->objectName() == QLatin1String("OutputForm") && t->isVisible())
                         form = t;
                 return form != nullptr;
             },
             4000));
         inside(*form);
         form->close();
     },
     {"Output Manager", "Type", "From", "To", "On", "Pu scaling", "Group", "Statistical tabulation control", "Themes",
      "Preview", "Edit", "Find", "OK", "Cancel", "Help"},
     "runs.html", "output"},
    {"the solver results window",
     [](Walk& k, std::function<void(QWidget&)> inside) {
         solver::TSolverForm* form = k.f.main->runs().solverFormOf(*k.w);
         ASSERT_NE(form, nullptr);
         form->show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
         inside(*form);
         form->hide();
     },
     {"Solver", "Plot", "Diagnosis", "Time", "Left axis", "Bottom axis", "Auto size", "Min", "Max", "Font",
      "Unselect all", "Legend", "All series", "Active only", "None", "Cursor", "Save to csv-file", "Edit chart",
      "Copy metafile", "Copy bitmap", "Help", "Exit"},
     "solver.html", "results"},
    {"the simulation settings, Simulation tab", settingsPage(0),
     {"Simulation", "delta T", "Tmax", "Xopt", "Copt", "Freq", "Epsilon", "Power Frequency", "Simulation type",
      "Time domain", "Frequency scan", "Harmonic (HFS)", "min", "max", "df", "NPD", "Abs", "Abs/Ang", "Re/Im", "All"},
     "simulation-settings.html", "simulation"},
    {"the simulation settings, Output tab", settingsPage(1),
     {"Output", "Plot freq.", "Print freq.", "Plotted output", "MemSave", "Auto-detect simulation errors",
      "Network connectivity", "Extremal values", "Extra printout control", "KSSOUT"},
     "simulation-settings.html", "output"},
    {"the simulation settings, Format tab", settingsPage(2),
     {"Format", "Sorting by X-pos", "Sorting by cards", "Sorting by order", "Force high resolution",
      "Insert TACS HYBRID card", "Insert $PL4 Comments", "Insert Exact Phasor Equivalent card",
      "Insert $Prefix and $Suffix cards", "Printed Number Width", "Width", "Space"},
     "simulation-settings.html", "format"},
    {"the simulation settings, Switch/UM tab", settingsPage(3),
     {"Switch/UM", "Systematic study", "Statistic study", "Num.", "ISW", "ITEST", "IDIST", "IMAX", "IDICE", "KSTOUT", "NSEED", "Interface", "Prediction",
      "Compensation", "Units", "SI", "Per unit", "Initialization", "Automatic", "Manual"},
     "simulation-settings.html", "switch"},
    {"the simulation settings, Load flow tab", settingsPage(4),
     {"Load flow", "CAO LOAD FLOW", "NNNOUT", "NPRINT", "NITERA", "NFLOUT", "RALCHK", "CFITEV", "CFITEA", "VSCALE",
      "KTAPER"},
     "simulation-settings.html", "loadflow"},
    {"the simulation settings, Variables tab", settingsPage(5),
     {"Variables", "#Simulations", "Limit output", "Internal parser"}, "simulation-settings.html", "variables"},
    {"the password dialog",
     [](Walk&, std::function<void(QWidget&)> inside) {
         TPasswordForm form(nullptr, true);
         static_cast<QWidget&>(form).show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
         inside(form);
     },
     {"Password", "Specify password", "Confirm password", "OK", "Cancel", "Help"}, "components.html", "password"},
};

} // namespace

TEST(HelpTopicsWalk, F1InEachWindowOpensATopicThatNamesItsControlsAsShown)
{
    Walk k;
    ASSERT_TRUE(k.book->isOpen());
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        std::set<QString> seen;
        k.f.ui.clear();
        row.open(k, [&](QWidget& window) {
            seen = captions(window);
            // The key goes where the window's focus is (the clicked tab's bar,
            // a field), whether or not the test platform made it active yet.
            QWidget* focus = window.focusWidget();
            QTest::keyClick(focus ? focus : &window, Qt::Key_F1);
        });
        (void)QTest::qWaitFor([&] { return !k.f.ui.helpContexts().isEmpty(); }, 4000);
        ASSERT_EQ(k.f.ui.helpContexts().size(), 1) << "F1 asked for no topic";
        const QUrl url = k.book->topic(k.f.ui.helpContexts().first());
        EXPECT_EQ(url.fileName(), QLatin1String(row.page)) << url.toString().toStdString();
        EXPECT_EQ(url.fragment(), QLatin1String(row.anchor)) << url.toString().toStdString();
        const QString topic = sectionText(k.book->pageData(url), url.fragment());
        ASSERT_FALSE(topic.isEmpty()) << url.toString().toStdString();
        QStringList notShown, notDescribed;
        for (const QString& control : row.controls) {
            if (!seen.count(control))
                notShown << control;
            if (!topic.contains(control))
                notDescribed << control;
        }
        QStringList all;
        for (const QString& s : seen)
            all << s;
        EXPECT_TRUE(notShown.isEmpty()) << "not in the window: " << notShown.join(QStringLiteral(" | ")).toStdString()
                                        << "\n  the window shows: " << all.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(notDescribed.isEmpty())
            << "not in the topic: " << notDescribed.join(QStringLiteral(" | ")).toStdString();
    }
}

// The words a user looks for: each is an entry of the book's index leading to
// its page, and the full-text search finds that page.
TEST(HelpTopicsWalk, TheIndexAndTheSearchFindTheProgramsAndTheWordsUsersLookFor)
{
    QTemporaryDir user;
    HelpBook book(builtBook(), user.filePath(QStringLiteral("help/Rorazod.qhc")));
    ASSERT_TRUE(book.open());
    struct Word {
        const char* entry;
        const char* search;
        const char* page;
    };
    const Word words[] = {
        {"Murvain", "Murvain", "murvain.html"},
        {"Tessiva", "Tessiva", "tessiva.html"},
        {"COMTRADE", "COMTRADE", "tessiva.html"},
        {"Monte Carlo study", "Monte Carlo", "runs.html"},
        {"surge arrester", "surge arrester", "components.html"},
        {"time step", "time step", "simulation-settings.html"},
    };
    HelpBookWindow window(book);
    QHelpSearchEngine* search = window.searchEngine();
    QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
    ASSERT_TRUE(indexed.count() > 0 || indexed.wait(60000));
    for (const Word& w : words) {
        SCOPED_TRACE(w.entry);
        QStringList pages;
        for (const QHelpLink& link : book.engine()->documentsForKeyword(QLatin1String(w.entry)))
            pages << link.url.fileName();
        EXPECT_TRUE(pages.contains(QLatin1String(w.page))) << pages.join(QLatin1Char(' ')).toStdString();
        QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
        window.search(QLatin1String(w.search));
        ASSERT_TRUE(searched.count() > 0 || searched.wait(10000));
        QStringList found;
        for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount()))
            found << r.url().fileName();
        EXPECT_TRUE(found.contains(QLatin1String(w.page))) << found.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace help_topics_walk_gui_test
