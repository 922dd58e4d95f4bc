/*
 * Answers text prompts from a queue and runs the compress dialog's logic against a real document,
 * without widgets. The constructor ties the dialog's accept and cancel callbacks to the document,
 * so a dialog opened by compressing a selection reports its outcome to that same document.
 */
#include "tests/dialogs/groups/GroupsFixture.h"

#include "model/Components.h"
#include "model/Groups.h"

namespace groupstest {

using namespace rz;

bool ScriptedInput::GetInput(const QString& header, int maxLen, QString& ret)
{
    headers << header;
    lengths.push_back(maxLen);
    if (answers.empty())
        return false;
    const QString a = answers.front();
    answers.pop_front();
    if (a.isNull())
        return false;
    // The cut to maxLen comes before the comparison, so a text that differs from ret past the
    // limit counts as unchanged and returns false.
    const QString typed = a.left(maxLen);
    if (!InputAccepted(true, ret, typed))
        return false;
    ret = typed;
    return true;
}

GroupCircuit::GroupCircuit()
{
    doc.Services = &services;
    compress.OnAccept = [this](TRorazodGroup& g, bool r) { doc.CompressAccepted(g, r); };
    compress.OnCancel = [this](TRorazodGroup& g, bool r) { doc.CompressCancelled(g, r); };
    // The library holds the group every new group starts from.
    AddLibrary(QStringLiteral("RESISTOR"));
    doc.RootList.Clear();
}

TRorazodComp* GroupCircuit::Add(int kind, const std::vector<compdatatest::DataDef>& data,
                                const std::vector<compdatatest::NodeDef>& nodes, QPoint pos, const QString& sup)
{
    auto t = compdatatest::MakeTemplate(kind, data, nodes);
    TRorazodComp* c = AddTemplate(*t, sup);
    c->Pos = pos;
    return c;
}

void GroupCircuit::Compress(const std::vector<TRorazodComp*>& members)
{
    doc.SelectList.Clear();
    for (TRorazodComp* m : members)
        doc.SelectList.Add(m);
    doc.CompressSelection();
}

} // namespace groupstest
