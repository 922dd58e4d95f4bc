// The MODELS section: phasor probes and MODELS components as uses, model
// texts written once, shared inputs declared once, blank inputs, protected
// and recorded models, foreign line models and their list files. Each
// section is compared with its golden and checked by an independent script
// (every "MM" input of a USE block declared once, every model text once).
#include "deck/ModelsSection.h"

#include "deck/ZodFile.h"
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "model/components/USP.h"
#include "tests/runs/CompilerFixture.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace models_section_test {

using namespace rz;
using testsupport::TempDir;

namespace {

struct NodeDef {
    const char* deck;   // empty: a node left without a name
    const char* inner;  // the name inside the model
    int kind;           // 0 output, 1 current, 2 voltage ...
    int phases = 1;
};

struct DataDef {
    const char* name;
    double value;
};

struct Models : rz::test::CompileCircuit {
    TempDir dir;
    TZodFile z{doc};
    TModelsSources src;
    int x = 0;

    Models()
    {
        doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + "/";
        // The library's help texts, plain text already.
        src.LibraryHelp = [](const QString& member, QByteArray& help) {
            if (member == "MISSING.SUP")
                return false;
            const QByteArray name = member.left(member.size() - 4).toLatin1();
            help = "MODEL " + name + "\r\n  -- library model " + name + "\r\nENDMODEL\r\n";
            if (name == "TLPDVF")
                help = "MODEL TLPDVF\r\n$include, fitdata.txt\r\nENDMODEL";
            return true;
        };
    }

    template <class T>
    T& place(int kind, const std::vector<NodeDef>& nodes)
    {
        auto* c = new T(&top());
        c->Kind = uint8_t(kind);
        c->Pos = QPoint(x += 100, 0);
        c->SetNodeCount(int(nodes.size()));
        int n = 0;
        for (const NodeDef& d : nodes) {
            TNode& node = *c->Nodes.GetItem(n++);
            node.Enabled = true;
            node.Kind = uint8_t(d.kind);
            node.Name = QString::fromLatin1(d.inner);
            node.DeckName = QString::fromLatin1(d.deck);
            node.UserNamed = d.deck[0] != 0;
            node.Referenced = true;
            node.NumPhases = uint8_t(d.phases);
            node.PhaseIndex = d.phases > 1 ? 1 : 0;
        }
        top().AddObject(c);
        return *c;
    }

    TRorazodModel& model(int kind, const char* text, const char* useAs, const std::vector<NodeDef>& nodes,
                         const std::vector<DataDef>& data)
    {
        auto& m = place<TRorazodModel>(kind, nodes);
        m.DataString = text;
        m.UseAs.setText(QString::fromLatin1(useAs));
        m.SetDataCount(int(data.size()));
        for (size_t i = 0; i < data.size(); ++i) {
            m.GetData(int(i) + 1)->Name = QString::fromLatin1(data[i].name);
            m.SetDataValue(int(i) + 1, data[i].value);
        }
        return m;
    }

    TRorazodProbe& probe(int kind, const std::vector<NodeDef>& nodes, int phases, double time)
    {
        auto& p = place<TRorazodProbe>(kind, nodes);
        p.SetPhaseCount(phases);
        for (int n = 1; n <= p.NodeCount(); ++n)
            p.GetNode(n)->PhaseIndex = phases > 1 ? 1 : 0;
        p.SetDataCount(3);
        p.SetDataValue(2, 50);
        p.SetDataValue(3, time);
        return p;
    }

