// The program's help: every help context number of the code has a topic with
// text in the book the build makes; F1 and the Help buttons ask for their
// window's topic; the book's window opens at a topic and its search finds a
// field; a missing book is named; and the component help viewer shows a
// placed component's library text once.
#include "app/gui/HelpDesk.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "app/help/gui/HelpBook.h"
#include "app/help/gui/HelpBookWindow.h"
#include "dialogs/groups/gui/NodeForms.h"
#include "dialogs/help/gui/HelpForm.h"
#include "editor/CircuitDocument.h"
#include "editor/commands/Placing.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "runs/gui/MyChart.h"
#include "runs/gui/OptimizationForm.h"
#include "runs/gui/ZodSettingsForm.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include "dialogs/compdata/gui/KindDataForms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace help_gui_test {

using namespace rz;

// The book as the build leaves it. One test opens it here directly; others copy it into the
// harness's prog folder, where the program looks for it.
QString builtBook() { return apptest::q(testsupport::binaryDir() / "app" / "Rorazod.qch"); }

// The help context numbers the code uses: on lines that ask for help or set a
// window's number, and in the bodies of the functions that compute one.
std::map<int, std::string> HelpContextsOfTheCode()
{
    // Picks the lines worth scanning; a number on any other line is ignored unless it stands in a
    // body matched by the third pattern.
    static const QRegularExpression asks(QStringLiteral(R"(showHelp|ShowHelp\(|\bHelp\(|HelpContext|AskHelp)"));
    // Takes a run of 3 to 9 digits that touches no letter, digit, underscore or dot.
    // ShowHelp(20405) yields 20405, while 3.1415 yields nothing, because 1415 follows a dot. Nine
    // digits is also the longest run sure to fit an int.
    static const QRegularExpression number(QStringLiteral(R"((?<![\w.])(\d{3,9})(?![\w.]))"));
    // Captures from the opening brace of a function with HelpContext in its name to the first
    // closing brace at the start of a line. Nested blocks are indented, so their braces do not end
    // the match.
    static const QRegularExpression body(
        QStringLiteral(R"(\w*HelpContext\w*\([^)]*\)\s*(?:const\s*)?\{(.*?)\n\})"),
        QRegularExpression::DotMatchesEverythingOption);
    // Maps each number to where it was first seen, for the failure text. The loop at the end adds
    // only the later pages: 21001 with 4 pages adds 21002 to 21004, and 20501 with 6 adds 20502 to
    // 20506. The first numbers themselves have to come from the scan.
    std::map<int, std::string> found;
    // emplace keeps the first place found, so a number used in several files is reported once.
    auto take = [&](const QString& text, const std::string& where) {
        for (auto m = number.globalMatch(text); m.hasNext();)
            found.emplace(m.next().captured(1).toInt(), where);
    };
    const std::filesystem::path root = testsupport::sourceDir();
    // The iterator throws when a folder does not exist, so renaming one of these source folders
    // means changing this list too.
    for (const char* top : {"app", "dialogs", "editor", "linecable", "runs", "solver", "transformers"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / top)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(e.path());
            std::stringstream all;
            all << in.rdbuf();
            const QString text = QString::fromStdString(all.str());
            const std::string where = std::filesystem::relative(e.path(), root).string();
            // Goes line by line so that a number counts only beside a help call. Lines that are
            // wholly a comment are passed over; a comment after code on the same line is still
            // read.
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (asks.match(line).hasMatch() && !line.trimmed().startsWith(QLatin1String("//")))
                    take(line, where);
            // The second pass catches numbers that stand alone on a line, such as a return inside
            // a function that computes the context, which the first pass would miss.
            for (auto m = body.globalMatch(text); m.hasNext();)
                take(m.next().captured(1), where);
        }
    }
    // Dialogs whose number is a first number plus the index of their page.
    for (auto [first, pages] : {std::pair{21001, 4}, std::pair{20501, 6}})
        for (int i = 1; i < pages; ++i)
            found.emplace(first + i, "page " + std::to_string(i + 1) + " of " + std::to_string(first));
    return found;
}

// A picture of the screen for a reader to look at: saved in the folder
// RZ_SHOTS names, when it is set.
void SaveShot(const char* name)
{
    // Without the variable the function does nothing, so a normal run writes no pictures.
    const QString folder = qEnvironmentVariable("RZ_SHOTS");
    if (folder.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + QLatin1String(name));
}

