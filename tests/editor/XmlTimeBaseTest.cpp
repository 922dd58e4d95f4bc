// The time base of an XML project: the form stores no IntegerDT, so the
// reader takes a whole step as samples per period and any other as seconds,
// whatever the document held before, and the case keeps its step through
// the XML form and back.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"

#include <gtest/gtest.h>

namespace xml_time_base_test {

using namespace rz;

namespace {

QByteArray projectWithStep(const char* timestep)
{
    QByteArray xml = "<project><header TopLeftX=\"0\" TopLeftY=\"0\" Tmax=\"0.002\" SysFreq=\"50\"";
    if (timestep)
        xml += QByteArray(" Timestep=\"") + timestep + "\"";
    return xml + "/></project>";
}

} // namespace

TEST(XmlTimeBase, ReaderSetsIntegerDTByTheStep)
{
    const struct {
        const char* timestep;
        bool countsPeriods;
    } cases[] = {{"0.0001", false}, {"1E-6", false}, {"200", true}, {"200.5", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timestep ? c.timestep : "(none)");
        for (const bool before : {true, false}) {
            ScriptedUiServices ui;
            CircuitDocument doc(ui);
            doc.Header.IntegerDT = before;
            ASSERT_TRUE(doc.ReadXmlProjectText(projectWithStep(c.timestep), QStringLiteral("t.xml"), true));
            EXPECT_EQ(doc.Header.IntegerDT, c.countsPeriods);
            EXPECT_EQ(CountsPeriods(doc.Header), c.countsPeriods);
        }
    }
}

TEST(XmlTimeBase, StepSurvivesTheXmlFormAndBack)
{
    const struct {
        double deltaT;
        bool integerDT;
        double solverStep;
    } cases[] = {{1e-4, false, 1e-4}, {1e-4, true, 1e-4}, {200, true, 1e-4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deltaT);
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        doc.Header.DeltaT = c.deltaT;
        doc.Header.IntegerDT = c.integerDT;
        doc.Header.SysFreq = 50;
        const QByteArray xml = doc.XmlProjectText(false);
        CircuitDocument back(ui);
        ASSERT_TRUE(back.ReadXmlProjectText(xml, QStringLiteral("b.xml"), true));
        EXPECT_EQ(MakeSolverHeader(back.Header, TSolverHeader{}).DeltaT, c.solverStep);
        EXPECT_EQ(MakeSolverHeader(doc.Header, TSolverHeader{}).DeltaT, c.solverStep);
    }
}

}  // namespace xml_time_base_test
