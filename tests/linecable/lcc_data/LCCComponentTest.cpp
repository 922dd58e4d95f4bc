// The line/cable component: its record and XML element, its icon, model
// making before a run, shared models and templates, the struck phase.
#include "linecable/model/LCCComponent.h"
#include "services/StreamReader.h"

#include "linecable/model/FitDataStream.h"
#include "linecable/model/QlcFile.h"
#include "linecable/params/SectionText.h"

#include "model/ComponentLibrary.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "tests/model/ComponentFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace rz;

namespace {

// Runs during static initialisation, before any test, so that the record and XML loaders can
// create the component by the time they are called.
const bool kRegistered = [] {
    RegisterLCCClass();
    return true;
}();

// Answers the three model-making steps from flags and counts the calls in one counter. The count
// tells the roads apart: the internal calculation makes one call, the engine road makes two, first
// the data case and then the punch run.
class FakeMaker : public TLCCModelMaker {
public:
    bool internalOk = true, caseOk = true, punchOk = true;
    int calls = 0;
    bool MakeInternalModel(TRorazodLCC&, bool) override { ++calls; return internalOk; }
    bool MakeLccDataCase(TRorazodLCC&, const QString&, int) override { ++calls; return caseOk; }
    bool RunZodForPunch(TRorazodLCC& l, const QString&, int) override
    {
        ++calls;
        // Only a successful run leaves a model text, so a failed one cannot pass as a finished
        // model.
        if (punchOk)
            l.DataString = "punch";
        return punchOk;
    }
    // This text is what the failure messages in the PrepareRun rows carry after "CAUSE:".
    TLccError GetLccError() const override { return {QStringLiteral("boom"), {}, {}}; }
    QString HeldModelFault(const TRorazodLCC&) override { return {}; }
};

// Gives its components a captured run log and the fake maker through the two overrides. A test
// sets the maker's flags before a call and reads the log, the call count and the messages after
// it.
class LccCircuit : public test::TestCircuit {
public:
    QStringList log;
    FakeMaker maker;
    QStringList* RunLog() override { return &log; }
    TLCCModelMaker* LccModelMaker() override { return &maker; }

    // Builds a three-phase component that the list holds, with length 2.5 unless told otherwise,
    // frequency 50 and resistivity 100 as standard data 1, 2 and 3. Several tests expect these
    // numbers literally, so changing them here breaks the log line and the values kept on a
    // refused load.
    TRorazodLCC* addLcc(const QString& name, double length = 2.5)
    {
        auto* l = new TRorazodLCC(&list);
        list.AddObject(l);
        l->Kind = 37;
        l->SupportName = QStringLiteral("LCC");
        l->Id = name;
        // The component and its section each hold a phase count. A test that needs another number
        // of phases in both has to set both.
        l->NumPhases = 3;
        l->LCCData.SetNumPhases(3);
        l->SetDataValue(1, length);
        l->SetDataValue(2, 50);
        l->SetDataValue(3, 100);
        return l;
    }
};

TValue LccNum(double x)
{
    TValue v;
    v.SetFloat(x);
    return v;
}

// Fills only the phase, the horizontal position and the tower height; the other fields of the row
// keep their defaults. The reference to the new row is used before another row can be added and
// move it.
void lccAddRow(TLCCData& d, uint8_t ph, double horiz, double vtow)
{
    TLine& l = d.Lines.emplace_back(ph);
    l.Horiz = LccNum(horiz);
    l.Vtow = LccNum(vtow);
}

QByteArray lccRecord(const TRorazodObject& o)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    SaveObjectRecord(b, o);
    return b.data();
}

// Reads one object record back into `list`; the error text, empty on success.
QString lccReadRecord(const QByteArray& bytes, TRorazodObjectList& list)
{
    TStreamReader b(bytes);
    try {
        TNodeNameList names;
        names.NewCir = true;
        LoadObjectList(b, list, 1, nullptr, &names, kObjectStreamVersion);
    } catch (const EObjectStreamError& e) {
        // The error becomes a return value, so callers can compare it with an empty string or
        // search it for a component name.
        return e.message();
    }
    return {};
}

QByteArray lccToXml(const TRorazodCustomList& list)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("circuit"));
    WriteObjectListXml(list, w);
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

XmlLoadReport lccFromXml(test::TestCircuit& c, const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    // The list reader expects to start on the enclosing element, here the "circuit" element that
    // lccToXml wrote, so the reader is moved there first.
    EXPECT_TRUE(r.readNextStartElement());
    XmlLoadReport report;
    ReadObjectListXml(c.list, r, kObjectStreamVersion, nullptr, report);
    return report;
}

// The attributes of the first element `name` in the document.
QXmlStreamAttributes lccAttributes(const QByteArray& xml, const QString& name, bool* found = nullptr)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name) {
            if (found)
                *found = true;
            return r.attributes();
        }
    // A missing element and an element without attributes both give an empty list of attributes;
    // the flag tells them apart.
    if (found)
        *found = false;
    return {};
}

int lccCount(const QByteArray& xml, const QString& name)
{
    QXmlStreamReader r(xml);
    int n = 0;
    // The reader also reports its end on a parse error, so for a damaged document this counts just
    // the elements before the damage.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            ++n;
    return n;
}

bool lccXmllintClean(const QByteArray& xml)
{
    testsupport::TempDir dir;
    const auto path = dir.path() / "lcc.xml";
    // The stream is a temporary that closes at the end of this statement, so the whole document is
    // on disk before xmllint opens it.
    std::ofstream(path, std::ios::binary).write(xml.constData(), xml.size());
    std::string out;
    return testsupport::runCommand({"xmllint", "--noout", path.string()}, &out) == 0;
}

// A library of LCC.sup and LCC_EGM.sup whose vector icon has a body
// shape, a tag-1 shape, the length text, shapes of tags 2, 3, 5 and a
// tag-4 text.
bool lccOpenLibrary(const testsupport::TempDir& dir)
{
    TTemplate t;
    t.Kind = 37;
    t.Image.EditIcon().SetVectorMode(true);
    auto body = std::make_unique<TIconShape>();
    body->Points = {QPoint(0, -20), QPoint(0, 0)};
    t.Image.EditIcon().Elements.Add(std::move(body));
    // The order fixes the element indexes the icon tests use. After the body shape come the tag-1
    // shape, then the untagged text that -1 stands for, then the shapes tagged 2, 3 and 5, and
    // last the tag-4 text.
    for (int tag : {1, -1, 2, 3, 5, 4}) {
        std::unique_ptr<TIconElement> e;
        if (tag < 0 || tag == 4)
            e = std::make_unique<TIconText>();
        else
            e = std::make_unique<TIconShape>();
        // The -1 entry becomes tag 0 here, which makes it the plain length text and not one of the
        // tagged elements that are shown or hidden.
        e->Tag = uint8_t(std::max(tag, 0));
        t.Image.EditIcon().Elements.Add(std::move(e));
    }
    const QString lib = QString::fromStdString((dir.path() / "Rorazod.scl").string());
    auto a = ZipArchive::createEmpty(lib);
    // Both support names get the same icon, so a difference between the two in a test comes from
    // the name alone.
    a->setData(a->add("LCC.sup"), t.SaveToData());
    a->setData(a->add("LCC_EGM.sup"), t.SaveToData());
    a->saveToFile(lib);
    return OpenComponentLibrary(lib);
}

} // namespace

// ---------------------------------------------------------------- record

TEST(LccComponent, RecordWrittenBackByteForByteWithEveryOwnPart)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("Cable1"));
    l->Template = true;
    l->InheritRho = true;
    l->LengthInIcon = true;
    l->UseAs.setText(QStringLiteral("C1"));
    l->DataString = "punch text";
    l->LCCData.LineCablePipe = 4;
    l->LCCData.ModelType = 5;
    l->LCCData.Cables.emplace_back();
    l->MatrixData.YIsCapacitance = 1;
    l->MatrixData.ZMatrices.Add(std::make_unique<TMatrix>(3, true));
    l->ULMData.NumPhases = 3;
    l->ULMData.ModesH = 1;
    l->ULMData.GroupPoles = {4};
    const QByteArray bytes = lccRecord(*l);

    LccCircuit back;
    ASSERT_EQ(lccReadRecord(bytes, back.list), QString());
    auto* r = dynamic_cast<TRorazodLCC*>(back.list.GetItem(0));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Template && r->InheritRho && r->LengthInIcon);
    // Three flags were set and three left clear. The clear ones are checked too, so a flag read
    // from the wrong bit is noticed.
    EXPECT_FALSE(r->Embed || r->InternalLCC || r->InheritFreq);
    EXPECT_EQ(r->UseAs.text(), "C1");
    EXPECT_EQ(r->MatrixData.ZMatrices.Count(), 1);
    EXPECT_EQ(r->ULMData.GroupPoles, std::vector<int32_t>{4});
    EXPECT_FALSE(r->NeedsUpdate);
    EXPECT_TRUE(r->SameAs(*l));
    // Comparing whole records also covers fields that the checks above do not name.
    EXPECT_EQ(lccRecord(*r), bytes);
}

TEST(LccComponent, OldLibraryTextOrNoTextAsksForTheModel)
{
    // Each row gives the stored text, the text after loading and whether the model must be made
    // again. The text that begins with KARD is dropped, while blank text is kept as it is but
    // still counts as no model.
    const struct {
        QByteArray text;
        QByteArray after;
        bool regenerate;
    } rows[] = {
        {"punch text", "punch text", false},
        {"KARD  1  1\r\n/BRANCH", "", true},
        {"   \r\n", "   \r\n", true},
        {"", "", true},
    };
    for (const auto& row : rows) {
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(QStringLiteral("L"));
        l->DataString = row.text;
        LccCircuit back;
        ASSERT_EQ(lccReadRecord(lccRecord(*l), back.list), QString());
        auto* r = static_cast<TRorazodLCC*>(back.list.GetItem(0));
        EXPECT_EQ(r->DataString, row.after) << row.text.toStdString();
        EXPECT_EQ(r->NeedsUpdate, row.regenerate) << row.text.toStdString();
    }
}

