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
#include "model/Objects.h"
#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/RunDataCheck.h"
#include "model/Template.h"
#include "model/Variables.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"
#include "model/Traversal.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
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

// The texts no number reads from: tried on one item of each member, as
// the reading of a value's text does not depend on the item.
bool Unreadable(const std::string& text)
{
    return text == "1,5" || text == "0x10" || text == "1e400" || text == "1.7976931348623157E308";
}

// The ends of a range as the library's table writes it ("any", "0..",
// "(0..100", "..5)"): each typed at its limit as the table writes it and
// one step outside, an open end also one step inside. A limit that a
// single-precision item cannot hold exactly (0.1) is not typed at.
void EndTexts(const std::string& range, std::vector<Typed>& into)
{
    const auto dots = range.find("..");
    if (range == "any" || dots == std::string::npos)
        return;
    std::string lo = range.substr(0, dots), hi = range.substr(dots + 2);
    const bool loOpen = !lo.empty() && lo.front() == '(';
    const bool hiOpen = !hi.empty() && hi.back() == ')';
    if (loOpen)
        lo.erase(0, 1);
    if (hiOpen)
        hi.pop_back();
    const auto text = [](double x) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.9g", x);
        return std::string(buf);
    };
    const auto end = [&](const std::string& limit, bool open, double outward) {
        if (limit.empty())
            return;
        const double x = std::strtod(limit.c_str(), nullptr);
        if (double(float(x)) != x)
            return;
        const double step = std::max(std::fabs(x) * 1e-3, 1e-3);
        into.push_back({limit, open ? Want::Refused : Want::Carried, x});
        const std::string beyond = text(x + outward * step);
        into.push_back({beyond, Want::Refused, std::strtod(beyond.c_str(), nullptr)});
        if (open) {
            const std::string inside = text(x - outward * step);
            into.push_back({inside, Want::Carried, std::strtod(inside.c_str(), nullptr)});
        }
    };
    end(lo, loOpen, -1);
    end(hi, hiOpen, +1);
}

