// The model a line/cable component holds from before (read back with its
// project, copied, made by an earlier run) passes the gate a model just made
// passes, before a run takes it, and only once; a spoiled one is refused
// naming the section and what is wrong. A universal line model read from a
// form that does not carry its fitted functions is made again.
#include "linecable/engine/HeldModelGate.h"
#include "linecable/engine/LccModelMaking.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/fitting/ModelText.h"
#include "model/ComponentLibrary.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "services/StreamReader.h"
#include "tests/linecable/engine/LccCaseFixture.h"
#include "tests/support/StandinRecord.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace held_model_test {

using namespace rz;
using lcctest::LccCase;

QString str(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The engine and fitter stand-ins in a result folder of their own.
struct Engine {
    testsupport::TempDir tmp;
    QString p, k;
    ScriptedUiServices ui;
    TSettings settings{ui};
    class Host : public TProgramStartHost {
    public:
        void SetRunState(bool) override {}
        void ShowTextModal(const QString&) override {}
        void TextEdit(const QString&) override {}
        bool CancelRequested() override { return false; }
    } host;
    TOutsideProgram programs{settings, host};
    RecordingFitServices fit;
    TLccModelMaking making{settings, programs, host, ui, fit};

    Engine()
    {
        p = str(tmp.path() / "res") + "/";
        k = str(tmp.path() / "fitter") + "/";
        QDir().mkpath(p);
        QDir().mkpath(k);
        settings.Zod_Cmd = testsupport::standinPath();
        settings.Kelsmor_Cmd = k + QStringLiteral("kelsmor.exe");
        QFile::link(str(testsupport::sourceDir() / "tests" / "standins" / "fitter-standin"), settings.Kelsmor_Cmd);
        settings.DelTempDumFile = false;
        settings.CaptureOutput = false;
        testsupport::setStandinEnvironment(
            settings, str(tmp.path() / "zod.json"),
            QStringList{QStringLiteral("ZOD_STANDIN_TOOLS=") + str(testsupport::binaryDir() / "tools"),
                        QStringLiteral("FITTER_STANDIN_RECORD=") + str(tmp.path() / "fitter.json")});
        making.PauseMs = 0;
    }
};

// The program's model maker, counting how often the held model is judged.
class CountingMaker : public TLCCModelMaker {
public:
    explicit CountingMaker(TLCCModelMaker& to) : to_(to) {}
    int held = 0;
    bool MakeInternalModel(TRorazodLCC& lcc, bool verbose) override { return to_.MakeInternalModel(lcc, verbose); }
    bool MakeLccDataCase(TRorazodLCC& lcc, const QString& dir, int runNo) override
    {
        return to_.MakeLccDataCase(lcc, dir, runNo);
    }
    bool RunZodForPunch(TRorazodLCC& lcc, const QString& dir, int runNo) override
    {
        return to_.RunZodForPunch(lcc, dir, runNo);
    }
    TLccError GetLccError() const override { return to_.GetLccError(); }
    QString HeldModelFault(const TRorazodLCC& lcc) override
    {
        ++held;
        return to_.HeldModelFault(lcc);
    }

private:
    TLCCModelMaker& to_;
};

class Circuit : public LccCase {
public:
    using LccCase::LccCase;
    TLCCModelMaker* maker = nullptr;
    QStringList log;
    QStringList* RunLog() override { return &log; }
    TLCCModelMaker* LccModelMaker() override { return maker; }
};

// 230 kV, 100 km: three Drake conductors in a triangle (8.6 m base, the top
// 7 m above) under one steel ground wire, 100 ohm·m earth.
void Line230(Circuit& c, uint8_t type)
{
    TLCCData& d = c.d();
    d.MetricUnit = true;
    d.SkinEffect = true;
    c.addRow(1, 0.4635, 1.407, 0.0718, -4.3, 20, 11);
    c.addRow(2, 0.4635, 1.407, 0.0718, 4.3, 20, 11);
    c.addRow(3, 0.4635, 1.407, 0.0718, 0, 27, 18);
    c.addRow(0, 0, 0.476, 4.1, 0, 33, 25);
    d.ModelType = type;
    if (type >= 2) {
        d.FreqMatrix = lcctest::Num(5000);
        d.FreqSS = lcctest::Num(50);
        d.IDEC = 7;
        d.IPNT = 10;
        d.DefFitting = true;
        // The fitted models' frequency range starts at data value 2.
        c.lcc->SetDataValue(2, 0.1);
    }
}

// The data lines of a model text (no comment, "$" or blank line), as
// indices into its lines.
struct Lines {
    QList<QByteArray> all;
    std::vector<int> data;
    explicit Lines(const QByteArray& text)
    {
        QByteArray t = text;
        t.replace("\r\n", "\n");
        all = t.split('\n');
        for (int i = 0; i < all.size(); ++i) {
            const QByteArray& l = all[i];
            if (!l.trimmed().isEmpty() && l[0] != 'C' && l[0] != 'c' && l[0] != '$')
                data.push_back(i);
        }
    }
    QByteArray& at(int dataLine) { return all[data.at(size_t(dataLine))]; }
    // Columns from..to (from 1) of data line `k` replaced by `value`, right
    // aligned.
    void put(int k, int from, int to, const QByteArray& value)
    {
        QByteArray& l = at(k);
        l = l.leftJustified(to, ' ');
        l.replace(from - 1, to - from + 1, value.rightJustified(to - from + 1, ' '));
    }
    double get(int k, int from, int to) { return at(k).mid(from - 1, to - from + 1).trimmed().toDouble(); }
    QByteArray text() const { return all.join("\r\n"); }
};

QByteArray Number(double x) { return QByteArray::number(x, 'g', 12); }

// JMarti text, mode 1: the card (data line 0), then the Zc block (header,
// residues, poles: three to a line), then the A block.
int ZcHeader() { return 1; }
int ZcLines(Lines& l) { return (int(l.get(ZcHeader(), 1, 8)) + 2) / 3; }
int AHeader(Lines& l) { return ZcHeader() + 1 + 2 * ZcLines(l); }
int ALines(Lines& l) { return (int(l.get(AHeader(l), 1, 8)) + 2) / 3; }

using Spoil = std::function<QByteArray(const QByteArray&)>;

struct SpoilCase {
    const char* what;
    Spoil spoil;
    const char* says;
};

struct ModelRow {
    uint8_t type;
    bool internal;
    std::vector<SpoilCase> spoils;
};

std::vector<ModelRow> Rows()
{
    return {
        {0,
         true,
         {{"a negative modal resistance",
           [](const QByteArray& t) {
               Lines l(t);
               l.put(0, 27, 38, "-0.5");
               return l.text();
           },
           "the resistance R' of phase 1 is -0.5"},
          {"a NaN surge impedance",
           [](const QByteArray& t) {
               Lines l(t);
               l.put(1, 39, 50, "nan");
               return l.text();
           },
           "is not a number"}}},
        {1,
         true,
         {{"a negative resistance",
           [](const QByteArray& t) {
               Lines l(t);
               l.put(0, 27, 42, "-5.");
               return l.text();
           },
           "the resistance matrix has the eigenvalue"},
          {"a NaN capacitance",
           [](const QByteArray& t) {
               Lines l(t);
               l.put(1, 59, 74, "NaN");
               return l.text();
           },
           "is not a number"}}},
        {2,
         true,
         {{"every A residue of mode 1 three times",
           [](const QByteArray& t) {
               Lines l(t);
               const int first = AHeader(l) + 1, count = int(l.get(AHeader(l), 1, 8));
               for (int q = 0; q < count; ++q) {
                   const int line = first + q / 3, from = 1 + 26 * (q % 3);
                   l.put(line, from, from + 25, Number(3 * l.get(line, from, from + 25)));
               }
               return l.text();
           },
           "amplifies a travelling wave"},
          {"the Zc constant of mode 1 negative",
           [](const QByteArray& t) {
               Lines l(t);
               l.put(ZcHeader(), 9, 40, Number(-l.get(ZcHeader(), 9, 40)));
               return l.text();
           },
           "the constant of the characteristic impedance of mode 1 is -"},
          {"a Zc pole in the right half plane",
           [](const QByteArray& t) {
               Lines l(t);
               const int line = ZcHeader() + 1 + ZcLines(l);
               l.put(line, 1, 26, Number(-l.get(line, 1, 26)));
               return l.text();
           },
           "lies outside the left half plane"},
          {"a slow A pole at 17 rad/s",
           [](const QByteArray& t) {
               Lines l(t);
               l.put(AHeader(l) + 1 + ALines(l), 1, 26, "17.");
               return l.text();
           },
           "amplifies a travelling wave"}}},
        {4,
         false,
         {{"a characteristic admittance of 0",
           [](const QByteArray& t) {
               QList<QByteArray> l = t.split('\n');
               for (QByteArray& line : l)
                   if (line.startsWith("-1IN_")) {
                       line.replace(27, 11, QByteArray("0.").rightJustified(11, ' '));
                       break;
                   }
               return l.join('\n');
           },
           "the constant of the characteristic admittance of mode 1 is 0"}}},
        {3,
         false,
         {{"a NaN", [](const QByteArray& t) { return t + "-1IN_001OUT001   1.5  nan   2.\r\n"; },
           "is not a number"}}},
        {5,
         true,
         {{"a number of its text changed",
           [](const QByteArray& t) {
               QList<QByteArray> l = t.split('\n');
               l[3] = "12345";
               return l.join('\n');
           },
           "its model text is not the text of its fitted universal line model (from line 4 on)"}}},
    };
}

QByteArray Record(const TRorazodObject& o)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    SaveObjectRecord(b, o);
    return b.data();
}

