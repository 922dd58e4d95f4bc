// The selection data dialog without its widgets: the common items of the
// selected components, the undeclared-variable question, the range box, and
// what OK and Cancel leave behind.
#include "dialogs/objects/SelectionDataLogic.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Variables.h"
#include "services/ScriptedUiServices.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace selection_data_test {

using namespace rz;

namespace {

// The tests fill this by position, so the field order matters. param says whether the item takes
// Variables.
struct Item {
    const char* name;
    float min, max, value;
    bool param;
};

// Puts the component in RootList and also in SelectList, which is the list the logic works on.
TRorazodComp* addComp(CircuitDocument& doc, const char* support, std::vector<Item> items)
{
    auto* c = new TRorazodComp(&doc.RootList);
    c->SupportName = support;
    c->SetDataCount(int(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        // Data items count from 1, the vector from 0.
        TData& d = *c->GetData(int(i) + 1);
        d.Name = items[i].name;
        d.Min = items[i].min;
        d.Max = items[i].max;
        d.Param = items[i].param;
        d.Value.SetFloat(items[i].value);
    }
    doc.RootList.AddObject(c);
    doc.SelectList.Add(c);
    return c;
}

// The bytes the object would save. Comparing them covers everything SaveToStream writes, not just
// the fields a test thinks of.
QByteArray record(const TRorazodObject& obj)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    obj.SaveToStream(b);
    return b.data();
}

// Declaration order is construction order here: the document needs ui, the components need the
// document, and the logic comes last, when the selection is filled. R is item 1 of r1 but item 2
// of r2 and c1, so code that matches by position instead of name gives itself away.
struct Fixture {
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    TRorazodComp* r1 = addComp(doc, "C:\\lib\\RESISTOR.sup", {{"R", 0, 10, 1, true}, {"Imax", 0, 0, 2, false}});
    TRorazodComp* r2 = addComp(doc, "RESISTOR", {{"Imax", 0, 0, 3, false}, {"R", 0, 10, 4, true}});
    TRorazodComp* c1 = addComp(doc, "CAPACITOR", {{"C", 0, 0, 5, true}, {"R", 0, 10, 6, false}});
    SelectionDataLogic logic{doc.SelectList, doc.Vars, ui};
};

} // namespace

TEST(SelectionData, TwoResistorsAndACapacitorOfferTheirCommonNames)
{
    Fixture f;
    ASSERT_TRUE(f.logic.Prepare());
    EXPECT_EQ(f.logic.NumCut, 1);
    // Imax is missing from the capacitor and C from the resistors, which leaves R.
    EXPECT_EQ(f.logic.RowNames, QStringList{"R"});
    // Three components give two types: the folder and extension of the first support name are
    // dropped, so it equals the second. The names come sorted.
    EXPECT_EQ(f.logic.TypeNames, (QStringList{"CAPACITOR", "RESISTOR"}));
    // The capacitor's R takes no Variables, so the common R takes none either.
    EXPECT_FALSE(f.logic.Prototype()->GetData(1)->Param);
    // Only the prototype loses the flag; the component it was made from keeps its own.
    EXPECT_TRUE(f.r1->GetData(1)->Param);
}

TEST(SelectionData, UndeclaredVariablesAnsweredAllAreAddedWithOneReminder)
{
    Fixture f;
    // Now R takes Variables in all three components, so XK leads to the question rather than to
    // the illegal number message.
    f.c1->GetData(2)->Param = true;
    ASSERT_TRUE(f.logic.Prepare());
    f.logic.SetCommonData = true;
    f.logic.Values[0] = "XK";
    // One answer is queued for two checks. All has to be remembered, since YK below is added with
    // no box at all.
    f.ui.queueResult(ModalResult::All);
    EXPECT_TRUE(f.logic.CheckRow(0, true));
    EXPECT_TRUE(f.doc.Vars.Exists("XK"));
    EXPECT_EQ(f.ui.messages(), (QStringList{"Undeclared variable \"XK\".\nDo you want to add it to your list of Zod variables?",
                                            "Remember to assign a value before running Zod."}));
    f.ui.clear();
    f.logic.Values[0] = "YK";
    EXPECT_TRUE(f.logic.CheckRow(0, true));
    EXPECT_TRUE(f.doc.Vars.Exists("YK"));
    EXPECT_TRUE(f.ui.messages().isEmpty());

    // Cancel fails the check without a further box.
    Fixture g;
    g.c1->GetData(2)->Param = true;
    ASSERT_TRUE(g.logic.Prepare());
    g.logic.SetCommonData = true;
    g.logic.Values[0] = "ZK";
    // This needs a fresh fixture, because the All given above would suppress the question.
    g.ui.queueResult(ModalResult::Cancel);
    EXPECT_FALSE(g.logic.CheckRow(0, true));
    EXPECT_FALSE(g.doc.Vars.Exists("ZK"));
    EXPECT_EQ(g.ui.messages().size(), 1);
}

