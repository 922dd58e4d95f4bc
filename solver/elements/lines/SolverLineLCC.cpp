/*
 * Wraps one line model chosen by the section's model type, and turns the section's data into text
 * for the run log. The constructor builds the inner line, gives it the component's Id and node
 * references and looks up whether it takes history updates. Node registration, row binding,
 * stamping and time stepping then pass through to that inner line, which holds the electrical
 * state. What the wrapper adds itself is the listing in the description and a copy of the inner
 * record buffer.
 */
#include "SolverLineLCC.h"

#include "solver/elements/lines/LineCableComp.h"
#include "solver/elements/lines/SolverLineJMarti.h"
#include "solver/elements/lines/SolverLinePI.h"
#include "solver/elements/lines/SolverLineULM.h"
#include "solver/elements/lines/SolverLineZ.h"

#include <charconv>
#include <cstdio>

namespace rz::solver {
namespace {

// printf's %<width>g in the C locale, whatever the process's locale.
std::string G(double x, int width = 8) {
    char buf[64];
    // Six significant digits in general format need at most 13 characters, as in -1.23457e-308, so
    // the buffer cannot run out and the error code needs no test.
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6);
    std::string s(buf, r.ptr);
    // Short numbers are padded on the left; a longer one keeps its full text and pushes the
    // columns apart, so -1.23457e-10 takes 12 places in a field of 8.
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// Right-aligns an integer the way G does for a real number: 12 becomes two blanks and 12, while
// 12345 stays whole.
std::string D(long long x, int width = 4) {
    std::string s = std::to_string(x);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

void ListCables(const TSectionData& section, std::string& out) {
    for (const TSectionCable& cable : section.Cables) {
        out += "C NCPP  Pos.x    Pos.y\r\n";
        out += D(cable.NumCond) + ' ' + G(cable.PosX) + ' ' + G(cable.PosY) + "\r\n";
        out += "C  Rin       Rout       Rho       muC      muI     epsI       t1       t2     Cext     Gext\r\n";
        // The head line prints NumCond as given, but the rows stop at the conductors really held:
        // 4 with three entries lists three, and a negative count lists none.
        const int count = std::clamp<int>(cable.NumCond, 0, static_cast<int>(cable.Conductors.size()));
        for (int i = 0; i < count; ++i) {
            const TSectionConductor& c = cable.Conductors[static_cast<std::size_t>(i)];
            const double v[] = {c.Rin, c.Rout, c.rho, c.muC, c.muI, c.epsI, c.semicon1, c.semicon2, c.Cext, c.Gext};
            for (std::size_t k = 0; k < std::size(v); ++k)
                out += (k ? " " : "") + G(v[k]);
            out += "\r\n";
        }
    }
}

// A node name as the element uses it: blanks cut, at most six characters.
std::string TrimmedNodeName(std::string name) {
    // An empty or all-blank name has no first character to cut from, and substr at npos would
    // throw.
    const auto a = name.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    // Blanks go before the cut to six, so that leading ones do not use up places: two blanks and
    // BUS1234 give BUS123.
    name = name.substr(a, name.find_last_not_of(' ') - a + 1);
    return name.substr(0, 6);
}

} // namespace

// Each kind of section has its own column heads, which must stay in step with the order of the
// values written below them. A kind other than 1, 2 or 3 gives an empty string.
std::string SectionListing(const TSectionData& section) {
    std::string out;
    switch (section.LineCablePipe) {
    case 1:
        out += "C OVERHEAD LINE\r\n";
        out += "C Ph      Ri       Rout    React     Horiz    VTow     VMid     Separ    Alpha  NB\r\n";
        for (const TSectionLine& l : section.Lines) {
            out += D(l.PhNo);
            for (double x : {l.Rin, l.Rout, l.React, l.Horiz, l.Vtow, l.Vmid, l.Separ, l.Alpha})
                out += ' ' + G(x);
            out += ' ' + D(l.NB) + "\r\n";
        }
        break;
    case 2:
        out += "C SINGLE CORE CABLE *" + std::to_string(section.CableCount()) + "\r\n";
        ListCables(section, out);
        break;
    case 3: {
        out += "C ENCLOSING PIPE WITH " + std::to_string(section.CableCount()) + " CABLES\r\n";
        ListCables(section, out);
        out += "C PIPE DATA\r\n";
        out += "C  RP1       RP2       RP3         Rho       mu       eps1     eps2     Center  Cext     Gext  Inf\r\n";
        const TSectionPipe& p = section.Pipe;
        const double v[] = {p.RP1, p.RP2, p.RP3, p.rho, p.mu, p.eps1, p.eps2, p.Depth, p.C_P, p.G_P};
        for (std::size_t k = 0; k < std::size(v); ++k)
            out += (k ? " " : "") + G(v[k]);
        out += ' ' + D(p.Infinite ? 1 : 0) + "\r\n";
        break;
    }
    default:
        break;
    }
    return out;
}

// LCCData points at the component's own data and is not a copy, so that data must outlive this
// element.
TSolverLineLCC::TSolverLineLCC(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options,
                               const TLineCableComp& lcc)
    : TSolverLine(run, comp, options, "TSolverLineLCC"), LCCData(&lcc.GetLCCData()) {
    const int type = LCCData->ModelType;
    switch (type) {
    case 0:
        InnerLine = std::make_unique<TSolverLineZ>(run, Kind, lcc);
        break;
    case 1:
        InnerLine = std::make_unique<TSolverLinePI>(run, Kind, lcc);
        break;
    case 2:
        InnerLine = std::make_unique<TSolverLineJMarti>(run, Kind, lcc);
        break;
    case 3: case 4: case 5:
        // A Noda or Semlyen line runs here only through a universal line
        // model fitted beside it; without one, say which models do run.
        if (type != 5 && lcc.ULMModel().NumPhases == 0)
            Fail(std::string("The built-in solver has no ") + (type == 3 ? "Noda" : "Semlyen") +
                 " line model; it runs the Bergeron, PI, JMarti and ULM models: choose one of those for this line, "
                 "or run the engine.");
        InnerLine = std::make_unique<TSolverLineULM>(run, Kind, lcc);
        break;
    default:
        // Fail has to leave by exception here, because the code after the switch uses InnerLine
        // without a test.
        Fail("The line/cable model type " + std::to_string(type) + " is none of 0 to 5");
    }
    InnerLine->Id = Id;
    // This is a second, non-owning view of the inner line. It is null when that line is no
    // TLineHistory, and UpdateHistory then does nothing.
    history_ = dynamic_cast<TLineHistory*>(InnerLine.get());
    // The references go in as all phases of the start, then all phases of the end. With three
    // phases the end nodes follow at offset 3, which is how the PI model addresses them (j and j +
    // n).
    for (bool atStart : {true, false})
        for (int i = 1; i <= InnerLine->NumPhases; ++i)
            InnerLine->AddOwnRef(std::make_unique<TNodeRef>(TrimmedNodeName(lcc.GetPhaseNodeName(i, atStart)), 0, this,
                                                            std::string{}, 1));
}

void TSolverLineLCC::RegisterNodes(TNodeRefList& nodeList) { InnerLine->RegisterNodes(nodeList); }

void TSolverLineLCC::BindRows() {
    TSolverLine::BindRows();
    InnerLine->BindRows();
}

// The listing follows the base description and is skipped when there is no Thread to hold a log.
void TSolverLineLCC::WriteDescription() {
    TSolverLine::WriteDescription();
    if (Thread)
        Thread->Log += SectionListing(*LCCData);
}

void TSolverLineLCC::Interpolate(double fraction) { InnerLine->Interpolate(fraction); }
void TSolverLineLCC::Prepare() { InnerLine->Prepare(); }

bool TSolverLineLCC::StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) {
    return InnerLine->StampPhasor(y, i, freq, flag);
}

void TSolverLineLCC::InitFromPhasors(const TCVector& v, double omega, double dt) {
    InnerLine->InitFromPhasors(v, omega, dt);
}

bool TSolverLineLCC::SteadyStateValues(std::vector<std::span<double>>& values) {
    return InnerLine->SteadyStateValues(values);
}

int TSolverLineLCC::TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) {
    return InnerLine->TimeStep(first, pass, a, b, c, needIteration);
}

// With Output at 0 the record buffer is left as it was. Otherwise the setting is handed down on
// each call, the inner line fills its own buffer, and the values are copied here so that a reader
// of this element finds them.
void TSolverLineLCC::RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) {
    if (Output == 0)
        return;
    InnerLine->Output = Output;
    InnerLine->RecordOutputs(names, addNames, t, dt, mode);
    RecordBuffer().assign(InnerLine->RecordBuffer().begin(), InnerLine->RecordBuffer().end());
}

void TSolverLineLCC::ReportPhasors(const TCVector& v, double freq) { InnerLine->ReportPhasors(v, freq); }

void TSolverLineLCC::UpdateHistory(const TVector& v) {
    if (history_)
        history_->UpdateHistory(v);
}

} // namespace rz::solver
