// The line/cable component as the deck writer and the built-in solver see it:
// the deck's view of a section, its cards through the program's writers,
// equal reference sections sharing one model in a deck and in a solver run,
// and the component as the solver's line/cable interface.
#include "runs/window/LineCableLinks.h"

#include "deck/UserDefined.h"
#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "model/ObjectKinds.h"
#include "services/ScriptedUiServices.h"
#include "solver/SolverController.h"
#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace rz;

namespace {

const QByteArray kBergeron = "C Bergeron\r\n-1IN___AOUT__A  1.5\r\n-2IN___BOUT__B\r\n-3IN___COUT__C\r\n";

struct LinkCircuit {
    ScriptedUiServices ui;
    testsupport::TempDir dir;
    CircuitDocument doc{ui};

    LinkCircuit()
    {
        RegisterRunLineCableClass();
        doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + "/";
        doc.FileName = QString::fromStdString((dir / "links.qcp").string());
    }

    TRunLineCable* add(int kind, const QString& id, const char* from, const char* to, double length = 2.0)
    {
        std::unique_ptr<TRorazodObject> o = CreateObject(ObjClass::LCC, &doc.RootList);
        auto* l = dynamic_cast<TRunLineCable*>(o.get());
        EXPECT_NE(l, nullptr) << "the registered class";
        if (!l)
            return nullptr;
        o.release();
        doc.RootList.AddObject(l);
        l->Kind = uint8_t(kind);
        l->SupportName = QStringLiteral("LCC");
        l->Id = id;
        l->NumPhases = 3;
        l->LCCData.SetNumPhases(3);
        l->LCCData.ModelType = 0;
        l->SetDataValue(1, length);
        l->SetDataValue(2, 50);
        l->SetDataValue(3, 100);
        l->SetNodeCount(2);
        const char* names[] = {from, to};
        for (int n = 1; n <= 2; ++n) {
            TNode* node = l->GetNode(n);
            node->DeckName = QString::fromLatin1(names[n - 1]);
            node->UserNamed = true;
            node->NumPhases = 3;
            node->PhaseIndex = 1;
            node->Position = QPoint(n == 1 ? -20 : 20, 0);
        }
        l->DataString = kBergeron;
        return l;
    }
};

} // namespace

TEST(LineCableLinks, TheDeckSeesTheSection)
{
    LinkCircuit c;
    TRunLineCable* l = c.add(53, QStringLiteral("SEC"), "BUSA", "BUSB");
    ASSERT_NE(l, nullptr);
    l->Embed = true;
    l->UseAs.setText(QStringLiteral("B"));
    l->LCCData.ModelType = 4;
    const std::unique_ptr<TDeckLineCable> d = DeckLineCableOf(*l);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->Template());
    EXPECT_TRUE(d->Embed());
    EXPECT_EQ(d->UseAs(), QStringLiteral("B"));
    EXPECT_EQ(d->GetLCCData().ModelType, 4);
    l->LCCData.ModelType = 0;
    int32_t dummies = 5;
    QByteArray text;
    ASSERT_TRUE(d->GetNodeNames(dummies, text));
    EXPECT_TRUE(text.contains("-1BUSAA BUSBA   1.5")) << text.toStdString();
    EXPECT_EQ(dummies, 5);
    EXPECT_EQ(d->EgmStruckPhase(10, 10, 0.65, 1, 0), l->EgmStruckPhase(10, 10, 0.65, 1, 0));

    TRorazodComp plain(ObjClass::Comp, nullptr);
    EXPECT_EQ(DeckLineCableOf(plain), nullptr);
}

