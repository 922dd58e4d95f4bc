// The line/cable data dialog's show, hide and enable rules, as a table over
// system type, "Cable Constants", internal calculation and model type, and
// the rules of the single boxes; the fitting tables and their ranges.
#include "linecable/dialogs/FittingTables.h"
#include "linecable/dialogs/LccFormRules.h"
#include "model/Variables.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <cstring>

using namespace rz;

namespace {

// The controls a view shows or enables, by short names, in a fixed order.
QString Shown(const TLccFormView& v)
{
    // Some names stand for several flags and appear only when all of them are on, as "MoM" does
    // for its three. The order here is the order of the words in the table below, so a new entry
    // must go at the same place in both.
    const std::pair<const char*, bool> flags[] = {
        {"Pipe", v.gbPipe},           {"Snaking", v.SnakingBox},     {"AddGC", v.AddGBox && v.AddCBox},
        {"Line", v.LinePanels},       {"Cable", v.CablePanels},      {"Import", v.ImportPanels},
        {"SRho", v.SRhoEnabled},      {"Noda", v.NodaEnabled},       {"Semlyen", v.SemlyenEnabled},
        {"ULM", v.UlmEnabled},        {"Grounds", v.GroundsEnabled}, {"CCen", v.CableConstantsEnabled},
        {"Run", v.RunBtn},            {"MoM", v.gbMoM && v.cbPollaczek && v.cbGroundCap},
        {"ModelData", v.ModelDataGrp}, {"BergCP", v.Bergeron_CP},    {"PiCC", v.Pi_CCPanel},
        {"PiLine", v.Pi_LinePanel},   {"FreqDep", v.FreqDep_Panel},  {"FreqSS", v.FreqSS},
        {"PipeGnd", v.cbPipeGroundVisible}, {"PipeCG", v.PipeCondVisible && v.PipeCapVisible},
    };
    QStringList out;
    for (const auto& [name, on] : flags)
        if (on)
            out << QString::fromLatin1(name);
    // The "G" and "C" boxes and the pipe's G and C edits go together here.
    EXPECT_EQ(v.AddGBox, v.AddCBox);
    // "PipeCG" is about visibility only; whether the two edits are enabled is checked in the test
    // of the single boxes.
    EXPECT_EQ(v.PipeCondVisible, v.PipeCapVisible);
    return out.join(u' ');
}

} // namespace

