/*
 * Checks the model's values and object lists on small circuits built in memory. A TValue is
 * classified, read and resolved against the circuit's variables, and an object list passes its
 * group's context, hiding and selection on to its members. Several tests assign a TValue's fields
 * directly instead of calling SetText, which leaves a value untouched when it refuses the text.
 * Expected results are worked by hand or recomputed in the test by a second method.
 */
#include "CircuitFixture.h"

#include "model/Objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace objects_test {

using namespace rz;
using rz::test::TestCircuit;

TEST(SnapPointToGrid, HalvesGoUpAndNegativesRoundToNearest)
{
    const struct {
        int in, step, out;
    } rows[] = {
        {5, 10, 10},  {-5, 10, 0},  {15, 10, 20}, {25, 10, 30}, {-15, 10, -10}, {-25, 10, -20},
        {4, 10, 0},   {-4, 10, 0},  {-6, 10, -10}, {14, 10, 10}, {2, 5, 0},      {3, 5, 5},
        {-3, 5, -5},  {0, 10, 0},   {1234, 10, 1230}, {-1236, 10, -1240},
    };
    for (const auto& r : rows) {
        // The y coordinate carries the negated input, so one call covers both signs of a row. For
        // 15 and step 10, x gives floor(1.5 + 0.5) * 10 = 20, while y gives floor(-1.5 + 0.5) * 10
        // = -10.
        QPoint p(r.in, -r.in);
        SnapPointToGrid(p, r.step);
        // Computed independently: nearest multiple, exact halves upwards.
        auto expect = [&](int v) { return r.step * int(std::floor(double(v) / r.step + 0.5)); };
        EXPECT_EQ(p.x(), r.out) << r.in;
        EXPECT_EQ(p.x(), expect(r.in));
        EXPECT_EQ(p.y(), expect(-r.in)) << -r.in;
    }
}

TEST(Geometry, RotateOffsetAndTextRectangles)
{
    // A quarter turn maps (x, y) to (y, -x), and the larger turns repeat that step. An angle of 45
    // leaves the offset unchanged.
    EXPECT_EQ(RotateOffset({3, 5}, 90), QPoint(5, -3));
    EXPECT_EQ(RotateOffset({3, 5}, 180), QPoint(-3, -5));
    EXPECT_EQ(RotateOffset({3, 5}, 270), QPoint(-5, 3));
    EXPECT_EQ(RotateOffset({3, 5}, 45), QPoint(3, 5));
    // Turning the two corners gives (-10, 20) and (10, -20), which must then be reordered so that
    // left stays below right and top below bottom.
    EXPECT_EQ(RotateRect(Rect{-20, -10, 20, 10}, 90), (Rect{-10, -20, 10, 20}));
    const Rect text{100, 50, 130, 60};  // 30 wide, 10 high
    // The pivot is the bottom left corner (100, 60), a corner of all four results. Turns of 90 and
    // 270 make the 30 by 10 size 10 by 30.
    EXPECT_EQ(RotateRectSize(text, 0), text);
    EXPECT_EQ(RotateRectSize(text, 90), (Rect{90, 30, 100, 60}));
    EXPECT_EQ(RotateRectSize(text, 180), (Rect{70, 60, 100, 70}));
    EXPECT_EQ(RotateRectSize(text, 270), (Rect{100, 60, 110, 90}));
}