    std::string write(int knt = 0)
    {
        z.Header = doc.Header;
        z.ObjectList = &doc.RootList;
        z.aResultDir = doc.ResultDir();
        z.KNT = knt;
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        TCardStream f(bytes);
        EXPECT_TRUE(WriteModels(z, f, src));
        return bytes.data().toStdString();
    }
};

std::filesystem::path goldenDir() { return testsupport::sourceDir() / "tests" / "deck" / "golden"; }

// Compares with the golden (RZ_UPDATE_GOLDEN=1 rewrites it) and runs the
// independent check of inputs and model texts on it.
void expectGolden(const std::string& section, const std::string& name)
{
    const auto golden = goldenDir() / name;
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(golden, section);
    EXPECT_EQ(section, testsupport::readFile(golden)) << name;
    TempDir tmp;
    testsupport::writeFile(tmp / "section.txt", section);
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests" / "tools" / "check_models.py").string(),
         (tmp / "section.txt").string()},
        &out);
    EXPECT_EQ(rc, 0) << name << ": " << out;
}

const char* kFilter = "MODEL FILTER -- a first-order lag\r\n"
                      "INPUT vin[1..3], iin\r\n"
                      "DATA tau\r\n"
                      "OUTPUT vout\r\n"
                      "ENDMODEL\r\n";

} // namespace

TEST(ModelsSection, PhasorProbesShareOneModelText)
{
    Models m;
    auto& v1 = m.probe(9, {{"BUS1", "", 2}}, 3, 0.04);
    auto& v2 = m.probe(9, {{"BUS2", "", 2}}, 1, 0.05);
    auto& i1 = m.probe(8, {{"BUS3", "", 1}, {"BUS4", "", 1}, {"BUS3", "", 1}}, 1, 0.06);
    m.probe(9, {{"BUS5", "", 2}}, 1, 0);  // steady state from the listing: no use
    i1.Comment = "feeder current";
    const std::string s = m.write();
    expectGolden(s, "models_probes.txt");
    // The listing reader finds each probe's phasors by the number of its use.
    EXPECT_EQ(v1.AuxNumber, 1);
    EXPECT_EQ(v2.AuxNumber, 2);
    EXPECT_EQ(i1.AuxNumber, 3);
    EXPECT_NE(s.find("USE WRITEPROBEV AS M1\r\n"), std::string::npos);
    EXPECT_NE(s.find("USE WRITEPROBEV AS M2\r\n"), std::string::npos);
}

TEST(ModelsSection, ModelComponentsInputsOutputsAndRecords)
{
    Models m;
    m.probe(9, {{"BUS1", "", 2}}, 3, 0.02);
    // Shares the three phase voltages of BUS1 with the probe; its use name
    // is its place in the list.
    auto& f = m.model(22, kFilter, "",
                      {{"BUS1", "vin", 2, 3}, {"", "iin", 1}, {"OUT1", "vout", 0}},
                      {{"tau", 0.002}});
    f.RecordText = "vout\r\n\r\n  tau  \r\n";
    f.Comment = "lag filter";
    // A second use of the same model: one text, its own use.
    auto& g = m.model(22, kFilter, "LAG2", {{"BUS1", "vin", 2}, {"BUSX", "iin", 8}}, {{"tau", 0.5}});
    g.Protected = true;
    auto& w = m.model(48, "MODEL WRITEMAXMIN\r\nENDMODEL\r\n", "WMM", {{"BUS6", "x", 2}},
                      {{"IDX", 0}, {"NUM", 2}});
    auto& rec = m.probe(43, {{"BUS6", "", 2}}, 3, 0);
    rec.SetMonitor(1, true);
    rec.SetMonitor(3, true);
    m.z.RecordPresent = true;
    const std::string s = m.write();
    expectGolden(s, "models_components.txt");
    // The writer learns its place in the list.
    EXPECT_EQ(w.GetDataValue(1), 4);
    EXPECT_EQ(w.GetData(1)->Digits, 8);
}

TEST(ModelsSection, AModelOfNoNameIsRefusedByItsComponent)
{
    // An empty text names no model: no "USE  AS" card, the component named
    // instead.
    for (const char* text : {"", "  \r\n"}) {
        Models m;
        auto& f = m.model(22, text, "", {{"OUT1", "vout", 0}}, {});
        f.Id = "LAG7";
        try {
            m.write();
            ADD_FAILURE() << "written for text \"" << text << '"';
        } catch (const EDeckError& e) {
            EXPECT_NE(std::string(e.what()).find("Component LAG7"), std::string::npos) << e.what();
        }
    }
}