TEST(LccComponent, DamagedRecordsFailNamingTheComponent)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("Feeder"));
    l->LCCData.Lines.emplace_back(1);
    l->LCCData.ModelType = 5;
    const QByteArray bytes = lccRecord(*l);
    // The use-as name's length byte follows the flag byte.
    QBuffer ulm;
    ulm.open(QIODevice::WriteOnly);
    SaveULMData(ulm, l->ULMData);
    // Counts back from the end of the record: the fitted model, the section, then 13 bytes and 1
    // more. That lands on the flag byte, so own + 1 is the length byte of the use-as name.
    const qsizetype own = bytes.size() - l->LCCData.StreamBytes().size() - 13 - 1 - ulm.data().size();
    QByteArray longName = bytes;
    // A length of 13 must be refused, and the error has to name both the component and the field,
    // since a circuit may hold many components.
    longName[own + 1] = char(13);
    LccCircuit back;
    const QString err = lccReadRecord(longName, back.list);
    EXPECT_TRUE(err.contains(QStringLiteral("Feeder"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("use-as"))) << err.toStdString();
    // Tries each cut from the flag byte to one byte short of the end. Bytes 2 to 9 hold the record
    // length, low byte first and counted from offset 2, and are set to match the cut. For n = 300
    // the value is 298, or 0x012A, so they become 2A 01 and six zeros. Without this the length
    // alone could cause the failure.
    for (qsizetype n = own; n < bytes.size(); ++n) {
        QByteArray cut = bytes.left(n);
        // The record length says what is left, so the parts themselves run short.
        for (int i = 0; i < 8; ++i)
            cut[2 + i] = char(uint64_t(n - 2) >> (8 * i));
        LccCircuit b2;
        EXPECT_NE(lccReadRecord(cut, b2.list), QString()) << n;
        // A component that failed halfway must not stay in the list.
        EXPECT_EQ(b2.list.Count(), 0);
    }
}

TEST(LccComponent, EncoderRecordsWrittenBackByteForByte)
{
    const struct {
        const char* in;
        const char* out;
    } files[] = {{"lcc.bin", "lcc.bin"}, {"lcc74.bin", "lcc74_current.bin"}, {"placeholders.bin", "placeholders.bin"}};
    // Two of the files must come back exactly as read. The lcc74 file is read in its own form but
    // written in the current one, so it is compared with a second file.
    for (const auto& f : files) {
        const QByteArray in = test::gold(f.in);
        test::TestCircuit c;
        ASSERT_EQ(test::loadStream(in, c.list), QString()) << f.in;
        EXPECT_EQ(test::saveStream(c.list), test::gold(f.out)) << f.in;
    }
    test::TestCircuit c;
    ASSERT_EQ(test::loadStream(test::gold("lcc.bin"), c.list), QString());
    // The objects are picked by their place in the file: an overhead line template, a cable, then
    // at 3 the one with matrices, at 4 the one with a fitted model and at 5 a reference.
    ASSERT_EQ(c.list.Count(), 6);
    const auto* line = dynamic_cast<const TRorazodLCC*>(c.list.GetItem(0));
    const auto* cable = dynamic_cast<const TRorazodLCC*>(c.list.GetItem(1));
    const auto* zy = dynamic_cast<const TRorazodLCC*>(c.list.GetItem(3));
    const auto* ulm = dynamic_cast<const TRorazodLCC*>(c.list.GetItem(4));
    const auto* ref = dynamic_cast<const TRorazodLCC*>(c.list.GetItem(5));
    ASSERT_TRUE(line && cable && zy && ulm && ref);
    EXPECT_TRUE(line->Template && line->LengthInIcon);
    EXPECT_EQ(line->LCCData.LineCount(), 4);
    EXPECT_EQ(cable->LCCData.PhaseConductors, (std::vector<int32_t>{2, 1}));
    EXPECT_TRUE(cable->NeedsUpdate);
    EXPECT_EQ(cable->UseAs.text(), "CAB");
    EXPECT_EQ(zy->MatrixData.ZMatrices.Count(), 2);
    EXPECT_EQ(ulm->ULMData.PolesH, 3);
    // Kind 53 marks a component that refers to a template; the template tests further down set the
    // same value on their references.
    EXPECT_EQ(ref->Kind, 53);
    EXPECT_TRUE(ref->InheritFreq && ref->InheritRho);
    // The reference record carries a full copy of the section and not just a name, and here it
    // equals that of the template at index 0.
    EXPECT_TRUE(ref->LCCData.SameAs(line->LCCData));
}

TEST(LccComponent, ObjectStreamToolWritesTheRecordsBack)
{
    const std::filesystem::path tool = testsupport::binaryDir() / "tools/rz-objstream/rz-objstream";
    if (!std::filesystem::exists(tool))
        GTEST_SKIP() << "rz-objstream not built";
    testsupport::TempDir dir;
    for (const auto& [in, expected] : {std::pair{"lcc.bin", "lcc.bin"}, std::pair{"lcc74.bin", "lcc74_current.bin"}}) {
        std::string out;
        // Uses the same inputs and expected files as the test above, but through the separate
        // program. If only this test fails, look at the tool and not at the record code.
        ASSERT_EQ(testsupport::runCommand({tool.string(), "roundtrip", (test::goldDir() / in).string(),
                                           (dir / "out.bin").string()},
                                          &out),
                  0)
            << out;
        EXPECT_EQ(testsupport::readFile(dir / "out.bin"), testsupport::readFile(test::goldDir() / expected)) << in;
    }
}

// ---------------------------------------------------------------- XML

struct XmlCase {
    const char* name;
    // Changes the component before it is written; the test has already set a name and a model
    // text.
    std::function<void(TRorazodLCC&)> fill;
    // Gets both the written XML and the component read back from it, so a row can check how a
    // value is spelled as well as whether it survives.
    std::function<void(const QByteArray&, const TRorazodLCC&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of XmlCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const XmlCase& c, std::ostream* os) { *os << c.name; }

// Opens the component library afresh for each row and keeps its directory for as long as the test
// runs. A fatal failure in SetUp skips the test body, so no row runs without icons.
class LccXml : public ::testing::TestWithParam<XmlCase> {
protected:
    void SetUp() override { ASSERT_TRUE(lccOpenLibrary(dir)); }
    testsupport::TempDir dir;
};

// Takes each row through the same steps: fill, write, check with xmllint as an independent parser,
// read into an empty circuit, then the row's own check. The check runs only if exactly one
// line/cable component came back.
TEST_P(LccXml, WrittenCleanAndReadBack)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("X1"));
    l->DataString = "model";
    GetParam().fill(*l);
    const QByteArray xml = lccToXml(c.list);
    EXPECT_TRUE(lccXmllintClean(xml)) << xml.toStdString();
    LccCircuit back;
    const XmlLoadReport report = lccFromXml(back, xml);
    EXPECT_EQ(report.FailedElements, 0) << back.ui.messages().join('|').toStdString();
    // An element can load without failing and still lose parts, so the list of what was left out
    // must be empty too.
    EXPECT_TRUE(report.LeftOut.isEmpty()) << report.LeftOut.join('|').toStdString();
    ASSERT_EQ(back.list.Count(), 1);
    auto* r = dynamic_cast<TRorazodLCC*>(back.list.GetItem(0));
    ASSERT_NE(r, nullptr);
    GetParam().check(xml, *r);
}

// Gives a writable reference to the semicon1 field of one conductor, so that a row can assign
// through it. Both indexes count from 0, and the cable must have been added first.
TValue& lccCond(TRorazodLCC& l, int cable, int k) { return l.LCCData.Cables[size_t(cable)].Conductors[size_t(k)].semicon1; }

