/*
 * Takes a snapshot of a circuit in the constructor, then answers the context and owner queries of
 * the copied objects. The header, result folder, stream version, icon setting and Variables are
 * held here; the remaining services are forwarded to the source context, with a fallback when
 * there is none. copyList fills root_ recursively and records each copied component in source_,
 * which SourceOf reads.
 */
#include "model/CircuitCopy.h"

#include "model/CompEditors.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Traversal.h"
#include "model/decorations/File.h"

namespace rz {

TCircuitCopy::TCircuitCopy(const TRorazodCustomList& circuit, const TVariables& vars, UiServices& ui)
    : context_(circuit.Context()), varsOwner_(vars.Owner()), ui_(ui), vars_(ui, this),
      root_(nullptr, true, nullptr, this)
{
    if (context_) {
        header_ = context_->ProjectHeader();
        resultDir_ = context_->ResultDir();
        streamVersion_ = context_->StreamVersion();
        keepsIcons_ = context_->KeepsIcons();
    } else {
        // Editors() dereferences ownEditors_ whenever context_ is null, so this branch must create
        // it.
        ownEditors_ = std::make_unique<CompEditors>();
        if (varsOwner_)
            resultDir_ = varsOwner_->ResultDir();
    }
    // Quietly: nothing watches the copy's Variables.
    vars_.LockChange = true;
    vars_.Assign(vars);
    copyList(circuit, root_);
}

TCircuitCopy::~TCircuitCopy()
{
    // The objects go while the context they reach is whole.
    root_.Clear();
}

// Objects that are neither components nor files are skipped, so positions can shift: component,
// text, file becomes component, file, and the file moves from index 2 to 1.
void TCircuitCopy::copyList(const TRorazodCustomList& from, TRorazodObjectList& into)
{
    for (int i = 0; i < from.Count(); ++i) {
        const TRorazodObject* o = from.GetItem(i);
        if (const TRorazodComp* c = o->AsComp()) {
            TRorazodComp* copy = nullptr;
            if (const auto* g = dynamic_cast<const TRorazodGroup*>(c)) {
                // Made for its new list, so that its members reach the
                // copy's context; the members are copied as the top level.
                auto group = std::make_unique<TRorazodGroup>(&into);
                group->Assign(*g, false);
                copyList(g->Members, group->Members);
                copy = group.get();
                into.AddObject(std::move(group));
            } else {
                std::unique_ptr<TRorazodObject> clone = c->Clone();
                copy = clone->AsComp();
                into.AddObject(std::move(clone));
            }
            // Groups are entered as well as their members, so a group of three plain components
            // adds four to ComponentCount.
            source_.emplace(copy, c);
        } else if (o->Class() == ObjClass::File) {
            into.AddObject(o->Clone());
        }
    }
}

// Looks up by address without reading through `copy`, so null simply comes back. A result from the
// map points into the source circuit and is usable just as long as that component exists there.
const TRorazodComp* TCircuitCopy::SourceOf(const TRorazodComp* copy) const
{
    const auto it = source_.find(copy);
    return it == source_.end() ? copy : it->second;
}

UiServices& TCircuitCopy::Ui() { return context_ ? context_->Ui() : ui_; }

CompEditors& TCircuitCopy::Editors() { return context_ ? context_->Editors() : *ownEditors_; }

FontSpec TCircuitCopy::CaptionFont() const { return context_ ? context_->CaptionFont() : FontSpec(); }

ViewOptions TCircuitCopy::View() const { return context_ ? context_->View() : ViewOptions(); }

QStringList* TCircuitCopy::RunLog() { return context_ ? context_->RunLog() : nullptr; }

TLCCModelMaker* TCircuitCopy::LccModelMaker() { return context_ ? context_->LccModelMaker() : nullptr; }

const TextMeasurer* TCircuitCopy::Measurer() const { return context_ ? context_->Measurer() : nullptr; }

// Without an owner of the source Variables the line is dropped.
void TCircuitCopy::addRunMessage(const QString& line)
{
    if (varsOwner_)
        varsOwner_->addRunMessage(line);
}

bool TCircuitCopy::attachedFileContent(const QString& fileName, QString& content) const
{
    return FindAttachedFileContent(const_cast<TRorazodObjectList&>(root_), fileName, content);
}

QStringList TCircuitCopy::variableReferenceNames() const
{
    return VariableReferenceNames(root_);
}

} // namespace rz