TEST(SelectionData, ValuesOutsideTheRangeOrNotNumbersAreRefused)
{
    Fixture f;
    ASSERT_TRUE(f.logic.Prepare());
    f.logic.SetCommonData = true;
    // A null box means that no message may appear. R ranges from 0 to 10: 20 is above it, 10 shows
    // that the limit itself is allowed, and 2*3 is evaluated to 6 before the comparison.
    const struct { const char* text; bool ok; const char* box; } table[] = {
        {"20", false, "\"R\" data value out of range (0..10).\nSelect <Objects/Edit Component> to specify a new range."},
        {"10", true, nullptr},
        {"2*3", true, nullptr},
        {"abc", false, "Illegal numeric specification!"},  // R takes no Variables here
    };
    for (const auto& row : table) {
        f.ui.clear();
        f.logic.Values[0] = row.text;
        EXPECT_EQ(f.logic.CheckRow(0, true), row.ok) << row.text;
        EXPECT_EQ(f.ui.messages(), row.box ? QStringList{row.box} : QStringList{}) << row.text;
    }
    EXPECT_EQ(f.logic.RangeInfo(0), "Legal range is 0 to 10.");
    // The order must be a number even when it is not set.
    f.ui.clear();
    // 3 is a legal value for R, so the refusal can only come from the order text.
    f.logic.Values[0] = "3";
    f.logic.OrderText = "x";
    EXPECT_FALSE(f.logic.OkPressed(0));
    EXPECT_EQ(f.ui.messages(), QStringList{"Legal GroupNo value."});
}

TEST(SelectionData, CancelLeavesEveryRecordAndOkSetsWhatWasChecked)
{
    Fixture f;
    f.r2->GetData(2)->Value.SetText("XV", false, &f.doc.Vars);  // a Variable the capacitor's R could not take
    // Taken before Prepare, which builds a common R without Variables. That must not reach r2,
    // whose R now holds XV.
    const QByteArray before[] = {record(*f.r1), record(*f.r2), record(*f.c1)};
    ASSERT_TRUE(f.logic.Prepare());
    EXPECT_EQ(record(*f.r1), before[0]);
    EXPECT_EQ(record(*f.r2), before[1]);
    EXPECT_EQ(record(*f.c1), before[2]);

    // OK without a box checked changes nothing.
    EXPECT_FALSE(f.logic.Apply({}));
    EXPECT_EQ(record(*f.r2), before[1]);

    Fixture g;
    ASSERT_TRUE(g.logic.Prepare());
    g.logic.SetCommonData = true;
    g.logic.Values[0] = "7";
    g.logic.SetOrder = true;
    g.logic.OrderText = "5";
    // OkPressed validates and Apply writes, so they run in this order. The callback may be empty
    // because SetTypeData is off.
    ASSERT_TRUE(g.logic.OkPressed(0));
    EXPECT_TRUE(g.logic.Apply({}));
    for (TRorazodComp* c : {g.r1, g.r2, g.c1}) {
        EXPECT_EQ(c->Order, 5);
        // Looked up by name, since R has a different position in r1 than in the other two.
        EXPECT_EQ(c->GetDataValue(c->DataIndexByName("R")), 7);
    }
}

TEST(SelectionData, MemberTypeDataGoesToEveryMemberOfThatType)
{
    Fixture f;
    ASSERT_TRUE(f.logic.Prepare());
    f.logic.SetTypeData = true;
    // The index refers to the sorted list, where RESISTOR follows CAPACITOR.
    f.logic.TypeIndex = int(f.logic.TypeNames.indexOf("RESISTOR"));
    TRorazodComp* edited = nullptr;
    // Stands in for the component dialog. It is handed one member of the type, the first selected,
    // and its true means OK.
    EXPECT_TRUE(f.logic.Apply([&edited](TRorazodComp& target) {
        edited = &target;
        target.GetData(1)->Value.SetFloat(9);
        return true;
    }));
    EXPECT_EQ(edited, f.r1);
    EXPECT_EQ(f.r2->GetDataValue(1), 9);  // by position, not by name
    // Item 1 of r2 was Imax. The name is copied along with the value, so it is R now.
    EXPECT_EQ(f.r2->GetData(1)->Name.get(), "R");
    EXPECT_EQ(f.c1->GetDataValue(1), 5);

    // Without a component there is nothing to prepare.
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    SelectionDataLogic empty(doc.SelectList, doc.Vars, ui);
    EXPECT_FALSE(empty.Prepare());
    EXPECT_EQ(ui.messages(), QStringList{"Error accessing information of group components."});
}

} // namespace selection_data_test