TEST(TValue, NumbersNamesAndExpressions)
{
    TestCircuit c;
    c.setVariables(QStringLiteral("RMAG=4\nK=2.5\n"));
    TValue v;
    v.SetFloat(0.1);
    EXPECT_EQ(v.Text, QStringLiteral("0.1"));
    v.SetFloat(double(0.1f));
    EXPECT_EQ(v.Text, QStringLiteral("0.100000001490116"));

    v.SetText(QStringLiteral("12.5"), true, &c.vars);
    EXPECT_EQ(v.Kind, TValue::vkNumber);
    EXPECT_DOUBLE_EQ(v.GetFloat(&c.vars), 12.5);

    // A constant expression reads as its value.
    v.SetText(QStringLiteral("2*3"), true, &c.vars);
    EXPECT_EQ(v.Kind, TValue::vkExpression);
    EXPECT_EQ(v.Text, QStringLiteral("2*3"));
    EXPECT_DOUBLE_EQ(v.GetFloat(&c.vars), 6);
    // With no names in the expression the variable table may be null; a variable read without a
    // table gives 0.
    EXPECT_DOUBLE_EQ(v.GetFloat(nullptr), 6);

    v.SetText(QStringLiteral("RMAG"), false, &c.vars);
    EXPECT_EQ(v.Kind, TValue::vkVariable);
    EXPECT_DOUBLE_EQ(v.GetFloat(&c.vars), 4);
    EXPECT_DOUBLE_EQ(v.GetFloat(nullptr), 0);

    v.SetText(QStringLiteral("RMAG*K"), false, &c.vars);
    EXPECT_EQ(v.Kind, TValue::vkExpression);
    EXPECT_DOUBLE_EQ(v.GetFloat(&c.vars), 10);

    // Text that is none of these leaves the value as it was.
    v.SetText(QStringLiteral("RMAG*("), false, &c.vars);
    EXPECT_EQ(v.Text, QStringLiteral("RMAG*K"));

    // The fields are set directly, so the text meets its kind only in GetFloat. Unreadable text
    // counts as 0 under the default kind but throws for integers and booleans, and a boolean reads
    // -1 as 1.
    TValue bad;
    bad.Text = QStringLiteral("abc");
    EXPECT_DOUBLE_EQ(bad.GetFloat(&c.vars), 0);
    bad.Kind = TValue::vkInteger;
    EXPECT_THROW(bad.GetFloat(&c.vars), EValueConvertError);
    bad.Kind = TValue::vkBoolean;
    EXPECT_THROW(bad.GetFloat(&c.vars), EValueConvertError);
    bad.Text = QStringLiteral("-1");
    EXPECT_DOUBLE_EQ(bad.GetFloat(&c.vars), 1);
}

TEST(TValue, ResolveVariableAddsAMissingOneWithTheStoredDefault)
{
    TestCircuit c;
    c.setVariables(QStringLiteral("A=1\n"));
    TRorazodComp* comp = c.addComp();
    TValue v;
    // The value names a variable that the table lacks. Resolving it has to create NEWV from the
    // stored number, report that, keep the index and enter the name in the component's VarRefs.
    // 7.5 is exact as a float, so its text has no stray digits.
    v.Kind = TValue::vkVariable;
    v.Text = QStringLiteral("NEWV");
    v.Float = 7.5f;
    EXPECT_TRUE(v.ResolveVariable(*comp));
    EXPECT_EQ(c.ui.messages(), QStringList{QStringLiteral("Variable NEWV not found. Added automatically.")});
    EXPECT_EQ(v.VarIndex, c.vars.IndexOf(QStringLiteral("NEWV")));
    EXPECT_EQ(c.vars.GetExpression(v.VarIndex), QStringLiteral("7.5"));
    ASSERT_EQ(comp->VarRefs.Count(), 1);
    EXPECT_EQ(comp->VarRefs.GetItem(0)->Name, QStringLiteral("NEWV"));
}

TEST(ObjectList, OwnershipCentreAndHiddenGroups)
{
    TestCircuit c;
    EXPECT_EQ(c.list.GetCenter(true), QPoint(0, 0));
    TRorazodComp* a = c.addComp();
    a->Pos = {100, 100};
    TRorazodComp* group = c.addComp(ObjClass::Group);
    group->Pos = {300, 200};
    EXPECT_EQ(c.list.GetCenter(false), QPoint(200, 150));

    TRorazodObjectList members(&c.list, true, group, nullptr);
    auto* member = new TRorazodComp(&members);
    members.AddObject(member);
    EXPECT_EQ(member->OwnerList, &members);
    EXPECT_EQ(member->ParentGroup(), group);
    EXPECT_EQ(member->Context(), &c);

    // Hiding follows a Variable of the circuit and the enclosing group.
    c.setVariables(QStringLiteral("SHOWIT=0\n"));
    group->HiddenFromControls(false, QStringLiteral("SHOWIT"));
    // SHOWIT is 0 here. Only the table changes before the next check, so the hidden state must
    // follow the variable without another call to HiddenFromControls.
    EXPECT_FALSE(member->IsHidden());
    c.setVariables(QStringLiteral("SHOWIT=1\n"));
    EXPECT_TRUE(group->IsHidden());
    EXPECT_TRUE(member->IsHidden());
    // The member is hidden through its group alone; its own setting stays off.
    EXPECT_FALSE(member->HiddenOwnValue());
    bool checked = true;
    QString edit;
    group->HiddenToControls(checked, edit);
    EXPECT_FALSE(checked);
    EXPECT_EQ(edit, QStringLiteral("SHOWIT"));

    group->Selected = true;
    EXPECT_TRUE(member->IsSelected());

    // Extracting takes the member out without deleting it, so the test has to delete it.
    TRorazodObject* taken = members.ExtractObject(member);
    EXPECT_EQ(members.Count(), 0);
    delete taken;
    c.list.RemoveObject(a);
    EXPECT_EQ(c.list.Count(), 1);
}

