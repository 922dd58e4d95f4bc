// The model header reader and the support definitions made from a header.
#include "dialogs/models/ModelReader.h"

#include "model/Components.h"
#include "model/Template.h"
#include "services/ScriptedUiServices.h"

#include <gtest/gtest.h>

using namespace rz;

namespace {

QStringList header(const QString& text)
{
    QStringList l;
    TModelReader().ReadModHeader(text, l);
    return l;
}

// GetSectionList is given the raw model text, so no ReadModHeader call has to come first. The
// fresh list keeps entries of one case out of the next.
QStringList section(const QString& text, tSection s)
{
    QStringList l;
    TModelReader().GetSectionList(text, s, l);
    return l;
}

} // namespace

struct HeaderCase {
    const char* text;
    const char* expected;  // header lines joined by '|'
};

class HeaderExtent : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderExtent, StopsAtTheFirstExecutablePart)
{
    EXPECT_EQ(header(QString::fromLatin1(GetParam().text)).join(QLatin1Char('|')), QLatin1String(GetParam().expected));
}

// The line that ends the header is itself left out, whether it opens with EXEC, INIT, HISTORY,
// TIMESTEP or a second MODEL. In the case with "init" as a name the reading stops at that line, so
// "VAR a," keeps its comma and DATA k is not reached. In the last case neither the carriage
// returns nor the blank line leave a trace.
INSTANTIATE_TEST_SUITE_P(
    ModelsTooling, HeaderExtent,
    ::testing::Values(
        HeaderCase{"MODEL m\nINPUT u\nOUTPUT y\nEXEC\ny:=u\nENDEXEC\nENDMODEL", "MODEL m|INPUT u|OUTPUT y"},
        // A COMMENT block and "--" comments are left out; tabs become blanks.
        HeaderCase{"MODEL m -- the model\nCOMMENT\nINPUT hidden\nENDCOMMENT trailing\nINPUT\tu -- voltage\nEXEC",
                   "MODEL m|INPUT u"},
        // The keyword counts also behind "--".
        HeaderCase{"MODEL m\n-- COMMENT\nDATA d\nENDCOMMENT\nDATA k\nINIT", "MODEL m|DATA k"},
        // A second MODEL line begins a local model.
        HeaderCase{"MODEL m\nINPUT u\nMODEL inner\nINPUT v\nENDMODEL", "MODEL m|INPUT u"},
        // "init" as a declared name ends the header all the same.
        HeaderCase{"MODEL m\nVAR a,\n  init\nDATA k", "MODEL m|VAR a,"},
        // A keyword glued to a comment is a keyword; inside a word it is not.
        HeaderCase{"MODEL m\nVAR initial, executed\nHISTORY-- x\nDATA k", "MODEL m|VAR initial, executed"},
        HeaderCase{"MODEL m\r\nINPUT u\r\n\r\nTIMESTEP min: 1e-6\r\n", "MODEL m|INPUT u"}));

struct SectionCase {
    const char* text;
    tSection section;
    const char* expected;
};

class SectionList : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SectionList, GivesOneEntryPerElement)
{
    EXPECT_EQ(section(QString::fromLatin1(GetParam().text), GetParam().section).join(QLatin1Char('|')),
              QLatin1String(GetParam().expected));
}

