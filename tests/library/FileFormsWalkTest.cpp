// One project of every library member, its data typed over the defaults
// (numbers, Variable names, expressions, characteristic points, statistics
// entries), with unique node names, captions, comments, nested groups,
// connections, texts, shapes, pictures, attached files, plots and an object
// of a kind the program does not know, taken through every file form and
// opened again as the user would: the binary form gives back every item,
// and every item the XML or the version-5 form (read by the old reader)
// gives back otherwise is named, for its object, in the one notice its save
// showed. The items are described here, by this file, not by the notice.
#include "LibraryRunFixture.h"

#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/ObjectKinds.h"
#include "model/ObjectStream.h"
#include "model/Plot.h"
#include "model/Traversal.h"
#include "model/components/Line3.h"
#include "model/components/SM.h"
#include "model/components/Source.h"
#include "model/decorations/File.h"
#include "model/decorations/Pict.h"
#include "model/decorations/Shape.h"
#include "model/decorations/Text.h"
#include "services/ScriptedUiServices.h"
#include "services/StreamReader.h"
#include "services/gui/PictureImage.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace file_forms_walk_test {

using namespace rz;
using namespace librun;
namespace fs = std::filesystem;

namespace {

std::string s(const QString& q) { return q.toStdString(); }
std::string pt(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// What the object's class stores after the base record (after the
// component record, for a component).
QByteArray bytesOf(const TRorazodObject& o)
{
    QByteArray all, head;
    {
        QBuffer b(&all);
        b.open(QIODevice::WriteOnly);
        o.SaveToStream(b);
    }
    QBuffer b(&head);
    b.open(QIODevice::WriteOnly);
    if (const auto* c = dynamic_cast<const TRorazodComp*>(&o))
        WriteCompRecord(b, *c, c->Help);
    else
        WriteBaseRecord(b, o);
    return all.mid(head.size());
}

// An item of an object as this walk names it: the notice's item and number.
using Key = std::pair<std::string, int>;
using Items = std::map<Key, std::string>;

Items ItemsOf(const TRorazodObject& o)
{
    Items m;
    m[{"Hidden", 0}] = s(o.Hidden.get().Text);
    m[{"Caption", 0}] = s(o.Caption);
    // Without a caption its place and angle show nowhere.
    if (!o.Caption.isEmpty()) {
        m[{"CapAngl", 0}] = std::to_string(o.CapAngl);
        m[{"CapPos", 0}] = pt(o.CapPos);
    }
    m[{"Class", 0}] = s(ObjClassName(o.Class()));
    const auto* c = dynamic_cast<const TRorazodComp*>(&o);
    if (!c) {
        m[{"Own", 0}] = bytesOf(o).toHex().toStdString();
        return m;
    }
    m[{"Support", 0}] = s(TRorazodComp::BareSupportName(c->SupportName));
    m[{"Kind", 0}] = std::to_string(c->Kind);
    m[{"Id", 0}] = s(c->Id);
    m[{"Angle", 0}] = std::to_string(c->Angle);
    m[{"FlipLR", 0}] = std::to_string(c->FlipLR);
    m[{"Order", 0}] = std::to_string(c->Order);
    m[{"Output", 0}] = std::to_string(c->Output);
    m[{"HighRes", 0}] = std::to_string(c->HighRes);
    m[{"Protected", 0}] = std::to_string(c->Protected);
    m[{"Phases", 0}] = std::to_string(c->NumPhases);
    m[{"AuxNumber", 0}] = std::to_string(c->AuxNumber);
    m[{"Comment", 0}] = s(c->Comment);
    m[{"Help", 0}] = s(c->Help);
    m[{"DataString", 0}] = c->DataString.get().toHex().toStdString();
    m[{"Password", 0}] = c->Password.get().toHex().toStdString();
    std::string stat;
    for (int i = 0; i < c->StatTabCount(); ++i)
        for (uint8_t b : c->GetStatTab(i).Bytes)
            stat += std::to_string(b) + ".";
    m[{"StatTab", 0}] = stat;
    std::string points = c->Nonlinear ? "kind " + std::to_string(c->Nonlin.Kind) + " flag " +
                                            std::to_string(c->Nonlin.Flag) + " incl " + std::to_string(c->Nonlin.Include)
                                      : "none";
    for (int k = 0; c->Nonlinear && k < c->Nonlin.Count(); ++k)
        points += " " + s(c->Nonlin.Values[size_t(k)].Text);
    m[{"Nonlin", 0}] = points;
    m[{"DataCount", 0}] = std::to_string(c->DataCount());
    m[{"NodeCount", 0}] = std::to_string(c->NodeCount());
    for (int n = 1; n <= c->DataCount(); ++n) {
        m[{"Data", n}] = s(c->GetData(n)->Name) + "=" + s(c->GetDataText(n));
        m[{"Unit", n}] = s(c->GetData(n)->Unit);
    }
    m[{"Icon", 0}] = c->Standard ? "library" : "own";
    for (int n = 1; n <= c->NodeCount(); ++n) {
        const TNode* t = c->GetNode(n);
        m[{"Node", n}] = s(t->DeckName) + " named " + std::to_string(t->UserNamed) + " at " + pt(t->Position) +
                         " label " + pt(t->LabelPos) + " phases " + std::to_string(t->NumPhases) + " index " +
                         std::to_string(t->PhaseIndex) + " order " + std::to_string(t->PhaseOrder) + " ground " +
                         std::to_string(t->Ground) + " enabled " + std::to_string(t->Enabled) + " short " +
                         std::to_string(t->ShortCir) + " out " + std::to_string(t->NameOut);
    }
    if (const auto* g = dynamic_cast<const TRorazodGroup*>(c))
        m[{"Own", 0}] = s(g->PageText);
    else
        m[{"Own", 0}] = bytesOf(*c).toHex().toStdString();
    return m;
}

// Every object of the circuit, groups' members included, by where it is.
std::map<std::string, const TRorazodObject*> ObjectsByPlace(const TRorazodCustomList& list)
{
    std::map<std::string, const TRorazodObject*> out;
    for (int i = 0; i < list.Count(); ++i) {
        const TRorazodObject* o = list.GetItem(i);
        QPoint p = o->GetPosition();
        if (const auto* c = dynamic_cast<const TRorazodComp*>(o))
            p = c->Pos;
        else if (const auto* w = dynamic_cast<const TRorazodConn*>(o))
            p = w->End1;
        else if (const auto* pl = dynamic_cast<const TRorazodPlot*>(o))
            p = QPoint(pl->Left, pl->Top);
        const std::string key = o->Class() == ObjClass::Unknown ? "unknown" : pt(p);
        EXPECT_EQ(out.count(key), 0u) << "two objects of the walk stand at " << key;
        out[key] = o;
        if (const TRorazodObjectList* m = MemberListOf(const_cast<TRorazodObject*>(o)))
            for (const auto& [k, v] : ObjectsByPlace(*m))
                out[k] = v;
    }
    return out;
}

TRorazodComp* Member(Circuit& circuit, const std::string& name, TRorazodObjectList& into, QPoint at)
{
    TRorazodComp* c = circuit.Add(name, {});
    if (!c)
        return nullptr;
    c->Pos = at;
    if (&into != &circuit.doc->RootList) {
        circuit.doc->RootList.ExtractObject(c);
        CircuitDocument::AdoptObject(into, c);
    }
    return c;
}

// Moves data, names and texts off the library's defaults as a user types
// them, then lets the component settle as its dialog's OK does.
void Type(TRorazodComp& c, int i)
{
    for (int n = 1; n <= c.DataCount(); ++n) {
        TData* d = c.GetData(n);
        if (d->Value.Kind != TValue::vkNumber)
            continue;
        const double v = c.GetDataValue(n);
        double x = v + 0.25 * n + 1;
        if (d->HasRange() && (x > d->Max || x < d->Min))
            x = v > d->Min ? d->Min : d->Max;
        d->Value.SetFloat(x);
    }
    // Some values from the Variables: a name, an expression.
    for (int n = 1; n <= c.DataCount() && i % 4 != 0; ++n)
        if (c.GetData(n)->Param) {
            try {
                c.SetDataText(n, i % 4 == 1 ? QStringLiteral("RV") : QStringLiteral("RV*2"));
            } catch (const std::exception&) {
                continue;
            }
            break;
        }
    for (int n = 1; n <= c.NodeCount(); ++n) {
        c.GetNode(n)->DeckName = QStringLiteral("A%1").arg(i * 16 + n, 4, 10, QLatin1Char('0'));
        c.GetNode(n)->UserNamed = true;
    }
    if (c.Nonlinear && c.Nonlin.Count() >= 2)
        c.Nonlin.Values[1].SetFloat(c.Nonlin.Values[1].Float + 0.5);
    if (c.Class() == ObjClass::StatSyst) {
        c.SetStatTabCount(2);
        c.SetStatTab(1, TStatTab{{1, 2, 3, 4}});
    }
    if (auto* l3 = dynamic_cast<TRorazodLine3*>(&c)) {
        l3->SetEndPoint(1, c.Pos);
        l3->SetEndPoint(2, c.Pos + QPoint(60, 0));
    }
    // The shaft's masses follow from their count as the dialog sets it.
    if (auto* sm = dynamic_cast<TRorazodSM*>(&c); sm && TRorazodComp::BareSupportName(c.SupportName) == "SM")
        sm->SetMassCount(2);
    if (auto* src = dynamic_cast<TRorazodSource*>(&c))
        src->PrepareRun(QString(), 1, true, false);
    c.UpdateIcon();
    c.Caption = i % 10 == 0 ? QStringLiteral("a long caption %1").arg(i) : QStringLiteral("K%1").arg(i);
    c.CapAngl = i % 3 == 0 ? 90 : 0;
    c.Comment = QStringLiteral("comment %1").arg(i);
    c.Order = i % 5 == 0 ? i : 0;
    if (c.OutputEnable)
        c.Output = 1;
}

// The drawn objects that are not components, each somewhere of its own.
void AddDecorations(TRorazodObjectList& list, int x, int y)
{
    auto* t = new TRorazodText(&list);
    t->Position = {x, y};
    t->Text = QStringLiteral("a note");
    t->BckCol = 0x00FFFF;
    t->FrmCol = 0x0000FF;
    t->TextFont.Orientation = 900;
    list.AddObject(t);
    auto* w = new TRorazodConn(&list);
    w->End1 = {x + 100, y};
    w->End2 = {x + 200, y};
    w->Color = 0x123456;
    w->ShowLabel = true;
    w->Caption = QStringLiteral("bus");
    list.AddObject(w);
    auto* sh = new TRorazodShape(&list);
    sh->ShapeKind = TRorazodShape::skRectangle;
    sh->SetPoint(1, {x + 300, y});
    sh->SetPoint(2, {x + 350, y + 40});
    sh->FillColor = 0x00FF00;
    sh->FillColor2 = 0xFF0000;
    sh->BrushStyle = 0;
    list.AddObject(sh);
}

void AddPicturesPlotAndUnknown(TRorazodObjectList& list, int x, int y)
{
    auto* p = new TRorazodPict(&list);
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    p->SetPicture(EncodePicture(img, PictureKind::Png));
    p->Position = {x, y};
    p->Width = 40;
    list.AddObject(p);
    auto* f = new TRorazodFile(&list);
    f->SetFileName(QStringLiteral("notes.txt"), FileIconPicture);
    f->Position = {x + 100, y};
    list.AddObject(f);
    auto* plot = new TRorazodPlot(&list);
    plot->Left = x + 200;
    plot->Top = y;
    plot->Width = 200;
    plot->Height = 100;
    list.AddObject(plot);
    // An object of a later program: its record is kept as read.
    auto* unknown = new TRorazodUnknownRecord(&list);
    unknown->TypeCode = 999;
    unknown->Kept = QByteArray(40, '\x5A');
    list.AddObject(unknown);
}

// A project file opened again, with what its window was told.
struct Opened {
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
};

// Saves `doc` under `name`, opens the file as the window's open command does
// and checks every item of every object: each comes back as it was or is
// named in the notice of the save. No form may lose a component. Gives the
// document read back.
std::unique_ptr<Opened> Through(CircuitDocument& doc, ScriptedUiServices& said, const fs::path& dir,
                                         const char* name, bool lossless)
{
    SCOPED_TRACE(name);
    const QString file = QString::fromStdString((dir / name).string());
    const auto saved = ObjectsByPlace(doc.RootList);
    said.clear();
    EXPECT_TRUE(doc.WriteProjectFile(file, false));
    const TFormLosses losses = doc.LastSaveLosses;
    // One notice at most, and only for what the form did not keep.
    EXPECT_EQ(said.messages().size(), losses.IsEmpty() ? 0 : 1) << s(said.messages().join("\n"));
    if (lossless) {
        EXPECT_TRUE(losses.IsEmpty()) << s(losses.Lines().join("\n"));
    }

    auto opened = std::make_unique<Opened>();
    CircuitDocument* back = &opened->doc;
    ScriptedUiServices& ui = opened->ui;
    EXPECT_TRUE(back->OpenProjectFile(file));
    EXPECT_TRUE(ui.messages().isEmpty()) << s(ui.messages().join("\n"));
    const auto found = ObjectsByPlace(back->RootList);
    int checked = 0;
    for (const auto& [place, obj] : saved) {
        const auto it = found.find(place);
        if (it == found.end()) {
            EXPECT_FALSE(IsComponentClass(obj->Class())) << s(DescribeObject(*obj)) << " is lost";
            EXPECT_TRUE(!lossless && losses.Names(obj, QStringLiteral("Object")))
                << s(DescribeObject(*obj)) << " is not in the file and the notice does not say so";
            continue;
        }
        const Items a = ItemsOf(*obj), b = ItemsOf(*it->second);
        // An object kept as another class is named as such.
        const bool otherClass = a.at({"Class", 0}) != b.at({"Class", 0});
        EXPECT_TRUE(!otherClass || losses.Names(obj, QStringLiteral("Class")))
            << s(DescribeObject(*obj)) << " comes back as another class unnamed";
        for (const auto& [key, value] : a) {
            if (otherClass)
                continue;
            const auto other = b.find(key);
            const std::string after = other == b.end() ? "(none)" : other->second;
            ++checked;
            if (value == after)
                continue;
            // A drawing's own settings may be named one by one.
            // A data item not kept takes its unit with it.
            const bool named = losses.Names(obj, QString::fromStdString(key.first), key.second) ||
                               (key.first == "Own" && !IsComponentClass(obj->Class()) && losses.NamesObject(obj)) ||
                               (key.first == "Unit" && after == "(none)" && losses.Names(obj, QStringLiteral("Data"), key.second));
            EXPECT_TRUE(!lossless && named)
                << s(DescribeObject(*obj)) << ": " << key.first << " " << key.second << " comes back otherwise ("
                << value.substr(0, 120) << " becomes " << after.substr(0, 120) << ") and the notice does not say so";
        }
    }
    EXPECT_GT(checked, 1000);
    // The project's own settings.
    const auto projectNamed = [&](const char* item) { return !lossless && losses.Names(nullptr, QLatin1String(item)); };
    EXPECT_TRUE(doc.Vars.GetText() == back->Vars.GetText() || projectNamed("Variables"));
    EXPECT_TRUE((doc.Vars.NumSim() == back->Vars.NumSim() && doc.Vars.UseParser() == back->Vars.UseParser() &&
                 doc.Vars.IOPCVP == back->Vars.IOPCVP) ||
                projectNamed("Runs"));
    EXPECT_TRUE((doc.Header.CLF == back->Header.CLF && doc.Header.Scaling == back->Header.Scaling &&
                 doc.Header.DeltaT == back->Header.DeltaT && doc.Header.Tmax == back->Header.Tmax) ||
                projectNamed("Header"));
    return opened;
}

// The walk's project: every member, typed, and every other kind of object.
void BuildProject(Circuit& circuit)
{
    CircuitDocument& doc = *circuit.doc;
    doc.Vars.SetText(QStringLiteral("RV = 3\nRW = 0.5"));
    doc.SetUseParser(true);
    doc.Vars.SetNumSim(2);
    doc.Vars.Evaluate(1, false, -1, -1);
    doc.Header.CLF = true;
    doc.Header.Scaling[3] = 2.5;
    int i = 0;
    for (const std::string& m : ArchiveMembers())
        if (TRorazodComp* c = circuit.Add(m, {}))
            Type(*c, ++i);
    // Groups inside groups, with drawn objects among their members.
    auto* outer = new TRorazodGroup(&doc.RootList);
    outer->LoadSupport(QStringLiteral("GroupDef.sup"), {5000, 5000}, false, true);
    outer->Caption = QStringLiteral("outer");
    doc.RootList.AddObject(outer);
    Type(*Member(circuit, "RESISTOR", outer->Members, {5100, 5000}), ++i);
    auto* inner = new TRorazodGroup(&outer->Members);
    inner->LoadSupport(QStringLiteral("GroupDef.sup"), {5000, 5500}, false, true);
    inner->Caption = QStringLiteral("inner");
    outer->Members.AddObject(inner);
    Type(*Member(circuit, "CAPACITO", inner->Members, {5100, 5500}), ++i);
    AddDecorations(inner->Members, 5200, 5600);
    AddDecorations(doc.RootList, 200, 4000);
    AddPicturesPlotAndUnknown(doc.RootList, 200, 4500);
}

class FileFormsWalk : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

TEST_F(FileFormsWalk, EveryItemComesBackOrIsNamedInTheSaveNotice)
{
    Circuit circuit;
    BuildProject(circuit);
    ASSERT_GT(ObjectsByPlace(circuit.doc->RootList).size(), 300u);
    testsupport::TempDir dir;
    Through(*circuit.doc, circuit.ui, dir.path(), "walk.qcp", true);
    Through(*circuit.doc, circuit.ui, dir.path(), "walk.xml", false);
    const std::unique_ptr<Opened> v5 = Through(*circuit.doc, circuit.ui, dir.path(), "walk.qd5", false);
    // The version-5 form keeps the switch the runs go by.
    EXPECT_TRUE(v5->doc.GetUseParser());
    EXPECT_EQ(v5->doc.GetRunCount(), 2);
    // What the old reader made of it goes on through every form, its MODELS
    // members included.
    Through(v5->doc, v5->ui, dir.path(), "again.xml", false);
    Through(v5->doc, v5->ui, dir.path(), "again.qcp", true);
}

// A copy of an XML project in which every number attribute holds, in place
// of its number, one text `spoil(i)` for each attribute (by element, its
// parent and the attribute); `spoiled` gets what was spoiled, as "parent/element@attribute" ->
// text. Texts that read as numbers but are names or typed values are not
// numbers of the form and are left alone, as are `skip` keys.
QByteArray SpoilNumbers(const QByteArray& xml, const std::function<QString(int)>& spoil,
                        const std::set<std::string>& skip, std::map<std::string, QString>& spoiled,
                        const std::string& only = {})
{
    static const std::set<QString> kTexts = {
        "Application", "Caption", "FileName", "FontName", "Icon", "Id", "LinfUnit", "Name", "StationName", "Unit",
        "UseAs", "Value", "Version", "VersionXML", "X", "Y", "ccbm", "ch_id", "ch_unit", "ph", "Expr", "Tau"};
    QXmlStreamReader r(xml);
    QByteArray out;
    QXmlStreamWriter w(&out);
    std::vector<QString> path;
    std::set<std::string> seen;
    while (!r.atEnd()) {
        r.readNext();
        switch (r.tokenType()) {
        case QXmlStreamReader::StartDocument: w.writeStartDocument(); break;
        case QXmlStreamReader::EndDocument: w.writeEndDocument(); break;
        case QXmlStreamReader::StartElement: {
            const QString parent = path.empty() ? QString() : path.back();
            path.push_back(r.name().toString());
            w.writeStartElement(r.name().toString());
            for (const QXmlStreamAttribute& a : r.attributes()) {
                QString value = a.value().toString();
                const std::string key = s(parent + "/" + path.back() + "@" + a.name().toString());
                bool number = false;
                value.toDouble(&number);
                if (number && !kTexts.count(a.name().toString()) && !skip.count(key) && (only.empty() || key == only)) {
                    if (seen.insert(key).second)
                        spoiled[key] = spoil(int(spoiled.size()));
                    value = spoiled[key];
                }
                w.writeAttribute(a.name().toString(), value);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            path.pop_back();
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters: w.writeCharacters(r.text().toString()); break;
        default: break;
        }
    }
    EXPECT_FALSE(r.hasError()) << s(r.errorString());
    return out;
}

// Every number attribute the XML form writes, header and objects alike, read
// from a text no number reads from (a decimal comma, a unit, a number beyond
// a double, a word): the project opens with the value a missing attribute
// takes, and the notice names each, with its text and the value used. Those
// that choose what an element is, or that a project cannot do without, are
// refused instead, naming the attribute. An attribute that joins the form
// joins the walk.
TEST_F(FileFormsWalk, EveryNumberAttributeOfTheXmlFormThatDoesNotReadIsNamed)
{
    Circuit circuit;
    BuildProject(circuit);
    const QByteArray xml = circuit.doc->XmlProjectText(false);
    const auto spoil = [](int i) {
        switch (i % 5) {
        case 0: return QStringLiteral("5,%1E-6").arg(i);
        case 1: return QStringLiteral("%1.5s").arg(i);
        case 2: return QStringLiteral("1e%1").arg(400 + i);
        case 3: return QStringLiteral("-1e%1").arg(400 + i);
        default: return QStringLiteral("abc%1").arg(i);
        }
    };
    // The attributes whose spoiling refuses the element or the project.
    // The attributes whose spoiling refuses the element or the project, and
    // the text each is given.
    const std::map<std::string, std::pair<std::string, QString>> refused = {
        {"project/header@TopLeftX", {"TopLeftX", "1e400"}},
        {"project/header@TopLeftY", {"TopLeftY", "abc"}},
        {"comp_content/node@Kind", {"Kind", "2147483648"}},
        {"comp_content/nonlin@Kind", {"Kind", "abc"}},
        {"comp/XFMR@Freq", {"Freq", "5,0E1"}},
        {"XFMR/core@Type", {"Type", "abc"}},
    };
    // The header writes AutoCode twice, for older readers; this one reads
    // the copy in header_output.
    std::set<std::string> skip = {"header/header_format@AutoCode"};
    for (const auto& [key, how] : refused)
        skip.insert(key);
    std::map<std::string, QString> spoiled;
    const QByteArray bad = SpoilNumbers(xml, spoil, skip, spoiled);
    EXPECT_GT(spoiled.size(), 60u);
    {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        ASSERT_TRUE(doc.ReadXmlProjectText(bad, QStringLiteral("bad.xml"), true)) << s(ui.messages().join("\n"));
        EXPECT_EQ(doc.LastXmlLoad.FailedElements, 0) << s(doc.LastXmlLoad.FailedWhy.join("\n"));
        const QStringList& named = doc.LastXmlLoad.Unconvertible;
        const QString notice = ui.messages().join("\n");
        for (const auto& [key, text] : spoiled) {
            const QString attr = QString::fromStdString(key.substr(key.find('@') + 1));
            const QString written = attr + "=\"" + text + "\"";
            const bool inReport = std::any_of(named.begin(), named.end(), [&](const QString& line) {
                return line.contains(written) && line.endsWith(" used)");
            });
            EXPECT_TRUE(inReport) << key << " = " << s(text) << " is not named";
            EXPECT_TRUE(notice.contains(written)) << key << " = " << s(text) << " is not in the notice";
        }
        // The header took its defaults: 1 us to 1 ms, not a step from the text.
        EXPECT_EQ(doc.Header.DeltaT, 1e-6);
    }
    for (const auto& [key, how] : refused) {
        SCOPED_TRACE(key);
        const auto& [attr, given] = how;
        std::map<std::string, QString> one;
        const QByteArray text = SpoilNumbers(xml, [&](int) { return given; }, {}, one, key);
        if (one.empty())
            continue;  // the walk's project writes no such attribute
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        const bool read = doc.ReadXmlProjectText(text, QStringLiteral("bad.xml"), true);
        EXPECT_TRUE(!read || doc.LastXmlLoad.FailedElements > 0) << "accepted";
        EXPECT_TRUE(ui.messages().join("\n").contains(QString::fromStdString(attr))) << s(ui.messages().join("\n"));
    }
}

// A series of runs needs no Variables: the version-5 form keeps its count, and
// a setting of the runs a form changes is named with both values.
TEST_F(FileFormsWalk, TheVersion5FormKeepsTheRunCountOfASeriesWithoutVariables)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "series.qd5").string());
    Circuit circuit;
    Type(*circuit.Add("RESISTOR", {}), 1);
    circuit.doc->Vars.SetNumSim(3);
    ASSERT_TRUE(circuit.doc->WriteProjectFile(file, false));
    EXPECT_FALSE(circuit.doc->LastSaveLosses.Names(nullptr, QStringLiteral("Runs")))
        << s(circuit.doc->LastSaveLosses.Lines().join("\n"));
    ScriptedUiServices ui;
    CircuitDocument back(ui);
    ASSERT_TRUE(back.OpenProjectFile(file));
    EXPECT_EQ(back.Vars.NumSim(), 3);
}

// The XML form holds a protected component's place and takes its data from
// its library member. One read from that form is written to it again; data
// a file gives it are named as not read; one whose own data the form would
// lose is refused.
TEST_F(FileFormsWalk, AProtectedComponentKeepsOneRuleOnReadingAndWritingXml)
{
    testsupport::TempDir dir;
    const auto path = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    QByteArray xml;
    {
        Circuit circuit;
        TRorazodComp* r = circuit.Add("RESISTOR", {});
        r->Id = QStringLiteral("R1");
        xml = circuit.doc->XmlProjectText(false);
    }
    // Protected by hand, with a value typed into the element.
    const QString text = QString::fromUtf8(xml);
    QString prot = text;
    prot.replace(QStringLiteral("<comp_content"), QStringLiteral("<comp_content Protected=\"true\""));
    ASSERT_NE(prot, text);
    const qsizetype at = prot.indexOf(QStringLiteral("<data "));
    ASSERT_GE(at, 0);
    const qsizetype value = prot.indexOf(QStringLiteral("Value=\""), at) + 7;
    prot.replace(value, prot.indexOf(QLatin1Char('"'), value) - value, QStringLiteral("12345"));

    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    ASSERT_TRUE(doc.ReadXmlProjectText(prot.toUtf8(), path("p.xml"), true));
    ASSERT_EQ(doc.RootList.Count(), 1);
    auto* r = static_cast<TRorazodComp*>(doc.RootList.GetItem(0));
    EXPECT_TRUE(r->IsProtected());
    EXPECT_NE(r->GetDataText(1), QStringLiteral("12345"));
    ASSERT_EQ(doc.LastXmlLoad.ProtectedDataNotRead.size(), 1);
    EXPECT_TRUE(ui.messages().join("\n").contains(QStringLiteral("are protected"))) << s(ui.messages().join("\n"));

    // Read from the form, it is written to it again, and comes back the same.
    ASSERT_TRUE(doc.WriteProjectFile(path("again.xml"), false));
    EXPECT_TRUE(doc.LastSaveLosses.IsEmpty()) << s(doc.LastSaveLosses.Lines().join("\n"));
    ScriptedUiServices ui2;
    CircuitDocument again(ui2);
    ASSERT_TRUE(again.OpenProjectFile(path("again.xml")));
    ASSERT_EQ(again.RootList.Count(), 1);
    EXPECT_TRUE(static_cast<TRorazodComp*>(again.RootList.GetItem(0))->IsProtected());

    // Its own data typed in the window: the form would lose them.
    r->SetDataValue(1, 77);
    try {
        doc.WriteProjectFile(path("lost.xml"), false);
        ADD_FAILURE() << "written";
    } catch (const EModelError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("R1 (RESISTOR) would lose theirs"))) << s(e.message());
    }
    EXPECT_FALSE(fs::exists(dir / "lost.xml"));
}

