#pragma once
// A circuit for the group dialogs' tests: the compress dialog's logic as the
// document's services, and scripted answers for its input box.
#include "dialogs/groups/CompressLogic.h"
#include "dialogs/groups/SelectLogic.h"
#include "tests/dialogs/compdata/CompDataFixture.h"

#include <deque>

namespace groupstest {

// Answers of the rename box, in order; a null text cancels.
struct ScriptedInput : rz::TextInput {
    std::deque<QString> answers;
    QStringList headers;
    std::vector<int> lengths;
    bool GetInput(const QString& header, int maxLen, QString& ret) override;
};

struct DialogServices : rz::EditorServices {
    rz::CompressFormLogic& compress;
    int compiles = 0;
    explicit DialogServices(rz::CompressFormLogic& l) : compress(l) {}
    void CompileCircuit(rz::TRorazodObjectList&) override { ++compiles; }
    bool GroupDialogVisible() const override { return compress.Visible; }
    void PickComponent(rz::TRorazodComp& comp) override { compress.PickComponent(comp); }
    void OpenGroup(rz::TRorazodGroup& group, bool recompress) override { compress.OpenGroup(group, recompress); }
};

// A document with the compress dialog wired as the program wires it.
struct GroupCircuit : compdatatest::Circuit {
    ScriptedInput input;
    rz::CompressFormLogic compress{ui, input};
    DialogServices services{compress};
    GroupCircuit();
    // A component of `kind` with these items and nodes, at `pos`.
    rz::TRorazodComp* Add(int kind, const std::vector<compdatatest::DataDef>& data,
                          const std::vector<compdatatest::NodeDef>& nodes, QPoint pos, const QString& sup);
    // Selects the components and compresses them; the dialog is open after it.
    void Compress(const std::vector<rz::TRorazodComp*>& members);
};

} // namespace groupstest