// An entry reads name=default, or the bare name where no dflt is given. Arrays are spread to one
// entry per index: for y[1..3] with [4, 5], indices 1 and 2 take 4 and 5 and index 3 falls back to
// 4, while the single 7 of c[1..3] goes to all three. The next section keyword ends a list, so x
// behind VAR is missing from the DATA entries, and VAR behind EXEC lies outside the header and
// yields nothing.
INSTANTIATE_TEST_SUITE_P(
    ModelsTooling, SectionList,
    ::testing::Values(
        SectionCase{"MODEL m\nINPUT u {dflt: 2}, v\nEXEC", tSection::INPUT, "u=2|v"},
        // A list continued on the next line stays in its section.
        SectionCase{"MODEL m\nDATA a {dflt: 5},\n  b[1..2] {dflt: [1, 2]}; c[1..3] {dflt: 7}\nVAR x\nEXEC",
                    tSection::DATAVAR, "a=5|b[1]=1|b[2]=2|c[1]=7|c[2]=7|c[3]=7"},
        // Separators inside braces do not end an item; a short list repeats its first item.
        SectionCase{"MODEL m\nDATA y[1..3] {dflt: [4, 5]}, z {min:0, max:1}\nEXEC", tSection::DATAVAR,
                    "y[1]=4|y[2]=5|y[3]=4|z"},
        // An unclosed list takes the rest; a bad bound gives one element.
        SectionCase{"MODEL m\nDATA p[1..2] {dflt: [3, 9\nDATA q[1..n], h[1..100000]\nEXEC", tSection::DATAVAR, "p[1]=3|p[2]=9|q[1]|h[1]"},
        SectionCase{"MODEL m\nVAR r, s\nOUTPUT y\nEXEC", tSection::VARIA, "r|s"},
        SectionCase{"MODEL m\nEXEC\nVAR late\n", tSection::VARIA, ""}));

// The name is the word behind MODEL. A blank, a carriage return or a "--" glued to the name ends
// it, so neither a comment nor the line end gets into it.
TEST(ModelsTooling, ModelNameEndsAtTheLineEnd)
{
    const TModelReader r;
    EXPECT_EQ(r.GetModelName(QStringLiteral("MODEL lowpass -- filter\nINPUT u")), QStringLiteral("lowpass"));
    EXPECT_EQ(r.GetModelName(QStringLiteral("MODEL m\r\nEXEC")), QStringLiteral("m"));
    EXPECT_EQ(r.GetModelName(QStringLiteral("MODEL abc--x")), QStringLiteral("abc"));
}

// TrimLine brings a line into a comparable form: upper case, comments removed, runs of blanks,
// commas and semicolons shrunk to one blank. No blanks are added around ":=", so "x:=1" gives
// "X:=1" but "q   :=  3" gives "Q := 3".
TEST(ModelsTooling, TrimLineCarriesCommentsAcrossLines)
{
    const TModelReader r;
    bool inComment = false;
    struct Step {
        const char* line;
        const char* out;
        bool after;
    };
    // The order matters, because inComment is carried from step to step: the second line opens a
    // comment, the third is swallowed whole because of it, and the fourth closes it and keeps the
    // text behind endcomment. The fifth opens and closes a comment within one line, so the flag
    // ends false.
    const Step steps[] = {
        {"  y := a,  b;c  -- note", "Y := A B C", false},
        {"x:=1 comment starts", "X:=1", true},
        {"inside", "", true},
        {"still endcomment  z:=2", "Z:=2", false},
        {"a comment here endcomment b", "A B", false},
        {"  q   :=  3", "Q := 3", false},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(r.TrimLine(QString::fromLatin1(s.line), inComment), QLatin1String(s.out)) << s.line;
        EXPECT_EQ(inComment, s.after) << s.line;
    }
}

