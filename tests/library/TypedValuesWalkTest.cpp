// Every data item of every member of the standard library, through a table
// of typed texts, on each road a typed value takes: the XML project reader,
// the binary project stream (of what the XML reader made), the data
// dialog's logic, and the gate the deck writer and the built-in solver both
// pass a component through before they take it. Each cell of the table has
// one outcome on every road: the same number, or a refusal that names the
// item. A member that joins the library joins the walk.
#include "LibraryRunFixture.h"

#include "dialogs/compdata/CompDataLogic.h"
#include "model/ObjectKinds.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/RunDataCheck.h"
#include "model/Template.h"
#include "model/Variables.h"
#include "services/ScriptedUiServices.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace typed_values_walk_test {

using namespace rz;

namespace {

// What one road made of a typed text.
struct Outcome {
    bool Refused = false;
    double Value = 0;
    std::string Why;
};

std::string Text17(double x)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// The texts every item is typed with, and what each must become on every
// road: a number (`Carried`), a refusal, or the item's own library default
// through a Variable added in its name.
enum class Want { Carried, Refused, Default, Either };

struct Typed {
    std::string Text;
    Want Expect;
    double Value = 0;
};

std::vector<Typed> TextsFor(const TData& item)
{
    std::vector<Typed> texts = {
        {"abc", Want::Default},  {"nan", Want::Default},   {"inf", Want::Default},
        {"1,5", Want::Refused},  {"0x10", Want::Refused},  {"1e400", Want::Refused},
        {"", Want::Either, 0},   {"-0", Want::Either, 0},  {"0", Want::Either, 0},
        {"-1", Want::Either, -1}, {"1.7976931348623157E308", Want::Refused},
    };
    if (item.HasRange()) {
        const double lo = item.Min, hi = item.Max;
        const auto step = [](double end) { return std::max(std::fabs(end) * 1e-3, 1e-3); };
        // An end is typed as a value's text holds it; an end that text
        // cannot hold exactly (a single-precision 0.1) is not typed.
        const auto typed = [&](double end, Want want, std::vector<Typed>& into) {
            const QString t = FormatValueNumber(end);
            double back = 0;
            if (ReadValueNumber(t, back) && (want != Want::Carried || back == end))
                into.push_back({t.toStdString(), want, back});
        };
        if (lo > -1e29) {
            typed(lo, Want::Carried, texts);
            typed(lo - step(lo), Want::Refused, texts);
        }
        if (hi < 1e29) {
            typed(hi, Want::Carried, texts);
            typed(hi + step(hi), Want::Refused, texts);
        }
    }
    return texts;
}

// The member made as the editor makes it, alone in `list`.
TRorazodComp* Place(ScriptedUiServices& ui, const std::string& member, TRorazodObjectList& list)
{
    const QString name = QString::fromStdString(member + ".sup");
    bool ok = false;
    const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
    if (!ok)
        return nullptr;
    std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &list);
    auto* c = dynamic_cast<TRorazodComp*>(obj.get());
    if (!c)
        return nullptr;
    c->LoadSupport(name, QPoint(100, 100), false, true);
    c->Id = QStringLiteral("C1");
    list.AddObject(obj.release());
    return c;
}

TRorazodComp* OnlyComp(TRorazodObjectList& list)
{
    return list.Count() == 1 ? dynamic_cast<TRorazodComp*>(list.GetItem(0)) : nullptr;
}

// The outcome of the gate the deck writer and the solver share, for item n
// of a component as a run takes it (its Variables resolved first).
Outcome Gate(TRorazodComp& c, int n)
{
    c.UpdateVarRefs(0);
    Outcome o;
    const QString why = DataItemFault(c);
    if (!why.isEmpty()) {
        o.Refused = true;
        o.Why = why.toStdString();
        return o;
    }
    o.Value = c.GetDataValue(n);
    return o;
}

struct Roads {
    ScriptedUiServices ui;
    CircuitDocument xmlDoc{ui}, streamDoc{ui}, dialogDoc{ui};

    void Reset(CircuitDocument& d)
    {
        d.RootList.Clear();
        d.Vars.Clear();
        d.Vars.SetUseParser(false);
    }

    // Written into a project's XML with item n holding `text` as typed,
    // and read back by the project reader.
    Outcome Xml(const std::string& member, int n, const std::string& text, QByteArray& stream)
    {
        Reset(xmlDoc);
        TRorazodComp* c = Place(ui, member, xmlDoc.RootList);
        if (!c)
            return {true, 0, "not placed"};
        TData* item = c->GetData(n);
        item->Value.Kind = TValue::vkNumber;
        item->Value.Text = QString::fromStdString(text);
        QByteArray xml;
        {
            QXmlStreamWriter w(&xml);
            w.writeStartDocument();
            w.writeStartElement(QStringLiteral("circuit"));
            WriteObjectListXml(xmlDoc.RootList, w);
            w.writeEndElement();
            w.writeEndDocument();
        }
        Reset(xmlDoc);
        QXmlStreamReader r(xml);
        r.readNextStartElement();
        const XmlLoadReport report = ReadObjectListXmlReported(ui, xmlDoc.RootList, r, kObjectStreamVersion, nullptr);
        TRorazodComp* back = OnlyComp(xmlDoc.RootList);
        if (!back || report.FailedElements > 0)
            return {true, 0, "the element was not read: " + report.FailedWhy.join(QStringLiteral(" | ")).toStdString()};
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        SaveObjectList(b, xmlDoc.RootList);
        stream = b.data();
        return Gate(*back, n);
    }