// The model text of every USE as the section writes it: from its "MODEL
// name" line to the line after its ENDMODEL.
std::map<std::string, std::string> modelTexts(const std::string& section)
{
    std::map<std::string, std::string> texts;
    std::istringstream in(section);
    std::string line, name, text;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (name.empty() && line.rfind("MODEL ", 0) == 0) {
            name = line.substr(6, line.find(' ', 6) - 6);
            text.clear();
        }
        if (name.empty())
            continue;
        text += line.substr(line.rfind("MODEL ", 0) == 0 ? 6 + name.size() : 0) + "\n";
        if (line == "ENDMODEL") {
            texts[name] = text;
            name.clear();
        }
    }
    return texts;
}

TEST(ModelsSection, EachCopyOfAModelRunsTheTextItHolds)
{
    // Three copies of FILTER, the second edited alone: the engine knows one
    // model a name, so the edited text goes under a name of its own and each
    // use runs what its component holds.
    Models m;
    const std::string edited = std::string(kFilter).insert(std::string(kFilter).find("ENDMODEL"),
                                                           "-- edited in one copy only\r\n");
    auto& a = m.model(22, kFilter, "", {{"OUT1", "vout", 0}}, {{"tau", 1}});
    auto& b = m.model(22, edited.c_str(), "", {{"OUT2", "vout", 0}}, {{"tau", 2}});
    auto& c = m.model(22, kFilter, "", {{"OUT3", "vout", 0}}, {{"tau", 3}});
    const std::string s = m.write();
    const auto texts = modelTexts(s);
    ASSERT_EQ(texts.size(), 2u) << s;
    std::map<std::string, std::string> used;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("USE ", 0) == 0)
            used[line.substr(line.find(" AS ") + 4, line.find('\r') - line.find(" AS ") - 4)] =
                line.substr(4, line.find(" AS ") - 4);
    const auto bodyOf = [](const TRorazodModel& comp) {
        std::string t = comp.DataString.toStdString(), out;
        for (char ch : t.substr(t.find("\r\n")))
            if (ch != '\r')
                out += ch;
        return " -- a first-order lag" + out;
    };
    for (const auto& [use, comp] : {std::pair{"M1", &a}, std::pair{"M2", &b}, std::pair{"M3", &c}}) {
        SCOPED_TRACE(use);
        ASSERT_TRUE(used.count(use)) << s;
        ASSERT_TRUE(texts.count(used[use])) << used[use];
        EXPECT_EQ(texts.at(used[use]), bodyOf(*comp));
    }
    EXPECT_EQ(used["M1"], "FILTER");
    EXPECT_EQ(used["M2"], "FILTER_2");
    EXPECT_EQ(used["M3"], "FILTER");

    // A type-94 component's own card names its model: two of its texts
    // under one name are refused, naming both components.
    Models t;
    auto& first = t.model(46, kFilter, "", {{"OUT1", "vout", 0}}, {});
    auto& second = t.model(46, edited.c_str(), "", {{"OUT2", "vout", 0}}, {});
    first.Id = "T94A";
    second.Id = "T94B";
    try {
        t.write();
        ADD_FAILURE() << "two texts of FILTER written";
    } catch (const EDeckError& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find("T94A and T94B hold different texts of the model FILTER"), std::string::npos) << why;
    }
}