const XmlCase kXmlCases[] = {
    {"OverheadLineWithoutBundles",
     [](TRorazodLCC& l) {
         // Places the phases at 2, 4 and 6; the check below relies on the third row reading back
         // as "6".
         for (uint8_t p = 1; p <= 3; ++p)
             lccAddRow(l.LCCData, p, p * 2.0, 20);
         l.LCCData.ModelType = 1;
     },
     [](const QByteArray& xml, const TRorazodLCC& r) {
         const QXmlStreamAttributes a = lccAttributes(xml, QStringLiteral("LCC"));
         EXPECT_EQ(a.value(QLatin1String("NumPhases")), QLatin1String("3"));
         EXPECT_EQ(a.value(QLatin1String("LineCablePipe")), QLatin1String("1"));
         EXPECT_EQ(a.value(QLatin1String("ModelType")), QLatin1String("1"));
         // What is left out matters as much as what is written: these attributes must be missing,
         // not present with a false or zero value.
         EXPECT_FALSE(a.hasAttribute(QLatin1String("IDEC")));
         EXPECT_FALSE(a.hasAttribute(QLatin1String("Template")));
         const QXmlStreamAttributes h = lccAttributes(xml, QStringLiteral("line_header"));
         // The row sets none of these four, so they show that such options are written even when
         // nobody touched them.
         for (const char* b : {"RealMtrx", "SkinEffect", "AutoBundle", "MetricUnit"})
             EXPECT_TRUE(h.hasAttribute(QLatin1String(b))) << b;
         EXPECT_FALSE(h.hasAttribute(QLatin1String("SegmGrnd")));
         EXPECT_FALSE(h.hasAttribute(QLatin1String("Transposed")));
         EXPECT_EQ(lccCount(xml, QStringLiteral("line")), 3);
         const QXmlStreamAttributes row = lccAttributes(xml, QStringLiteral("line"));
         // No row is bundled, so the three bundle attributes stay out of the element, and NB must
         // then read back as 0.
         for (const char* b : {"NB", "Separ", "Alpha"})
             EXPECT_FALSE(row.hasAttribute(QLatin1String(b))) << b;
         ASSERT_EQ(r.LCCData.LineCount(), 3);
         EXPECT_EQ(r.LCCData.Lines[2].PhNo, 3);
         EXPECT_EQ(r.LCCData.Lines[2].Horiz.GetText(), "6");
         EXPECT_EQ(r.LCCData.Lines[0].NB, 0);
         EXPECT_TRUE(r.LCCData.MetricUnit);
     }},
    {"BundledRowsAndFittingData",
     [](TRorazodLCC& l) {
         lccAddRow(l.LCCData, 1, 0, 10);
         l.LCCData.AutoBundle = true;
         l.LCCData.Lines[0].NB = 4;
         l.LCCData.Lines[0].Separ = LccNum(45);
         l.LCCData.Transposed = 1;
         l.LCCData.SegmGrnd = true;
         l.LCCData.ModelType = 2;
         l.LCCData.DefFitting = false;
         // Two entries far apart, one a fraction and one negative, would show a shifted index or a
         // lost sign.
         l.LCCData.FittingData[1] = 0.25;
         l.LCCData.FittingData[30] = -3;
         l.LCCData.IDEC = 8;
     },
     [](const QByteArray& xml, const TRorazodLCC& r) {
         EXPECT_EQ(lccAttributes(xml, QStringLiteral("line")).value(QLatin1String("NB")), QLatin1String("4"));
         EXPECT_EQ(lccCount(xml, QStringLiteral("fitting_data")), 1);
         EXPECT_EQ(r.LCCData.Lines[0].NB, 4);
         EXPECT_EQ(r.LCCData.Lines[0].Separ.GetText(), "45");
         EXPECT_EQ(r.LCCData.Transposed, 1);
         EXPECT_TRUE(r.LCCData.SegmGrnd);
         EXPECT_FALSE(r.LCCData.DefFitting);
         EXPECT_EQ(r.LCCData.FittingData[1], 0.25);
         EXPECT_EQ(r.LCCData.FittingData[30], -3);
         EXPECT_EQ(r.LCCData.IDEC, 8);
         // IPNT was never set in this row, so 10 is its default. It must survive next to IDEC,
         // which was changed.
         EXPECT_EQ(r.LCCData.IPNT, 10);
     }},
    {"DefaultFittingWritesNoText",
     [](TRorazodLCC& l) {
         l.LCCData.ModelType = 3;
         l.LCCData.DefFitting = true;
     },
     [](const QByteArray& xml, const TRorazodLCC& r) {
         // Default fitting is stored as the absence of the fitting_data element, and the reader
         // has to turn that absence back into the flag.
         EXPECT_EQ(lccCount(xml, QStringLiteral("fitting_data")), 0);
         EXPECT_TRUE(r.LCCData.DefFitting);
         EXPECT_EQ(r.LCCData.ModelType, 3);
     }},
    {"CablesWithSemiconAndGroundOptions",
     [](TRorazodLCC& l) {
         l.LCCData.LineCablePipe = 2;
         l.LCCData.InAirGrnd = -1;
         l.LCCData.GroundOptions = 2;
         l.LCCData.ExtraCG = 1;
         l.LCCData.Cables.emplace_back();
         l.LCCData.Cables.emplace_back();
         l.LCCData.Cables[1].NumCond = 2;
         // Sets the layer on the second conductor of the second cable only, so the first conductor
         // in the document has nothing to write.
         lccCond(l, 1, 1) = LccNum(0.002);
     },
     [](const QByteArray& xml, const TRorazodLCC& r) {
         const QXmlStreamAttributes h = lccAttributes(xml, QStringLiteral("cable_header"));
         EXPECT_EQ(h.value(QLatin1String("InAirGrnd")), QLatin1String("-1"));
         // With GroundOptions 2 the header carries Pollaczek as 0, and with ExtraCG 1 it carries
         // GroundCap as 1. Both fields must still read back with their own values below.
         EXPECT_EQ(h.value(QLatin1String("Pollaczek")), QLatin1String("0"));
         EXPECT_EQ(h.value(QLatin1String("GroundCap")), QLatin1String("1"));
         EXPECT_FALSE(h.hasAttribute(QLatin1String("CableConstant")));
         // One conductor of the first cable plus two of the second: the conductors written follow
         // NumCond.
         EXPECT_EQ(lccCount(xml, QStringLiteral("conductor")), 3);
         // lccAttributes looks at the first conductor only, which has no layer. Its missing
         // attribute has to read back as the number 0, as the last check of this row shows.
         EXPECT_FALSE(lccAttributes(xml, QStringLiteral("conductor")).hasAttribute(QLatin1String("semicon1")));
         EXPECT_TRUE(lccAttributes(xml, QStringLiteral("conductor")).hasAttribute(QLatin1String("Cext")));
         ASSERT_EQ(r.LCCData.CableCount(), 2);
         EXPECT_EQ(r.LCCData.InAirGrnd, -1);
         EXPECT_EQ(r.LCCData.GroundOptions, 2);
         EXPECT_EQ(r.LCCData.ExtraCG, 1);
         EXPECT_EQ(r.LCCData.Cables[1].NumCond, 2);
         EXPECT_EQ(r.LCCData.Cables[1].Conductors[1].semicon1.GetText(), "0.002");
         EXPECT_EQ(r.LCCData.Cables[0].Conductors[0].semicon1.GetFloat(nullptr), 0);
     }},
    {"PipeWithCableConstants",
     [](TRorazodLCC& l) {
         l.LCCData.LineCablePipe = 3;
         l.LCCData.CableConstant = true;
         l.LCCData.Cables.emplace_back();
         l.LCCData.Cables[0].Conductors[0].Grounded = true;
         l.LCCData.Pipe.eps1 = LccNum(2.5);
         l.LCCData.Pipe.eps2 = LccNum(3.5);
         l.LCCData.Pipe.Grounded = true;
         l.LCCData.Pipe.Infinite = true;
     },
     [](const QByteArray& xml, const TRorazodLCC& r) {
         const QXmlStreamAttributes p = lccAttributes(xml, QStringLiteral("pipe"));
         EXPECT_EQ(p.value(QLatin1String("eps2")), QLatin1String("3.5"));
         // With cable constants switched on, neither C_P on the pipe nor Cext on the conductors is
         // written. The row before this one, without that option, expects Cext to be there.
         EXPECT_FALSE(p.hasAttribute(QLatin1String("C_P")));
         EXPECT_FALSE(lccAttributes(xml, QStringLiteral("conductor")).hasAttribute(QLatin1String("Cext")));
         EXPECT_TRUE(r.LCCData.CableConstant);
         EXPECT_EQ(r.LCCData.Pipe.eps1.GetText(), "2.5");
         EXPECT_EQ(r.LCCData.Pipe.eps2.GetText(), "3.5");
         EXPECT_TRUE(r.LCCData.Pipe.Grounded && r.LCCData.Pipe.Infinite);
         EXPECT_TRUE(r.LCCData.Cables[0].Conductors[0].Grounded);
     }},
    {"FlagsAndFittedModel",
     [](TRorazodLCC& l) {
         l.Template = true;
         l.InternalLCC = true;
         l.LCCData.ModelType = 5;
         l.ULMData.NumPhases = 3;
         l.ULMData.ModesH = 2;
         l.ULMData.GroupPoles = {3, 4};
         // The travel times are empty although there are two modes. The writer must still give two
         // Mode0 elements, which the check counts.
         l.ULMData.Tau = Vector();
     },
     [](const QByteArray& xml, const TRorazodLCC& r) {
         const QXmlStreamAttributes a = lccAttributes(xml, QStringLiteral("LCC"));
         EXPECT_EQ(a.value(QLatin1String("Template")), QLatin1String("true"));
         EXPECT_EQ(a.value(QLatin1String("ModesH")), QLatin1String("2"));
         EXPECT_EQ(lccCount(xml, QStringLiteral("Mode0")), 2);
         EXPECT_TRUE(r.Template && r.InternalLCC);
         EXPECT_FALSE(r.Embed);
         // The fit is made again: nothing of it comes back.
         EXPECT_EQ(r.ULMData.ModesH, 0);
         EXPECT_TRUE(r.ULMData.GroupPoles.empty());
         // The model text does come back, unlike the fitted data.
         EXPECT_EQ(r.DataString, "model");
     }},
};

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LccXml, ::testing::ValuesIn(kXmlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LccComponent, XmlDefaultsAndMissingElement)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(lccOpenLibrary(dir));
    LccCircuit c;
    c.addLcc(QStringLiteral("A"));
    QByteArray xml = lccToXml(c.list);
    // An "LCC" element with no attributes: three phases, overhead, PI.
    const qsizetype at = xml.indexOf("<LCC ");
    // The opening tag is searched with a space after the name, so it matches the element with
    // attributes. The closing tag is six characters long, which is the 6 added to the end in the
    // replacements below.
    const qsizetype end = xml.indexOf("</LCC>");
    ASSERT_GT(at, 0);
    ASSERT_GT(end, at);
    // Each variant is cut from a copy, so the two positions stay valid for the next one.
    QByteArray bare = xml;
    bare.replace(at, end + 6 - at, "<LCC/>");
    LccCircuit back;
    EXPECT_EQ(lccFromXml(back, bare).FailedElements, 0);
    auto* r = dynamic_cast<TRorazodLCC*>(back.list.GetItem(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->LCCData.NumPhases, 3);
    EXPECT_EQ(r->LCCData.ModelType, 1);
    EXPECT_EQ(r->LCCData.LineCablePipe, 1);
    EXPECT_TRUE(r->NeedsUpdate);
    // No "LCC" element, or a phase count no section has: the component fails.
    for (const QByteArray& repl : {QByteArray(""), QByteArray("<LCC NumPhases=\"0\"/>")}) {
        QByteArray bad = xml;
        bad.replace(at, end + 6 - at, repl);
        LccCircuit b2;
        EXPECT_EQ(lccFromXml(b2, bad).FailedElements, 1) << repl.toStdString();
        ASSERT_EQ(b2.ui.messages().size(), 1);
        EXPECT_TRUE(b2.ui.messages()[0].startsWith(QStringLiteral("Error reading XML file\n<comp ")))
            << b2.ui.messages()[0].toStdString();
    }
}

