// The BCTRAN dialog: a new component's defaults, the coupling and phase
// rules, the model question with its three answers, the name prompt, the
// winding count, Copy's columns and ".bct" files read and written beside
// xfmr_struct.py.
#include "dialogs/bctran/gui/BcTranForm.h"

#include "tests/support/StillLayout.h"
#include "tests/support/TestFiles.h"
#include "tests/transformers/bctran/BctranFixture.h"
#include "transformers/bctran/BctranRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

using namespace rz;
using namespace testsupport;

namespace {

QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QString cell(const QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }

// A punch the model gate takes, as an engine makes it from the data case:
// one row of the branch per winding phase between the nodes of its winding
// card, no coupling.
QByteArray PunchOf(const std::string& dataCase)
{
    std::istringstream in(dataCase);
    QByteArray out = "C PUNCH\r\n$VINTAGE, 1,\r\n";
    int k = 0;
    bool windings = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The winding cards, between their comment and the short-circuit
        // tests' one: their node names from column 25.
        if (line.rfind("C Winding data cards", 0) == 0 || line.rfind("C Short-circuit", 0) == 0)
            windings = line[2] == 'W';
        if (!windings || line.size() < 25 || line[0] != ' ' || line[2] != ' ' || line[1] < '1' || line[1] > '3')
            continue;
        for (std::size_t at = 24; at + 12 <= line.size(); at += 12) {
            ++k;
            for (int j = 1; j <= k; ++j) {
                const QByteArray head = j == 1 ? QByteArray::number(50 + k) +
                                                     QByteArray::fromStdString(line.substr(at, 12)) + QByteArray(12, ' ')
                                               : QByteArray(26, ' ');
                out += head + (j == k ? "            0.25           100.0" : "             0.0             0.0") +
                       "\r\n";
            }
        }
    }
    return out + "$VINTAGE, 0,\r\n";
}

struct Dialog {
    Dialog()
    {
        test::TwoWindingYd(b.comp->Data);
        // A name of its own: the fixture's result folder is shared.
        b.comp->Id = QStringLiteral("bctran_dialog_%1").arg(QCoreApplication::applicationPid());
        b.comp->DataString = "OLD MODEL";
        run.RunEngine = [this](const QString& file, const QString& folder) {
            ++runs;
            if (engineFails)
                return false;
            punch = PunchOf(readFile((folder + file).toStdString()));
            writeFile((folder + QFileInfo(file).completeBaseName() + ".pch").toStdString(), punch.toStdString());
            return true;
        };
    }
    // The run's outputs and the data case itself: nothing of the test stays
    // in the shared folder.
    ~Dialog()
    {
        const QString dat = b.circuit.ResultDir() + b.comp->Id + QStringLiteral(".dat");
        TBctranRun::DeleteRunFiles(dat);
        QFile::remove(dat);
    }

    // Opens the dialog on the component; `act` plays the user and returns
    // whether the dialog closes with OK.
    bool open(const std::function<bool(TBcTranForm&)>& act)
    {
        TBcTranForm form(b.circuit.ui, run, services);
        form.Modal = act;
        return form.OpenBCTRAN(*b.comp);
    }

    test::BctranCircuit b;
    TBctranRun run{&b.circuit.ui};
    CompDataServices services;
    int runs = 0;
    bool engineFails = false;
    // The punch the stand-in engine wrote last.
    QByteArray punch;
};

TEST(bctran_dialog, ANewComponentStartsFromItsSupportValues)
{
    Dialog d;
    d.b.comp->Data = transformers::TBctranData{};
    d.b.comp->Unopened = true;
    d.b.comp->SetDataCount(11);
    for (int n = 1; n <= 11; ++n)
        d.b.comp->SetDataValue(n, n + 0.12345);
    d.open([](TBcTranForm& f) {
        EXPECT_EQ(f.cbNumPhases->currentText(), "3");
        EXPECT_EQ(f.cbNumWindings->currentText(), "3");
        for (QComboBox* c : {f.cbCoupH, f.cbCoupL, f.cbCoupT})
            EXPECT_EQ(c->currentText(), "A");
        EXPECT_EQ(f.cbExcitationAt->currentText(), "Sec");
        EXPECT_EQ(f.cbConnectAt->currentText(), "Sec");
        EXPECT_EQ(f.eName->text(), "");
        EXPECT_EQ(f.windowTitle(), "BCTRAN");
        const QLineEdit* ratings[6] = {f.eUrH, f.eUrL, f.eUrT, f.ePowH, f.ePowL, f.ePowT};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(ratings[k]->text(), QString::number(k + 1.123)) << k;
        EXPECT_EQ(cell(f.sgOpenPos, 0, 0), "100");
        EXPECT_EQ(cell(f.sgOpenPos, 0, 1), "7.123");
        EXPECT_EQ(cell(f.sgOpenPos, 0, 2), "8.123");
        EXPECT_EQ(cell(f.sgOpenPos, 1, 0), "");
        EXPECT_EQ(cell(f.sgShortPos, 0, 1), "9.123");
        EXPECT_EQ(cell(f.sgShortPos, 0, 3), "11.123");
        EXPECT_EQ(f.sgShortPos->rowCount(), 3);
        return false;
    });
}