TEST(ModelsSection, ForeignLineModels)
{
    Models m;
    auto& a = m.place<TRorazodUSP>(24, {});
    a.UspMethod = 3;
    a.DataString = "fitted data of line A";
    auto& b = m.place<TRorazodUSP>(24, {});
    b.UspMethod = 3;
    m.src.UlmLineCable = [&](const TRorazodComp& c, bool& isTemplate) {
        isTemplate = c.Id == "TEMPLATE";
        return c.Kind == 53;
    };
    auto& lineTemplate = m.place<TRorazodComp>(53, {});
    lineTemplate.Id = "TEMPLATE";
    auto& line = m.place<TRorazodComp>(53, {});

    // The engine's own fitted-data model: the fitting data go in its text.
    expectGolden(m.write(), "models_tlpdvf.txt");

    m.src.ULMFMAvail = true;
    expectGolden(m.write(0), "models_ulmfm.txt");
    EXPECT_EQ(a.AuxNumber, 1);
    EXPECT_EQ(b.AuxNumber, 2);
    EXPECT_EQ(lineTemplate.AuxNumber, 2);
    EXPECT_EQ(line.AuxNumber, 3);
    m.write(2);
    const auto dir = m.dir.path().string() + "/";
    EXPECT_EQ(testsupport::readFile(m.dir / "ULM000000.in"),
              dir + "ULMData1.dat$\r\n" + dir + "ULMData2.dat$\r\n" + dir + "ULMData3.dat$\r\n");
    EXPECT_EQ(testsupport::readFile(m.dir / "ULM000002.in"),
              dir + "2/ULMData1.dat$\r\n" + dir + "2/ULMData2.dat$\r\n" + dir + "2/ULMData3.dat$\r\n");
}

TEST(ModelsSection, MissingLibraryModelAndTheFramesWriter)
{
    Models m;
    m.src.LibraryHelp = [](const QString&, QByteArray&) { return false; };
    m.probe(9, {{"BUS1", "", 2}}, 1, 0.02);
    const std::string s = m.write();
    EXPECT_EQ(s.find("MODEL "), std::string::npos);
    EXPECT_NE(s.find("USE WRITEPROBEV AS M1\r\n"), std::string::npos);
    EXPECT_TRUE(DefaultCardWriters().WriteModelsSection);
}

// The program's sources: the model text is the help text of the library
// member as plain text; a member the library lacks leaves the text out
// without a message.
TEST(ModelsSection, LibraryModelsOfTheProgram)
{
    Models m;
    const QString lib = QString::fromStdString((m.dir / "Rorazod.scl").string());
    {
        auto a = ZipArchive::createEmpty(lib);
        TTemplate t;
        t.Kind = 9;
        t.Help = "{\\rtf1\\ansi MODEL WRITEPROBEV\\par   -- phasor at a time\\par ENDMODEL\\par}";
        a->setData(a->add("WRITEPROBEV.SUP"), t.SaveToData());
        a->saveToFile(lib);
    }
    ASSERT_TRUE(OpenComponentLibrary(lib));
    m.src = ProgramModelsSources(m.z);
    EXPECT_FALSE(m.src.UlmLineCable) << "no line/cable hook of the deck writer";
    m.z.Writers.UlmLineCable = [](const TRorazodComp&, bool& isTemplate) { return isTemplate = true; };
    bool isTemplate = false;
    ASSERT_TRUE(ProgramModelsSources(m.z).UlmLineCable) << "the deck writer's line/cable hook";
    EXPECT_TRUE(ProgramModelsSources(m.z).UlmLineCable(TRorazodComp(ObjClass::Comp, nullptr), isTemplate));
    EXPECT_TRUE(isTemplate);
    m.probe(9, {{"BUS1", "", 2}}, 1, 0.02);
    m.probe(8, {{"BUS3", "", 1}, {"BUS4", "", 1}, {"BUS3", "", 1}}, 1, 0.06);
    const std::string s = m.write();
    CloseComponentLibrary();
    EXPECT_NE(s.find("\r\nMODEL WRITEPROBEV\r\n  -- phasor at a time\r\nENDMODEL\r\nUSE WRITEPROBEV AS M1\r\n"),
              std::string::npos)
        << s;
    EXPECT_EQ(s.find("MODEL WRITEPROBEI"), std::string::npos);
    EXPECT_NE(s.find("USE WRITEPROBEI AS M2\r\n"), std::string::npos);
    EXPECT_TRUE(m.ui.messages().isEmpty());
}

}  // namespace models_section_test