// ---------------------------------------------------------------- icon

class LccIcon : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(lccOpenLibrary(dir)); }

    // Returns the text of the first visible element with tag 4. The cast holds because
    // lccOpenLibrary makes tag 4 a text element. "(hidden)" keeps an invisible element apart from
    // one that shows an empty text.
    static QString tag4Text(const TRorazodLCC& l)
    {
        const TIconElementList& el = l.Image.Icon().Elements;
        for (int i = 0; i < el.Count(); ++i)
            if (el.GetItem(i)->Tag == 4 && el.GetItem(i)->Visible)
                return static_cast<const TIconText*>(el.GetItem(i))->Text;
        return QStringLiteral("(hidden)");
    }

    testsupport::TempDir dir;
    LccCircuit c;
};

TEST_F(LccIcon, NodePairsByPhaseCount)
{
    // Phases are grouped in threes unless single-phase icons are chosen, so 7 phases give IN1-3,
    // IN4-6 and IN7. One pair sits at 0, two at -10 and 10, and from three on they start at -10
    // and go down by 10. The lower edge stays at 20 until a pair goes beyond it: five single
    // phases end at 30.
    const struct {
        int phases;
        bool single;
        std::vector<std::pair<const char*, int>> in;  // IN name and Y of each pair
        int bottom;
    } rows[] = {
        {3, false, {{"IN1-3", 0}}, 20},
        {6, false, {{"IN1-3", -10}, {"IN4-6", 10}}, 20},
        {7, false, {{"IN1-3", -10}, {"IN4-6", 0}, {"IN7", 10}}, 20},
        {3, true, {{"IN1", -10}, {"IN2", 0}, {"IN3", 10}}, 20},
        {4, true, {{"IN1", -10}, {"IN2", 0}, {"IN3", 10}, {"IN4", 20}}, 20},
        {5, true, {{"IN1", -10}, {"IN2", 0}, {"IN3", 10}, {"IN4", 20}, {"IN5", 30}}, 30},
    };
    for (const auto& row : rows) {
        TRorazodLCC* l = c.addLcc(QStringLiteral("L"));
        l->SupportName = QStringLiteral("LCC");
        l->NumPhases = uint8_t(row.phases);
        l->SinglePhaseIcon = row.single;
        l->UpdateIcon();
        const int n = int(row.in.size());
        // All the inputs come first and the outputs follow in the same order, so node k and node n
        // + k are the two ends of one pair.
        ASSERT_EQ(l->NodeCount(), 2 * n) << row.phases;
        for (int k = 1; k <= n; ++k) {
            const TNode* in = l->GetNode(k);
            const TNode* out = l->GetNode(n + k);
            // The hyphen in the expected name tells a three-phase pair from a single-phase one.
            // Phase index, phase count and pen width all follow from that.
            const bool three = QString::fromLatin1(row.in[size_t(k - 1)].first).contains('-');
            EXPECT_EQ(in->Name.get(), QLatin1String(row.in[size_t(k - 1)].first));
            EXPECT_EQ(out->Name, QStringLiteral("OUT") + in->Name.get().mid(2));
            EXPECT_EQ(in->Position, QPoint(-20, row.in[size_t(k - 1)].second));
            EXPECT_EQ(out->Position, QPoint(20, row.in[size_t(k - 1)].second));
            EXPECT_EQ(in->NumPhases, three ? 3 : 1);
            EXPECT_EQ(in->PhaseIndex, three ? 1 : 0);
            EXPECT_TRUE(in->Enabled);
            // The wires are put in front of the library's own elements, one for each pair, so pair
            // k has its wire at k - 1.
            const auto* wire = static_cast<const TIconShape*>(l->Image.Icon().Elements.GetItem(k - 1));
            EXPECT_EQ(wire->PenWidth, three ? 3 : 1);
        }
        EXPECT_EQ(l->Image.Icon().BRect, (IconRect{-20, -20, 20, row.bottom})) << row.phases;
        // After the n wires come the body at n, the tag-1 shape at n + 1 and the length text at n
        // + 2, in the order that lccOpenLibrary added them.
        const auto* text = static_cast<const TIconText*>(l->Image.Icon().Elements.GetItem(n + 2));
        EXPECT_EQ(text->Text, "length");
        // The length was not asked for in the icon, so the tag-4 text must stay invisible.
        EXPECT_EQ(tag4Text(*l), "(hidden)");
    }
}

// The node list grows and shrinks with the phases: each end keeps its nodes
// with their names, in order, and the nodes an end gains come unnamed; on
// the way back each name is still on its end. Also for the EGM section,
// whose lightning node stays last.
TEST_F(LccIcon, NodeNamesStayOnTheirEndsAsThePhasesChange)
{
    for (const char* support : {"LCC", "LCC_EGM"}) {
        SCOPED_TRACE(support);
        TRorazodLCC* l = c.addLcc(QStringLiteral("L"));
        l->SupportName = QLatin1String(support);
        const bool egm = QLatin1String(support) == QLatin1String("LCC_EGM");
        l->NumPhases = 1;
        // The nodes are created here, so the names can be given only after this call.
        l->UpdateIcon();
        // Names a node as a user would, setting the deck name and its flag together, because the
        // loop below expects the two to travel together.
        const auto name = [&](int k, const char* deck) {
            l->GetNode(k)->DeckName = QLatin1String(deck);
            l->GetNode(k)->UserNamed = true;
        };
        name(1, "SND");
        name(2, "RCV");
        if (egm)
            name(3, "SKY");
        // Writes all nodes on one line as name=deck name, so a single comparison covers the order,
        // the names and what each node has kept.
        const auto names = [&] {
            QStringList out;
            for (int k = 1; k <= l->NodeCount(); ++k)
                out << l->GetNode(k)->Name.get() + u'=' + l->GetNode(k)->DeckName;
            return out.join(u' ').toStdString();
        };
        const std::string sky = egm ? " HIT=SKY" : "";
        // phases, then the nodes with their deck names after the change.
        const std::vector<std::pair<int, std::string>> walk = {
            {3, "IN1-3=SND OUT1-3=RCV" + sky},
            {6, "IN1-3=SND IN4-6= OUT1-3=RCV OUT4-6=" + sky},
            {4, "IN1-3=SND IN4= OUT1-3=RCV OUT4=" + sky},
            {3, "IN1-3=SND OUT1-3=RCV" + sky},
            {1, "IN1=SND OUT1=RCV" + sky},
        };
        // The same component takes all the steps, so each change starts from what the last one
        // left. Going from 3 to 6 phases puts IN4-6 between the two nodes, and OUT1-3 moves from
        // place 2 to place 3 and has to take RCV with it.
        for (const auto& [phases, expected] : walk) {
            l->NumPhases = uint8_t(phases);
            l->UpdateIcon();
            EXPECT_EQ(names(), expected) << phases << " phases";
            // Nodes gained on the way have no deck name and must not count as named by the user.
            for (int k = 1; k <= l->NodeCount(); ++k)
                EXPECT_EQ(l->GetNode(k)->UserNamed, !l->GetNode(k)->DeckName.isEmpty()) << k;
        }
    }
}

TEST_F(LccIcon, LengthTextAndSystemTags)
{
    // Types 2 and 3 take the length in metres, shown as km from 1500 but as m at 800. Type 1 shows
    // km or miles depending on the metric flag, and type 4 shows km even with that flag off. A
    // variable is shown as typed, without its value 4 or a unit, and a template shows the word
    // Template in place of any length. The last column is the one tag of 1, 2, 3 and 5 that stays
    // visible.
    const struct {
        uint8_t type;
        bool metric;
        bool templ;
        const char* length;
        const char* text;
        int shownTag;
    } rows[] = {
        {2, true, false, "1500", "1.5 km", 2},
        {2, true, false, "800", "800 m", 2},
        {3, true, false, "800", "800 m", 3},
        {1, true, false, "12.5", "12.5 km", 1},
        {1, false, false, "12.5", "12.5 mi", 1},
        {4, false, false, "3", "3. km", 5},
        {1, true, false, "LEN", "LEN", 1},
        {1, true, true, "12.5", "Template", 1},
    };
    c.setVariables(QStringLiteral("LEN=4\n"));
    // Switched on before the length is set, so that LEN can be taken as a variable.
    c.vars.SetUseParser(true);
    for (const auto& row : rows) {
        TRorazodLCC* l = c.addLcc(QStringLiteral("L"));
        l->SupportName = QStringLiteral("LCC");
        l->LengthInIcon = true;
        l->Template = row.templ;
        l->LCCData.LineCablePipe = row.type;
        l->LCCData.MetricUnit = row.metric;
        l->SetDataText(1, QString::fromLatin1(row.length));
        l->UpdateIcon();
        EXPECT_EQ(tag4Text(*l), QLatin1String(row.text)) << row.text;
        // Looks at all four tags, so a shape that stays visible from another type fails as well as
        // one that is missing.
        for (int tag : {1, 2, 3, 5})
            for (int i = 0; i < l->Image.Icon().Elements.Count(); ++i) {
                const TIconElement* e = l->Image.Icon().Elements.GetItem(i);
                if (e->Tag == tag) {
                    EXPECT_EQ(e->Visible, tag == row.shownTag) << row.text << " tag " << tag;
                }
            }
        // A template only lends its data, so its nodes are switched off.
        EXPECT_EQ(l->GetNode(1)->Enabled, !row.templ);
    }
}

