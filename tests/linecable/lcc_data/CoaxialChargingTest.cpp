// One coaxial cable typed into the Data page as a user types it (core radius,
// screen radii, insulation permittivity, no semiconducting layers), its
// screen grounded: the capacitance its section, lcc-params and the models
// the Internal calculation makes carry is 2π·ε0·εr/ln(b/a), and a Bergeron
// model's one travelling mode charges the cable with exactly that.
#include "linecable/dialogs/LccDataPageLogic.h"
#include "linecable/engine/LccModelMaking.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/model/LCCComponent.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/SectionText.h"
#include "tests/model/CircuitFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

using namespace rz;

namespace {

const bool kCoaxRegistered = [] {
    RegisterLCCClass();
    return true;
}();

struct Coax {
    double a, b, eps; // core radius, screen inner radius (m), εr
};

// The cable as the page stores it into a one-phase component of 5 km.
TRorazodLCC* TypeCable(test::TestCircuit& circuit, const Coax& c, uint8_t modelType) {
    auto* l = new TRorazodLCC(&circuit.list);
    circuit.list.AddObject(l);
    l->Kind = 37;
    l->SupportName = QStringLiteral("LCC");
    l->Id = QStringLiteral("CAB");
    l->NumPhases = 1;
    l->LCCData.SetNumPhases(1);
    l->SetDataValue(1, 5000);
    l->SetDataValue(2, 50);
    l->SetDataValue(3, 100);
    l->LCCData.LineCablePipe = 2;
    l->LCCData.ModelType = modelType;
    l->LCCData.Cables.emplace_back();
    TLccDataPageLogic page;
    page.Load(*l, 1);
    page.Panel.Sheath = true;
    page.SheathBoxClick();
    auto n = [](double x) { return QString::number(x, 'g', 17); };
    const QString core[8] = {"0", n(c.a), "2.826e-8", "1", "1", n(c.eps), "0", "0"};
    const QString screen[8] = {n(c.b), n(c.b + 0.00025), "1.72e-8", "1", "1", "2.3", "0", "0"};
    for (int r = 1; r <= 8; ++r) {
        page.Panel.Grid.SetCell(1, r, core[r - 1]);
        page.Panel.Grid.SetCell(2, r, screen[r - 1]);
    }
    page.Panel.Radius = n(c.b + 0.003);
    page.Panel.Vert = QStringLiteral("1");
    page.Panel.Horz = QStringLiteral("0");
    page.Panel.SheathGround = true;
    TDataFailure fail;
    EXPECT_TRUE(page.Store(*l, fail)) << fail.Line1.toStdString();
    return l;
}

TEST(lcc_coaxial_charging, TheDataPagesCableCarriesTheCoaxialCapacitance) {
    const Coax cables[] = {
        {0.0092, 0.0165, 2.5}, {0.0092, 0.0165, 4.0}, {0.005, 0.02, 2.5}, {0.005, 0.02, 4.0}};
    const double eps0 = 8.8541878128e-12, w = 2 * std::numbers::pi * 50;
    const std::string lccParams = (testsupport::binaryDir() / "tools/lcc-params/lcc-params").string();
    for (const Coax& c : cables) {
        std::ostringstream what;
        what << "a " << c.a << " b " << c.b << " eps " << c.eps;
        SCOPED_TRACE(what.str());
        const double coax = 2 * std::numbers::pi * eps0 * c.eps / std::log(c.b / c.a) * 1000.0; // F/km

        // The section the page stored, through the calculation.
        test::TestCircuit circuit;
        TRorazodLCC* bergeron = TypeCable(circuit, c, 0);
        TSectionData section = bergeron->LCCData.ToSectionRecord();
        ASSERT_EQ(section.CableCount(), 1);
        ASSERT_EQ(section.NumPhases, 1);
        TLCCMessages messages;
        TLCCParams params(messages);
        Vector f;
        double fmtx = 0, fss = 0, trLength = 0;
        TMatrixList z3, y3;
        int32_t ng = 0;
        bool balanced = false;
        params.GetLCCParams(section, f, fmtx, fss, trLength, z3, y3, ng, balanced, 1);
        ASSERT_EQ(ng, 1);
        EXPECT_NEAR(y3.GetItem(0).GetImag(0, 0) / w, coax, 1e-6 * coax);
        EXPECT_NEAR(trLength, 5000.0, 1e-9);

        // lcc-params on the same section's text.
        if (std::filesystem::exists(lccParams)) {
            testsupport::TempDir dir;
            testsupport::writeFile(dir / "cab.case", WriteSectionText(section));
            std::string out;
            ASSERT_EQ(testsupport::runCommand({lccParams, (dir / "cab.case").string()}, &out, false), 0) << out;
            std::istringstream lines(out);
            std::string line;
            bool seen = false;
            while (std::getline(lines, line))
                if (line.rfind("Y 0 0 ", 0) == 0) {
                    double re = 0, im = 0;
                    std::istringstream(line.substr(6)) >> re >> im;
                    EXPECT_NEAR(im / w, coax, 1e-6 * coax) << line;
                    seen = true;
                }
            EXPECT_TRUE(seen) << out;
        }

        // The Internal calculation's Bergeron and PI models.
        RecordingFitServices services;
        TLccErrorState error;
        ASSERT_TRUE(MakeInternalModel(*bergeron, false, false, services, error)) << error.Message().toStdString();
        const double zc = bergeron->ModalLosses.GetImag(0);
        const double v = 5.0 / bergeron->ModalTravelTimes.GetValue(0); // km/s
        EXPECT_NEAR(1.0 / (zc * v), coax, 1e-6 * coax);
        EXPECT_NEAR(zc / v, z3.GetItem(0).GetImag(0, 0) / w, 1e-6 * zc / v);

        TRorazodLCC* pi = TypeCable(circuit, c, 1);
        ASSERT_TRUE(MakeInternalModel(*pi, false, false, services, error)) << error.Message().toStdString();
        EXPECT_NEAR(pi->PiShunt.GetImag(0, 0) / w, coax, 1e-6 * coax);
    }
}

} // namespace