// The component as a project read back from its stream form holds it.
TRorazodLCC* ReadBack(const QByteArray& record, TRorazodObjectList& list)
{
    TStreamReader b(record);
    TNodeNameList names;
    names.NewCir = true;
    LoadObjectList(b, list, 1, nullptr, &names, kObjectStreamVersion);
    return list.Count() == 1 ? dynamic_cast<TRorazodLCC*>(list.GetItem(0)) : nullptr;
}

TEST(held_model, EveryMadeModelPassesHeldAndEverySpoiledOneIsRefusedNamingTheSection)
{
    Engine e;
    for (const ModelRow& row : Rows()) {
        SCOPED_TRACE("model type " + std::to_string(row.type));
        Circuit made(3, 100, 50, 100);
        Line230(made, row.type);
        made.lcc->InternalLCC = row.internal;
        made.maker = &e.making;
        ASSERT_TRUE(made.lcc->PrepareRun(e.p, 0, true, false)) << e.making.GetLccError().Message.toStdString();
        ASSERT_FALSE(made.lcc->DataString.get().trimmed().isEmpty());

        // Read back from the project's stream form: it passes, once.
        Circuit back(3);
        back.list.Clear();
        TRorazodLCC* held = ReadBack(Record(*made.lcc), back.list);
        ASSERT_NE(held, nullptr);
        EXPECT_FALSE(held->NeedsUpdate);
        CountingMaker counting(e.making);
        back.maker = &counting;
        back.ui.clear();
        EXPECT_TRUE(held->PrepareRun(e.p, 0, false, false)) << held->ModelFailure.toStdString();
        EXPECT_TRUE(held->PrepareRun(e.p, 1, false, false));
        std::unique_ptr<TRorazodObject> copy = held->Clone();
        auto* copied = dynamic_cast<TRorazodLCC*>(copy.get());
        ASSERT_NE(copied, nullptr);
        EXPECT_TRUE(copied->PrepareRun(e.p, 0, false, false));
        EXPECT_EQ(counting.held, 1) << "the held model is judged once";
        EXPECT_TRUE(back.ui.messages().isEmpty()) << back.ui.messages().join("|").toStdString();

        for (const SpoilCase& s : row.spoils) {
            SCOPED_TRACE(s.what);
            Circuit spoiled(3);
            spoiled.list.Clear();
            TRorazodLCC* lcc = ReadBack(Record(*made.lcc), spoiled.list);
            ASSERT_NE(lcc, nullptr);
            lcc->DataString = s.spoil(made.lcc->DataString.get());
            ASSERT_NE(lcc->DataString.get(), made.lcc->DataString.get());
            spoiled.maker = &e.making;
            EXPECT_FALSE(lcc->PrepareRun(e.p, 0, false, false));
            const std::string failure = lcc->ModelFailure.toStdString();
            EXPECT_EQ(failure.rfind("the model section LCC1 holds is refused: ", 0), 0u) << failure;
            EXPECT_NE(failure.find(s.says), std::string::npos) << failure;
            const QString shown = spoiled.ui.messages().join("|");
            EXPECT_TRUE(shown.contains("The model held for LCC model LCC1 is refused.")) << shown.toStdString();
            // Made again, it runs.
            if (&s == &row.spoils.front()) {
                EXPECT_TRUE(lcc->PrepareRun(e.p, 0, true, false));
                EXPECT_TRUE(lcc->PrepareRun(e.p, 0, false, false)) << lcc->ModelFailure.toStdString();
            }
        }
    }
}

