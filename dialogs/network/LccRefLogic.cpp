/*
 * Loads and stores a reference to an LCC template. Loading gathers the templates of the circuit
 * and finds the one whose name equals the component's Id; a later choice copies that template's
 * line data straight into the edited component. Storing writes the flags back and then decides, by
 * comparison with the opened object and with the copy taken at load, whether the generated data
 * must be made anew.
 */
#include "dialogs/network/LccRefLogic.h"

#include "editor/CircuitDocument.h"
#include "model/CompEditors.h"
#include "model/Components.h"
#include "model/Traversal.h"

namespace rz {

void LccRefDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    CompDataFormLogic::LoadForm(withData, withNodes);
    loaded_ = c.Clone();
    Templates.clear();
    auto* doc = dynamic_cast<CircuitDocument*>(c.Context());
    // Without a circuit document or a link the list stays empty, and the text below then reports
    // that there is no template.
    if (doc && link_) {
        TCompScan scan(doc->RootList);
        while (TRorazodComp* t = scan.Next()) {
            const std::unique_ptr<LccView> v = link_->Of(*t);
            if (v && v->Template() && !t->IsHidden())
                Templates.push_back({t->Id, t});
        }
    }
    const std::unique_ptr<LccView> self = link_ ? link_->Of(c) : nullptr;
    TemplateLoading = true;
    TemplateIndex = -1;
    // The first match wins when several templates share a name; with no match the index stays -1.
    for (size_t i = 0; i < Templates.size(); ++i)
        if (Templates[i].Name == c.Id) {
            TemplateIndex = int(i);
            break;
        }
    TemplateText = TemplateIndex >= 0 ? Templates[size_t(TemplateIndex)].Name : QString();
    if (self && !DataRows.empty())
        DataRows[0].c1 = self->LengthUnitText();
    if (Templates.empty())
        TemplateText = QStringLiteral("ERROR: No Template");
    if (self) {
        UseAs = self->UseAs();
        InheritFreq = self->InheritFreq();
        InheritRho = self->InheritRho();
        LengthInIcon = self->LengthInIcon();
    }
    SinglePhase = c.SinglePhaseIcon;
    Caption = QStringLiteral("Reference to LCC template: ") + KindKey;
    TemplateLoading = false;
    // Going through EmbedClick also sets UseAsVisible, so the two flags can't disagree after
    // loading. Without a view the reference counts as not embedded.
    EmbedClick(self && self->Embed());
}

void LccRefDataFormLogic::EmbedClick(bool checked)
{
    Embed = checked;
    UseAsVisible = !checked;
}

void LccRefDataFormLogic::TemplateChange(int index)
{
    // TemplateLoading keeps a list that is being filled from copying template data over the
    // component.
    if (TemplateLoading || index < 0 || index >= int(Templates.size()) || !link_)
        return;
    TemplateIndex = index;
    TemplateText = Templates[size_t(index)].Name;
    TRorazodComp& c = *EditedComp;
    const std::unique_ptr<LccView> self = link_->Of(c);
    const std::unique_ptr<LccView> tmpl = link_->Of(*Templates[size_t(index)].Comp);
    if (!self || !tmpl)
        return;
    if (!DataRows.empty())
        DataRows[0].c1 = tmpl->LengthUnitText();
    self->CopyLineData(*tmpl);
    self->SetInternalLCC(tmpl->InternalLCC());
    self->SetRegenerate(true);
    // The stored text belongs to the previous template's data, so it is dropped along with the
    // request to regenerate.
    c.DataString.clear();
}

bool LccRefDataFormLogic::StoreForm()
{
    TRorazodComp& c = *EditedComp;
    const bool result = CompDataFormLogic::StoreForm();
    const std::unique_ptr<LccView> self = link_ ? link_->Of(c) : nullptr;
    c.Id = TemplateText;
    c.SinglePhaseIcon = SinglePhase;
    if (self) {
        self->SetTemplate(false);
        self->SetEmbed(Embed);
        // Longer text is cut to its first 12 characters.
        self->SetUseAs(UseAs.left(kUseAsLength));
        self->SetInheritFreq(InheritFreq);
        self->SetInheritRho(InheritRho);
        self->SetLengthInIcon(LengthInIcon);
    }
    c.UpdateIcon();
    CircuitContext* ctx = c.Context();
    const TRorazodComp* opened = ctx ? ctx->Editors().Opened() : nullptr;
    // The references are counted when the Variables are next evaluated, so
    // the items are looked at as well.
    bool variables = c.UsesVariables(false);
    for (int i = 1; i <= c.DataCount() && !variables; ++i)
        variables = c.IsDataVariable(i);
    // Equality with either copy is enough to keep DataString. A component that uses variables
    // counts as changed even when both copies match, since equal texts may stand for new values.
    const bool unchanged =
        !variables && ((opened && opened->SameAs(c)) || (loaded_ && loaded_->SameAs(c)));
    if (!unchanged) {
        c.DataString.clear();
        if (self)
            self->SetRegenerate(true);
    }
    return result;
}

} // namespace rz
