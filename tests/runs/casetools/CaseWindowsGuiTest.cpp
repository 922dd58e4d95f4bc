// The case tools' windows: the line-phasor chart read back from its series,
// a refused phase, the line check's result grids, and the Variables editor's
// gutter breakpoints and run.
#include "runs/gui/LineCheckForms.h"
#include "runs/gui/LinePhasorsForm.h"
#include "runs/gui/ScriptEditorForm.h"

#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Variables.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QButtonGroup>
#include <QChart>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QAbstractButton>
#include <QComboBox>
#include <QLineSeries>
#include <QSpinBox>
#include <QTableWidget>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace rz {
namespace {

// The tests fill real windows with small prepared data, work their controls in code and read the
// results back from the widgets. The phasor form takes its values from a generated listing and
// asks a Section for the node names and phases of each component. The line check form is given a
// record directly. The script editor runs modally, so its checks are queued first and carried out
// from inside its event loop.
class Section : public TPhasorLineSection {
public:
    Section(QString a, QString b) : a_(std::move(a)), b_(std::move(b)) {}
    bool Template() const override { return false; }
    int PhaseCount() const override { return 3; }
    int SystemType() const override { return 1; }
    QString PhaseNodeName(int i, bool atStart) const override
    {
        // Phases count from 1, so phase 1 gives A. The name is padded to six characters: BUS1 with
        // phase 1 becomes "BUS1A ".
        return ((atStart ? a_ : b_) + QChar(QLatin1Char('A').unicode() + i - 1)).leftJustified(6);
    }

private:
    QString a_, b_;
};

TEST(line_phasors, TheChartShowsKVAAndAPhaseBeyondTheCountIsRefused)
{
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    testsupport::TempDir dir;
    std::string out;
    // The script writes the listing that Initialize reads further down, so the test stops here if
    // it fails and prints its output.
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests" / "tools" / "gen_lis.py").string(),
                                       "linephasors", dir.path().string()},
                                      &out),
              0)
        << out;
    std::vector<TRorazodComp*> objects;
    std::map<TRorazodComp*, std::pair<QString, QString>> ends;
    // The first line ends at BUS2, where the second begins, so the two form one route. The last
    // number is the x position in the drawing.
    for (auto [a, b, x] : {std::tuple{"BUS1", "BUS2", 100}, std::tuple{"BUS2", "BUS3", 200}}) {
        auto* c = new TRorazodComp(ObjClass::Comp, &doc.RootList);
        doc.RootList.AddObject(c);
        c->Kind = 53;
        c->Pos = QPoint(x, 0);
        c->SetDataCount(1);
        c->SetDataValue(1, 10);
        objects.push_back(c);
        ends[c] = {QString::fromLatin1(a), QString::fromLatin1(b)};
    }
    TLinePhasorsForm f(ui);
    ASSERT_TRUE(f.Initialize(objects,
                             [&](TRorazodComp& c) -> std::unique_ptr<TPhasorLineSection> {
                                 // The lookup would add an empty pair for an unknown component;
                                 // here every object passed in has its entry.
                                 return std::make_unique<Section>(ends[&c].first, ends[&c].second);
                             },
                             QString::fromStdString((dir / "linephasors.lis").string()), false));
    EXPECT_EQ(f.sgValues->rowCount(), 3);
    EXPECT_EQ(f.cbType->currentText(), QStringLiteral("Current"));
    // The type goes from current to power first, and the unit is then chosen for that quantity.
    f.cbType->setCurrentIndex(2);
    f.cbPowUnits->setCurrentIndex(2);  // kVA
    ASSERT_EQ(f.LeftSeries()->count(), 2);
    EXPECT_EQ(f.LeftSeries()->name(), QStringLiteral("P"));
    EXPECT_DOUBLE_EQ(f.LeftSeries()->at(0).y(), 1.5e6 / 1000);
    EXPECT_DOUBLE_EQ(f.RightSeries()->at(0).y(), -2.5e5 / 1000);
    // The second point lies at 10, the data value given to the first section: distances add up
    // along the route.
    EXPECT_EQ(f.LeftSeries()->at(1).x(), 10);
    // The value call gives null when there is no second axis, hence the check before the title is
    // read.
    auto* left = qobject_cast<QValueAxis*>(f.LeftSeries()->attachedAxes().value(1));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->titleText(), QStringLiteral("Active power [kVA]"));
    // Phase 4 of three is refused; phase 2 is taken.
    EXPECT_EQ(f.udPhase->maximum(), 3);
    EXPECT_FALSE(f.SetPhase(4));
    EXPECT_EQ(f.Phase(), 1);
    EXPECT_TRUE(f.SetPhase(2));
    // The first cell ends in the phase number, which shows that the grid was filled again for
    // phase 2.
    EXPECT_TRUE(f.sgValues->item(0, 0)->text().endsWith(QStringLiteral("2")));
}