TEST(lcc_dialog_rules, TableOverSystemCableConstantsInternalAndModel)
{
    using T = TLccSysType;
    using M = TLccModelType;
    // The first four fields are the input state, the rest the expected view. The settled type and
    // ccChecked are separate from t and cc because the rules may change what was stored. The
    // entries are 4 in the rows with internal calculation and 3 in the others.
    struct Row {
        T t;
        bool cc, ic;
        M m;
        const char* shown;
        T settled;
        bool ccChecked;
        int entries, fittingRows;
        const char* freqLabel;
    };
    // Where "Cable Constants" stays checked, "Grounds" and "PipeGnd" replace "AddGC" and "PipeCG",
    // and "Snaking" remains only for a pipe. Internal calculation removes "CCen" and "Run" and
    // brings "ULM" and "MoM". A chosen model is kept even when its button is disabled: the Noda
    // rows without the word "Noda" still show 9 fitting rows.
    const Row rows[] = {
        {T::OverheadLine, false, false, M::Bergeron, "Snaking AddGC Line SRho Noda Semlyen CCen Run FreqSS PipeCG",
         T::OverheadLine, false, 3, 0, ""},
        {T::OverheadLine, true, false, M::PI,
         "Line SRho Noda Semlyen Grounds CCen Run ModelData PiLine FreqSS PipeGnd", T::OverheadLine, true, 3, 0, ""},
        // Noda, then internal calculation: Noda and Semlyen off, ULM on.
        {T::OverheadLine, false, true, M::Noda, "Snaking AddGC Line SRho ULM MoM ModelData FreqDep PipeCG",
         T::OverheadLine, false, 4, 9, "Freq. veloc. [Hz]"},
        {T::SingleCore, true, false, M::Noda, "Cable SRho Semlyen Grounds CCen Run ModelData FreqDep PipeGnd",
         T::SingleCore, true, 3, 9, "Freq. veloc. [Hz]"},
        // Internal calculation unchecks "Cable Constants".
        {T::SingleCore, true, true, M::ULM, "Snaking AddGC Cable SRho ULM MoM ModelData FreqDep FreqSS PipeCG",
         T::SingleCore, false, 4, 9, "Freq. veloc. [Hz]"},
        {T::Pipe, false, false, M::Bergeron,
         "Pipe Snaking AddGC Cable SRho Noda Semlyen CCen Run ModelData BergCP FreqSS PipeCG", T::Pipe, false, 3, 0, ""},
        {T::Pipe, true, false, M::PI, "Pipe Snaking Cable SRho Semlyen Grounds CCen Run ModelData PiCC FreqSS PipeGnd",
         T::Pipe, true, 3, 0, ""},
        {T::Pipe, false, false, M::Semlyen,
         "Pipe Snaking AddGC Cable SRho Noda Semlyen CCen Run ModelData FreqDep FreqSS PipeCG", T::Pipe, false, 3, 30,
         "Freq. matrix [Hz]"},
        {T::MatrixImport, false, true, M::JMarti, "Snaking AddGC Import ULM MoM ModelData FreqDep FreqSS PipeCG",
         T::MatrixImport, false, 4, 19, "Freq. matrix [Hz]"},
        // A matrix import stored without internal calculation opens on
        // "Overhead Line".
        {T::MatrixImport, true, false, M::Noda,
         "Line SRho Noda Semlyen Grounds CCen Run ModelData FreqDep PipeGnd", T::OverheadLine, true, 3, 9,
         "Freq. veloc. [Hz]"},
    };
    for (const Row& r : rows) {
        // The inputs are printed with each failure, as the rows have no names; the enums are cast
        // to int to be streamed.
        SCOPED_TRACE(testing::Message() << int(r.t) << " cc " << r.cc << " ic " << r.ic << " m " << int(r.m));
        // Only the four table inputs are set, so the expected words also depend on the defaults of
        // the other state fields.
        TLccFormState s;
        s.SysType = r.t;
        s.CableConstants = r.cc;
        s.InternalCalc = r.ic;
        s.ModelType = r.m;
        const TLccFormView v = LccFormRules(s);
        EXPECT_EQ(Shown(v).toStdString(), r.shown);
        // This differs from the input only for the matrix import without internal calculation,
        // which settles on the overhead line.
        EXPECT_EQ(v.SysType, r.settled);
        // This differs from the input only in the single core row that has both boxes set, where
        // internal calculation wins.
        EXPECT_EQ(v.CableConstantsChecked, r.ccChecked);
        EXPECT_EQ(v.SysTypeEntries, r.entries);
        // The counts match the table sizes checked in the last test, such as 19 for JMarti and 30
        // for Semlyen; Bergeron and PI have none.
        EXPECT_EQ(v.FittingRows, r.fittingRows);
        EXPECT_EQ(v.FreqMatrixLabel.toStdString(), r.freqLabel);
    }
}

TEST(lcc_dialog_rules, LabelsPipeAndSingleBoxes)
{
    TLccFormState s;
    s.Metric = false;
    EXPECT_EQ(LccFormRules(s).LengthLabel, "Length [mile]");
    s.Metric = true;
    EXPECT_EQ(LccFormRules(s).LengthLabel, "Length [km]");
    EXPECT_EQ(LccFormRules(s).PosLabel1, "&Vertical [m]");
    s.SysType = TLccSysType::SingleCore;
    // Metric is off again, which gave miles above; a single core system must show metres all the
    // same.
    s.Metric = false;
    EXPECT_EQ(LccFormRules(s).LengthLabel, "Length [m]");
    s.SysType = TLccSysType::Pipe;
    TLccFormView v = LccFormRules(s);
    // A pipe system places its cables by distance and angle, so both position labels change. The
    // ampersand marks the shortcut letter in Qt label texts.
    EXPECT_EQ(v.PosLabel1, "&Distance [m]");
    EXPECT_EQ(v.PosLabel2, "A&ngle [deg]");
    EXPECT_TRUE(v.cbPipeInf && v.LocGrpEnabled && v.ePipeR3 && v.cbPipeGroundEnabled);
    // The pipe's G and C edits start disabled because AddG and AddC are still off.
    EXPECT_FALSE(v.PipeCondEnabled || v.PipeCapEnabled);

    // An infinitely thick pipe: surface location, no outer radius, no pipe
    // grounding; the pipe's G and C follow their boxes only without it.
    s.AddG = true;
    s.AddC = true;
    EXPECT_TRUE(LccFormRules(s).PipeCondEnabled && LccFormRules(s).PipeCapEnabled);
    // AddG and AddC stay set, so the edits going off below is the work of the infinite pipe alone.
    s.PipeInfinite = true;
    v = LccFormRules(s);
    EXPECT_TRUE(v.LocGrpSurfaceForced);
    EXPECT_FALSE(v.LocGrpEnabled || v.ePipeR3 || v.cbPipeGroundEnabled || v.PipeCondEnabled || v.PipeCapEnabled);
    // PipeInfinite is still set here and must have no effect outside a pipe system.
    s.SysType = TLccSysType::SingleCore; // only a pipe system has it
    EXPECT_TRUE(LccFormRules(s).LocGrpEnabled);
    s.SysType = TLccSysType::MatrixImport;
    // Needed because a matrix import without internal calculation would settle on the overhead
    // line. Metric is still off, so the import shows km regardless of it.
    s.InternalCalc = true;
    EXPECT_EQ(LccFormRules(s).LengthLabel, "Length [km]");

    // A fresh state, so nothing set for the pipe above carries over and the defaults themselves
    // are checked first.
    TLccFormState b;
    v = LccFormRules(b);
    EXPECT_TRUE(v.FittingGrp && v.cbEmbed && v.eHide && v.piIRSEP && v.piRSG);
    EXPECT_FALSE(v.Trans2Box || v.PiStandAloneBoxes);
    EXPECT_EQ(v.LineGridColumns, 8);
    // These flags are set together, so the checks below pin their joint effect and not which flag
    // drives which control.
    b.DefaultFitting = b.Template = b.Hide = b.PiHomogenous = true;
    b.Transposed = b.PiStandAlone = b.AutoBundling = true;
    v = LccFormRules(b);
    EXPECT_FALSE(v.FittingGrp || v.cbEmbed || v.eHide || v.piIRSEP || v.piRSG);
    EXPECT_TRUE(v.Trans2Box && v.PiStandAloneBoxes);
    // The three added columns fit the last titles of the conductor grid, Separ, Alpha and NB,
    // whose values are read only with bundling: 8 + 3 = 11.
    EXPECT_EQ(v.LineGridColumns, 11);
    // PiHomogenous is still set, so this shows that PiNCROS alone brings piRSG back.
    b.PiNCROS = true;
    EXPECT_TRUE(LccFormRules(b).piRSG);
}