TEST_F(LccIcon, StrokeModelAddsTheHitNode)
{
    TRorazodLCC* l = c.addLcc(QStringLiteral("L"));
    l->SupportName = QStringLiteral("LCC_EGM");
    l->UpdateIcon();
    // One three-phase pair gives two nodes, and the struck point is the third.
    ASSERT_EQ(l->NodeCount(), 3);
    EXPECT_EQ(l->GetNode(3)->Name.get(), "HIT");
    EXPECT_EQ(l->GetNode(3)->Kind, 3);
    EXPECT_EQ(l->GetNode(3)->Position, QPoint(0, -20));
    // The wire starts at the node on the upper edge and runs 7 units down.
    const auto* wire = static_cast<const TIconShape*>(l->Image.Icon().Elements.GetItem(2));
    EXPECT_EQ(wire->Points, (std::vector<QPoint>{QPoint(0, -20), QPoint(0, -13)}));
}

TEST_F(LccIcon, MissingSupportFileChangesNothing)
{
    TRorazodLCC* l = c.addLcc(QStringLiteral("L"));
    l->SupportName = QStringLiteral("NOSUCH");
    // Two nodes are set beforehand, so clearing or rebuilding them for an unknown support name
    // would show.
    l->SetNodeCount(2);
    l->UpdateIcon();
    EXPECT_EQ(l->NodeCount(), 2);
    EXPECT_EQ(l->Image.Icon().Elements.Count(), 0);
}

// ---------------------------------------------------------------- runs

TEST(LccPrepareRun, ModelMadeWhenNeededByEitherRoad)
{
    // PrepareRun is called with 1 as its second argument and the line says KNT=2, so the log
    // counts one higher.
    const QString logLine = QStringLiteral("New punch file created for L1, Length=2.5, Freq=50, Rho=100, KNT=2");
    // A model is made when it is forced, when the flag is set, or when variables are used with the
    // parser on. The internal road makes one call and the engine road two, and a failed case stops
    // before the punch run. The log line is written for failed attempts too. An internal failure
    // brings no message here, and the flag is cleared only when the model was made.
    const struct {
        const char* name;
        bool force, regen, vars, parser, internal;
        bool internalOk, caseOk, punchOk;
        bool verbose;
        bool result;
        int calls;
        bool logged;
        QStringList messages;
        bool regenAfter;
    } rows[] = {
        {"nothing to do", false, false, false, true, true, true, true, true, false, true, 0, false, {}, false},
        {"variables, parser off", false, false, true, false, true, true, true, true, false, true, 0, false, {}, false},
        {"forced internal", true, false, false, true, true, true, true, true, false, true, 1, true, {}, false},
        {"flag, internal fails", false, true, false, true, true, false, true, true, false, false, 1, true, {}, true},
        {"variables, internal", false, false, true, true, true, true, true, true, false, true, 1, true, {}, false},
        {"engine, case fails", false, true, false, true, false, true, false, true, false, false, 1, true,
         {QStringLiteral("Failed to generate Zod file for LCC model L1\nCAUSE: boom")}, true},
        {"engine, punch fails", false, true, false, true, false, true, true, false, false, false, 2, true,
         {QStringLiteral("Failed to generate PCH file for LCC model L1\nCAUSE: boom")}, true},
        {"engine, quiet", true, false, false, true, false, true, true, true, false, true, 2, true, {}, false},
        {"engine, verbose", false, true, false, true, false, true, true, true, true, true, 2, true,
         {QStringLiteral("New files have been successfully generated and are located in\n/res/")}, false},
    };
    for (const auto& row : rows) {
        LccCircuit c;
        // LEN has the same value as the default length, so one expected log line fits the rows
        // with and without a variable.
        c.setVariables(QStringLiteral("LEN=2.5\n"));
        c.vars.SetUseParser(true);
        TRorazodLCC* l = c.addLcc(QStringLiteral("L1"));
        if (row.vars)
            l->SetDataText(1, QStringLiteral("LEN"));
        // The parser is on while LEN is entered and takes the row's setting only now. That gives
        // the case of a length that holds a variable while the parser is off.
        c.vars.SetUseParser(row.parser);
        l->UpdateVarRefs(0);
        l->NeedsUpdate = row.regen;
        l->InternalLCC = row.internal;
        c.maker.internalOk = row.internalOk;
        c.maker.caseOk = row.caseOk;
        c.maker.punchOk = row.punchOk;
        // Drops what the preparation may have reported, so the messages compared below come from
        // PrepareRun alone.
        c.ui.clear();
        EXPECT_EQ(l->PrepareRun(QStringLiteral("/res/"), 1, row.force, row.verbose), row.result) << row.name;
        EXPECT_EQ(c.maker.calls, row.calls) << row.name;
        EXPECT_EQ(c.log, row.logged ? QStringList{logLine} : QStringList{}) << row.name;
        EXPECT_EQ(c.ui.messages(), row.messages) << row.name;
        EXPECT_EQ(l->NeedsUpdate, row.regenAfter) << row.name;
    }
}

TEST(LccPrepareRun, MissingNameIsAskedFor)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QString());
    // The answer has to be queued before the call that asks. Nothing else calls for a model here,
    // yet the name is still asked for.
    c.ui.queueInput(QStringLiteral("Line9"));
    EXPECT_TRUE(l->PrepareRun(QStringLiteral("/res/"), 0, false, false));
    EXPECT_EQ(l->Id, "Line9");
    ASSERT_EQ(c.ui.questions().size(), 1);
    EXPECT_EQ(c.ui.questions()[0].text, "Name missing");
    EXPECT_EQ(c.ui.questions()[0].prompt, "Specify a line/cable name");
}

TEST(LccRunLists, EqualReferencesShareOneModel)
{
    LccCircuit c;
    TRorazodLCC* a = c.addLcc(QStringLiteral("Tpl"));
    TRorazodLCC* b = c.addLcc(QStringLiteral("Tpl"));
    TRorazodLCC* longer = c.addLcc(QStringLiteral("Tpl"), 3.0);
    TRorazodLCC* other = c.addLcc(QStringLiteral("TPL"));
    a->DataString = "model of a";
    a->PiSeries = TMatrix(2, true);
    TLCC_List list;
    // The result is the place in the list for a new model, or -1 when an equal one is there
    // already and its model was copied.
    EXPECT_EQ(AddLccOrCopyModel(list, *a), 0);
    EXPECT_EQ(AddLccOrCopyModel(list, *b), -1);
    EXPECT_EQ(b->DataString, "model of a");
    // The matrices are shared along with the text; copying only the text would leave b with an
    // incomplete model.
    EXPECT_EQ(b->PiSeries.Rows, 2);
    // Same name but length 3 and not 2.5, so it needs a model of its own.
    EXPECT_EQ(AddLccOrCopyModel(list, *longer), 1);
    // Names are compared with their case here, so TPL is not Tpl. The template search further down
    // ignores case.
    EXPECT_EQ(AddLccOrCopyModel(list, *other), 2);
    EXPECT_EQ(other->DataString, "");
}

TEST(LccRunLists, DeckHooks)
{
    LccCircuit c;
    TRorazodLCC* ulm = c.addLcc(QStringLiteral("U"));
    ulm->LCCData.ModelType = 5;
    TRorazodLCC* tpl = c.addLcc(QStringLiteral("T"));
    tpl->LCCData.ModelType = 5;
    tpl->Template = true;
    TRorazodLCC* pi = c.addLcc(QStringLiteral("P"));
    pi->LCCData.ModelType = 1;
    TRorazodComp* plain = c.addComp();
    // Starts as true so that the first call has to clear it, and the second has to set it again.
    bool isTemplate = true;
    EXPECT_TRUE(UlmLineCable(*ulm, isTemplate));
    EXPECT_FALSE(isTemplate);
    EXPECT_TRUE(UlmLineCable(*tpl, isTemplate));
    EXPECT_TRUE(isTemplate);
    EXPECT_FALSE(UlmLineCable(*pi, isTemplate));
    EXPECT_FALSE(UlmLineCable(*plain, isTemplate));

    // Only the first of the two gets a model text. It enters the list and returns false; the
    // second finds it, takes the text and is not added, so the list ends with one entry.
    TRorazodLCC* again = c.addLcc(QStringLiteral("U"));
    ulm->DataString = "fit";
    std::vector<TRorazodComp*> list;
    EXPECT_FALSE(ShareLineCableModel(list, *ulm));
    EXPECT_TRUE(ShareLineCableModel(list, *again));
    EXPECT_EQ(again->DataString, "fit");
    // A component that is no line or cable is turned down without entering the list.
    EXPECT_FALSE(ShareLineCableModel(list, *plain));
    EXPECT_EQ(list.size(), 1u);
}

TEST(LccRunLists, TemplateNamesAreUniqueInAnyCase)
{
    LccCircuit c;
    TRorazodLCC* a = c.addLcc(QStringLiteral("Line1"));
    TRorazodLCC* b = c.addLcc(QStringLiteral("LINE1"));
    TLCCTemplateList list(c.ui);
    EXPECT_EQ(list.AddTemplate(*a), 0);
    // LINE1 clashes with Line1 because case is ignored. The second one is refused with a message,
    // and the search below still finds the first.
    EXPECT_EQ(list.AddTemplate(*b), -1);
    EXPECT_EQ(c.ui.messages(), QStringList{QStringLiteral("Duplicate LCC Templates LINE1")});
    TRorazodLCC* found = nullptr;
    ASSERT_TRUE(list.FindTemplate(QStringLiteral("line1"), found));
    EXPECT_EQ(found, a);
    EXPECT_FALSE(list.FindTemplate(QStringLiteral("line2"), found));
    // A failed search clears the pointer, which still held the component found before.
    EXPECT_EQ(found, nullptr);
}

