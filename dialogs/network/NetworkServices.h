#pragma once
// What the source, probe and line dialogs hand to other parts of the
// program: the fit of a surge source's internal parameters, and the
// line/cable components, which the dialogs reach only through LccLink.
#include <QString>

#include <memory>

namespace rz {

class TRorazodComp;
class UiServices;

// Fits the internal parameters of a "HEIDLERF", "TWOEXPF" or "STANDLERF"
// source to its front time and time to half value; with `report`, an
// inaccurate fit is shown to the user.
class SurgeFitter {
public:
    virtual ~SurgeFitter() = default;
    virtual void FitSurgeParameters(TRorazodComp& source, bool report) = 0;
};

// One line/cable component as the reference dialog sees it.
class LccView {
public:
    virtual ~LccView() = default;
    virtual bool Template() const = 0;
    virtual void SetTemplate(bool v) = 0;
    virtual bool Embed() const = 0;
    virtual void SetEmbed(bool v) = 0;
    virtual bool InternalLCC() const = 0;
    virtual void SetInternalLCC(bool v) = 0;
    virtual bool InheritFreq() const = 0;
    virtual void SetInheritFreq(bool v) = 0;
    virtual bool InheritRho() const = 0;
    virtual void SetInheritRho(bool v) = 0;
    virtual bool LengthInIcon() const = 0;
    virtual void SetLengthInIcon(bool v) = 0;
    virtual QString UseAs() const = 0;
    virtual void SetUseAs(const QString& name) = 0;
    virtual bool Regenerate() const = 0;
    virtual void SetRegenerate(bool v) = 0;
    // "m", or "km" or "mile" for an overhead line by its metric flag.
    virtual QString LengthUnitText() const = 0;
    // The line/cable data and the imported matrix data become copies of
    // those of `source`.
    virtual void CopyLineData(const LccView& source) = 0;
};

// Finds the line/cable side of a component; null for any other component.
class LccLink {
public:
    virtual ~LccLink() = default;
    virtual std::unique_ptr<LccView> Of(TRorazodComp& comp) const = 0;
};

struct NetworkServices {
    SurgeFitter* Surge = nullptr;
    const LccLink* Lcc = nullptr;
};

} // namespace rz