TEST(line_check, TheResultDialogShowsGridsInTheChosenUnits)
{
    ScriptedUiServices ui;
    TLineCheck ld;
    ld.nc = 2;
    ld.Freq = 60;
    // Sequence 1, circuit 2, conductor 3. In the grid this is row 1, since rows count from 0, and
    // column 3, since column 0 is not a conductor.
    ld.z[size_t(ZYIndex(1, 2, 3))] = {1, 2};
    TShowLineCheckForm f(ui);
    f.ShowLineCheckData(ld, false);
    EXPECT_EQ(f.IFreq->text(), QStringLiteral("Calculated at 60 [Hz]"));
    EXPECT_EQ(f.sgSPZ->rowCount(), 2);
    EXPECT_EQ(f.sgSPZ->horizontalHeaderItem(0)->text(), QStringLiteral("ohm"));
    f.rgScale->button(1)->click();
    // Setting the text in code emits textChanged but not textEdited, so the grid has to follow the
    // former. With factor 2 the value 1+2j is shown as 0.5+1j.
    f.leFactor->setText(QStringLiteral("2"));
    EXPECT_EQ(f.sgSPZ->horizontalHeaderItem(0)->text(), QStringLiteral("ohm/km"));
    EXPECT_EQ(f.sgSPZ->item(1, 3)->text(), QString::fromStdString(FormatComplex(6, {0.5, 1}, true)));
    // Add beeps at twelve rows.
    QTableWidget g(0, 2);
    // Fourteen calls against a limit of twelve: the last two must leave the grid as it is.
    for (int i = 0; i < 14; ++i)
        TInitLineCheckForm::AddRow(g);
    EXPECT_EQ(g.rowCount(), 12);
}

// The script under test is plain arithmetic, so the owner can answer with empty results and refuse
// attached files.
class Owner : public VariablesOwner {
public:
    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return {}; }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }
};

TEST(variables_editor, GutterBreakpointsAndARunInTheWindow)
{
    ScriptedUiServices ui;
    Owner owner;
    TVariables vars(ui, &owner);
    vars.SetText(QStringLiteral("A=1\nB=A*2\nC=B+1\nD=C*C"));
    TScriptEditorForm f(ui, nullptr);
    // The window is modal: the test works while it shows.
    QTimer::singleShot(0, &f, [&] {
        emit f.ScriptMemo->marginClicked(1, 2, Qt::NoModifier);
        f.Run();
        EXPECT_EQ(f.Runner()->RunLine, 2);
        // The run stops before the marked line is carried out, so only A and B exist.
        EXPECT_EQ(f.tvWorkSpace->topLevelItemCount(), 2);
        // The mask has one bit for each marker number; bit 2 is marker 2.
        EXPECT_EQ(f.ScriptMemo->markersAtLine(2) & (1 << 2), 1 << 2);
        EXPECT_TRUE(f.action(QStringLiteral("Step Over"))->isEnabled());
        f.StepOver();
        EXPECT_EQ(f.Runner()->RunLine, 3);
        f.ScriptMemo->setText(QStringLiteral("A=5"));
        // Closing the window ends the modal loop; without it EditVariables would never return.
        f.reject();
    });
    int top = 0;
    // Starts as true so that the false expected below must have been written by the call.
    bool changed = true;
    EXPECT_FALSE(f.EditVariables(vars, {}, top, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(vars.Count(), 4);  // Cancel: the opening text
}

} // namespace
} // namespace rz