// Going through a text document drops the tags, and simplified() collapses white space, so the
// length of the result measures readable text and not markup or indentation.
QString visibleText(const QByteArray& html)
{
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(html));
    return doc.toPlainText().simplified();
}

TEST(HelpBook, EveryHelpContextOfTheCodeHasATopicWithTextInTheBuiltBook)
{
    const std::map<int, std::string> contexts = HelpContextsOfTheCode();
    // Guards against a scan that finds next to nothing, for example after a helper is renamed: the
    // loop below would then pass without having checked anything.
    ASSERT_GE(contexts.size(), 60u) << "the scan of the code found too few numbers";
    // The collection file goes into a temporary folder. The folder is declared before the book, so
    // the book is destroyed first and the folder removed after it.
    QTemporaryDir user;
    HelpBook book(builtBook(), user.filePath(QStringLiteral("help/Rorazod.qhc")));
    ASSERT_TRUE(book.open()) << builtBook().toStdString();
    // Failures are gathered into two strings and checked after the loop, so one run lists all the
    // numbers that need a topic or text.
    std::string missing, thin;
    for (const auto& [n, where] : contexts) {
        const QUrl url = book.topic(n);
        if (url.isEmpty()) {
            missing += " " + std::to_string(n) + " (" + where + ")";
            continue;
        }
        const QByteArray page = book.pageData(url);
        // A topic may point inside a page. Its fragment must then occur there as an id in double
        // quotes: a fragment "format" needs id="format" in the page's bytes. A topic without a
        // fragment passes this check.
        const bool anchored = !url.hasFragment() || page.contains("id=\"" + url.fragment().toUtf8() + "\"");
        // The 400 characters are counted over the whole page, not over the section that the anchor
        // starts.
        if (!anchored || visibleText(page).size() < 400)
            thin += " " + std::to_string(n) + " (" + url.toString().toStdString() + ")";
    }
    EXPECT_EQ(missing, "") << "help context numbers without a topic";
    EXPECT_EQ(thin, "") << "topics without their anchor or without text";
    // The contents start at the front page, which every other page is under.
    EXPECT_TRUE(visibleText(book.pageData(book.frontPage())).contains(QStringLiteral("Your first circuit")));
    // An unused number must give an empty address. The loop above relies on that to tell a missing
    // topic from a found one.
    EXPECT_TRUE(book.topic(99999).isEmpty());
}

// Polls for a modal window that `accept` takes, runs `act` on it once.
void whenModal(std::function<bool(QWidget*)> accept, std::function<void(QWidget*)> act)
{
    // Call this before the step that opens the dialog: a modal dialog holds up its caller, and the
    // timer then fires inside the dialog's own event loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, accept = std::move(accept), act = std::move(act)] {
        // Ticks with no modal window, or with one that is not accepted, change nothing, so a
        // watcher can be set long before its window appears.
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !accept(w))
            return;
        // Stopped before act runs, because act may enter another event loop in which a live timer
        // would fire again. Deletion is deferred because act itself is held by this timer's
        // connection.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

bool isHelpViewer(QWidget* w) { return dynamic_cast<THelpForm*>(w) != nullptr; }

// A main window with one circuit holding one placed resistor, shared by the tests that need a
// component. A constructor cannot use ASSERT, so each test first checks that resistor is not null.
struct CircuitWithResistor {
    apptest::MainWindowHarness f;
    std::unique_ptr<SingletonWindows> windows;
    CircuitWindow* w = nullptr;
    TRorazodComp* resistor = nullptr;