// MODELS members read from the version-5 form keep the support names that
// form stores; they are the library's members all the same and XML names
// them so. A conversion that cannot name one refuses and names it, in the
// program and in rz-proj, and writes nothing.
TEST_F(FileFormsWalk, MembersFromTheVersion5FormAreNamedInXmlOrTheConversionRefuses)
{
    testsupport::TempDir dir;
    const auto path = [&](const char* name) { return QString::fromStdString((dir / name).string()); };
    {
        Circuit circuit;
        for (const char* m : {"WMETER", "ABC2RMS", "RESISTOR"})
            Type(*circuit.Add(m, {}), 1);
        ASSERT_TRUE(circuit.doc->WriteProjectFile(path("models.qd5"), false));
    }
    ScriptedUiServices ui;
    CircuitDocument v5(ui);
    ASSERT_TRUE(v5.OpenProjectFile(path("models.qd5")));
    ASSERT_EQ(v5.RootList.Count(), 3);
    EXPECT_EQ(s(static_cast<TRorazodComp*>(v5.RootList.GetItem(0))->SupportName), "WMETER.SUP");
    ASSERT_TRUE(v5.WriteProjectFile(path("models.xml"), false));
    {
        ScriptedUiServices again;
        CircuitDocument xml(again);
        ASSERT_TRUE(xml.OpenProjectFile(path("models.xml")));
        EXPECT_TRUE(again.messages().isEmpty()) << s(again.messages().join("\n"));
        ASSERT_EQ(xml.RootList.Count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s(static_cast<TRorazodComp*>(xml.RootList.GetItem(i))->SupportName),
                      std::vector<std::string>({"WMETER", "ABC2RMS", "RESISTOR"})[size_t(i)]);
    }

    // Without the library the members cannot be named.
    CloseLibrary();
    try {
        v5.WriteProjectFile(path("refused.xml"), false);
        ADD_FAILURE() << "an XML file was written without the names of its MODELS members";
    } catch (const EModelError& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find("WMETER at (0, 0)"), std::string::npos) << why;
        EXPECT_NE(why.find("ABC2RMS at (100, 0)"), std::string::npos) << why;
        EXPECT_EQ(why.find("RESISTOR"), std::string::npos) << why;
    }
    EXPECT_FALSE(fs::exists(dir / "refused.xml"));
    OpenLibrary();

    const std::string tool = (testsupport::binaryDir() / "tools" / "rz-proj" / "rz-proj").string();
    std::string log;
    EXPECT_EQ(testsupport::runCommand({tool, "convert", (dir / "models.qd5").string(), (dir / "tool.xml").string()}, &log),
              1);
    EXPECT_NE(log.find("WMETER at (0, 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("ABC2RMS at (100, 0)"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "tool.xml"));
    EXPECT_EQ(testsupport::runCommand({tool, "convert", (dir / "models.qd5").string(), (dir / "tool.xml").string(),
                                       "--library", ArchivePath().string()},
                                      &log),
              0)
        << log;
    EXPECT_TRUE(fs::exists(dir / "tool.xml"));
}

} // namespace

} // namespace file_forms_walk_test