TEST(lcc_dialog_rules, FittingTablesRangesAndTexts)
{
    EXPECT_EQ(FittingDefs(TLccModelType::JMarti).size(), 19u);
    EXPECT_EQ(FittingDefs(TLccModelType::Noda).size(), 9u);
    EXPECT_EQ(FittingDefs(TLccModelType::Semlyen).size(), 30u);
    EXPECT_EQ(FittingDefs(TLccModelType::ULM).size(), 9u);
    EXPECT_TRUE(FittingDefs(TLccModelType::PI).empty());
    // Every default lies in its own range.
    for (auto m : {TLccModelType::JMarti, TLccModelType::Noda, TLccModelType::Semlyen, TLccModelType::ULM})
        for (const TFitDef& d : FittingDefs(m)) {
            double x = 0;
            // An assertion, as x would mean nothing in the range check if the default could not be
            // read; it ends the whole test.
            ASSERT_TRUE(ReadDecimalText(QString::fromLatin1(d.Default), x)) << d.Name;
            EXPECT_TRUE(FittingValueInRange(d, x)) << d.Name;
            EXPECT_LE(std::strlen(d.Name), 12u);
        }
    // The reference is used after this statement, so FittingDefs must return a lasting table and
    // not a temporary one. The tests pick entries by index, so reordering a table breaks them.
    const TFitDef& epsA = FittingDefs(TLccModelType::Noda)[5];
    EXPECT_STREQ(epsA.Name, "epsA");
    // The lower bound is open: 0 itself is refused while the tiny 1e-300 passes, and the range
    // text shows this with "<" in place of "<=".
    EXPECT_FALSE(FittingValueInRange(epsA, 0));
    EXPECT_TRUE(FittingValueInRange(epsA, 1e-300));
    // Each ordered comparison with NaN is false, so a check that only looked for values below or
    // above the bounds would let it through.
    EXPECT_FALSE(FittingValueInRange(epsA, std::nan("")));
    EXPECT_EQ(FittingRangeText(epsA), "0 < epsA <= 1.7E+308");
    const TFitDef& idebug = FittingDefs(TLccModelType::JMarti)[0];
    // Here the bounds are closed: 4 is the last value accepted and 5 the first refused.
    EXPECT_FALSE(FittingValueInRange(idebug, 5));
    EXPECT_TRUE(FittingValueInRange(idebug, 4));
    EXPECT_EQ(FittingRangeText(idebug), "0 <= Idebug <= 4");
    // The internal fits' counts within their own bounds.
    EXPECT_EQ(FittingRangeText(FittingDefs(TLccModelType::ULM)[7]), "1 <= Nitr <= 100");
    EXPECT_EQ(FittingRangeText(FittingDefs(TLccModelType::ULM)[1]), "1 <= HMax <= 100");
    EXPECT_EQ(FittingRangeText(FittingDefs(TLccModelType::JMarti)[12]), "1 <= NorMax(A1) <= 100");
}