    // What the XML road made, saved in the binary project stream and read
    // back.
    Outcome Stream(const QByteArray& bytes, int n)
    {
        Reset(streamDoc);
        TStreamReader s(bytes);
        TNodeNameList names;
        names.NewCir = true;
        try {
            LoadObjectList(s, streamDoc.RootList, 1, nullptr, &names, kObjectStreamVersion);
        } catch (const std::exception& e) {
            return {true, 0, e.what()};
        }
        TRorazodComp* back = OnlyComp(streamDoc.RootList);
        if (!back)
            return {true, 0, "not read"};
        return Gate(*back, n);
    }

    // Typed into the data dialog's grid and stored with OK; a question the
    // dialog asks is answered Yes (turn the parser on), an input box that
    // asks for another text is cancelled.
    Outcome Dialog(const std::string& member, int n, const std::string& text)
    {
        Reset(dialogDoc);
        TRorazodComp* c = Place(ui, member, dialogDoc.RootList);
        if (!c)
            return {true, 0, "not placed"};
        ui.clear();
        CompDataFormLogic logic(ui);
        bool stored = false;
        logic.EditComp(*c, [&] {
            for (std::size_t r = 1; r < logic.DataIndex.size(); ++r)
                if (logic.DataIndex[r] == n && r - 1 < logic.DataRows.size())
                    logic.DataRows[r - 1].c2 = QString::fromStdString(text);
            stored = logic.StoreData();
            return stored;
        });
        if (!stored) {
            Outcome o{true, 0, ui.messages().join(QStringLiteral(" | ")).toStdString()};
            for (const auto& q : ui.questions())
                o.Why += " | " + q.text.toStdString() + " " + q.prompt.toStdString();
            return o;
        }
        return Gate(*c, n);
    }
};

bool Same(const Outcome& a, const Outcome& b)
{
    if (a.Refused || b.Refused)
        return a.Refused == b.Refused;
    return a.Value == b.Value || (std::isnan(a.Value) && std::isnan(b.Value));
}

std::string Shown(const Outcome& o)
{
    return o.Refused ? "refused (" + o.Why + ")" : "carried " + Text17(o.Value);
}

} // namespace