    CircuitWithResistor()
    {
        f.show(1000, 760);
        windows = std::make_unique<SingletonWindows>(*f.main);
        EXPECT_TRUE(OpenComponentLibrary(apptest::q(testsupport::binaryDir() / "library" / "Rorazod.scl")));
        w = f.main->NewCircuit();
        QApplication::processEvents();
        w->placing().AddComponentFromFile(QStringLiteral("RESISTOR.SUP"), QString(), true);
        CircuitDocument& doc = w->document();
        // The pointer stays null unless placing left exactly one component and it has the expected
        // type.
        if (doc.ActiveList->Count() == 1)
            resistor = dynamic_cast<TRorazodComp*>(doc.ActiveList->GetItem(0));
        // Forgets whatever was recorded during the set-up, so a test sees only the messages and
        // help numbers it causes itself.
        f.ui.clear();
    }
    ~CircuitWithResistor()
    {
        // The single windows were built on the main window, so they go first, while f still holds
        // it. The harness itself is destroyed after this body, with the other members.
        windows.reset();
        CloseComponentLibrary();
    }
    // Key and mouse events go to the viewport, whose coordinates are the ones virtualToViewport
    // gives.
    QWidget* canvas() const { return w->canvas().viewport(); }
    void select()
    {
        w->document().UnselectAll();
        w->document().SelectList.Add(resistor);
    }
    // Opens the component's data dialog, so any whenModal that is to handle the dialog must
    // already be set.
    void doubleClick() { QTest::mouseDClick(canvas(), Qt::LeftButton, {}, w->canvas().virtualToViewport(resistor->Pos)); }
};

TEST(HelpGui, F1AndTheHelpButtonsAskForTheirTopics)
{
    CircuitWithResistor c;
    ASSERT_NE(c.resistor, nullptr);
    struct Case {
        const char* what;
        std::function<void()> act;
        int context;
    };
    // The cases run in this order on one circuit, so each one sets the selection it depends on
    // instead of relying on the one before.
    const Case cases[] = {
        {"Help > On Main window", [&] { c.f.action("aHelpMain")->trigger(); }, 202},
        {"F1 in a circuit window, nothing selected",
         [&] {
             // The selection decides the topic: F1 on the same canvas should ask for 203 with
             // nothing selected and for 20404 with the resistor selected.
             c.w->document().UnselectAll();
             QTest::keyClick(c.canvas(), Qt::Key_F1);
         },
         203},
        {"F1 in a circuit window on a selected resistor",
         [&] {
             c.select();
             QTest::keyClick(c.canvas(), Qt::Key_F1);
         },
         20404},
        {"F1 in the resistor's data dialog",
         [&] {
             whenModal([](QWidget* w) { return w->findChild<QPushButton*>(QStringLiteral("HelpBtn")); },
                       [](QWidget* dlg) {
                           // The key goes to the widget with the focus, as a real key press would,
                           // and to the dialog itself when nothing in it has the focus.
                           QTest::keyClick(dlg->focusWidget() ? dlg->focusWidget() : dlg, Qt::Key_F1);
                           // Queued, so the dialog closes only after this handler has returned.
                           // Calling reject by name works on the plain QWidget pointer without a
                           // cast.
                           QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
                       });
             c.doubleClick();
         },
         20404},
        {"the node dialog's Help button",
         [&] {
             TNodeDataForm form(c.f.ui, c.f.main.get());
             form.HelpButton->click();
         },
         20402},
        {"F1 in the saturable transformer's dialog",
         [&] {
             TSatTrafoDataForm form(c.f.ui, CompDataServices{}, c.f.main.get());
             QTest::keyClick(&form, Qt::Key_F1);
         },
         2040403},
        {"F1 on the saturable transformer's I(0)",
         [&] {
             // A field's number extends its dialog's by two digits: 2040403 for the dialog gives
             // 204040301 for I(0) and 204040305 for the winding grid.
             TSatTrafoDataForm form(c.f.ui, CompDataServices{}, c.f.main.get());
             QTest::keyClick(form.leI0_S, Qt::Key_F1);
         },
         204040301},
        {"F1 on the saturable transformer's winding grid",
         [&] {
             TSatTrafoDataForm form(c.f.ui, CompDataServices{}, c.f.main.get());
             QTest::keyClick(form.sgSatTrafo, Qt::Key_F1);
         },
         204040305},
        {"F1 on the Output page of the simulation settings",
         [&] {
             TZodSettingsForm form(c.f.ui, *c.f.settings, c.f.main.get());
             // Index 1 is the second page, so the expected number is 20501 + 1 = 20502, the same
             // sum the scan of the code uses.
             form.pages()->setCurrentIndex(1);
             QTest::keyClick(form.pages()->currentWidget(), Qt::Key_F1);
         },
         20502},
    };
    for (const Case& k : cases) {
        c.f.ui.clear();
        k.act();
        (void)QTest::qWaitFor([&] { return !c.f.ui.helpContexts().isEmpty(); }, 4000);
        // Comparing the whole list catches a wrong number, no request at all and a request made
        // twice. The wait's own result can be dropped because an empty list fails here.
        EXPECT_EQ(c.f.ui.helpContexts(), QList<int>{k.context}) << k.what;
    }
}