// The template step before a run, one row per answer to a missing template.
TEST(LccRunLists, ReferencesTakeTheirTemplatesData)
{
    // Cancel ends the step with false, while Ignore goes on and leaves the reference as it was.
    // Yes asks for a choice: 1 picks the second template, OHL, and the reference takes its name as
    // well as its data, but -1 ends the step with false.
    const struct {
        const char* name;
        const char* refName;
        std::vector<ModalResult> answers;
        int choice;  // the chosen template, -1 for none
        bool result;
        const char* idAfter;
        bool copied;
    } rows[] = {
        {"found in any case", "cable", {}, -1, true, "cable", true},
        {"missing, cancelled", "Other", {ModalResult::Cancel}, -1, false, "Other", false},
        {"missing, ignored", "Other", {ModalResult::Ignore}, -1, true, "Other", false},
        {"missing, chosen", "Other", {ModalResult::Yes}, 1, true, "OHL", true},
        {"missing, no choice", "Other", {ModalResult::Yes}, -1, false, "Other", false},
    };
    for (const auto& row : rows) {
        LccCircuit c;
        TRorazodLCC* cable = c.addLcc(QStringLiteral("CABLE"));
        cable->Template = true;
        // Both templates are given type 2 while the reference keeps 1, so the type shows whether
        // the section was copied.
        cable->LCCData.LineCablePipe = 2;
        cable->SetDataValue(2, 60);
        cable->SetDataValue(3, 20);
        TRorazodLCC* ohl = c.addLcc(QStringLiteral("OHL"));
        ohl->Template = true;
        ohl->LCCData.LineCablePipe = 2;
        // Only this template asks for a new model.
        ohl->NeedsUpdate = true;
        ohl->SetDataValue(2, 60);
        TRorazodLCC* ref = c.addLcc(QString::fromLatin1(row.refName), 7.0);
        ref->Kind = 53;
        // Only the frequency is inherited. The reference must keep its resistivity of 100 even
        // though CABLE has 20.
        ref->InheritFreq = true;
        for (ModalResult r : row.answers)
            c.ui.queueResult(r);
        c.ui.queueChoice(row.choice);
        EXPECT_EQ(SyncLCCTemplates(c.list, c.ui), row.result) << row.name;
        EXPECT_EQ(ref->Id, QLatin1String(row.idAfter)) << row.name;
        EXPECT_EQ(ref->LCCData.LineCablePipe, row.copied ? 2 : 1) << row.name;
        // Frequency inherited, resistivity and length kept.
        EXPECT_EQ(ref->GetDataValue(2), row.copied ? 60.0 : 50.0) << row.name;
        EXPECT_EQ(ref->GetDataValue(3), 100.0) << row.name;
        EXPECT_EQ(ref->GetDataValue(1), 7.0) << row.name;
        // The regenerate flag: ORed with the template's, set by a choice.
        EXPECT_EQ(ref->NeedsUpdate, std::string(row.name) == "missing, chosen") << row.name;
        if (!row.answers.empty()) {
            EXPECT_TRUE(c.ui.messages().contains(QStringLiteral("Template name does not exist!\nChoose new template?")))
                << row.name << ": " << c.ui.messages().join(" | ").toStdString();
        }
    }
}

TEST(LccRunLists, TemplateStepKeepsOwnFlagAndValuesWithoutInheritance)
{
    LccCircuit c;
    TRorazodLCC* t = c.addLcc(QStringLiteral("T"));
    t->Template = true;
    t->SetDataValue(3, 20);
    // The duplicate differs only in case. It is reported, but the step still succeeds and the
    // reference takes its resistivity of 20 from the first template, where the duplicate has 100.
    TRorazodLCC* dup = c.addLcc(QStringLiteral("t"));
    dup->Template = true;
    TRorazodLCC* ref = c.addLcc(QStringLiteral("T"));
    ref->Kind = 53;
    // The template's own flag is clear, and copying it over would lose the request made here.
    ref->NeedsUpdate = true;
    ref->InheritRho = true;
    EXPECT_TRUE(SyncLCCTemplates(c.list, c.ui));
    EXPECT_TRUE(ref->NeedsUpdate);
    EXPECT_EQ(ref->GetDataValue(3), 20.0);
    EXPECT_EQ(ref->GetDataValue(2), 50.0);
    EXPECT_EQ(c.ui.messages(), QStringList{QStringLiteral("Duplicate LCC Templates t")});
}

// The version-5 record holds the section as a ".qlc" record; what does not
// fit is named.
TEST(LccOldForm, QlcRecordWarnsAboutWhatIsLeftOut)
{
    // 42 rows fill the old form, so the 43rd is the first to be left out and named in the message.
    // The record has the same size either way.
    for (const int rows : {42, 43}) {
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(QStringLiteral("Long"));
        for (int i = 0; i < rows; ++i)
            lccAddRow(l->LCCData, uint8_t(1 + i % 3), i, 20);
        const QByteArray bytes = l->V50DataText();
        EXPECT_EQ(bytes, WriteQlc(l->LCCData).Data);
        EXPECT_EQ(bytes.size(), kQlcRecordSize);
        if (rows == 42)
            EXPECT_TRUE(c.ui.messages().isEmpty()) << c.ui.messages().join(" | ").toStdString();
        else
            EXPECT_EQ(c.ui.messages(),
                      QStringList{QStringLiteral("Line/cable component Long: 1 conductor rows and 0 cables do not fit "
                                                 "the version 5 form and are left out.")});
    }
}

// The record's text read back: the section and the standard data; the model
// is made again. Empty and short texts change nothing.
TEST(LccOldForm, QlcRecordReadBack)
{
    LccCircuit c;
    TRorazodLCC* src = c.addLcc(QStringLiteral("Src"), 12.5);
    src->SetDataValue(3, 250);
    src->LCCData.MetricUnit = true;
    for (int i = 0; i < 3; ++i)
        lccAddRow(src->LCCData, uint8_t(i + 1), 2.0 * i, 15);
    const QByteArray text = src->V50DataText();

    TRorazodLCC* dst = c.addLcc(QStringLiteral("Dst"), 1.0);
    dst->DataString = "model";
    // An empty text is accepted without an error and changes nothing, unlike the short text below,
    // which throws.
    dst->SetV50DataText(QByteArray());
    EXPECT_EQ(dst->LCCData.Lines.size(), 0u);
    EXPECT_EQ(dst->GetDataValue(1), 1.0);
    EXPECT_FALSE(dst->NeedsUpdate);
    // Written as try and catch because the text of the message is checked as well as the type.
    try {
        dst->SetV50DataText(text.left(100));
        ADD_FAILURE() << "a short record was taken";
    } catch (const ELCCDataError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal QLC file format!"));
    }
    EXPECT_EQ(dst->LCCData.Lines.size(), 0u);
    EXPECT_EQ(dst->GetDataValue(1), 1.0);

    dst->DataString.clear();
    dst->SetV50DataText(text);
    EXPECT_EQ(dst->LCCData.Lines.size(), 3u);
    EXPECT_TRUE(dst->LCCData.MetricUnit);
    EXPECT_EQ(dst->GetDataValue(1), 12.5);
    EXPECT_EQ(dst->GetDataValue(2), 50.0);
    EXPECT_EQ(dst->GetDataValue(3), 250.0);
    EXPECT_TRUE(dst->NeedsUpdate);
    // Saving the section again must give the same bytes, so nothing the record holds was lost in
    // reading.
    EXPECT_EQ(dst->V50DataText(), text);
    // A text without the record's mark is no section.
    QByteArray foreign = text;
    foreign[0] = 'X';
    EXPECT_THROW(dst->SetV50DataText(foreign), ELCCDataError);
    // The three rows from the good load are still there after the refusal.
    EXPECT_EQ(dst->LCCData.Lines.size(), 3u);
}

// The conductor of each phase as one byte per data record, and the record's
// template byte.
TEST(LccOldForm, ConductorsAsRecordBytes)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("Bytes"), 1.0);
    l->LCCData.SetNumPhases(4);
    // 300 does not fit into one byte and is written as 255, the largest value that does.
    l->LCCData.PhaseConductors = {4, 3, 300, 1};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(l->V50RecordBytes(bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 255, 1}));
    l->Template = true;
    EXPECT_EQ(l->V50Template(), 1);
    l->SetV50Template(0);
    EXPECT_FALSE(l->Template);

    // A record without a data text: the section takes the record's phase
    // count; bytes beyond it are ignored, phases without one keep theirs.
    TRorazodLCC* r = c.addLcc(QStringLiteral("Read"), 1.0);
    r->NumPhases = 3;
    // The fourth byte has no phase to go to and is dropped.
    r->SetV50RecordBytes({2, 1, 3, 9});
    EXPECT_EQ(r->LCCData.NumPhases, 3);
    EXPECT_EQ(r->LCCData.PhaseConductors, (std::vector<int32_t>{2, 1, 3}));
    // Only phase 1 has a byte. It changes to 3, while phases 2 and 3 keep 1 and 3 from the call
    // before.
    r->SetV50RecordBytes({3});
    EXPECT_EQ(r->LCCData.PhaseConductors, (std::vector<int32_t>{3, 1, 3}));
    // The section still has three phases here. Taking over the new count replaces 3, 1, 3 by the
    // plain order 1, 2 and does not just cut off the end.
    r->NumPhases = 2;
    r->SetV50RecordBytes({});
    EXPECT_EQ(r->LCCData.PhaseConductors, (std::vector<int32_t>{1, 2}));
}

// ---------------------------------------------------------------- struck phase

