/*
 * Checks TRorazodProbe: the values it holds for each phase, the caption it builds from them,
 * copying, XML reading, drawing and its icon. Tests set phasors or powers, choose what to show
 * through OnScreen, ScreenShow and ScreenFormat, then call UpdateScreenText and read Caption.
 * Changing a field does not refresh the caption, so that call has to come after the last change.
 * Symmetrical components are compared with a separate Python script. Phase and node numbers start
 * at 1, while ScreenShow counts phases from 0.
 */
#include "ComponentFixture.h"

#include "model/ObjectXml.h"
#include "model/Template.h"
#include "model/components/Probe.h"

#include <memory>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <sstream>

namespace probe_test {

using namespace rz;
using namespace testsupport;

namespace {

TRorazodProbe* addProbe(test::TestCircuit& c, uint8_t kind, int phases)
{
    auto* p = new TRorazodProbe(&c.list);
    c.list.AddObject(p);
    p->Kind = kind;
    p->SetNodeCount(1);
    p->SetDataCount(3);
    // Value 1 is the divisor of the screen text, so 1 shows the quantities unscaled.
    p->SetDataValue(1, 1);
    p->SetPhaseCount(phases);
    return p;
}

// Positive, negative and zero sequence (magnitude, angle) by the stdlib oracle.
std::vector<std::pair<double, double>> fortescue(const std::array<double, 6>& v)
{
    std::vector<std::string> argv = {python(), (sourceDir() / "tests/tools/fortescue.py").string()};
    for (double x : v)
        argv.push_back(std::to_string(x));
    std::string out;
    // EXPECT is used because ASSERT returns without a value and does not compile here. If the
    // script prints nothing, the three pairs stay 0.
    EXPECT_EQ(runCommand(argv, &out, false), 0) << out;
    std::istringstream in(out);
    std::vector<std::pair<double, double>> r(3);
    for (auto& [m, a] : r)
        in >> m >> a;
    return r;
}

} // namespace

TEST(Probe, SequencePhasorsMatchTheFortescueTransform)
{
    const std::vector<std::array<double, 6>> cases = {
        {1, 0, 1, -120, 1, 120},         // balanced
        {1, 10, 0.8, -100, 1.3, 150},    // unbalanced
        {2, 30, 2, 30, 2, 30},           // zero sequence only
        {0, 0, 0, 0, 0, 0},
    };
    test::TestCircuit c;
    TRorazodProbe* p = addProbe(c, 9, 3);
    p->OnScreen = TRorazodProbe::osPhasor;
    p->ScreenFormat = TRorazodProbe::sfRectangular;
    // Enough digits that rounding in the caption stays well below the tolerance of 1e-9.
    p->Precision = 18;
    for (const auto& v : cases) {
        for (int i = 0; i < 3; ++i) {
            p->SetMagnitude(i + 1, v[size_t(2 * i)]);
            p->SetAngle(i + 1, v[size_t(2 * i + 1)]);
        }
        const auto want = fortescue(v);
        for (int k = 0; k < 3; ++k) {
            // 128, 129 and 130 select the positive, negative and zero sequence, in the order in
            // which fortescue returns them.
            p->ScreenShow = uint8_t(128 + k);
            p->ScreenFormat = TRorazodProbe::sfMagnitude;
            p->UpdateScreenText();
            EXPECT_NEAR(p->Caption.get().toDouble(), want[size_t(k)].first, 1e-9) << v[1] << " seq " << k;
            // A phasor of length 0 has no meaningful angle; balanced input, for example, leaves
            // the negative and zero sequence at rounding noise.
            if (want[size_t(k)].first > 1e-9) {
                p->ScreenFormat = TRorazodProbe::sfPolar;
                p->UpdateScreenText();
                // U+2220 is the angle sign between magnitude and angle, so section 1 is the text
                // after it.
                const double angle = p->Caption.get().section(QChar(0x2220), 1).toDouble();
                // The remainder folds whole turns away: 180 against -180 differs by 360 and counts
                // as 0.
                EXPECT_NEAR(std::remainder(angle - want[size_t(k)].second, 360), 0, 1e-7) << v[1] << " seq " << k;
            }
        }
    }
}

TEST(Probe, ScreenTextFollowsFormatTimeAndDivisor)
{
    test::TestCircuit c;
    TRorazodProbe* p = addProbe(c, 8, 3);
    p->SetMagnitude(2, 10);
    p->SetAngle(2, -60);
    p->SetActivePower(1, 3);
    p->SetReactivePower(1, -4);
    p->SetDataValue(1, 2);
    p->SetDataValue(3, 0.02);
    p->Precision = 6;
    struct Case {
        uint8_t onScreen, show, format;
        bool time;
        const char* want;
    };
    // ScreenShow 1 is phase 2: 10 / 2 = 5 at -60 degrees, or 2.5 - j4.3301. Power on phase 1 is (3
    // - j4) / 2 = 1.5 - j2. ScreenShow 128 shows the total power, |3 - j4| / 2 = 2.5. With the
    // time on, value 3 follows after "@".
    for (const Case& k : std::initializer_list<Case>{
             {1, 1, 0, false, "    5.∠  -60."},
             {1, 1, 1, false, "2.5-j4.3301"},
             {1, 1, 2, false, "5."},
             {1, 1, 3, false, "2.5"},
             {1, 1, 4, false, "-4.3301"},
             {2, 0, 1, false, "1.5-j2."},
             {2, 0, 4, true, "-2.@.02"},
             {2, 128, 2, false, "2.5"},
             {0, 0, 2, false, ""},
         }) {
        p->OnScreen = k.onScreen;
        p->ScreenShow = k.show;
        p->ScreenFormat = k.format;
        p->TimeOnScreen = k.time;
        p->UpdateScreenText();
        EXPECT_EQ(p->Caption.get().toStdString(), QString::fromUtf8(k.want).toStdString())
            << int(k.onScreen) << "/" << int(k.show) << "/" << int(k.format);
    }
    // A zero divisor becomes 1, stored back.
    p->SetDataValue(1, 0);
    p->OnScreen = 1;
    p->ScreenShow = 1;
    p->ScreenFormat = 2;
    p->TimeOnScreen = false;
    p->UpdateScreenText();
    EXPECT_EQ(p->Caption.get(), "10.");
    EXPECT_EQ(p->GetDataValue(1), 1);
    // Rectangular with an imaginary part of exactly 0.
    p->ScreenFormat = 1;
    p->SetAngle(2, 0);
    p->UpdateScreenText();
    // A zero imaginary part is written as 0.0 with a minus sign, unlike the other numbers, which
    // end in a bare point.
    EXPECT_EQ(p->Caption.get(), "10.-j0.0");
    // Control-system probes and damaged sequence numbers show nothing.
    p->ScreenShow = 131;
    p->UpdateScreenText();
    EXPECT_EQ(p->Caption.get(), "");
    TRorazodProbe* tacs = addProbe(c, 10, 1);
    // Old text makes sure that the caption is cleared and not merely left empty.
    tacs->Caption = "old";
    tacs->OnScreen = 1;
    tacs->UpdateScreenText();
    EXPECT_EQ(tacs->Caption.get(), "");
}

TEST(Probe, PhasesGrowOnSetAndReadZeroOutside)
{
    test::TestCircuit c;
    TRorazodProbe* p = addProbe(c, 9, 3);
    p->SetNodeCount(2);
    // Set again after the second node was added, so that both nodes start with three phases.
    p->SetPhaseCount(3);
    // Writing to phase 4 of 3 adds the phase, and the probe and both its nodes follow. Its other
    // values start at zero.
    p->SetMagnitude(4, 7);
    EXPECT_EQ(p->PhaseCount(), 4);
    EXPECT_EQ(p->NumPhases, 4);
    EXPECT_EQ(p->GetNode(1)->NumPhases, 4);
    EXPECT_EQ(p->GetNode(2)->NumPhases, 4);
    EXPECT_EQ(p->GetAngle(4), 0);
    EXPECT_FALSE(p->GetMonitor(4));
    EXPECT_EQ(p->GetAngle(0), 0);
    EXPECT_EQ(p->GetAngle(5), 0);
    // Numbers below 1 are ignored on writing and do not grow the probe.
    p->SetMagnitude(0, 1);
    p->SetMonitor(-1, true);
    EXPECT_EQ(p->PhaseCount(), 4);
    p->ClearSteadyState();
    EXPECT_EQ(p->GetMagnitude(4), 0);
}

TEST(Probe, SamenessCopiesAndTemplate)
{
    test::TestCircuit c;
    TRorazodProbe* a = addProbe(c, 9, 2);
    a->SetMagnitude(1, 1.0);
    a->TimeOnScreen = true;
    std::unique_ptr<TRorazodObject> copy = a->Clone();
    auto& b = dynamic_cast<TRorazodProbe&>(*copy);
    EXPECT_TRUE(b.TimeOnScreen);
    b.FontSize = 20;
    b.Precision = 3;
    b.TimeOnScreen = false;
    b.SetMagnitude(1, 1.0 + 1e-14);
    // Font size, precision and time display do not count, and magnitudes are compared with a
    // tolerance: a difference of 1e-14 passes, 1e-3 on phase 2 below does not.
    EXPECT_TRUE(a->SameAs(b));
    for (bool curr : {false, true}) {
        b.CurrNode = curr;
        a->CurrNode = curr;
        b.CaptureSteadyState = !a->CaptureSteadyState;
        EXPECT_FALSE(a->SameAs(b));
        b.CaptureSteadyState = a->CaptureSteadyState;
    }
    b.SetMagnitude(2, 1e-3);
    EXPECT_FALSE(a->SameAs(b));

    TTemplate t;
    t.Kind = 9;
    SUPNode n;
    n.NumPhases = 1;
    t.SetNode(1, n);
    a->ApplyTemplate(t, true, false, true, false);
    // The phase count falls from 2 to the 1 of the template's first node.
    EXPECT_EQ(a->PhaseCount(), 1);
    EXPECT_TRUE(a->GetMonitor(1));
    ASSERT_EQ(a->StatTabCount(), 26);
    EXPECT_EQ(a->GetStatTab(25).Bytes[0], 1);
}

TEST(Probe, XmlMonitorChildrenSetThePhases)
{
    test::TestCircuit c;
    TRorazodProbe* p = addProbe(c, 9, 1);
    const QByteArray xml = "<comp Name=\"PROBE_V\"><comp_content PosX=\"0\" PosY=\"0\"/>"
                           "<probe OnScreen=\"1\"><monitor Phase=\"1\"/><monitor Phase=\"3\"/></probe></comp>";
    QXmlStreamReader r(xml);
    ASSERT_TRUE(r.readNextStartElement());
    // The temporary report lives until the end of this statement, long enough for the call; its
    // content is not checked.
    p->ReadXML(r, kObjectStreamVersion, *std::make_unique<XmlLoadReport>());
    // The highest phase named sets the count, so phase 2 exists but is not monitored.
    EXPECT_EQ(p->PhaseCount(), 3);
    EXPECT_TRUE(p->GetMonitor(1));
    EXPECT_FALSE(p->GetMonitor(2));
    EXPECT_TRUE(p->GetMonitor(3));
    EXPECT_EQ(p->OnScreen, 1);
    EXPECT_FALSE(p->CaptureSteadyState);
    EXPECT_EQ(p->FontSize, 0);
}

TEST(Probe, CaptionIsDrawnGreenOnlyWhenShown)
{
    test::TestCircuit c;
    TRorazodProbe* p = addProbe(c, 9, 1);
    p->Caption = "1.0";
    p->OnScreen = 1;
    p->FontSize = 14;
    for (bool capture : {false, true}) {
        p->CaptureSteadyState = capture;
        test::RecordingCanvas g;
        p->Draw(g, 100, pmCopy);
        // Must be an ASSERT, since texts[0] is read next and would be out of range on an empty
        // list.
        ASSERT_EQ(g.texts.size(), capture ? 1u : 0u);
        if (capture) {
            EXPECT_EQ(g.texts[0].text, "1.0");
            EXPECT_EQ(g.texts[0].pen, Rgba(0, 128, 0));
            EXPECT_EQ(g.texts[0].size, 14);
        }
    }
    // CaptureSteadyState is still true from the last pass, so it is the view setting that keeps
    // the caption away.
    c.view.ShowProbes = false;
    test::RecordingCanvas g;
    p->Draw(g, 100, pmCopy);
    EXPECT_TRUE(g.texts.empty());
}

TEST(Probe, IconFollowsThePhaseCountAndTheCurrentNode)
{
    test::TestCircuit c;
    TRorazodProbe* p = addProbe(c, 8, 1);
    p->SetNodeCount(3);
    auto single = std::make_unique<TIconShape>();
    single->Tag = 128;
    auto multi = std::make_unique<TIconShape>();
    multi->Tag = 129;
    // Plain pointers are kept because ownership moves into the icon below.
    TIconElement* s = single.get();
    TIconElement* m = multi.get();
    p->Image.EditIcon().SetVectorMode(true);
    p->Image.EditIcon().Elements.Add(std::move(single));
    p->Image.EditIcon().Elements.Add(std::move(multi));
    p->CurrNode = true;
    // One phase shows the element tagged 128, several the one tagged 129; CurrNode decides whether
    // node 3 is enabled.
    p->UpdateIcon();
    EXPECT_TRUE(s->Visible);
    EXPECT_FALSE(m->Visible);
    EXPECT_TRUE(p->GetNode(3)->Enabled);
    p->SetPhaseCount(3);
    p->CurrNode = false;
    p->UpdateIcon();
    EXPECT_FALSE(s->Visible);
    EXPECT_TRUE(m->Visible);
    EXPECT_FALSE(p->GetNode(3)->Enabled);

    // A branch voltage probe gives its second node the phases of the first.
    TRorazodProbe* b = addProbe(c, 30, 2);
    b->SetNodeCount(2);
    b->GetNode(1)->NumPhases = 3;
    b->GetNode(2)->NumPhases = 1;
    // Node 2 is set to 1 phase on purpose, so the 3 found afterwards must come from this call.
    b->UpdateIcon();
    EXPECT_EQ(b->GetNode(2)->NumPhases, 3);
}

}  // namespace probe_test
