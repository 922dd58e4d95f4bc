/*
 * Hands the dialogs a line/cable view whose getters and setters work straight on the component's
 * record in the fixture's map, so that what is set outlives the view and shows in the next one
 * made for the same component.
 */
#include "tests/dialogs/sources_lines/NetworkFixture.h"

namespace networktest {

using namespace rz;

namespace {

class View : public LccView {
public:
    explicit View(LccState& s) : s_(s) {}
    bool Template() const override { return s_.Template; }
    void SetTemplate(bool v) override { s_.Template = v; }
    bool Embed() const override { return s_.Embed; }
    void SetEmbed(bool v) override { s_.Embed = v; }
    bool InternalLCC() const override { return s_.Internal; }
    void SetInternalLCC(bool v) override { s_.Internal = v; }
    bool InheritFreq() const override { return s_.Freq; }
    void SetInheritFreq(bool v) override { s_.Freq = v; }
    bool InheritRho() const override { return s_.Rho; }
    void SetInheritRho(bool v) override { s_.Rho = v; }
    bool LengthInIcon() const override { return s_.LengthInIcon; }
    void SetLengthInIcon(bool v) override { s_.LengthInIcon = v; }
    QString UseAs() const override { return s_.UseAs; }
    void SetUseAs(const QString& name) override { s_.UseAs = name; }
    bool Regenerate() const override { return s_.Regenerate; }
    void SetRegenerate(bool v) override { s_.Regenerate = v; }
    QString LengthUnitText() const override { return s_.Unit; }
    void CopyLineData(const LccView& source) override
    {
        // The cast is unchecked, so the source must be another View. The line data and its unit
        // travel together; the flags and UseAs stay as they were.
        const auto& o = static_cast<const View&>(source).s_;
        s_.LineData = o.LineData;
        s_.Unit = o.Unit;
    }

private:
    LccState& s_;
};

} // namespace

std::unique_ptr<LccView> FakeLcc::Of(TRorazodComp& comp) const
{
    if (comp.Kind != 37 && comp.Kind != 53)
        return nullptr;
    // The first request for a component creates its default record. Map elements stay put when
    // others are added, so the view's reference holds while the fixture lives.
    return std::make_unique<View>(states_[&comp]);
}

} // namespace networktest