TEST(LccEgm, StruckPhase)
{
    // Phase 0 means that no conductor is struck. The first two rows differ only in K, which alone
    // turns phase 1 into 0. With conductors at 3 and -3 and the stroke at 0 the distances are
    // equal, so the first row listed, phase 2, wins. At the same position the conductor at 30
    // comes before the one at 10. The last case repeats the first on a cable section and gives 0.
    const struct {
        const char* name;
        uint8_t type;
        std::vector<std::array<double, 3>> rows;  // PhNo, Horiz, Vtow
        double I, A, b, K, X;
        int phase;
    } cases[] = {
        {"worked example, K 0", 1, {{1, 0, 10}}, 10, 1, 1, 0, 0, 1},
        {"worked example, K 2", 1, {{1, 0, 10}}, 10, 1, 1, 2, 0, 0},
        {"far to the side", 1, {{1, 0, 10}, {2, 5, 10}}, 10, 1, 1, 0, 15, 0},
        {"first row in order wins", 1, {{2, 3, 10}, {1, -3, 10}}, 10, 1, 1, 0, 0, 2},
        {"the highest row first", 1, {{1, 0, 10}, {3, 0, 30}}, 10, 1, 1, 0, 0, 3},
        {"upper row reached first", 1, {{3, 4, 10}, {2, 0, 20}}, 8, 10, 0.65, 0, 6, 2},
        {"cable section", 2, {{1, 0, 10}}, 10, 1, 1, 0, 0, 0},
    };
    for (const auto& cs : cases) {
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(QStringLiteral("L"));
        l->LCCData.LineCablePipe = cs.type;
        for (const auto& r : cs.rows)
            lccAddRow(l->LCCData, uint8_t(r[0]), r[1], r[2]);
        EXPECT_EQ(l->EgmStruckPhase(cs.I, cs.A, cs.b, cs.K, cs.X), cs.phase) << cs.name;
    }
}

// ---------------------------------------------------------------- rz-lcc

namespace {

// Lets a section exist without a component: three phases, with 1, 50 and 100 as standard data. The
// test points vars at its own variables so that expressions in the section can be evaluated.
class ToolOwner : public TLCCOwner {
public:
    TVariables* vars = nullptr;
    int32_t PhaseCount() const override { return 3; }
    void SetPhaseCount(int32_t) override {}
    TVariables* OwnerVars() const override { return vars; }
    void ResolveValue(TValue&) override {}
    double DataValue(int i) const override { return i == 1 ? 1 : i == 2 ? 50 : 100; }
    int32_t OutputValue() const override { return 0; }
    QString OwnerName() const override { return QStringLiteral("LCC"); }
};

} // namespace

TEST(LccTool, CaseTextCarriesTheEvaluatedValues)
{
    const std::filesystem::path tool = testsupport::binaryDir() / "tools/rz-lcc/rz-lcc";
    const std::filesystem::path params = testsupport::binaryDir() / "tools/lcc-params/lcc-params";
    if (!std::filesystem::exists(tool) || !std::filesystem::exists(params))
        GTEST_SKIP() << "rz-lcc or lcc-params not built";
    test::TestCircuit c;
    // H is 20 and R is 20/1000 = 0.02, so the first row's outer radius R*50 becomes 1 and H-8
    // becomes 12.
    c.setVariables(QStringLiteral("H=20\nR=H/1000\n"));
    c.vars.SetUseParser(true);
    ToolOwner owner;
    owner.vars = &c.vars;
    TLCCData s(&owner);
    for (uint8_t p = 1; p <= 3; ++p) {
        TLine& l = s.Lines.emplace_back(p);
        l.Rin = LccNum(0.3);
        l.Rout = LccNum(1.2);
        l.Resis = LccNum(0.06);
        l.React = LccNum(0.2);
        // Gives the positions -4, 0 and 4 for the three phases.
        l.Horiz.SetText(QStringLiteral("%1").arg(4 * p - 8), true, &c.vars);
        l.Vtow.SetText(QStringLiteral("H"), true, &c.vars);
        l.Vmid.SetText(QStringLiteral("H-8"), true, &c.vars);
    }
    s.Lines[0].Rout.SetText(QStringLiteral("R*50"), true, &c.vars);
    // Makes sure that the values are held as a variable and an expression. If they had become
    // plain numbers, the rest would pass without testing any evaluation.
    ASSERT_EQ(s.Lines[0].Vtow.Kind, TValue::vkVariable);
    ASSERT_EQ(s.Lines[0].Vmid.Kind, TValue::vkExpression);

    testsupport::TempDir dir;
    const QByteArray bytes = s.StreamBytes();
    testsupport::writeFile(dir / "line.qlc", std::string(bytes.constData(), size_t(bytes.size())));
    // The tool gets the variables from this file, so it has to agree with the text given to the
    // circuit above.
    testsupport::writeFile(dir / "vars.txt", "H=20\nR=H/1000\n");
    std::string caseText;
    ASSERT_EQ(testsupport::runCommand({tool.string(), "case", (dir / "line.qlc").string(), "-v",
                                       (dir / "vars.txt").string()},
                                      &caseText, false),
              0)
        << caseText;
    const std::string expected = WriteSectionText(s.ToSectionRecord());
    EXPECT_EQ(caseText, expected);
    // Numbers are written with 17 significant digits, enough to read back the same double, so 0.3
    // appears as 0.29999999999999999.
    EXPECT_NE(caseText.find("line 1 2 0.29999999999999999 1 0.059999999999999998 0.20000000000000001 -4 20 12 "), std::string::npos)
        << caseText;
    // Reading the text and writing it again must change nothing.
    EXPECT_EQ(WriteSectionText(ReadSectionText(caseText)), expected);

    testsupport::writeFile(dir / "tool.case", caseText);
    testsupport::writeFile(dir / "record.case", expected);
    std::string fromTool, fromRecord;
    ASSERT_EQ(testsupport::runCommand({params.string(), (dir / "tool.case").string(), "50", "5000"}, &fromTool), 0)
        << fromTool;
    ASSERT_EQ(testsupport::runCommand({params.string(), (dir / "record.case").string(), "50", "5000"}, &fromRecord),
              0);
    EXPECT_EQ(fromTool, fromRecord);
    EXPECT_NE(fromTool.find("Z 2 2 "), std::string::npos) << fromTool;

    // The same section as a current record and field by field.
    std::string out;
    ASSERT_EQ(testsupport::runCommand({tool.string(), "qlc", (dir / "line.qlc").string(), (dir / "rec.qlc").string(),
                                       "-v", (dir / "vars.txt").string()},
                                      &out),
              0)
        << out;
    EXPECT_EQ(std::filesystem::file_size(dir / "rec.qlc"), 7291u);
    // The dump gets no variables file and still prints 20 and 12, so the record holds the
    // evaluated numbers and not H and H-8.
    ASSERT_EQ(testsupport::runCommand({tool.string(), "dump", (dir / "rec.qlc").string()}, &out), 0) << out;
    EXPECT_NE(out.find("line1 1 2 0.3 1 0.06 0.2 -4 20 12 "), std::string::npos) << out;
    // A file that is no section must end in an error code as well as a message, so that scripts
    // can tell.
    EXPECT_NE(testsupport::runCommand({tool.string(), "dump", (dir / "vars.txt").string()}, &out), 0);
    EXPECT_NE(out.find("Incorrect file format"), std::string::npos) << out;
}

TEST(LccQlcEntry, StandardDataOutsideTheirLimitsChangeNothing)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("Q"));
    l->LCCData.Lines.emplace_back(1);
    l->LCCData.Lines.emplace_back(2);
    // The record also carries the owner's standard data, here length 2.5, frequency 50 and
    // resistivity 100.
    const QByteArray rec = l->LCCData.WriteQlc();
    ASSERT_EQ(rec.size(), 7291);
    EXPECT_EQ(TLCCData::QlcVersion(rec), 2);

    TRorazodLCC* other = c.addLcc(QStringLiteral("R"), 7.0);
    double rho = 0, freq = 0, length = 0;
    // The three values are handed back to the caller and also stored in the component, whose own
    // length was 7.
    other->LCCData.ReadQlc(rec, rho, freq, length);
    EXPECT_EQ(length, 2.5);
    EXPECT_EQ(other->GetDataValue(1), 2.5);
    EXPECT_EQ(other->LCCData.LineCount(), 2);

    // A frequency limited to 40 refuses the record's 50: none of the three is taken.
    TRorazodLCC* limited = c.addLcc(QStringLiteral("S"), 9.0);
    // The record's frequency of 50 lies above this limit. Length and section must stay as they
    // were, so the limits have to be checked before anything is stored.
    limited->GetData(2)->Min = 0;
    limited->GetData(2)->Max = 40;
    EXPECT_THROW(limited->LCCData.ReadQlc(rec, rho, freq, length), ERangeError);
    EXPECT_EQ(limited->GetDataValue(1), 9.0);
    EXPECT_EQ(limited->GetDataValue(2), 50.0);
    EXPECT_EQ(limited->LCCData.LineCount(), 0);
    // One byte short of the full 7291 is already refused.
    EXPECT_THROW(limited->LCCData.ReadQlc(rec.left(7290), rho, freq, length), ELCCDataError);
}

// ---------------------------------------------------------------- node names

namespace {

// Fills both ends with names that carry their number, so a swapped phase shows in the text. The
// places count from 1.
TNodeNames lccNames(int n)
{
    TNodeNames names;
    names.SetCount(n);
    for (int i = 1; i <= n; ++i) {
        names.SetIn(i, QStringLiteral("IN%1").arg(i));
        names.SetOut(i, QStringLiteral("OUT%1").arg(i));
    }
    return names;
}

// Puts the text into the component and returns it with the names filled in. The counter goes in by
// reference and runs on from call to call. With null for the names they are taken from the
// component's nodes.
QByteArray lccNamed(TRorazodLCC& l, const QByteArray& text, int& dummies, const TNodeNames* names)
{
    l.DataString = text;
    QByteArray out;
    EXPECT_TRUE(l.GetNodeNames(dummies, out, names));
    return out;
}

} // namespace