// Tab leaves each test grid for the next field: the keyboard gets out of it.
TEST(bctran_dialog, TabLeavesTheTestGrids)
{
    Dialog d;
    d.open([](TBcTranForm& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        for (QTableWidget* g : {f.sgOpenPos, f.sgOpenZero, f.sgShortPos, f.sgShortZero}) {
            if (!g->isVisibleTo(&f))
                continue;
            g->setFocus();
            g->setCurrentCell(0, 0);
            QTest::keyClick(g, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), g) << g->objectName().toStdString();
        }
        return false;
    });
}

// Every choice the user makes in the dialog (each check box, radio button
// and item of each list, on both test sheets, twice round so that each is
// undone) leaves every other control where it was: the rules show and hide
// fields and panels and change labels, and the rest stays under the mouse.
TEST(bctran_dialog, ChoicesMoveNoOtherControl)
{
    Dialog d;
    d.open([](TBcTranForm& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        const QSize size = f.size();
        // Both sheets of the tests: the choices of the one shown are walked.
        auto* sheets = f.findChild<QTabWidget*>();
        if (!sheets) {
            ADD_FAILURE() << "no test sheets";
            return false;
        }
        for (int round = 0; round < 4; ++round) {
            sheets->setCurrentIndex(round / 2);
            QApplication::processEvents();
            for (const Choice& c : UserChoices(f)) {
                SCOPED_TRACE(c.What.toStdString());
                QApplication::processEvents();
                const auto before = ShownPlaces(f);
                c.Make();
                QApplication::processEvents();
                EXPECT_EQ(Moved(before, ShownPlaces(f)).join('\n').toStdString(), "");
            }
        }
        EXPECT_EQ(f.size(), size);
        sheets->setCurrentIndex(0);
        if (const char* dir = std::getenv("RZ_BCTRAN_SHOT")) {
            // Three windings, as the walk left the rest: the Tertiary shown.
            f.cbNumWindings->setCurrentIndex(1);
            f.cbNumWindingsClick();
            QApplication::processEvents();
            EXPECT_TRUE(f.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/bctran_dialog.png")));
        }
        return false;
    });
}

TEST(bctran_dialog, PhasesCouplingsAndWindingsRebuildTheLists)
{
    Dialog d;
    d.open([](TBcTranForm& f) {
        // Y-d at 330 degrees.
        EXPECT_EQ(f.cbCoupL->currentText(), "D");
        EXPECT_EQ(f.cbPhaseShiftL->currentText(), "330");
        EXPECT_EQ(items(f.cbPhaseShiftL), (QStringList{"30", "90", "150", "210", "270", "330"}));
        // One phase: the delta becomes "1W", the shifts "0".
        f.cbNumPhases->setCurrentIndex(0);
        f.cbNumPhasesChange();
        EXPECT_EQ(f.cbCoupL->currentText(), "1W");
        EXPECT_EQ(items(f.cbCoupH), (QStringList{"A", "1W"}));
        EXPECT_EQ(f.cbPhaseShiftL->currentText(), "0");
        EXPECT_EQ(f.VoltLabel->text(), "Voltage [kV]");
        EXPECT_FALSE(f.cbPhaseShiftL->isVisibleTo(&f));
        f.cbNumPhases->setCurrentIndex(1);
        f.cbNumPhasesChange();
        EXPECT_EQ(f.VoltLabel->text(), "L-L voltage [kV]");
        // Primary D, secondary Y: 30 to 330; primary A forces A and offers 0.
        f.cbCoupH->setCurrentIndex(2);
        f.cbCoupL->setCurrentIndex(1);
        f.CouplClicked(1);
        EXPECT_EQ(items(f.cbPhaseShiftL), (QStringList{"30", "90", "150", "210", "270", "330"}));
        EXPECT_FALSE(f.cbAutoTrafoByZod->isVisibleTo(&f));
        f.cbCoupH->setCurrentIndex(0);
        f.CouplClicked(0);
        EXPECT_EQ(f.cbCoupL->currentText(), "A");
        EXPECT_EQ(items(f.cbPhaseShiftL), QStringList{"0"});
        EXPECT_TRUE(f.cbAutoTrafoByZod->isVisibleTo(&f));
        EXPECT_FALSE(f.cbPhaseShiftL->isEnabled());
        // Three windings, then two: the tertiary goes and "Tert" with it.
        f.cbNumWindings->setCurrentIndex(1);
        f.cbNumWindingsClick();
        EXPECT_TRUE(f.PanelTV->isVisibleTo(&f));
        EXPECT_EQ(items(f.cbExcitationAt), (QStringList{"Prim", "Sec", "Tert"}));
        EXPECT_EQ(f.sgShortPos->rowCount(), 3);
        f.cbNumWindings->setCurrentIndex(0);
        f.cbNumWindingsClick();
        EXPECT_FALSE(f.PanelTV->isVisibleTo(&f));
        EXPECT_FALSE(f.eRT->isVisibleTo(&f));
        EXPECT_FALSE(f.lRT->isVisibleTo(&f));
        EXPECT_EQ(items(f.cbExcitationAt), (QStringList{"Prim", "Sec"}));
        EXPECT_EQ(items(f.cbConnectAt), (QStringList{"Prim", "Sec"}));
        EXPECT_EQ(f.sgShortPos->rowCount(), 1);
        return false;
    });
}

TEST(bctran_dialog, OkAfterAChangeAsksForTheModel)
{
    struct Case {
        const char* what;
        ModalResult answer;
        bool engineFails;
        bool closes;
        QByteArray model;
        int runs;
    };
    const Case cases[] = {
        {"No clears the model text", ModalResult::No, false, true, "", 0},
        {"Cancel keeps the dialog open", ModalResult::Cancel, false, false, "OLD MODEL", 0},
        {"Yes makes the model", ModalResult::Yes, false, true, "PUNCH", 1},
        {"Yes whose run fails clears it", ModalResult::Yes, true, true, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog d;
        d.engineFails = c.engineFails;
        d.b.circuit.ui.queueResult(c.answer);
        bool closed = false;
        const bool ok = d.open([&](TBcTranForm& f) {
            f.sgShortPos->item(0, 1)->setText(QStringLiteral("11.5"));
            closed = f.OKBtnClick();
            EXPECT_EQ(f.Op()->Data.Short1[0].Zpc, 11.5);
            return closed;
        });
        EXPECT_EQ(ok, c.closes);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(d.runs, c.runs);
        ASSERT_FALSE(d.b.circuit.ui.questions().isEmpty());
        EXPECT_EQ(d.b.circuit.ui.questions()[0].text,
                  "A new PCH file should be generated for this model.\nDo you want to generate it now?");
        EXPECT_EQ(d.b.comp->DataString, c.model == "PUNCH" ? d.punch : c.model)
            << d.b.circuit.ui.messages().join(QLatin1Char('|')).toStdString();
    }
    // Once the model is made, OK without a change asks nothing.
    Dialog d;
    d.b.circuit.ui.queueResult(ModalResult::Yes);
    EXPECT_TRUE(d.open([](TBcTranForm& f) { return f.OKBtnClick(); }));
    EXPECT_EQ(d.b.circuit.ui.questions().size(), 2); // the question and the run's report
    EXPECT_TRUE(d.open([](TBcTranForm& f) { return f.OKBtnClick(); }));
    EXPECT_EQ(d.b.circuit.ui.questions().size(), 2);
    EXPECT_EQ(d.runs, 1);
}

TEST(bctran_dialog, AnEmptyNameIsAskedForAndCancelAbandons)
{
    {
        Dialog d;
        d.b.circuit.ui.queueInput(QStringLiteral("  "));
        d.b.circuit.ui.queueInput(QStringLiteral("T9"));
        d.b.circuit.ui.queueResult(ModalResult::No);
        EXPECT_TRUE(d.open([](TBcTranForm& f) {
            f.eName->clear();
            return f.OKBtnClick();
        }));
        EXPECT_EQ(d.b.comp->Id, "T9");
        int asked = 0;
        for (const auto& q : d.b.circuit.ui.questions())
            asked += q.text == "Empty name!" && q.prompt == "Specify a transformer name";
        EXPECT_EQ(asked, 2);
    }
    Dialog d;
    const QString before = d.b.comp->Id;
    d.b.circuit.ui.queueInput(QString());
    EXPECT_FALSE(d.open([](TBcTranForm& f) {
        f.eName->clear();
        EXPECT_FALSE(f.OKBtnClick());
        EXPECT_FALSE(f.RunBtnClick());
        return false;
    }));
    EXPECT_EQ(d.runs, 0);
    EXPECT_EQ(d.b.comp->Id, before);
}

// Test data no transformer has, typed into the dialog: Run and OK refuse
// them naming the field, put the user on the grid cell, run nothing and
// leave the model text; the dialog stays open.
TEST(bctran_dialog, ImpossibleTestDataAreRefusedByField)
{
    struct Row {
        const char* what;
        std::function<void(TBcTranForm&)> type;
        const char* message;
        int gridRow, gridCol; // sgShortPos's cell; -1 for an edit
    };
    const Row rows[] = {
        {"test frequency 0", [](TBcTranForm& f) { f.eFreq->setText(QStringLiteral("0")); },
         "Test frequency [Hz] 0: the tests' frequency must lie above 0.", -1, -1},
        {"autotransformer, secondary above primary",
         [](TBcTranForm& f) {
             f.cbCoupH->setCurrentIndex(0); // A takes the secondary with it
             f.eUrL->setText(QStringLiteral("220"));
         },
         "Secondary L-L voltage [kV] 220 is not below the Primary's 110", -1, -1},
        {"negative impedance", [](TBcTranForm& f) { f.sgShortPos->item(0, 1)->setText(QStringLiteral("-10.5")); },
         "Short circuit, positive sequence, Prim-Sec: Imp. (%) -10.5", 0, 1},
        {"zero test power", [](TBcTranForm& f) { f.sgShortPos->item(0, 2)->setText(QStringLiteral("0")); },
         "Short circuit, positive sequence, Prim-Sec: Pow. (MVA) 0", 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Dialog d;
        const bool ok = d.open([&](TBcTranForm& f) {
            r.type(f);
            f.sgShortPos->setCurrentCell(1, 0);
            EXPECT_FALSE(f.RunBtnClick());
            EXPECT_FALSE(f.OKBtnClick());
            if (r.gridRow >= 0) {
                EXPECT_EQ(f.sgShortPos->currentRow(), r.gridRow);
                EXPECT_EQ(f.sgShortPos->currentColumn(), r.gridCol);
            }
            return false;
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(d.runs, 0);
        EXPECT_EQ(d.b.comp->DataString, QByteArray("OLD MODEL"));
        const QStringList said = d.b.circuit.ui.messages();
        ASSERT_EQ(said.size(), 2) << said.join('|').toStdString(); // Run's and OK's; no question
        for (const QString& m : said) {
            EXPECT_TRUE(m.startsWith(QString::fromUtf8(r.message))) << m.toStdString();
            EXPECT_TRUE(m.endsWith(QStringLiteral("\nPlease correct the error before you continue.")));
        }
        EXPECT_FALSE(QFileInfo::exists(d.b.circuit.ResultDir() + d.b.comp->Id + QStringLiteral(".dat")));
    }
}

// A new transformer of the library's 100 MVA, its rating typed down to
// 1 MVA: the open-circuit test it came with stays as it was, and Run and OK
// say which test to retype, with the user put on its losses, before any
// engine run or curve.
TEST(bctran_dialog, ARatingChangedUnderTheDefaultTestsNamesTheTestToRetype)
{
    Dialog d;
    d.b.comp->Data = transformers::TBctranData{};
    d.b.comp->Unopened = true;
    const double library[11] = {400, 110, 20, 100, 100, 30, 0.2, 50, 12, 100, 300};
    d.b.comp->SetDataCount(11);
    for (int n = 1; n <= 11; ++n)
        d.b.comp->SetDataValue(n, library[n - 1]);
    const QString name = d.b.comp->Id;
    d.b.circuit.ui.clear();
    const bool ok = d.open([&](TBcTranForm& f) {
        f.eName->setText(name);
        // Two windings: three would lack the other pairs' short-circuit tests.
        f.cbNumWindings->setCurrentIndex(0);
        f.cbNumWindingsClick();
        for (QLineEdit* e : {f.ePowH, f.ePowL, f.ePowT})
            e->setText(QStringLiteral("1"));
        f.sgShortPos->setCurrentCell(1, 0);
        EXPECT_FALSE(f.RunBtnClick());
        EXPECT_EQ(f.sgOpenPos->currentRow(), 0);
        EXPECT_EQ(f.sgOpenPos->currentColumn(), 2);
        EXPECT_FALSE(f.OKBtnClick());
        // Retyped for 1 MVA (1 % and 5 kW), the model is made.
        f.sgOpenPos->item(0, 1)->setText(QStringLiteral("1"));
        f.sgOpenPos->item(0, 2)->setText(QStringLiteral("5"));
        EXPECT_TRUE(f.RunBtnClick());
        return false;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.runs, 1);
    const QStringList said = d.b.circuit.ui.messages();
    ASSERT_GE(said.size(), 2) << said.join('|').toStdString();
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(said[k].startsWith("Open circuit, positive sequence, row 1: Loss (kW) 50 is above the 2 kVA that "
                                       "Volt (%) 100 and Curr (%) 0.2 draw on the Secondary's 1 MVA"))
            << said[k].toStdString();
    EXPECT_TRUE(said[0].contains("retype this open-circuit test for 1 MVA.")) << said[0].toStdString();
}

// The refused value's control takes the focus, on whichever sheet of the
// tests it lies: a short-circuit test refused while the open-circuit sheet
// is shown brings its own sheet forward, an edit's text is selected.
TEST(bctran_dialog, TheRefusedControlTakesTheFocusOnItsSheet)
{
    Dialog d;
    d.open([](TBcTranForm& f) {
        f.show();
        auto* tabs = f.sgShortPos->parentWidget();
        while (tabs && !qobject_cast<QTabWidget*>(tabs))
            tabs = tabs->parentWidget();
        auto* sheets = qobject_cast<QTabWidget*>(tabs);
        if (!sheets) {
            ADD_FAILURE() << "the tests lie on no sheets";
            return false;
        }
        sheets->setCurrentWidget(sheets->widget(0));
        f.sgShortPos->item(0, 2)->setText(QStringLiteral("0"));
        EXPECT_FALSE(f.RunBtnClick());
        EXPECT_TRUE(sheets->currentWidget()->isAncestorOf(f.sgShortPos));
        EXPECT_EQ(f.focusWidget(), f.sgShortPos);
        EXPECT_EQ(f.sgShortPos->currentRow(), 0);
        EXPECT_EQ(f.sgShortPos->currentColumn(), 2);
        f.sgShortPos->item(0, 2)->setText(QStringLiteral("40"));
        f.eFreq->setText(QStringLiteral("0"));
        EXPECT_FALSE(f.RunBtnClick());
        EXPECT_EQ(f.focusWidget(), f.eFreq);
        EXPECT_EQ(f.eFreq->selectedText(), QStringLiteral("0"));
        return false;
    });
    EXPECT_EQ(d.runs, 0);
}

TEST(bctran_dialog, RunRefusesANameOutsideTheResultFolder)
{
    Dialog d;
    d.open([&](TBcTranForm& f) {
        for (const char* name : {"../up", "a\\b", ".", ".."}) {
            f.eName->setText(QString::fromLatin1(name));
            EXPECT_FALSE(f.RunBtnClick()) << name;
        }
        return false;
    });
    EXPECT_EQ(d.runs, 0);
    EXPECT_EQ(d.b.circuit.ui.messages().size(), 4);
}

TEST(bctran_dialog, CopyWritesTheCurveInTwoColumnsOfSixteen)
{
    Dialog d;
    d.b.comp->Data.Open1[0] = {90, 0.2, 18};
    d.b.comp->Data.Open1[1] = {100, 0.5, 30};
    d.b.comp->Data.Open1[2] = {110, 1.2, 45};
    d.open([](TBcTranForm& f) -> bool {
        for (int mode : {0, 1}) {
            f.rgViewCopy[mode]->setChecked(true);
            f.bCopyBtnClick();
            transformers::tOpenPoints curve;
            f.Op()->GetExcitationCurve(mode, curve);
            EXPECT_EQ(f.PointsMemo.size(), qsizetype(curve.size()));
            if (f.PointsMemo.size() != qsizetype(curve.size()))
                return false;
            for (size_t k = 0; k < curve.size(); ++k) {
                const QString line = f.PointsMemo[qsizetype(k)];
                EXPECT_EQ(line.size(), 32);
                EXPECT_NEAR(line.left(16).trimmed().toDouble(), curve[k].X, 1e-9 * std::abs(curve[k].X) + 1e-12);
                EXPECT_NEAR(line.mid(16).trimmed().toDouble(), curve[k].Y, 1e-9 * std::abs(curve[k].Y) + 1e-12);
            }
        }
        return false;
    });
}

class Chart : public ChartWindow {
public:
    void Clear() override { shapes.clear(); }
    void AddShape(const ChartShape& s) override { shapes.push_back(s); }
    void SetAxisTitles(const QString& b, const QString& l) override { titles = {b, l}; }
    void ShowModal() override { ++shown; }
    std::vector<ChartShape> shapes;
    std::pair<QString, QString> titles;
    int shown = 0;
};

TEST(bctran_dialog, ViewDrawsTheCurveFromTheOrigin)
{
    Dialog d;
    Chart chart;
    d.services.Chart = &chart;
    d.b.comp->Data.Open1[0] = {90, 0.2, 18};
    d.b.comp->Data.Open1[1] = {100, 0.5, 30};
    struct Case {
        int mode;
        const char *name, *x, *y;
        double yScale;
    } cases[] = {{1, "u-i", "Irms [A]", "Urms [kV]", 1000}, {2, "l-i", "I [A]", "Fluxlinked [Wb-T]", 1}};
    d.open([&](TBcTranForm& f) {
        for (const Case& c : cases) {
            chart.shapes.clear();
            f.rgViewCopy[c.mode]->setChecked(true);
            f.bViewBtnClick();
            transformers::tOpenPoints curve;
            f.Op()->GetExcitationCurve(c.mode, curve);
            EXPECT_EQ(chart.shapes.size(), 1u);
            if (chart.shapes.size() != 1)
                break;
            const ChartShape& s = chart.shapes[0];
            EXPECT_EQ(s.Legend, QString::fromLatin1(c.name));
            EXPECT_EQ(chart.titles, (std::pair<QString, QString>{c.x, c.y}));
            EXPECT_EQ(s.Points.size(), curve.size() + 1);
            EXPECT_EQ(s.Points.front(), (ChartPoint{0, 0}));
            for (size_t k = 0; k < curve.size() && k + 1 < s.Points.size(); ++k) {
                EXPECT_EQ(s.Points[k + 1].X, curve[k].X);
                EXPECT_DOUBLE_EQ(s.Points[k + 1].Y, curve[k].Y / c.yScale);
            }
        }
        return false;
    });
    EXPECT_EQ(chart.shown, 2);
}

std::set<std::string> dump(const std::filesystem::path& file)
{
    std::string out;
    EXPECT_EQ(runCommand({python(), (sourceDir() / "tests" / "tools" / "xfmr_struct.py").string(), "dump", "bct",
                          file.string()},
                         &out, false),
              0)
        << out;
    std::set<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.find("Node") == std::string::npos)
            lines.insert(l);
    return lines;
}

TEST(bctran_dialog, BctFilesImportedAndExportedBesideTheLayoutScript)
{
    TempDir dir;
    const auto fixture = dir / "FIXTURE.bct";
    ASSERT_EQ(runCommand({python(), (sourceDir() / "tests" / "tools" / "xfmr_struct.py").string(), "fixture", "bct",
                          fixture.string()}),
              0);
    Dialog d;
    auto& ui = d.b.circuit.ui;
    ui.queueFileName(QString::fromStdString(fixture.string()));
    const auto out = dir / "out.bct";
    ui.queueFileName(QString::fromStdString(out.string()));
    d.open([](TBcTranForm& f) {
        f.bImportClick();
        EXPECT_EQ(f.eName->text(), "FIXTURE");
        EXPECT_EQ(f.eFreq->text(), "68.25");
        EXPECT_EQ(f.windowTitle(), "BCTRAN: FIXTURE");
        EXPECT_TRUE(f.bExportClick());
        return false;
    });
    const auto a = dump(out), b = dump(fixture);
    std::vector<std::string> onlyOut, onlyFixture;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyOut));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyFixture));
    EXPECT_EQ(onlyOut, onlyFixture);
    // The save dialog proposed the component's name in the BCTRAN folder.
    const auto& q = ui.questions();
    ASSERT_EQ(q.size(), 2);
    EXPECT_EQ(q[1].text, "Save BCTRAN As");
}

} // namespace
