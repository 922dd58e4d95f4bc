#pragma once
// A source (kinds 5 and 34). The harmonic source of kind 34 has a dialog of
// its own; the kind is looked at when the dialog opens, since a source may
// change kind with a new support file.
//
// Three surge sources ("HEIDLERF", "TWOEXPF", "STANDLERF") are given by the
// user as a front time and a time to half value; the waveform parameters the
// engine needs are fitted to them here.
#include "model/ComponentKind.h"
#include "model/components/CompClass.h"

#include <functional>

namespace rz {

class TRorazodSource : public TCompClass<TRorazodSource, TRorazodComp, ObjClass::Source> {
public:
    using TCompClass::TCompClass;
    void UpdateIcon() override;
    bool EditData() override
    {
        return RunCompDialog(*this, Kind == ckHarmonicSource ? CompDialog::HFSSourceData : CompDialog::SourceData);
    }

    // Fits before every run a surge source whose last data value rounds to
    // 1: what the file holds may be the fit of other times (a project saved
    // before the times were changed, a file edited by hand). The run gate
    // refuses the times no fit meets, for either Fitting setting.
    bool PrepareRun(const QString& folder, int runNumber, bool force, bool messages) override;

    // The waveform of the support name.
    int Waveform() const;
    double TimeAtLevel(int waveform, double level, double x1, double x2) const;
    // The objective: squared relative errors of the front time and the time
    // to half value by the source's front-time definition.
    double ShapeError(double x1, double x2) const;
    // The front-time definition (0, 10, 30 or 50): the item before the
    // start time.
    int DefinitionCode() const;
    // The objective and its central-difference gradient; x and g 1-based.
    void FitCost(const std::vector<double>& x, double& f, std::vector<double>& g) const;
    // Fits and stores the parameters. False only when `messages` is set and
    // the fit failed (the user is told why). `stop` is asked between the
    // minimiser's steps; true ends the fit as interrupted by the user.
    bool FitSurgeParameters(bool messages, const std::function<bool()>& stop = {});

    // What the last fit ended with: the minimiser's code and objective.
    int LastFitCode = 0;
    double LastFitObjective = 0;
};

} // namespace rz
