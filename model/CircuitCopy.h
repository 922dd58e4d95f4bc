#pragma once
// A circuit as it stood at one moment, for work that goes on while the user
// edits the drawing: the later simulations of a series are built from it,
// so that every simulation is of the circuit the user ran.
//
// It holds what a run is built from: the components (groups with their
// members), the attached files the Variables read, its own Variables and
// project header. Connections, texts, shapes, pictures and plots are the
// drawing's alone and are left out. What the objects reach beyond those
// (the user-interface services, the component editors, the model maker)
// is the source circuit's, which must outlive the copy.
#include "model/CircuitContext.h"
#include "model/Objects.h"
#include "model/ProjectHeader.h"
#include "model/Variables.h"

#include <memory>
#include <unordered_map>

namespace rz {

class TRorazodComp;

class TCircuitCopy : public CircuitContext, public VariablesOwner {
public:
    // Copies `circuit` with `vars` and the project header of the circuit's
    // context (the defaults without one); `ui` serves a circuit without a
    // context.
    TCircuitCopy(const TRorazodCustomList& circuit, const TVariables& vars, UiServices& ui);
    ~TCircuitCopy() override;
    TCircuitCopy(const TCircuitCopy&) = delete;
    TCircuitCopy& operator=(const TCircuitCopy&) = delete;

    TRorazodObjectList& Root() { return root_; }
    const TRorazodObjectList& Root() const { return root_; }
    TVariables& Vars() { return vars_; }
    // The component of the source circuit `copy` was made from; `copy`
    // itself when it is none of the copy's.
    const TRorazodComp* SourceOf(const TRorazodComp* copy) const;
    int ComponentCount() const { return static_cast<int>(source_.size()); }

    // --- CircuitContext ---
    TVariables& Variables() override { return vars_; }
    TProjectHeader& ProjectHeader() override { return header_; }
    QString ResultDir() const override { return resultDir_; }
    UiServices& Ui() override;
    CompEditors& Editors() override;
    FontSpec CaptionFont() const override;
    ViewOptions View() const override;
    QStringList* RunLog() override;
    uint16_t StreamVersion() const override { return streamVersion_; }
    bool KeepsIcons() const override { return keepsIcons_; }
    TLCCModelMaker* LccModelMaker() override;
    const TextMeasurer* Measurer() const override;

    // --- VariablesOwner ---
    void addRunMessage(const QString& line) override;
    bool attachedFileContent(const QString& fileName, QString& content) const override;
    QStringList variableReferenceNames() const override;

private:
    void copyList(const TRorazodCustomList& from, TRorazodObjectList& into);

    CircuitContext* context_;        // of the source circuit; may be null
    VariablesOwner* varsOwner_;      // of the source Variables; may be null
    UiServices& ui_;
    std::unique_ptr<CompEditors> ownEditors_; // for a source without a context
    TProjectHeader header_;
    QString resultDir_;
    uint16_t streamVersion_ = 0x0705;
    bool keepsIcons_ = true;
    TVariables vars_;
    TRorazodObjectList root_;
    std::unordered_map<const TRorazodComp*, const TRorazodComp*> source_;
};

} // namespace rz