TEST(HelpGui, TheBookOpensAtTopicsAndItsSearchFindsAField)
{
    apptest::MainWindowHarness f;
    f.show(900, 700);
    // QFile::copy does not create folders, so prog has to exist first. The book must be in place
    // before the first ShowHelp.
    QDir().mkpath(apptest::q(f.dir.path() / "prog"));
    ASSERT_TRUE(QFile::copy(builtBook(), apptest::q(f.dir.path() / "prog" / "Rorazod.qch")));

    f.main->ShowHelp(20405);
    HelpBookWindow* window = f.main->helpDesk().window();
    ASSERT_NE(window, nullptr);
    // The words of the book are indexed in the background on first use.
    QSignalSpy indexed(window->searchEngine(), &QHelpSearchEngine::indexingFinished);
    EXPECT_TRUE(window->isVisible());
    // The address includes any fragment, so this ending also shows that 20405 leads to the page as
    // a whole and not to an anchor in it.
    EXPECT_TRUE(window->page()->source().toString().endsWith(QStringLiteral("line-cable.html")));
    EXPECT_TRUE(window->page()->toPlainText().contains(QStringLiteral("Rho [ohm*m]")));

    // Wholly on the screen, and Escape closes it.
    // (A window whose least width exceeds a small screen starts at its left.)
    const QRect room = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(room.contains(frame.topLeft())) << frame.x() << "," << frame.y();
    // The right edge may pass the screen only when the window starts at the left edge. The height
    // has no such exception.
    EXPECT_TRUE(frame.right() <= room.right() || frame.left() == room.left()) << frame.width();
    EXPECT_LE(frame.bottom(), room.bottom());
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // The same pointer is used after Escape: closing only hides the window, and the next request
    // shows it again.
    f.main->ShowHelp(20405);
    EXPECT_TRUE(window->isVisible());

    f.main->ShowHelp(20503);  // an anchor inside a page
    EXPECT_EQ(window->page()->source().fragment(), QStringLiteral("format"));
    f.action("aWeb")->trigger();
    EXPECT_TRUE(window->page()->source().toString().endsWith(QStringLiteral("index.html")));
    // Moves away from the first tab, so the check below proves that the menu action itself
    // switches back to it.
    window->tabs()->setCurrentIndex(1);
    f.action("aHelpTopics")->trigger();
    EXPECT_EQ(window->tabs()->currentIndex(), 0);

    // A field of the line/cable dialog, searched as typed in the Search tab.
    ASSERT_TRUE(indexed.count() > 0 || indexed.wait(30000));
    // Created before the search starts. wait() only sees signals that arrive after it is called,
    // so the count is tested first in case the search has already finished.
    QSignalSpy searched(window->searchEngine(), &QHelpSearchEngine::searchingFinished);
    window->search(QStringLiteral("resistivity"));
    ASSERT_TRUE(searched.count() > 0 || searched.wait(10000));
    // The search brings its own tab to the front; the test never selects it.
    EXPECT_EQ(window->tabs()->currentIndex(), 2);
    QStringList pages;
    for (const QHelpSearchResult& r : window->searchEngine()->searchResults(0, window->searchEngine()->searchResultCount()))
        pages << r.url().fileName();
    EXPECT_TRUE(pages.contains(QStringLiteral("line-cable.html"))) << pages.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(f.ui.messages().isEmpty());
}

TEST(HelpGui, AMissingBookIsNamed)
{
    apptest::MainWindowHarness f;
    f.action("aHelpTopics")->trigger();
    // The message shows the path with the platform's separators, so the expected text is converted
    // in the same way. No book was copied here, which is what makes it missing.
    const QString looked = QDir::toNativeSeparators(apptest::q(f.dir.path() / "prog" / "Rorazod.qch"));
    ASSERT_EQ(f.ui.messages().size(), 1);
    EXPECT_TRUE(f.ui.messages().first().contains(QStringLiteral("Unable to find the ") + looked + QStringLiteral(" file.")))
        << f.ui.messages().first().toStdString();
    // A failed request must leave no window behind, not even a hidden one.
    EXPECT_EQ(f.main->helpDesk().window(), nullptr);
}

