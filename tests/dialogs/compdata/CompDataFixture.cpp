/*
 * Builds the templates and components that the component data tests work on, and runs a test's
 * script as if it were the user of an open dialog. Plain lists of items and nodes become a
 * template, the template becomes a component in the document's active list, and editing that
 * component leads through freshly registered editors to the script. The general editor and the
 * special dialogs all end in the same logic object, so a script need not know which of them was
 * chosen. Items and nodes are numbered from 1 throughout, while the lists they come from start at
 * 0.
 */
#include "tests/dialogs/compdata/CompDataFixture.h"

#include "model/CompEditors.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace compdatatest {

using namespace rz;

std::unique_ptr<TTemplate> MakeTemplate(int kind, const std::vector<DataDef>& data, const std::vector<NodeDef>& nodes,
                                        bool nonlinear, bool outputEnable)
{
    auto t = std::make_unique<TTemplate>();
    t->Kind = uint8_t(kind);
    t->Nonlinear = nonlinear;
    t->OutputEnable = outputEnable;
    for (size_t i = 0; i < data.size(); ++i) {
        SUPData d;
        d.Name.setText(QString::fromUtf8(data[i].name));
        d.Default = data[i].def;
        d.Min = data[i].min;
        d.Max = data[i].max;
        d.Units.setText(QString::fromUtf8(data[i].unit));
        d.Digits = 10;
        t->SetData(int(i) + 1, d);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        SUPNode n;
        n.Name.setText(QString::fromUtf8(nodes[i].name));
        n.NumPhases = uint8_t(nodes[i].phases);
        n.Kind = 1;
        // Positions run from 1 to 12 and then start over: the twelfth node gets 12, the thirteenth
        // 1 again.
        n.Pos = uint8_t(i % 12 + 1);
        t->SetNode(int(i) + 1, n);
    }
    return t;
}

std::unique_ptr<TTemplate> SatTrafoTemplate(const QString& name)
{
    std::vector<DataDef> data;
    // DataDef holds bare pointers, so the strings need a home while the list is in use. The
    // pointers are taken after the last push_back, since a growing vector could move the strings.
    // MakeTemplate copies the text, so the next call may clear them.
    static std::vector<std::string> names;
    names.clear();
    names.reserve(30);
    for (int i = 1; i <= 24; ++i)
        names.push_back("D" + std::to_string(i));
    for (int i = 0; i < 24; ++i)
        data.push_back({names[size_t(i)].c_str(), 0, 0, 0, ""});
    std::vector<NodeDef> nodes;
    // SATTRAFO1 gets twelve nodes and other names seven; the nodes are three-phase for the exact
    // name SATTRAFO and single-phase otherwise.
    const int count = name == QLatin1String("SATTRAFO1") ? 12 : 7;
    static const char* nodeNames[12] = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "N10", "N11", "N12"};
    for (int i = 0; i < count; ++i)
        nodes.push_back({nodeNames[i], name == QLatin1String("SATTRAFO") ? 3 : 1});
    return MakeTemplate(26, data, nodes, true);
}

std::unique_ptr<TTemplate> DiodeTemplate()
{
    // The order counts, because tests address items by number: KIND is item 1 and ECHO item 15.
    // Entries with just a name take zeros from DataDef.
    return MakeTemplate(47,
                        {{"KIND", 0}, {"VF", 0.7}, {"IH", 0}, {"RON", 0.01}, {"X5"}, {"X6"}, {"ROFF", 1e5},
                         {"IS", 1e-12}, {"UMAX", 1}, {"NPTS", 10}, {"RS", 100}, {"CS", 1e-6}, {"EXPZNO"},
                         {"SNUB"}, {"ECHO"}},
                        {{"A"}, {"K"}}, true);
}

rz::TRorazodComp* Circuit::AddLibrary(const QString& name)
{
    // A static is initialised once, so the library is opened on the first call and later calls
    // check that same result.
    static const bool opened =
        OpenComponentLibrary(QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string()));
    EXPECT_TRUE(opened);
    bool read = false;
    std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name + QStringLiteral(".SUP"), true, read);
    EXPECT_TRUE(read) << name.toStdString();
    return AddTemplate(*t, name);
}

rz::TRorazodComp* Circuit::AddTemplate(const TTemplate& t, const QString& supName)
{
    std::unique_ptr<TRorazodObject> made = CreateObject(ClassOfSupportKind(t.Kind), doc.ActiveList);
    auto* comp = dynamic_cast<TRorazodComp*>(made.get());
    EXPECT_NE(comp, nullptr);
    comp->SupportName = supName;
    comp->ApplyTemplate(t, true, true, true, false);
    // The unique_ptr must let go here, or it would destroy the component on return while the list
    // still pointed to it.
    made.release();
    doc.ActiveList->AddObject(comp);
    return comp;
}

// Writes the project to memory, so that streams taken before and after an edit can be compared
// byte by byte.
QByteArray Circuit::Stream()
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    doc.WriteProjectStream(b, false);
    return b.data();
}

namespace {

class ScriptWindow : public CompDialogWindow {
public:
    ScriptWindow(CompDataFormLogic& l, const std::function<bool(CompDataFormLogic&)>& s) : l_(l), s_(s) {}
    bool Run(TRorazodComp& comp) override { return l_.EditComp(comp, [this] { return s_(l_); }); }

private:
    CompDataFormLogic& l_;
    const std::function<bool(CompDataFormLogic&)>& s_;
};

} // namespace

bool Circuit::Edit(TRorazodComp& comp, CompDataFormLogic& logic,
                   const std::function<bool(CompDataFormLogic&)>& script)
{
    CompEditors& ed = doc.Editors();
    // The editors registered below refer to this call's own logic and script, so those of an
    // earlier Edit are dropped first.
    ed.Clear();
    ed.RegisterGeneral([&](TRorazodComp& copy) { return logic.EditComp(copy, [&] { return script(logic); }); });
    for (CompDialog d : {CompDialog::BranchData, CompDialog::SatTrafoData, CompDialog::DiodeNData})
        ed.RegisterDialog(d, [&] { return std::make_unique<ScriptWindow>(logic, script); });
    return comp.EditData();
}

int RowOf(const CompDataFormLogic& l, const QString& name)
{
    for (size_t r = 0; r < l.DataRows.size(); ++r)
        if (l.DataRows[r].c0 == name)
            return int(r) + 1;
    return 0;
}

} // namespace compdatatest
