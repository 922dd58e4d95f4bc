#pragma once
// A circuit without a window: its own Variables, header, scripted answers,
// component editors and top list.
#include "model/ProjectHeader.h"
#include "services/DrawTypes.h"
#include "services/ScriptedUiServices.h"
#include "model/CompEditors.h"
#include "model/Components.h"
#include "model/Variables.h"

#include <ostream>

namespace rz {

inline void PrintTo(const Rgba& c, std::ostream* os)
{
    *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

} // namespace rz

namespace rz::test {

class TestCircuit : public CircuitContext, public VariablesOwner {
public:
    ScriptedUiServices ui;
    TVariables vars{ui, this};
    TProjectHeader header;
    CompEditors editors;
    ViewOptions view;
    TRorazodObjectList list{nullptr, true, nullptr, this};

    TVariables& Variables() override { return vars; }
    TProjectHeader& ProjectHeader() override { return header; }
    QString ResultDir() const override { return QStringLiteral("/tmp/"); }
    UiServices& Ui() override { return ui; }
    CompEditors& Editors() override { return editors; }
    FontSpec CaptionFont() const override { return {}; }
    ViewOptions View() const override { return view; }
    // What measures texts outside a drawing; a Gui test gives the window's.
    const TextMeasurer* measurer = nullptr;
    const TextMeasurer* Measurer() const override { return measurer; }

    void addRunMessage(const QString&) override {}
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }

    void setVariables(const QString& text)
    {
        vars.SetText(text);
        vars.SetNumSim(1);
        vars.Evaluate(1, false, -1, -1);
    }

    // A component in this circuit's top list.
    TRorazodComp* addComp(ObjClass cls = ObjClass::Comp)
    {
        auto* c = new TRorazodComp(cls, &list);
        list.AddObject(c);
        return c;
    }
};

} // namespace rz::test