TEST(HelpGui, TheComponentHelpViewerShowsAPlacedResistorsTextOnce)
{
    CircuitWithResistor c;
    ASSERT_NE(c.resistor, nullptr);
    struct Road {
        const char* what;
        std::function<void()> open;
    };
    const Road roads[] = {
        {"Ctrl+F1 on the selected resistor",
         [&] {
             c.select();
             QTest::keyClick(c.canvas(), Qt::Key_F1, Qt::ControlModifier);
         }},
        {"Help in the resistor's data dialog",
         [&] {
             whenModal([](QWidget* w) { return w->findChild<QPushButton*>(QStringLiteral("HelpBtn")) != nullptr; },
                       [](QWidget* dlg) {
                           auto* help = dlg->findChild<QPushButton*>(QStringLiteral("HelpBtn"));
                           // The click is deferred because it opens the viewer, which runs its own
                           // event loop until it is closed. The watcher set in the loop below
                           // reads that viewer and closes it.
                           QTimer::singleShot(0, help, [help] { help->click(); });
                           QTimer::singleShot(0, dlg, [dlg] {
                               // Takes the first modal window that is not the viewer. While the
                               // viewer is open nothing matches; once it closes, the data dialog
                               // is the modal window again and is rejected.
                               whenModal([](QWidget* w) { return !isHelpViewer(w); },
                                         [](QWidget* d) { QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection); });
                           });
                       });
             c.doubleClick();
         }},
    };
    for (const Road& r : roads) {
        QString shown;
        // Set before r.open(), which may not return until the viewer is closed. The text is read
        // before Exit.
        whenModal(isHelpViewer, [&shown](QWidget* w) {
            auto* viewer = static_cast<THelpForm*>(w);
            shown = viewer->HelpMemo->toPlainText();
            viewer->Exit();
        });
        r.open();
        (void)QTest::qWaitFor([&] { return !shown.isEmpty(); }, 6000);
        // Exactly one occurrence: none would mean the wrong text or an empty viewer, and two would
        // mean the text was shown twice.
        EXPECT_EQ(shown.count(QStringLiteral("Linear resistor")), 1) << r.what << ":\n" << shown.toStdString();
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 4000);
    }
}

// Where an anchor of the page shown stands, in the page's pixels; -1 when
// the page has none of that name.
int anchorTop(QTextBrowser& page, const QString& name)
{
    // Qt keeps anchor names in the character format of a text fragment, so each fragment of each
    // block is searched. The result is the top of the whole block that holds the anchor.
    QTextDocument* d = page.document();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name))
                return int(d->documentLayout()->blockBoundingRect(b).top());
    return -1;
}