// Template and component agree at first, with names differing in case only, which is no change.
// Then one property at a time is altered and put back before the next, so each true result has a
// single cause.
TEST(ModelsTooling, ModelHeaderModifiedComparesNamesDefaultsAndPhases)
{
    TTemplate t;
    SUPData d;
    d.Name.setText(QStringLiteral("K"));
    d.Default = 0.5;
    // SetData and SetNode count from 1, while GetItem on the component's lists counts from 0.
    t.SetData(1, d);
    SUPNode n;
    n.Name.setText(QStringLiteral("U"));
    n.NumPhases = 1;
    t.SetNode(1, n);

    TRorazodComp c(nullptr);
    c.Data.Resize(1);
    c.Data.GetItem(0)->Name = QStringLiteral("k");
    c.Data.GetItem(0)->SetStoredValue(0.5f);
    c.Nodes.Resize(1);
    c.Nodes.GetItem(0)->Name = QStringLiteral("u");
    c.Nodes.GetItem(0)->NumPhases = 1;
    const TModelReader r;
    EXPECT_FALSE(r.ModelHeaderModified(t, c));
    c.Data.GetItem(0)->SetStoredValue(0.25f);
    EXPECT_TRUE(r.ModelHeaderModified(t, c));
    c.Data.GetItem(0)->SetStoredValue(0.5f);
    c.Nodes.GetItem(0)->NumPhases = 3;
    EXPECT_TRUE(r.ModelHeaderModified(t, c));
    c.Nodes.GetItem(0)->NumPhases = 1;
    c.Nodes.GetItem(0)->Name = QStringLiteral("v");
    EXPECT_TRUE(r.ModelHeaderModified(t, c));
    c.Nodes.GetItem(0)->Name = QStringLiteral("u");
    c.Nodes.Resize(2);
    EXPECT_TRUE(r.ModelHeaderModified(t, c));
}

namespace {

// "name kind phases" of every node, "name=default" of every data item.
QString nodesOf(const TTemplate& t)
{
    QStringList l;
    for (const SUPNode& n : t.Nodes)
        l << QStringLiteral("%1 %2 %3").arg(n.Name.text()).arg(n.Kind).arg(n.NumPhases);
    return l.join(QLatin1Char('|'));
}

QString dataOf(const TTemplate& t)
{
    QStringList l;
    for (const SUPData& d : t.Data)
        l << QStringLiteral("%1=%2").arg(d.Name.text()).arg(d.Default);
    return l.join(QLatin1Char('|'));
}

} // namespace

// An array terminal stays one node with its length as the phase count, so ub[1..3] gives three
// phases. A data array is spread instead: a, b[1..2], c[1..3] and w make 1+2+3+1 = 7 items. A
// default that is no number, like the x of w, becomes 0.
TEST(ModelsTooling, ModStrToSupBuildsNodesAndData)
{
    ScriptedUiServices ui;
    // The answer must be queued before the call that asks. No declines the editing but still
    // accepts the model, so the result is true.
    ui.queueResult(ModalResult::No);
    TTemplate t;
    SUPNode keep;
    keep.Kind = 3;  // an input keeps a nonzero kind
    keep.PosX = 40;
    t.SetNode(1, keep);
    const QString text = QStringLiteral("MODEL flt\nINPUT ua, ub[1..3] {dflt: 0}\nOUTPUT y\n"
                                        "DATA a {dflt: 5}, b[1..2] {dflt: [1, 2]}\nDATA c[1..3] {dflt: 7}, w {dflt: x}\nEXEC\n");
    EXPECT_TRUE(TModelReader().ModStrToSup(ui, text, t, false, false));
    // ua takes over kind 3 from the node that stood at its place; ub had no predecessor and gets
    // 2, the output y gets 0.
    EXPECT_EQ(nodesOf(t), QStringLiteral("ua 3 1|ub 2 3|y 0 1"));
    EXPECT_EQ(dataOf(t), QStringLiteral("a=5|b[1]=1|b[2]=2|c[1]=7|c[2]=7|c[3]=7|w=0"));
    for (const SUPData& d : t.Data) {
        EXPECT_EQ(d.Param, 1);
        EXPECT_EQ(d.Digits, 8);
        EXPECT_EQ(d.DigitsHigh, 8);
    }
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages().first(),
              QStringLiteral("Model successfully identified\nInput=2, Output=1, Data=7\nEdit file?"));
    // The node count changed: a vector icon labelled with the model's name.
    EXPECT_TRUE(t.Image.Icon().IsVector);
    bool labelled = false;
    for (int i = 0; i < t.Image.Icon().Elements.Count(); ++i)
        if (auto* x = dynamic_cast<const TIconText*>(t.Image.Icon().Elements.GetItem(i)))
            labelled = labelled || x->Text == QLatin1String("flt");
    EXPECT_TRUE(labelled);
}

