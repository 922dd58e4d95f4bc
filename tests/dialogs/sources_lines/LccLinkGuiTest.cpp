// The reference dialog's view of the program's line/cable component: every
// setting reads and writes the component's own field, and a template's
// section is copied whole.
#include "dialogs/network/gui/LccComponentLink.h"

#include "linecable/model/LCCComponent.h"

#include <gtest/gtest.h>

using namespace rz;

TEST(LccLink, TheViewReadsAndWritesTheComponent)
{
    TRorazodLCC lcc(nullptr);
    const LccLink& link = LineCableComponentLink();
    const std::unique_ptr<LccView> v = link.Of(lcc);
    ASSERT_NE(v, nullptr);
    // Each row ties a component field to the view's getter and setter, so crossed wiring in the
    // view fails under the name of the flag.
    const struct {
        const char* name;
        bool TRorazodLCC::*field;
        bool (LccView::*get)() const;
        void (LccView::*set)(bool);
    } flags[] = {
        {"Template", &TRorazodLCC::Template, &LccView::Template, &LccView::SetTemplate},
        {"Embed", &TRorazodLCC::Embed, &LccView::Embed, &LccView::SetEmbed},
        {"InternalLCC", &TRorazodLCC::InternalLCC, &LccView::InternalLCC, &LccView::SetInternalLCC},
        {"InheritFreq", &TRorazodLCC::InheritFreq, &LccView::InheritFreq, &LccView::SetInheritFreq},
        {"InheritRho", &TRorazodLCC::InheritRho, &LccView::InheritRho, &LccView::SetInheritRho},
        {"LengthInIcon", &TRorazodLCC::LengthInIcon, &LccView::LengthInIcon, &LccView::SetLengthInIcon},
    };
    // Both directions are tried with opposite values: true goes in through the view and is read
    // from the field, then false goes into the field and is read through the view. A view holding
    // a copy of its own would fail the second half.
    for (const auto& f : flags) {
        ((*v).*f.set)(true);
        EXPECT_TRUE(lcc.*f.field) << f.name;
        lcc.*f.field = false;
        EXPECT_FALSE(((*v).*f.get)()) << f.name;
    }
    // The component keeps this flag as a bit: no pointer reaches it.
    v->SetRegenerate(true);
    EXPECT_TRUE(lcc.NeedsUpdate);
    lcc.NeedsUpdate = false;
    EXPECT_FALSE(v->Regenerate());
    // Fourteen letters go in and twelve are kept; the rest is cut without an error.
    v->SetUseAs(QStringLiteral("ABCDEFGHIJKLMN"));
    EXPECT_EQ(lcc.UseAs.text(), QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(v->UseAs(), QStringLiteral("ABCDEFGHIJKL"));

    // Only type 1 is measured in km or miles, depending on the metric flag. The other types listed
    // give metres, type 3 even with the flag off.
    const struct {
        uint8_t type;
        bool metric;
        const char* unit;
    } units[] = {{1, true, "km"}, {1, false, "mile"}, {2, true, "m"}, {3, false, "m"}, {4, true, "m"}};
    for (const auto& u : units) {
        lcc.LCCData.LineCablePipe = u.type;
        lcc.LCCData.MetricUnit = u.metric;
        EXPECT_EQ(v->LengthUnitText(), QLatin1String(u.unit)) << int(u.type) << u.metric;
    }

    TRorazodLCC tmpl(nullptr);
    // Several settings are changed, so copying only the type would not satisfy SameAs.
    tmpl.LCCData.LineCablePipe = 3;
    tmpl.LCCData.SetNumPhases(6);
    tmpl.LCCData.ModelType = 2;
    v->CopyLineData(*link.Of(tmpl));
    EXPECT_TRUE(lcc.LCCData.SameAs(tmpl.LCCData));

    TRorazodComp plain(ObjClass::Comp, nullptr);
    // A component of another class has no view, so callers have to test the pointer.
    EXPECT_EQ(link.Of(plain), nullptr);
}