// The fitted functions of a universal line model, spoiled where the run
// reads them (a project file's stream form holds them beside the text).
TEST(held_model, ASpoiledFittedUniversalLineModelIsRefused)
{
    Engine e;
    Circuit made(3, 100, 50, 100);
    Line230(made, 5);
    made.lcc->InternalLCC = true;
    made.maker = &e.making;
    ASSERT_TRUE(made.lcc->PrepareRun(e.p, 0, true, false)) << e.making.GetLccError().Message.toStdString();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(TULMData&)> spoil;
        const char* says;
    } cases[] = {
        {"a NaN delay group", [&](TULMData& u) { u.Tau.Put(0, nan); }, "entry 1 of its group delays is not a number"},
        {"a delay of 0", [](TULMData& u) { u.Tau.Put(0, 0.0); }, "the delay of group 1 is 0 s"},
        {"an H pole in the right half plane",
         [](TULMData& u) { u.HPoles.PutC(0, {-u.HPoles.GetC(0).Re, u.HPoles.GetC(0).Im}); },
         "of its propagation function H lies outside the left half plane"},
        {"a group count that does not add up", [](TULMData& u) { u.GroupPoles[0] += 1; },
         "delay groups' poles holds"},
        {"residues that make energy", [](TULMData& u) { u.HResidues.Scale(3.0); }, "a short energisation of it grows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Circuit spoiled(3);
        spoiled.list.Clear();
        TRorazodLCC* lcc = ReadBack(Record(*made.lcc), spoiled.list);
        ASSERT_NE(lcc, nullptr);
        c.spoil(lcc->ULMData);
        lcc->DataString = QByteArray::fromStdString(WriteULMText(lcc->ULMData, false));
        spoiled.maker = &e.making;
        EXPECT_FALSE(lcc->PrepareRun(e.p, 0, false, false));
        const std::string failure = lcc->ModelFailure.toStdString();
        EXPECT_NE(failure.find("its fitted universal line model: "), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
    }
}

// The XML form keeps no fitted functions: a universal line model read from
// it is made again (on reading and, whatever the flag says, before a run),
// and runs as the one made before.
TEST(held_model, AUniversalLineModelReadFromXmlIsMadeAgain)
{
    Engine e;
    Circuit made(3, 100, 50, 100);
    Line230(made, 5);
    made.lcc->InternalLCC = true;
    made.maker = &e.making;
    ASSERT_TRUE(made.lcc->PrepareRun(e.p, 0, true, false));
    QByteArray xml;
    {
        QXmlStreamWriter w(&xml);
        w.writeStartDocument();
        w.writeStartElement(QStringLiteral("circuit"));
        WriteObjectListXml(made.list, w);
        w.writeEndElement();
        w.writeEndDocument();
    }
    Circuit back(3);
    back.list.Clear();
    // The XML reader places a component by its library member.
    ASSERT_TRUE(OpenComponentLibrary(str(testsupport::binaryDir() / "library" / "Rorazod.scl")));
    QXmlStreamReader r(xml);
    ASSERT_TRUE(r.readNextStartElement());
    XmlLoadReport report;
    ReadObjectListXml(back.list, r, kObjectStreamVersion, nullptr, report);
    CloseComponentLibrary();
    ASSERT_EQ(back.list.Count(), 1);
    auto* lcc = dynamic_cast<TRorazodLCC*>(back.list.GetItem(0));
    ASSERT_NE(lcc, nullptr);
    EXPECT_TRUE(lcc->NeedsUpdate);
    EXPECT_EQ(lcc->ULMData.NumPhases, 0);
    // Even with the flag cleared (a copy that lost it), the run makes it.
    lcc->NeedsUpdate = false;
    back.maker = &e.making;
    ASSERT_TRUE(lcc->PrepareRun(e.p, 0, false, false)) << lcc->ModelFailure.toStdString();
    EXPECT_EQ(lcc->ULMData.NumPhases, 3);
    EXPECT_EQ(lcc->DataString.get(), made.lcc->DataString.get());
}

} // namespace held_model_test