TEST(LccNodeNames, BergeronCardsAroundComments)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("B"));
    l->LCCData.ModelType = 0;
    const TNodeNames names = lccNames(3);
    int dummies = 0;
    // Each name takes six columns after the two-character card number. The comments, the $ card
    // and the blank line must pass through unchanged, and the last card, which is too short to
    // hold names, is filled out to full width.
    const QByteArray text = "C first\r\n-1IN___AOUT__A  1.5\r\nC between\r\n$VINTAGE, 0\r\n-2IN___BOUT__B\r\n\r\n-3X";
    EXPECT_EQ(lccNamed(*l, text, dummies, &names),
              "C first\r\n-1IN1   OUT1    1.5\r\nC between\r\n$VINTAGE, 0\r\n-2IN2   OUT2  \r\n\r\n-3IN3   OUT3  ");
    // Conductor 1 is component phase 3 when the phases are assigned 2, 3, 1.
    l->LCCData.PhaseConductors = {2, 3, 1};
    const QByteArray permuted = lccNamed(*l, text, dummies, &names);
    EXPECT_TRUE(permuted.contains("-1IN3   OUT3  ")) << permuted.toStdString();
    EXPECT_TRUE(permuted.contains("-2IN1   OUT1  ")) << permuted.toStdString();
    // Names from the nodes when none are given.
    l->LCCData.PhaseConductors = {1, 2, 3};
    l->SetNodeCount(2);
    l->GetNode(1)->DeckName = QStringLiteral("BUSA");
    // A three-phase node adds the phase letter to its name, so conductor 2 gets BUSAB and BUSBB,
    // each padded to six columns.
    l->GetNode(1)->NumPhases = 3;
    l->GetNode(1)->PhaseIndex = 1;
    l->GetNode(2)->DeckName = QStringLiteral("BUSB");
    l->GetNode(2)->NumPhases = 3;
    l->GetNode(2)->PhaseIndex = 1;
    EXPECT_TRUE(lccNamed(*l, text, dummies, nullptr).contains("-2BUSAB BUSBB "));
    // This kind of card has no internal nodes, so the counter has not moved.
    EXPECT_EQ(dummies, 0);
}

TEST(LccNodeNames, PiRowsByPrecision)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("P"));
    l->NumPhases = 6;
    l->LCCData.SetNumPhases(6);
    l->LCCData.ModelType = 1;
    const TNodeNames names = lccNames(6);
    for (const bool high : {false, true}) {
        // The $VINTAGE card marks high precision and takes up one line, which is subtracted again
        // when the named lines are collected.
        QByteArray text = high ? "$VINTAGE,1\r\n" : "";
        // Six rows in high precision need 1 + 2 + ... + 6 = 21 lines. In the other form the rows
        // take 1, 1, 1, 2, 2 and 2 lines, so they begin at 0, 1, 2, 3, 5 and 7 and the remaining
        // lines must stay unnamed.
        for (int k = 0; k < 21; ++k)
            text += "  xxxxxxyyyyyy 1.0\r\n";
        int dummies = 0;
        const QList<QByteArray> lines = lccNamed(*l, text, dummies, &names).split('\n');
        std::vector<int> named;
        for (int k = 0; k < int(lines.size()); ++k)
            if (lines[k].startsWith("  IN"))
                named.push_back(k - (high ? 1 : 0));
        // Row i of the lower triangle takes i lines in high precision, (i + 2) div 3 otherwise.
        EXPECT_EQ(named, high ? std::vector<int>({0, 1, 3, 6, 10, 15}) : std::vector<int>({0, 1, 2, 3, 5, 7}));
    }
}

TEST(LccNodeNames, CableConstantsNumberInternalNodesAcrossTheDeck)
{
    LccCircuit c;
    TRorazodLCC* a = c.addLcc(QStringLiteral("A"));
    TRorazodLCC* b = c.addLcc(QStringLiteral("B"));
    for (TRorazodLCC* l : {a, b}) {
        l->LCCData.ModelType = 1;
        l->LCCData.CableConstant = true;
    }
    const TNodeNames names = lccNames(3);
    // One counter serves both components, because internal node names must not repeat within a
    // deck.
    int dummies = 0;
    // CIN and COUT fields with a number become the names of that conductor's ends. Other names are
    // internal nodes: IX gets XD0001 and keeps it on the second line, while IY, seen for the first
    // time there, gets XD0002.
    EXPECT_EQ(lccNamed(*a, "  CIN_01COUT01IX          1.0\r\n  IX    IY    CIN_02", dummies, &names),
              "  IN1   OUT1  XD0001      1.0\r\n  XD0001XD0002IN2   ");
    // IX belongs to another component here, so it becomes the new node XD0003. CIN_xx has no
    // conductor number and is left blank.
    EXPECT_EQ(lccNamed(*b, "  IX    CIN_xx", dummies, &names), "  XD0003      ");
    EXPECT_EQ(dummies, 3);
}

TEST(lcc_nodenames, InternalNodesStopAt9999)
{
    LccCircuit c;
    TRorazodLCC* a = c.addLcc(QStringLiteral("A"));
    a->LCCData.ModelType = 1;
    a->LCCData.CableConstant = true;
    const TNodeNames names = lccNames(3);
    a->DataString = "  IX    IY    ";
    // The text needs two internal nodes. From 9998 the first takes 9999 and the second has no
    // four-digit number left, so the call returns false with the counter at 9999.
    int dummies = 9998;
    QByteArray out;
    EXPECT_FALSE(a->GetNodeNames(dummies, out, &names));
    EXPECT_EQ(dummies, 9999);
    // From 9997 both fit exactly and use up the last two numbers.
    dummies = 9997;
    EXPECT_TRUE(a->GetNodeNames(dummies, out, &names));
    EXPECT_EQ(out, "  XD9998XD9999");
}

TEST(lcc_nodenames, JMartiAndSemlyenLayouts)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("J"));
    const TNodeNames names = lccNames(3);
    int dummies = 0;
    // JMarti: a mode card, then two counted blocks of (count + 2) div 3 * 2 lines.
    l->LCCData.ModelType = 2;
    QByteArray text = "-1xxxxxxyyyyyy  2.\r\n       4\r\n x1\r\n x2\r\n x3\r\n x4\r\n       1\r\n x5\r\n x6\r\n"
                      "-2xxxxxxyyyyyy\r\n       2\r\n x7\r\n x8\r\n       3\r\n x9\r\n y1\r\n-3xxxxxxyyyyyy";
    QList<QByteArray> lines = lccNamed(*l, text, dummies, &names).split('\n');
    EXPECT_TRUE(lines[0].startsWith("-1IN1   OUT1  "));
    EXPECT_TRUE(lines[9].startsWith("-2IN2   OUT2  "));
    EXPECT_TRUE(lines[16].startsWith("-3IN3   OUT3  "));
    // Count lines are left alone. The text is split at the line feed only, so the carriage return
    // is still there.
    EXPECT_EQ(lines[1], "       4\r");
    // Semlyen: counts in columns 69-74; a line with zero in columns 3-14 counts twice.
    l->LCCData.ModelType = 4;
    // Padding to 68 columns puts the two counts into columns 69 to 74, where they are looked for.
    const QByteArray named1 = QByteArray("-1xxxxxxyyyyyy").leftJustified(68, ' ') + "  2  1";
    const QByteArray named2 = QByteArray("-2xxxxxxyyyyyy").leftJustified(68, ' ') + "  1  1";
    text = named1 + "\r\n  1.0\r\n  0.0\r\n  5.0\r\n" + named2 + "\r\n  0\r\n  2\r\n-3xxxxxxyyyyyy";
    lines = lccNamed(*l, text, dummies, &names).split('\n');
    EXPECT_TRUE(lines[0].startsWith("-1IN1   OUT1  "));
    EXPECT_TRUE(lines[4].startsWith("-2IN2   OUT2  ")) << lines[4].toStdString();
    EXPECT_TRUE(lines[7].startsWith("-3IN3   OUT3  ")) << lines[7].toStdString();
    // A count that is no number is the caller's error.
    l->DataString = QByteArray("-1xxxxxxyyyyyy").leftJustified(68, ' ') + "  x  1\r\n-2";
    QByteArray out;
    // An unreadable count throws, while running out of internal node numbers only returns false,
    // so a caller has to handle both.
    EXPECT_THROW(l->GetNodeNames(dummies, out, &names), ELCCDataError);
}

TEST(LccNodeNames, NodaAndUlmTextsUnchanged)
{
    LccCircuit c;
    TRorazodLCC* l = c.addLcc(QStringLiteral("N"));
    const TNodeNames names = lccNames(3);
    int dummies = 0;
    // The text looks just like a Bergeron card, so it shows that the model type decides and not
    // the form of the text.
    for (uint8_t type : {3, 5}) {
        l->LCCData.ModelType = type;
        EXPECT_EQ(lccNamed(*l, "-1IN___AOUT__A\r\n", dummies, &names), "-1IN___AOUT__A\r\n");
    }
}

TEST(LccEgm, StruckPhaseAgreesWithTheReference)
{
    std::string out;
    // The script works out the struck phase independently and prints one case on each line. Its
    // last argument is the number of cases expected at the end.
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/egm_ref.py").string(), "7", "200"},
                                      &out, false),
              0)
        << out;
    std::istringstream in(out);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        double I = 0, A = 0, b = 0, K = 0, X = 0;
        int n = 0, expected = -1;
        // A line holds the five stroke values and the number of rows, then phase, position and
        // height for each row, and last the expected phase.
        f >> I >> A >> b >> K >> X >> n;
        LccCircuit c;
        TRorazodLCC* l = c.addLcc(QStringLiteral("E"));
        for (int k = 0; k < n; ++k) {
            double ph = 0, x = 0, v = 0;
            f >> ph >> x >> v;
            lccAddRow(l->LCCData, uint8_t(ph), x, v);
        }
        f >> expected;
        // Stops on a line that is too short, which would otherwise be compared using a value that
        // was never read.
        ASSERT_FALSE(f.fail()) << line;
        EXPECT_EQ(l->EgmStruckPhase(I, A, b, K, X), expected) << line;
        ++cases;
    }
    // Without this count, empty or shortened output would pass with little or nothing compared.
    EXPECT_EQ(cases, 200);
}