// F1 in the saturable transformer's, a time switch's and the MODELS RMS
// component's dialogs, opened from the circuit, and F1 on one of their
// fields, open the book at that dialog's or that field's own description:
// its anchor stands at the top of the page shown, not the top of a page.
TEST(HelpGui, F1InDataDialogsLandsOnTheirOwnDescriptions)
{
    CircuitWithResistor c;
    QDir().mkpath(apptest::q(c.f.dir.path() / "prog"));
    ASSERT_TRUE(QFile::copy(builtBook(), apptest::q(c.f.dir.path() / "prog" / "Rorazod.qch")));
    // The data grid's row of an item, made current.
    const auto row = [](const char* item) {
        // Finds the row by the trimmed name in column 0 and makes its cell in column 2 current. F1
        // then goes to the grid, which has to tell the rows apart: T_op and Imar lead to different
        // anchors.
        return [item](QWidget* dlg) -> QWidget* {
            auto* grid = dlg->findChild<QTableWidget*>(QStringLiteral("DataGrid"));
            if (!grid)
                return nullptr;
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0) && grid->item(r, 0)->text().trimmed() == QLatin1String(item)) {
                    grid->setCurrentCell(r, 2);
                    return grid;
                }
            return nullptr;
        };
    };
    const auto named = [](const char* name) {
        return [name](QWidget* dlg) { return dlg->findChild<QWidget*>(QLatin1String(name)); };
    };
    const auto dialog = [](QWidget* dlg) { return dlg; };
    struct Case {
        const char* sup;
        const char* what;
        // Finds the widget that gets F1 within the open dialog. Null means there is no such field,
        // and the case then fails on pressed.
        std::function<QWidget*(QWidget*)> field;
        const char* anchor;
    };
    const Case cases[] = {
        {"SATTRAFO.SUP", "the dialog", dialog, "saturable"},
        {"SATTRAFO.SUP", "I(0)", named("leI0_S"), "saturable-i0"},
        {"SATTRAFO.SUP", "the winding grid", named("sgSatTrafo"), "saturable-windings"},
        {"TSWITCH.SUP", "the dialog", dialog, "switch"},
        {"TSWITCH.SUP", "T_op", row("T_op"), "switch-times"},
        {"TSWITCH.SUP", "Imar", row("Imar"), "switch-imar"},
        {"SW_STAT.SUP", "the dialog", dialog, "statistic-switch"},
        {"SW_SYST.SUP", "the dialog", dialog, "statistic-switch"},
        {"ABC2RMS.SUP", "the dialog", dialog, "record"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.sup) + ", F1 on " + k.what);
        c.w->document().UnselectAll();
        c.w->placing().AddComponentFromFile(QLatin1String(k.sup), QString(), true);
        // The newest component is the last in the list. Parts of earlier cases stay in the
        // circuit, so the first case finds its part at index 1, after the resistor.
        auto* part = dynamic_cast<TRorazodComp*>(c.w->document().ActiveList->GetItem(c.w->document().ActiveList->Count() - 1));
        ASSERT_NE(part, nullptr);
        c.w->document().UnselectAll();
        c.f.ui.clear();
        bool pressed = false;
        whenModal([](QWidget*) { return true; },
                  [&](QWidget* dlg) {
                      QWidget* target = k.field(dlg);
                      if (target) {
                          target->setFocus();
                          QTest::keyClick(target, Qt::Key_F1);
                          pressed = true;
                      }
                      // Sent even when the field was not found; otherwise the dialog would stay
                      // open and hold up the test.
                      QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
                  });
        QTest::mouseDClick(c.canvas(), Qt::LeftButton, {}, c.w->canvas().virtualToViewport(part->Pos));
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 6000));
        ASSERT_TRUE(pressed) << "no such field";
        ASSERT_EQ(c.f.ui.helpContexts().size(), 1);
        // What the program's help does with the number asked for.
        c.f.main->ShowHelp(c.f.ui.helpContexts().first());
        HelpBookWindow* window = c.f.main->helpDesk().window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->page()->source().fragment(), QLatin1String(k.anchor))
            << window->page()->source().toString().toStdString();
        const int top = anchorTop(*window->page(), QLatin1String(k.anchor));
        // anchorTop gives -1 for a missing anchor, and 0 would be the very top of the page, which
        // could not show that the page had scrolled.
        ASSERT_GT(top, 0) << "the page shown has no such anchor";
        QScrollBar* bar = window->page()->verticalScrollBar();
        // A page cannot scroll past its maximum: with a range of 1500, an anchor at 900 must show
        // from 900, but one at 1800 from 1500. The check is repeated for up to two seconds and
        // allows 4 pixels.
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(bar->value() - std::min(top, bar->maximum())) <= 4; }, 2000))
            << "shown from " << bar->value() << ", the anchor at " << top << " (scroll range " << bar->maximum() << ")";
        window->close();
    }
}

// The window manager's stacking, bottom first, as window ids.
QStringList stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    QStringList stack;
    // xprop prints the ids after a # sign, separated by commas. If it cannot run, the output is
    // empty and so is the list.
    const QString ids = QString::fromLatin1(xprop.readAllStandardOutput()).section(QLatin1Char('#'), 1).trimmed();
    for (const QString& id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        stack << QString::number(id.trimmed().toULongLong(nullptr, 16));
    return stack;
}