TEST(TypedValuesWalk, EveryItemOfEveryMemberTakesEachTypedTextOneWayOnEveryRoad)
{
    librun::OpenLibrary();
    Roads roads;
    const std::vector<std::string> members = librun::ArchiveMembers();
    ASSERT_GT(members.size(), 250u);
    long items = 0, cells = 0, refusals = 0, carried = 0;
    std::map<std::string, long> refusedBy;
    for (const std::string& member : members) {
        SCOPED_TRACE(member);
        roads.Reset(roads.dialogDoc);
        TRorazodComp* probe = Place(roads.ui, member, roads.dialogDoc.RootList);
        ASSERT_NE(probe, nullptr);
        const int count = probe->DataCount();
        std::vector<TData> defs;
        for (int n = 1; n <= count; ++n)
            defs.push_back(*probe->GetData(n));
        for (int n = 1; n <= count; ++n) {
            const TData& def = defs[std::size_t(n - 1)];
            const std::string name = def.Name.get().trimmed().toStdString();
            // The synchronous machine's mass count is its shaft's: the
            // project holds it with the masses, and the item shows it.
            if (member == "SM" && name == "Masses")
                continue;
            ++items;
            for (const Typed& t : TextsFor(def)) {
                SCOPED_TRACE("item " + std::to_string(n) + " " + name + " = \"" + t.Text + "\"");
                ++cells;
                QByteArray stream;
                const Outcome xml = roads.Xml(member, n, t.Text, stream);
                const Outcome bin = stream.isEmpty() ? xml : roads.Stream(stream, n);
                const Outcome dlg = roads.Dialog(member, n, t.Text);
                EXPECT_TRUE(Same(xml, bin) && Same(xml, dlg))
                    << "XML: " << Shown(xml) << "\nproject stream: " << Shown(bin) << "\ndialog: " << Shown(dlg);
                // A refusal names the item: the gate by its number and
                // name, the dialog by its name.
                for (const Outcome* o : {&xml, &bin})
                    if (o->Refused) {
                        EXPECT_NE(o->Why.find(name), std::string::npos) << o->Why;
                    }
                // The dialog's refusal names the item or the text it
                // stands in.
                if (dlg.Refused) {
                    QString upper = QString::fromStdString(t.Text).toUpper();
                    EXPECT_TRUE(dlg.Why.find(name) != std::string::npos ||
                                dlg.Why.find(upper.toStdString()) != std::string::npos)
                        << dlg.Why;
                }
                if (xml.Refused) {
                    EXPECT_NE(xml.Why.find("data item " + std::to_string(n) + " "), std::string::npos) << xml.Why;
                    ++refusals;
                    ++refusedBy[t.Expect == Want::Refused && t.Text != "1,5" && t.Text != "0x10" && t.Text != "1e400" &&
                                    t.Text != "1.7976931348623157E308"
                                    ? "one step beyond the range"
                                    : t.Text];
                } else {
                    ++carried;
                }
                switch (t.Expect) {
                case Want::Refused:
                    EXPECT_TRUE(xml.Refused) << Shown(xml);
                    break;
                case Want::Carried:
                    EXPECT_FALSE(xml.Refused) << Shown(xml);
                    if (!xml.Refused) {
                        EXPECT_EQ(xml.Value, t.Value);
                    }
                    break;
                case Want::Default:
                    // A word becomes a Variable of the item's stored
                    // default (in the 15 digits of a value's text), used at
                    // once by every road.
                    if (!xml.Refused) {
                        EXPECT_NEAR(xml.Value, double(def.Value.Float), 1e-14 * std::fabs(double(def.Value.Float)));
                    }
                    break;
                case Want::Either:
                    if (!xml.Refused) {
                        EXPECT_EQ(xml.Value, t.Value);
                    }
                    break;
                }
            }
        }
    }
    std::cout << "[ walk     ] " << members.size() << " members, " << items << " data items, " << cells
              << " typed values: " << refusals << " refused by their item, " << carried << " carried as one number\n";
    std::string by;
    for (const auto& [text, n] : refusedBy)
        by += " \"" + text + "\" " + std::to_string(n) + ";";
    std::cout << "[ walk     ] refusals by text:" << by << "\n";
    librun::CloseLibrary();
}

// Every member as the library places it, each of its terminals on a node of
// its own with 1 kOhm to ground and its voltage recorded: it runs with every
// recorded value finite and within 1E+7 (no source of the library drives
// more at its defaults), or it is refused before the run by its Id, or its
// run ends naming it.
TEST(TypedValuesWalk, EveryMemberAtItsLibraryDefaultsRunsFiniteOrIsRefusedByName)
{
    librun::OpenLibrary();
    std::map<std::string, std::vector<std::string>> summary;
    for (const std::string& member : librun::ArchiveMembers()) {
        SCOPED_TRACE(member);
        librun::Circuit c;
        std::vector<std::string> nodes;
        {
            ScriptedUiServices ui;
            CircuitDocument doc(ui);
            TRorazodComp* probe = Place(ui, member, doc.RootList);
            ASSERT_NE(probe, nullptr);
            for (int n = 1; n <= probe->NodeCount(); ++n)
                nodes.push_back("N" + std::to_string(n));
        }
        TRorazodComp* m = c.Add(member, nodes);
        ASSERT_NE(m, nullptr);
        for (int n = 1; n <= m->NodeCount(); ++n) {
            const TNode* node = m->GetNode(n);
            if (!node || !node->Enabled || node->Kind != 1)
                continue;
            for (const std::string& phase : librun::Circuit::Phases(*m, n)) {
                c.Add("RESISTOR", {phase, ""}, {{1, 1000}});
                c.Probe(phase);
            }
        }
        const librun::RunResult r = c.Run(1e-5, 50);
        if (!r.Refused.empty()) {
            EXPECT_NE(r.Refused.find("C1"), std::string::npos) << r.Refused;
            summary["refused by name"].push_back(member);
            continue;
        }
        if (r.Failed) {
            // A block whose function has no value at its input (the log
            // of 0) ends the run, naming itself.
            std::string said;
            for (const std::string& m : r.Messages)
                said += m + " | ";
            EXPECT_NE(said.find("C1 (" + member + ")"), std::string::npos) << said;
            summary["stops in its run, by name"].push_back(member);
            continue;
        }
        double peak = 0;
        bool finite = true;
        for (float v : r.Values) {
            finite = finite && std::isfinite(v);
            peak = std::max(peak, double(std::fabs(v)));
        }
        EXPECT_TRUE(finite);
        EXPECT_LT(peak, 1e7) << "recorded values reach " << peak;
        summary["runs finite"].push_back(member);
    }
    for (const auto& [what, names] : summary) {
        std::string line;
        for (const std::string& n : names)
            line += " " + n;
        std::cout << "[ defaults ] " << what << " (" << names.size() << "):" << line << "\n";
    }
    librun::CloseLibrary();
}

} // namespace typed_values_walk_test