// A deck through the program's writers: the section's model text with its
// node names goes into its own file, which the deck includes; of two equal
// reference sections the second takes the first one's model; a section
// fitted as a universal line model asks for the MODELS section.
TEST(LineCableLinks, DecksThroughTheProgramsWriters)
{
    LinkCircuit c;
    TRunLineCable* own = c.add(37, QStringLiteral("OWN"), "BUSA", "BUSB");
    TRunLineCable* first = c.add(53, QStringLiteral("REF"), "BUSB", "BUSC");
    TRunLineCable* second = c.add(53, QStringLiteral("REF"), "BUSC", "BUSD");
    TRunLineCable* longer = c.add(53, QStringLiteral("REF"), "BUSD", "BUSE", 3.0);
    ASSERT_TRUE(own && first && second && longer);
    second->DataString = "C never made\r\n";
    longer->DataString = "C its own\r\n";
    TZodFile zod(c.doc);
    InstallLineCableWriters(zod.Writers);
    zod.Today = [] { return QDate(2026, 12, 15); };
    const auto deck = c.dir / "links.zod";
    ASSERT_TRUE(zod.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0))
        << c.ui.messages().join(" | ").toStdString();
    EXPECT_EQ(second->DataString, kBergeron) << "the equal section took the first one's model";
    EXPECT_EQ(longer->DataString, "C its own\r\n");
    EXPECT_TRUE(zod.LCCList.empty());
    EXPECT_FALSE(zod.ModelPresent);
    const std::string text = testsupport::readFile(deck);
    EXPECT_NE(text.find("$INSERT, " + (c.dir / "OWN1.pch").string()), std::string::npos) << text;
    EXPECT_NE(testsupport::readFile(c.dir / "OWN1.pch").find("-1BUSAA BUSBA   1.5"), std::string::npos);
    EXPECT_NE(testsupport::readFile(c.dir / "REF_3.pch").find("-3BUSCC BUSDC"), std::string::npos);

    // A fitted section asks for the MODELS section, its template does not.
    // It holds its fitted functions: without them it would be made again.
    own->LCCData.ModelType = 5;
    own->ULMData.NumPhases = 3;
    own->TRorazodLCC::Template = true;
    TZodFile again(c.doc);
    InstallLineCableWriters(again.Writers);
    again.Writers.WriteUserDefined = [](TZodFile&, TCardStream&, TCardStream&, bool, int) {};
    bool models = false;
    again.Writers.WriteModelsSection = [&](TZodFile&, TCardStream&) { return models = true; };
    ASSERT_TRUE(again.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0));
    EXPECT_FALSE(models);
    own->TRorazodLCC::Template = false;
    ASSERT_TRUE(again.WriteZodFile(QString::fromStdString(deck.string()), false, false, 0));
    EXPECT_TRUE(models);
}

TEST(LineCableLinks, TheSolverSeesTheComponent)
{
    LinkCircuit c;
    TRunLineCable* l = c.add(37, QStringLiteral("L1"), "BUSA", "BUSB", 4.0);
    ASSERT_NE(l, nullptr);
    l->LCCData.LineCablePipe = 2;
    l->PiSeries = TMatrix(3, true);
    l->ModalTravelTimes = TVector(3, false);
    TRorazodComp* drawn = l;
    auto* s = dynamic_cast<solver::TLineCableComp*>(drawn);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name(), "L1");
    EXPECT_EQ(s->Data(1), 4.0);
    EXPECT_EQ(s->Data(4), 0.0);
    EXPECT_EQ(s->Phases(), 3);
    EXPECT_EQ(s->GetLCCData().LineCablePipe, 2);
    EXPECT_EQ(s->GetLCCData().NumPhases, 3);
    EXPECT_EQ(s->ModelText(), kBergeron.toStdString());
    EXPECT_EQ(s->ZMatrix().Rows, 3);
    EXPECT_EQ(&s->TravelTimes(), &l->ModalTravelTimes);
    EXPECT_EQ(s->GetPhaseNodeName(2, true), "BUSAB");
    EXPECT_EQ(s->GetPhaseNodeName(3, false), "BUSBC");
    EXPECT_FALSE(s->Template());
    s->SetInternalLCC(true);
    EXPECT_TRUE(l->TRorazodLCC::InternalLCC);

    // A copy, as undo and the clipboard make it, is the same class.
    const std::unique_ptr<TRorazodObject> copy = l->Clone();
    auto* sc = dynamic_cast<TRunLineCable*>(copy.get());
    ASSERT_NE(sc, nullptr);
    EXPECT_TRUE(sc->SameAs(*l));

    // Equal sections of one run share the model.
    TRunLineCable* twin = c.add(37, QStringLiteral("L1"), "BUSC", "BUSD", 4.0);
    twin->DataString.clear();
    solver::TLCC_List run;
    EXPECT_EQ(solver::AddLccOrCopyModel(run, *s), 0);
    EXPECT_EQ(solver::AddLccOrCopyModel(run, *twin), -1);
    EXPECT_EQ(twin->DataString, kBergeron);
    EXPECT_EQ(twin->PiSeries.Rows, 3);
    // So do sections of other names with the same numbers (one tower, one
    // length); another earth resistivity, or another model setting, makes
    // a model of its own.
    TRunLineCable* same = c.add(37, QStringLiteral("L2"), "BUSE", "BUSF", 4.0);
    same->LCCData.LineCablePipe = 2;
    same->DataString.clear();
    EXPECT_EQ(solver::AddLccOrCopyModel(run, *same), -1);
    EXPECT_EQ(same->DataString, kBergeron);
    TRunLineCable* earth = c.add(37, QStringLiteral("L3"), "BUSE", "BUSF", 4.0);
    earth->LCCData.LineCablePipe = 2;
    earth->SetDataValue(3, 1000);
    EXPECT_EQ(solver::AddLccOrCopyModel(run, *earth), 1);
    TRunLineCable* setting = c.add(37, QStringLiteral("L4"), "BUSE", "BUSF", 4.0);
    setting->LCCData.LineCablePipe = 2;
    setting->LCCData.Transposed = 1;
    EXPECT_EQ(solver::AddLccOrCopyModel(run, *setting), 2);
}
