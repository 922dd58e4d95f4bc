// The optimisation window over a circuit whose engine evaluates the
// Variables itself: the lists it fills on showing, its settings groups,
// and a run from the grid to the best values.
#include "model/Variables.h"
#include "runs/gui/OptimizationForm.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace rz;

namespace {

// Supplies the callbacks the variables need, with empty answers except for the result directory,
// which Circuit fills in before it parses its text.
class Owner : public VariablesOwner {
public:
    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return dir; }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }
    QString dir;
};

// A paraboloid with its minimum at (0.25, 0.75), one line per simulation.
class Circuit : public TOptimizationCase {
public:
    Circuit(testsupport::TempDir& dir, bool objective) : objective_(objective)
    {
        owner.dir = QString::fromStdString(dir.path().string()) + u'/';
        vars.SetText(QStringLiteral("A=1\r\nB=2\r\nC=3\r\n"));
        vars.ParseText();
    }
    TVariables& Vars() override { return vars; }
    QString ResultDir() const override { return owner.dir; }
    // Evaluates simulations 1 to NumSim in turn and writes one cost line for each, so line k
    // belongs to simulation k. With the starting text A=1 and C=3 the line is 0.75 * 0.75 + 2.25 *
    // 2.25 = 5.625. B takes no part in the cost.
    void Run() override
    {
        text.clear();
        for (int knt = 1; knt <= vars.NumSim(); ++knt) {
            vars.Evaluate(knt, false, 0, -1);
            const double a = vars.ValueOf(QStringLiteral("A")), c = vars.ValueOf(QStringLiteral("C"));
            // Seventeen significant digits let a double survive the trip through text unchanged,
            // so small cost differences near the minimum are not rounded away.
            text += QByteArray::number((a - 0.25) * (a - 0.25) + (c - 0.75) * (c - 0.75), 'g', 17) + "\r\n";
        }
    }
    bool Running() const override { return false; }
    bool ProcessMessagesEscape() override { return false; }
    // True once SelectObjective(0) has been called on a case built with an objective; chosen_
    // starts at -1, so listing the objective's name is not enough.
    bool HasObjective() const override { return objective_ && chosen_ == 0; }
    QByteArray ObjectiveText() const override { return text; }
    QStringList ObjectiveNames() const override { return objective_ ? QStringList{"MAXMIN1"} : QStringList{}; }
    void SelectObjective(int index) override { chosen_ = index; }

    ScriptedUiServices ui;
    Owner owner;
    // Must stay below ui and owner: members are constructed in declaration order, and this
    // initialiser uses both.
    TVariables vars{ui, &owner, 0};
    QByteArray text;

private:
    bool objective_;
    int chosen_ = -1;
};

TEST(Optimization_form, WithoutAWriterComponentItAsksForOne)
{
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    TRandomGenerator rng;
    TOptimizationForm form(ui, rng);
    form.ActiveCase = [&] { return std::make_unique<Circuit>(dir, false); };
    EXPECT_FALSE(form.FormShow());
    EXPECT_EQ(ui.messages(), QStringList{"Add a ModelWrite component\nspecify in this the object function"});
}

TEST(Optimization_form, OpensCentredOnTheMainWindow)
{
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    TRandomGenerator rng;
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    main.show();
    TOptimizationForm form(ui, rng, &main);
    form.ActiveCase = [&] { return std::make_unique<Circuit>(dir, true); };
    form.EditOptimization();
    ASSERT_TRUE(form.isVisible());
    const QPoint off = form.frameGeometry().center() - main.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << " " << off.y();
}

TEST(Optimization_form, SettingsGroupsFollowTheChoices)
{
    ScriptedUiServices ui;
    TRandomGenerator rng;
    TOptimizationForm form(ui, rng);
    // isVisible is false for a child of a hidden window, so the form has to be shown before the
    // groups are checked.
    form.show();
    EXPECT_TRUE(form.gbGenetic->isVisible());
    form.cbSolutionMethod->setCurrentIndex(2);
    EXPECT_FALSE(form.gbGenetic->isVisible());
    EXPECT_TRUE(form.gbSimplex->isVisible());
    // The genetic group must be back on screen first, as leRivalElite cannot count as visible
    // inside a hidden group.
    form.cbSolutionMethod->setCurrentIndex(0);
    auto* layout = static_cast<QFormLayout*>(form.gbGenetic->layout());
    form.cbSelection->setCurrentIndex(4);
    EXPECT_EQ(static_cast<QLabel*>(layout->labelForField(form.leRivalElite))->text(), QStringLiteral("Elite %"));
    EXPECT_TRUE(form.leRivalElite->isVisible());
    form.cbSelection->setCurrentIndex(1);
    EXPECT_FALSE(form.leRivalElite->isVisible());
    form.close();
}

TEST(Optimization_form, ARunFillsTheBestFitColumnAndTheVariables)
{
    testsupport::TempDir dir;
    ScriptedUiServices ui;
    TRandomGenerator rng;
    TOptimizationForm form(ui, rng);
    Circuit* circuit = nullptr;
    form.ActiveCase = [&] {
        auto c = std::make_unique<Circuit>(dir, true);
        // The unique_ptr goes to the form, so this plain pointer is for looking at the case after
        // the run and must not be deleted, or used once the form has dropped the case.
        circuit = c.get();
        return c;
    };
    ASSERT_TRUE(form.FormShow());
    EXPECT_EQ(form.cbVar->count(), 4);
    EXPECT_EQ(form.cbVar->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(form.sgVariables->rowCount(), 3);
    auto put = [&](int r, int c, const char* t) { form.sgVariables->setItem(r, c, new QTableWidgetItem(t)); };
    // Rows 0 and 2 are filled and row 1 is left blank, so the run must pass over the gap and put
    // each best value in column 3 of its own row.
    put(0, 0, "A");
    put(0, 1, "0");
    put(0, 2, "1");
    put(2, 0, "C");
    put(2, 1, "0");
    put(2, 2, "1");
    form.cbSolutionMethod->setCurrentIndex(1);
    ASSERT_TRUE(form.RunBtnClick()) << ui.messages().join(u'|').toStdString();
    EXPECT_NEAR(form.sgVariables->item(0, 3)->text().toDouble(), 0.25, 1e-3);
    EXPECT_NEAR(form.sgVariables->item(2, 3)->text().toDouble(), 0.75, 1e-3);
    // Evaluates simulation 1 again so that ValueOf reads what the run left in the variables. B was
    // not in the grid and keeps exactly 2.
    circuit->vars.Evaluate(1, false, 0, -1);
    EXPECT_NEAR(circuit->vars.ValueOf(QStringLiteral("A")), 0.25, 1e-3);
    EXPECT_EQ(circuit->vars.ValueOf(QStringLiteral("B")), 2.0);
    EXPECT_FALSE(form.leSuitability->text().isEmpty());
}

} // namespace