std::vector<Typed> TextsFor(const std::string& range, bool withUnreadable)
{
    std::vector<Typed> texts = {
        {"abc", Want::Default},  {"nan", Want::Default},   {"inf", Want::Default},
        {"1,5", Want::Refused},  {"0x10", Want::Refused},  {"1e400", Want::Refused},
        {"", Want::Either, 0},   {"-0", Want::Either, 0},  {"0", Want::Either, 0},
        {"-1", Want::Either, -1}, {"1.7976931348623157E308", Want::Refused},
    };
    if (!withUnreadable)
        texts.erase(std::remove_if(texts.begin(), texts.end(), [](const Typed& t) { return Unreadable(t.Text); }),
                    texts.end());
    EndTexts(range, texts);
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
    const auto ranges = librun::TableRanges();
    long openEnds = 0;
    long items = 0, cells = 0, refusals = 0, carried = 0;
    std::map<std::string, long> refusedBy;
    for (const std::string& member : members) {
        SCOPED_TRACE(member);
        roads.Reset(roads.dialogDoc);
        TRorazodComp* probe = Place(roads.ui, member, roads.dialogDoc.RootList);
        ASSERT_NE(probe, nullptr);
        const int count = probe->DataCount();
        const long firstItem = items + 1;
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
            const auto range = ranges.find({member, name});
            ASSERT_NE(range, ranges.end()) << name << " is no row of the library's table";
            // The item holds the range the table writes.
            EXPECT_EQ(def.HasRange(), range->second != "any") << range->second;
            openEnds += std::count(range->second.begin(), range->second.end(), '(') +
                        std::count(range->second.begin(), range->second.end(), ')');
            for (const Typed& t : TextsFor(range->second, items == firstItem)) {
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
                    ++refusedBy[t.Expect == Want::Refused && !Unreadable(t.Text) ? "at or beyond an end of the range"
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
                    // A word becomes a Variable of the item's default as
                    // the library gives it (0.01, not the single-precision
                    // 0.0099999997764825821), used at once by every road.
                    if (!xml.Refused) {
                        EXPECT_EQ(float(xml.Value), def.Value.Float);
                        EXPECT_EQ(xml.Value, rz::FormatStoredNumber(def.Value.Float).toDouble());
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
    std::cout << "[ walk     ] " << members.size() << " members, " << items << " data items (" << openEnds
              << " open range ends), " << cells << " typed values: " << refusals << " refused by their item, " << carried
              << " carried as one number\n";
    std::string by;
    for (const auto& [text, n] : refusedBy)
        by += " \"" + text + "\" " + std::to_string(n) + ";";
    std::cout << "[ walk     ] refusals by text:" << by << "\n";
    librun::CloseLibrary();
}

namespace {

// A member placed as the library places it, each of its terminals on a
// node of its own with 1 kOhm to ground and its voltage recorded.
TRorazodComp* PlaceAlone(librun::Circuit& c, const std::string& member)
{
    std::vector<std::string> nodes;
    {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        TRorazodComp* probe = Place(ui, member, doc.RootList);
        if (!probe)
            return nullptr;
        for (int n = 1; n <= probe->NodeCount(); ++n)
            nodes.push_back("N" + std::to_string(n));
    }
    TRorazodComp* m = c.Add(member, nodes);
    if (!m)
        return nullptr;
    for (int n = 1; n <= m->NodeCount(); ++n) {
        const TNode* node = m->GetNode(n);
        if (!node || !node->Enabled || node->Kind != 1)
            continue;
        for (const std::string& phase : librun::Circuit::Phases(*m, n)) {
            c.Add("RESISTOR", {phase, ""}, {{1, 1000}});
            c.Probe(phase);
        }
    }
    return m;
}

// Names for a member's items that no two of its card fields cut alike: a
// letter for each of the narrowest fields, two letters for the others.
std::vector<std::string> ItemNames(const TRorazodComp& c)
{
    std::vector<std::string> names(std::size_t(c.DataCount()) + 1);
    char single = 'A';
    int pair = 0;
    for (int n = 1; n <= c.DataCount(); ++n) {
        const TData* item = c.GetData(n);
        const int w = item ? std::min<int>(item->Digits, item->DigitsHigh > 0 ? item->DigitsHigh : 255) : 255;
        if (w == 1 && single <= 'Z') {
            names[std::size_t(n)] = std::string(1, single++);
            continue;
        }
        std::string name;
        do {
            name = {char('A' + pair / 26), char('A' + pair % 26)};
            ++pair;
        } while (name == "PI");
        names[std::size_t(n)] = name;
    }
    return names;
}

// The values the solver's listing shows it ran: each element's data line.
std::vector<std::string> ListedData(const std::string& log)
{
    std::vector<std::string> out;
    for (std::size_t at = log.find("  DATA:"); at != std::string::npos; at = log.find("  DATA:", at + 1))
        out.push_back(log.substr(at, log.find_first_of("\r\n", at) - at));
    return out;
}

// What one road made of a circuit.
struct RoadResult {
    std::string deck, deckSaid;
    std::filesystem::path deckFile;
    librun::RunResult run;
};

} // namespace

// Every data item of every member reaches the deck and the run by each
// road a value takes to them: typed as a number (the deck the others are
// held against), as a Variable of the "$PARAMETER" block, as an expression
// over Variables the program evaluates, as a word the program adds as a
// Variable of the item's default, and left empty where the default is 0.
// The written deck is read back by its columns (deck_values_check.py, the
// block's names evaluated there), the run by the values its listing shows;
// both must hold the typed numbers. Item 1 taking a Variable that gives no
// number (an overflow, itself, a word nothing defines, the negative of one)
// or an expression over such a word is refused on both roads, naming the
// component and the item.
TEST(TypedValuesWalk, EveryItemReachesTheDeckAndTheRunAsTypedByEveryRoadOfAValue)
{
    librun::OpenLibrary();
    testsupport::TempDir dir;
    enum Source { Literal, Variables, Expressions, Words, Empty, kSources };
    const char* const kSourceNames[] = {"typed as a number", "a Variable", "an expression", "a word", "left empty"};
    struct Pair {
        std::string member;
        int source;
        std::filesystem::path literal, other;
    };
    std::vector<Pair> pairs;
    long compared = 0, refusedAlike = 0, emptied = 0, notSingle = 0;
    std::map<std::string, long> refusedBy;
    long keptAsNumbers = 0;
    for (const std::string& member : librun::ArchiveMembers()) {
        SCOPED_TRACE(member);
        RoadResult results[kSources];
        bool made[kSources] = {};
        std::vector<std::string> emptyItems;
        // Items whose names a narrow card field cannot tell from another's
        // (the deck refuses such a pair by name, a limit of the card
        // format): typed as numbers instead.
        std::set<int> asNumber;
        for (int source = Literal; source < kSources; ++source) {
            emptyItems.clear();
            librun::Circuit c;
            TRorazodComp* m = PlaceAlone(c, member);
            ASSERT_NE(m, nullptr);
            const std::vector<std::string> names = ItemNames(*m);
            QString vars;
            bool any = source == Literal;
            for (int n = 1; n <= m->DataCount(); ++n) {
                TData* item = m->GetData(n);
                if (!item || item->Inherited > 0 || asNumber.count(n))
                    continue;
                // A word is added as a Variable of the item's stored
                // default, a single-precision number: a default that number
                // cannot hold exactly is walked as typed text by the other
                // roads of a value.
                item->Value.Float = float(item->Value.GetFloat(nullptr));
                if (double(item->Value.Float) != item->Value.GetFloat(nullptr)) {
                    ++notSingle;
                    if (source == Words)
                        continue;
                }
                const QString name = QString::fromStdString(names[std::size_t(n)]);
                const QString typed = item->Value.Text;
                switch (source) {
                case Variables:
                    vars += name + "=" + typed + "\r\n";
                    m->SetDataTextQuiet(n, name);
                    any = true;
                    break;
                case Expressions:
                    vars += name + "=(" + typed + ")/2\r\n";
                    m->SetDataTextQuiet(n, "2*" + name);
                    any = true;
                    break;
                case Words:
                    m->SetDataTextQuiet(n, name);
                    any = true;
                    break;
                case Empty:
                    if (double(item->Value.Float) == 0 && item->Value.GetFloat(nullptr) == 0) {
                        item->Value.Text.clear();
                        emptyItems.push_back(item->Name.get().trimmed().toStdString());
                        any = true;
                    }
                    break;
                default:
                    break;
                }
            }
            if (!any)
                continue;
            made[source] = true;
            c.doc->Vars.SetUseParser(source == Expressions);
            c.doc->Vars.SetText(vars);
            c.doc->Vars.Evaluate(1, false, -1, -1);
            TCompScan scan(c.doc->RootList);
            while (TRorazodComp* k = scan.Next())
                k->UpdateVarRefs(0);
            RoadResult& r = results[source];
            r.deckFile = dir / (member + "-" + std::to_string(source) + ".zod");
            r.deck = c.Deck(r.deckSaid, r.deckFile);
            static const QRegularExpression kAlike(QStringLiteral("Variables (\\w+) and (\\w+) both give the field text"));
            if (const QRegularExpressionMatch alike = kAlike.match(QString::fromStdString(r.deckSaid));
                r.deck.empty() && alike.hasMatch()) {
                const auto at = std::find(names.begin(), names.end(), alike.captured(2).toStdString());
                ASSERT_NE(at, names.end()) << r.deckSaid;
                asNumber.insert(int(at - names.begin()));
                ++keptAsNumbers;
                --source;
                continue;
            }
            r.run = c.Run(1e-5, 2);
        }
        const RoadResult& literal = results[Literal];
        for (int source = Variables; source < kSources; ++source) {
            if (!made[source])
                continue;
            SCOPED_TRACE(kSourceNames[source]);
            const RoadResult& r = results[source];
            ++compared;
            // One outcome on each road: what typing the numbers gives.
            EXPECT_EQ(r.deck.empty(), literal.deck.empty()) << r.deckSaid << " | typed: " << literal.deckSaid;
            EXPECT_EQ(r.run.Refused.empty(), literal.run.Refused.empty())
                << r.run.Refused << " | typed: " << literal.run.Refused;
            if (!r.deck.empty() && !literal.deck.empty())
                pairs.push_back({member, source, literal.deckFile, r.deckFile});
            if (r.run.Refused.empty() && literal.run.Refused.empty()) {
                EXPECT_EQ(ListedData(r.run.Log), ListedData(literal.run.Log));
            }
            if (source == Empty) {
                emptied += long(emptyItems.size());
                // Each empty item named once by each road that takes it.
                for (const std::string& name : emptyItems) {
                    const std::string note = name + " of C1 is empty: taken as 0";
                    if (!r.deck.empty()) {
                        EXPECT_NE(r.deckSaid.find(note), std::string::npos) << r.deckSaid;
                    }
                    if (r.run.Refused.empty()) {
                        EXPECT_NE(std::find(r.run.Warnings.begin(), r.run.Warnings.end(), note), r.run.Warnings.end())
                            << note;
                    }
                }
            }
        }
        // Item 1 from a Variable or an expression that gives no number.
        librun::Circuit probe;
        TRorazodComp* first = PlaceAlone(probe, member);
        if (!first || first->DataCount() < 1)
            continue;
        const std::string firstName = first->GetData(1)->Name.get().trimmed().toStdString();
        const struct {
            const char* variables;
            const char* item;
        } faults[] = {{"RX=1e400", "RX"}, {"RX=RX", "RX"}, {"RX=2*abc", "RX"}, {"RX=-abc", "RX"},
                      {"", "2*abc"},      {"", "-abc"}};
        for (const auto& f : faults) {
            SCOPED_TRACE(std::string(f.variables) + " / item 1 = " + f.item);
            librun::Circuit c;
            TRorazodComp* m = PlaceAlone(c, member);
            c.doc->Vars.SetText(QString::fromLatin1(f.variables));
            c.doc->Vars.Evaluate(1, false, -1, -1);
            m->SetDataTextQuiet(1, QString::fromLatin1(f.item));
            m->UpdateVarRefs(0);
            std::string said;
            const std::string deck = c.Deck(said);
            const librun::RunResult r = c.Run(1e-5, 2);
            const std::string names = "C1 (" + member + "): its data item 1 " + firstName + " = ";
            EXPECT_TRUE(deck.empty());
            EXPECT_NE(said.find(names), std::string::npos) << said;
            EXPECT_FALSE(r.Refused.empty());
            // A member the solver has no model for is refused by that.
            if (r.Refused.find("has no model") == std::string::npos) {
                EXPECT_NE(r.Refused.find(names), std::string::npos) << r.Refused;
            }
            ++refusedAlike;
            ++refusedBy[std::string(f.variables) + (*f.variables ? ", " : "") + "item " + f.item];
        }
    }
    // The decks, read back by their columns against the decks of numbers.
    const std::filesystem::path list = dir / "pairs.json";
    {
        QJsonArray a;
        for (const Pair& p : pairs)
            a.append(QJsonObject{{"label", QString::fromStdString(p.member + " " + kSourceNames[p.source])},
                                 {"literal", QString::fromStdString(p.literal.string())},
                                 {"other", QString::fromStdString(p.other.string())}});
        testsupport::writeFile(list, QJsonDocument(a).toJson().toStdString());
    }
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/deck_values_check.py").string(),
                                       list.string()},
                                      &out),
              0)
        << out;
    const QJsonArray problems = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
    for (const QJsonValue p : problems)
        ADD_FAILURE() << p.toObject()["label"].toString().toStdString() << ": "
                      << p.toObject()["problem"].toString().toStdString();
    std::cout << "[ roads    ] " << compared << " member circuits by another road of their values, " << pairs.size()
              << " decks read back against the typed numbers, " << emptied << " empty items named; "
              << refusedAlike << " values that give no number refused on both roads (" << keptAsNumbers
              << " items kept as numbers: their names cut to a narrow field were another's); items of a default a "
                 "single-precision number cannot hold walked as typed texts: "
              << notSingle / kSources << "\n";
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