// The definition of gain is found by name although the item moved from first to second place, and
// it brings units, page, limits and default along. The text gives no dflt, so nothing replaces the
// 4. The answer Yes is what leads to the hook, which gets the model's name.
TEST(ModelsTooling, ModStrToSupKeepsMatchedDefinitionsExactly)
{
    ScriptedUiServices ui;
    ui.queueResult(ModalResult::Yes);
    TTemplate t;
    SUPData old;
    old.Name.setText(QStringLiteral("gain"));
    old.Min = 1;
    old.Max = 9;
    old.Units.setText(QStringLiteral("pu"));
    old.Page = 2;
    old.Default = 4;
    t.SetData(1, old);
    SUPData other;
    other.Name.setText(QStringLiteral("Gain"));  // names match case-sensitively only
    other.Units.setText(QStringLiteral("s"));
    t.SetData(2, other);
    QString edited;
    const auto hook = [&](TTemplate&, const QString& name) { edited = name; };
    EXPECT_TRUE(TModelReader().ModStrToSup(ui, QStringLiteral("MODEL g\nDATA tau, gain\nEXEC"), t, false, false, hook));
    EXPECT_EQ(edited, QStringLiteral("g"));
    ASSERT_EQ(t.DataCount(), 2);
    // "tau" takes over the definition at its place, "gain" the old one.
    EXPECT_EQ(t.Data[0].Name.text(), QStringLiteral("tau"));
    EXPECT_EQ(t.Data[0].Units.text(), QStringLiteral("pu"));
    EXPECT_EQ(t.Data[1].Name.text(), QStringLiteral("gain"));
    // "pu" proves the match by name: the definition that stood at this place, "Gain", carries "s".
    EXPECT_EQ(t.Data[1].Units.text(), QStringLiteral("pu"));
    EXPECT_EQ(t.Data[1].Page, 2);
    EXPECT_EQ(t.Data[1].Default, 4);
    EXPECT_EQ(t.Data[1].Max, 9);
}

// With the last flag set the nodes stay as they are and INPUT u adds none. The first two data
// items are skipped, so n1, n2, p and q are reported as 2.
TEST(ModelsTooling, ModStrToSupDataOnlyDropsTwoAndKeepsNodes)
{
    ScriptedUiServices ui;
    ui.queueResult(ModalResult::Cancel);
    TTemplate t;
    SUPNode n;
    n.Name.setText(QStringLiteral("keep"));
    t.SetNode(1, n);
    // Cancel gives false, yet the template already holds the new data, as the checks below show. A
    // caller that needs the old state after a Cancel has to keep its own copy.
    EXPECT_FALSE(TModelReader().ModStrToSup(
        ui, QStringLiteral("MODEL m\nINPUT u\nDATA n1, n2, p {dflt: 3}, q\nEXEC"), t, false, true));
    EXPECT_EQ(nodesOf(t), QStringLiteral("keep 0 0"));
    EXPECT_EQ(dataOf(t), QStringLiteral("p=3|q=0"));
    EXPECT_EQ(ui.messages().first(), QStringLiteral("Model successfully identified\nNumber of data=2\n"));
    EXPECT_EQ(ui.questions().first().buttons, mbOKCancel);
}

// With neither INPUT nor OUTPUT the node list ends empty. The count falls from 2 to 0, and that
// change brings the new vector icon.
TEST(ModelsTooling, ModStrToSupWithoutTerminalsDropsTheNodes)
{
    ScriptedUiServices ui;
    ui.queueResult(ModalResult::No);
    TTemplate t;
    t.SetNode(1, SUPNode{});
    t.SetNode(2, SUPNode{});
    EXPECT_TRUE(TModelReader().ModStrToSup(ui, QStringLiteral("MODEL m\nDATA k\nEXEC"), t, false, false));
    EXPECT_EQ(t.NodeCount(), 0);
    EXPECT_TRUE(t.Image.Icon().IsVector);
}