// Under a real window manager, which decides stacking and frames windows:
// the book asked for with the Optimizer's Help stands in front of the
// Optimizer (a window kept above the others), and the book asked for with
// the chart window's Help lies wholly on the screen wherever the chart
// window stands, open at the chart window's description. With the test
// platform there is nothing to see.
TEST(HelpGui, TheBookStandsInFrontAndOnTheScreenUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    apptest::MainWindowHarness f;
    f.show(1000, 760);
    QDir().mkpath(apptest::q(f.dir.path() / "prog"));
    ASSERT_TRUE(QFile::copy(builtBook(), apptest::q(f.dir.path() / "prog" / "Rorazod.qch")));
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    // As the program's own services do with the number asked for.
    const auto help = [&f](int c) { f.main->ShowHelp(c); };

    TOptimizationForm* optimizer = Singletons().Optimization;
    ASSERT_NE(optimizer, nullptr);
    // Sends the request straight to the main window, so the click opens the real book instead of
    // only recording a number.
    optimizer->ShowHelp = help;
    optimizer->show();
    optimizer->activateWindow();
    // The Optimizer must be the active window before its button is clicked, or the book could end
    // up in front without having had to pass it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(optimizer));
    QTest::mouseClick(optimizer->Button1, Qt::LeftButton);
    HelpBookWindow* book = f.main->helpDesk().window();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(book));
    // The manager maps, stacks and focuses in its own time.
    QTest::qWait(1500);
    QStringList stack = stacking();
    const QString bookId = QString::number(book->winId()), optimizerId = QString::number(optimizer->winId());
    EXPECT_GT(stack.indexOf(bookId), stack.indexOf(optimizerId)) << stack.join(',').toStdString();
    // Needed beside the check above: if the Optimizer were not listed, its index would be -1 and a
    // book at index 0 would pass.
    EXPECT_GE(stack.indexOf(optimizerId), 0) << stack.join(',').toStdString();
    SaveShot("item7-optimizer-help.png");
    book->close();
    optimizer->hide();

    TChartForm* chart = Singletons().Chart;
    ASSERT_NE(chart, nullptr);
    chart->ShowHelp = help;
    const QRect room = f.main->screen()->availableGeometry();
    // One corner where the window fits and two near the bottom edge. On a free area of 1920 by
    // 1080 at the origin they are (0, 0), (1619, 879) and (100, 929).
    const QPoint places[] = {room.topLeft(), QPoint(room.right() - 300, room.bottom() - 200),
                             QPoint(room.left() + 100, room.bottom() - 150)};
    int shot = 0;
    for (const QPoint& at : places) {
        SCOPED_TRACE("chart window at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        bool asked = false, landed = false;
        QRect frame;
        // exec() below does not return until the chart is closed, so the steps run as timers in
        // its event loop: move, click Help after 800 ms, measure after another 1500 ms, then
        // close. Each step starts the next, which keeps them in order.
        QTimer::singleShot(0, chart, [&] {
            chart->move(at);
            QTimer::singleShot(800, chart, [&] {
                QTest::mouseClick(chart->HelpBtn, Qt::LeftButton);
                QTimer::singleShot(1500, chart, [&] {
                    asked = true;
                    // Measured while the book is still open, as it is closed before exec()
                    // returns. The results go into locals that outlive the timers, and the checks
                    // follow after the loop has ended.
                    frame = book->frameGeometry();
                    QScrollBar* bar = book->page()->verticalScrollBar();
                    const int top = anchorTop(*book->page(), QStringLiteral("chart"));
                    landed = top > 0 && std::abs(bar->value() - std::min(top, bar->maximum())) <= 4;
                    // shot counts across the places, so only the second one, near the bottom right
                    // corner, is pictured.
                    if (shot++ == 1)
                        SaveShot("item7-chart-help.png");
                    book->close();
                    QTimer::singleShot(200, chart, [chart] { chart->reject(); });
                });
            });
        });
        chart->exec();
        // Shows that the innermost step ran; without it, frame and landed would still hold their
        // starting values.
        ASSERT_TRUE(asked);
        EXPECT_TRUE(landed) << "the page is not at the chart window's description";
        EXPECT_TRUE(room.contains(frame)) << "book at " << frame.x() << "," << frame.y() << " " << frame.width()
                                          << "x" << frame.height() << " on a screen of " << room.width() << "x"
                                          << room.height();
    }
    windows.reset();
}

} // namespace help_gui_test
