/*
 * Lets the reference dialog read and change a line/cable component through the LccView interface.
 * The link checks the component's class and wraps a match in a view, which passes each call
 * straight on to the component and keeps no values itself.
 */
#include "dialogs/network/gui/LccComponentLink.h"

#include "linecable/model/LCCComponent.h"

namespace rz {

namespace {

class ComponentLccView final : public LccView {
public:
    explicit ComponentLccView(TRorazodLCC& lcc) : lcc_(lcc) {}

    bool Template() const override { return lcc_.Template; }
    void SetTemplate(bool v) override { lcc_.Template = v; }
    bool Embed() const override { return lcc_.Embed; }
    void SetEmbed(bool v) override { lcc_.Embed = v; }
    bool InternalLCC() const override { return lcc_.InternalLCC; }
    void SetInternalLCC(bool v) override { lcc_.InternalLCC = v; }
    bool InheritFreq() const override { return lcc_.InheritFreq; }
    void SetInheritFreq(bool v) override { lcc_.InheritFreq = v; }
    bool InheritRho() const override { return lcc_.InheritRho; }
    void SetInheritRho(bool v) override { lcc_.InheritRho = v; }
    bool LengthInIcon() const override { return lcc_.LengthInIcon; }
    void SetLengthInIcon(bool v) override { lcc_.LengthInIcon = v; }
    QString UseAs() const override { return lcc_.UseAs.text(); }
    void SetUseAs(const QString& name) override { lcc_.UseAs.setText(name); }
    bool Regenerate() const override { return lcc_.NeedsUpdate; }
    void SetRegenerate(bool v) override { lcc_.NeedsUpdate = v; }
    // The length is in metres unless LineCablePipe is 1; only then does MetricUnit choose between
    // km and mile.
    QString LengthUnitText() const override
    {
        if (lcc_.LCCData.LineCablePipe != 1)
            return QStringLiteral("m");
        return lcc_.LCCData.MetricUnit ? QStringLiteral("km") : QStringLiteral("mile");
    }
    // Does nothing when the source is another kind of view or a view of this same component, so
    // Assign never copies an object onto itself.
    void CopyLineData(const LccView& source) override
    {
        if (const auto* s = dynamic_cast<const ComponentLccView*>(&source); s && &s->lcc_ != &lcc_) {
            lcc_.LCCData.Assign(s->lcc_.LCCData);
            lcc_.MatrixData.Assign(s->lcc_.MatrixData);
        }
    }

private:
    // The view does not own the component, which must outlive it.
    TRorazodLCC& lcc_;
};

class ComponentLccLink final : public LccLink {
public:
    // A component of another class gives null, which the caller has to check for.
    std::unique_ptr<LccView> Of(TRorazodComp& comp) const override
    {
        auto* lcc = dynamic_cast<TRorazodLCC*>(&comp);
        return lcc ? std::make_unique<ComponentLccView>(*lcc) : nullptr;
    }
};

} // namespace

const LccLink& LineCableComponentLink()
{
    static const ComponentLccLink link;
    return link;
}

} // namespace rz