TEST(ObjectList, HiddenControlsAddTheVariableOnce)
{
    TestCircuit c;
    TRorazodComp* a = c.addComp();
    a->HiddenFromControls(false, QStringLiteral(" HIDEME "));
    a->HiddenFromControls(false, QStringLiteral("HIDEME"));
    EXPECT_EQ(c.vars.Count(), 1);
    // Both spellings reach one variable because the name is trimmed. Indexes start at 1, and the
    // new variable holds 0, so naming it does not hide the object.
    EXPECT_EQ(c.vars.GetExpression(1), QStringLiteral("0"));
    a->HiddenFromControls(true, QStringLiteral("HIDEME"));
    EXPECT_TRUE(a->IsHidden());
    EXPECT_EQ(a->Hidden.get().Kind, TValue::vkNumber);
}

// A stored number reads as Qt's own reading of the trimmed text gives it,
// to the bit, whether it takes the quick path or the general one.
TEST(TValue, NumberTextsReadAsQtReadsThem)
{
    // Failed conversions and results that are not finite count as 0, so both 1e400 and inf must
    // read as 0.
    const auto qtReading = [](const QString& t) {
        bool ok = false;
        const double d = t.trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    };
    QStringList texts = {
        QStringLiteral("0"), QStringLiteral("-0"), QStringLiteral("12.5"), QStringLiteral("  7.25e-3\t"),
        QStringLiteral("1E+05"), QStringLiteral("1e5"), QStringLiteral("+3.5"), QStringLiteral(".5"),
        QStringLiteral("5."), QStringLiteral("-.5"), QStringLiteral("1e"), QStringLiteral("e5"),
        QStringLiteral("--1"), QStringLiteral("1.2.3"), QStringLiteral("0x10"), QStringLiteral("1e400"),
        QStringLiteral("-1e400"), QStringLiteral("1e-400"), QStringLiteral("4.9e-324"), QStringLiteral("2.2250738585072011e-308"),
        QStringLiteral("000123.4500"), QStringLiteral("1 000"), QStringLiteral("inf"), QStringLiteral("nan"),
        QStringLiteral(""), QStringLiteral("   "), QStringLiteral("1,5"), QStringLiteral("\u00a012\u00a0"),
        QStringLiteral("0.100000001490116"), QStringLiteral("9007199254740993"),
        QStringLiteral("123456789012345678901234567890123456789012345678901234567890123456789"),
    };
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 3000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        double x;
        // The mask clears the sign bit and the lowest exponent bit. The exponent field can then
        // never be all ones, so x is never an infinity or a NaN.
        const uint64_t bits = (state >> 1) & 0x7fefffffffffffffull;
        std::memcpy(&x, &bits, sizeof x);
        texts << FormatValueNumber(x) << QString::number(-x, 'g', 17) << QString::number(x, 'e', 6);
    }
    // Texts as typed: up to 16 digits with the point anywhere and a small
    // exponent, most of them read by one product or quotient of exact
    // numbers, and those just past where that stops being exact.
    texts << QStringLiteral("999999999999999e22") << QStringLiteral("999999999999999e-22")
          << QStringLiteral("9999999999999999e22") << QStringLiteral("1e23") << QStringLiteral("1e-23")
          << QStringLiteral("0.0000000000000000000001") << QStringLiteral("-0.0") << QStringLiteral("00000e5")
          << QStringLiteral("1e00022") << QStringLiteral("1e+0000022") << QStringLiteral("123456789012345.6");
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const int digits = 1 + int((state >> 33) % 16);
        QString t = QString::number((state >> 8) % 10000000000000000ull).left(digits);
        // The point falls anywhere from 0 to digits, the last meaning no point. For 123, a 1 gives
        // 1.23 and a 0 gives 0.123 once the leading zero is added.
        const int point = int((state >> 40) % uint64_t(digits + 1));
        if (point < digits)
            t.insert(point, u'.');
        if (t.startsWith(u'.'))
            t.prepend(u'0');
        if (t.endsWith(u'.'))
            t.append(u'0');
        // Exponents run from -30 to 30, past 10^22, the largest power of ten that a double holds
        // exactly.
        const int exponent = int((state >> 48) % 61) - 30;
        if ((state >> 20) & 1)
            t += QStringLiteral("e%1").arg(exponent);
        texts << ((state >> 21) & 1 ? QStringLiteral("-") + t : t);
    }
    for (const QString& t : texts) {
        TValue v;
        v.Text = t;
        const double got = v.GetFloat(nullptr), want = qtReading(t);
        // Comparing the bytes tells -0 from 0, which an ordinary comparison would treat as equal.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t.toStdString() << ": " << got << " against " << want;
    }
}

}  // namespace objects_test
