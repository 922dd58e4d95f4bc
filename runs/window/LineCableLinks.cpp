/*
 * Lets the deck writer and the built-in solver read one line/cable component, each through its own
 * interface. The writer gets a small wrapper, made anew at each request, that forwards its
 * questions; the solver gets the component itself, which converts its section record and model
 * text into members and returns references to them. Both views rely on calls that install the
 * hooks and register the class.
 */
#include "runs/window/LineCableLinks.h"

#include "deck/UserDefined.h"
#include "deck/ZodFile.h"
#include "model/ObjectKinds.h"

namespace rz {

namespace {

// Keeps only a reference, so it must not outlive the component it wraps.
class DeckSection final : public TDeckLineCable {
public:
    explicit DeckSection(TRorazodLCC& lcc) : lcc_(lcc) {}

    bool Template() const override { return lcc_.Template; }
    bool Embed() const override { return lcc_.Embed; }
    QString UseAs() const override { return lcc_.UseAs.text(); }
    TDeckLCCData GetLCCData() const override { return TDeckLCCData{lcc_.LCCData.ModelType}; }
    QString ModelFailure() const override { return lcc_.ModelFailure; }
    bool GetNodeNames(int32_t& dummyCounter, QByteArray& text) override
    {
        // The counter passes through a local of the type the component takes, and is copied back
        // even when the call fails.
        int counter = dummyCounter;
        const bool ok = lcc_.GetNodeNames(counter, text, nullptr);
        dummyCounter = counter;
        return ok;
    }
    int EgmStruckPhase(double i, double a, double b, double k, double x) override
    {
        return lcc_.EgmStruckPhase(i, a, b, k, x);
    }

private:
    TRorazodLCC& lcc_;
};

std::unique_ptr<TRorazodObject> makeRunLineCable(TRorazodCustomList* ownerList)
{
    return std::make_unique<TRunLineCable>(ownerList);
}

} // namespace

std::unique_ptr<TDeckLineCable> DeckLineCableOf(TRorazodComp& c)
{
    auto* lcc = dynamic_cast<TRorazodLCC*>(&c);
    return lcc ? std::make_unique<DeckSection>(*lcc) : nullptr;
}

void InstallLineCableWriters(TCardWriters& w)
{
    w.LineCable = DeckLineCableOf;
    w.ShareLineCableModel = [](TZodFile& z, TRorazodComp& c) { return ShareLineCableModel(z.LCCList, c); };
    w.UlmLineCable = UlmLineCable;
}

std::unique_ptr<TRorazodObject> TRunLineCable::Clone() const
{
    auto copy = std::make_unique<TRunLineCable>(OwnerList);
    copy->Assign(*this);
    return copy;
}

const TSectionData& TRunLineCable::GetLCCData() const
{
    // Each call overwrites the member, so a reference kept from an earlier call shows the new
    // values too.
    section_ = LCCData.ToSectionRecord();
    return section_;
}

const std::string& TRunLineCable::ModelText() const
{
    modelText_ = DataString.toStdString();
    return modelText_;
}

std::string TRunLineCable::GetPhaseNodeName(int i, bool atStart) const
{
    QString name;
    if (!TRorazodLCC::GetPhaseNodeName(i, atStart, name))
        return {};
    return name.trimmed().toStdString();
}

void TRunLineCable::CopyModelFrom(const solver::TLineCableComp& other)
{
    if (const auto* o = dynamic_cast<const TRorazodLCC*>(&other))
        CopyModel(*o);
}

void RegisterRunLineCableClass()
{
    // The plain class is registered first, so that the maker set next takes its place.
    RegisterLCCClass();
    RegisterObjectMaker(ObjClass::LCC, &makeRunLineCable);
}

} // namespace rz
