/*
 * Joins the drawn terminals of a script element to the network and to the control signals, and
 * carries values between them and the natively run model. The constructor lays out parallel lists
 * with one entry per phase, and a terminal's position indexes these lists and NodeRefs alike.
 * BindToSignals then corrects the input kinds from what the drawing connects, BindRows turns
 * signal inputs without a row into declared defaults, and Prepare resets the state of a run.
 * During the run GetInput reads by the final kinds, SetOutput writes the signals, and
 * RecordOutputs copies the terminals asked for.
 */
#include "solver/elements/scripts/SolverCustomScript.h"

#include "solver/SolverThread.h"
#include "solver/elements/scripts/ModelTerminals.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace rz::solver {

namespace {

// Trimmed and cut to the six characters of a node name.
std::string NodeName(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    // The cut comes after trimming, so leading blanks do not use up characters: "  ABCDEFGH" gives
    // ABCDEF.
    return s.substr(b, std::min<std::size_t>(e - b + 1, 6));
}

std::string RecordTrimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "NAME" or "NAME[k]": the name and k (1 without brackets, 0 where the
// index is no whole number).
std::pair<std::string, int> RecordVariableOf(const std::string& text)
{
    const auto open = text.find('[');
    if (open == std::string::npos)
        return {RecordTrimmed(text), 1};
    const auto close = text.find(']', open);
    const std::string index = close == std::string::npos ? std::string() : RecordTrimmed(text.substr(open + 1, close - open - 1));
    int k = 0;
    // At most five digits are taken, so the conversion cannot overflow. An index that is signed or
    // empty keeps 0, which resolveTerminalRecords turns down because elements count from 1.
    if (!index.empty() && index.size() < 6 &&
        std::all_of(index.begin(), index.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        k = std::stoi(index);
    // Text behind the bracket spoils the index: V[3] gives 3, but V[3]X gives 0.
    if (close == std::string::npos || !RecordTrimmed(text.substr(close + 1)).empty())
        k = 0;
    return {RecordTrimmed(text.substr(0, open)), k};
}

} // namespace

// Translates a terminal's kind into the kind of its node reference. Several kinds share a code, so
// the reference alone does not tell a current from a switch state; GetInput goes by InputKinds for
// that. BindToSignals has to change both together.
uint8_t ScriptRefKind(TScriptNodeKind kind)
{
    switch (kind) {
    // Only an output writes a signal: an input of either signal kind reads
    // the one of its name, whichever block or model writes it.
    case TScriptNodeKind::nkOutput: return 12;
    case TScriptNodeKind::nkTACS:
    case TScriptNodeKind::nkMODELS: return 7;
    case TScriptNodeKind::nkCurrent:
    case TScriptNodeKind::nkSwitchStatus:
    case TScriptNodeKind::nkSSI: return 5;
    case TScriptNodeKind::nkVoltage:
    case TScriptNodeKind::nkSSU: return 0;
    default: return 15;
    }
}

TSolverCustomScript::TSolverCustomScript(TRunContext& run, const TDrawnData& comp)
    : TSolverComp(run, comp, TBuildOptions{.AddNodes = false})
{
    const std::vector<TDeclaredTerminal> declared = ReadDeclaredTerminals(comp.DataString);
    for (const TDrawnNode& node : comp.Nodes) {
        const bool bound = node.Connected;
        const auto own = node.Kind <= static_cast<uint8_t>(TScriptNodeKind::nkDefault)
                             ? static_cast<TScriptNodeKind>(node.Kind)
                             : TScriptNodeKind::nkDefault;
        // A terminal left unconnected reads as nkDefault whatever it is drawn as. The drawn kind
        // is kept in `own`, since it still decides between input and output below.
        const TScriptNodeKind kind = bound ? own : TScriptNodeKind::nkDefault;
        const std::string terminal = TrimmedUpper(node.Terminal);
        // First is the position of the node's first phase, taken before its phases are added. With
        // two phases listed already, a three-phase node covers positions 2 to 4.
        nodeSpans_.push_back({terminal, static_cast<int32_t>(InputKinds.size()),
                              static_cast<int32_t>(node.PhaseNames.size()), own == TScriptNodeKind::nkOutput});
        const auto item = std::find_if(declared.begin(), declared.end(),
                                       [&](const TDeclaredTerminal& d) { return !terminal.empty() && d.Name == terminal; });
        int k = 0;
        for (const std::string& phase : node.PhaseNames) {
            InputKinds.push_back(kind);
            drawnKinds_.push_back(node.Kind);
            connected_.push_back(bound ? 1 : 0);
            // Phase k is element k of the declared range.
            const bool known = item != declared.end() && static_cast<std::size_t>(k) < item->Defaults.size();
            // 1 is an output of the model, 0 an input and -1 a terminal the declarations do not
            // cover, such as the third phase drawn on an item declared as [1..2].
            declared_.push_back(known ? (item->Output ? 1 : 0) : -1);
            hasDefault_.push_back(known && !item->Output && item->HasDefault ? 1 : 0);
            defaults_.push_back(known && !item->Output ? item->Defaults[static_cast<std::size_t>(k)] : std::nullopt);
            AddOwnRef(std::make_unique<TNodeRef>(NodeName(phase), ScriptRefKind(kind), this, std::string{}, 1));
            // Counted by the drawn kind, so an unconnected output is not taken for an input.
            // SetOutput and RecordOutputs use this count as the position of the first output,
            // which needs the inputs to come first.
            if (own != TScriptNodeKind::nkOutput)
                ++InputCount;
            ++k;
        }
    }
    // Terminals named otherwise than the model's items (a model of the
    // user's own) meet its inputs in order, as its interpreter takes them.
    const bool byName = std::any_of(declared_.begin(), declared_.end(), [](int8_t d) { return d >= 0; });
    if (!byName) {
        std::size_t next = 0;
        // The declared inputs laid flat, element by element: A and B[1..2] make three entries,
        // which go to the first three drawn inputs. Drawn outputs are stepped over without using
        // up an entry.
        std::vector<std::pair<bool, std::optional<double>>> elements;
        for (const TDeclaredTerminal& d : declared)
            if (!d.Output)
                for (const std::optional<double>& x : d.Defaults)
                    elements.emplace_back(d.HasDefault, x);
        for (std::size_t p = 0; p < InputKinds.size() && next < elements.size(); ++p) {
            if (drawnKinds_[p] == static_cast<uint8_t>(TScriptNodeKind::nkOutput))
                continue;
            hasDefault_[p] = elements[next].first ? 1 : 0;
            defaults_[p] = elements[next].second;
            ++next;
        }
    }
    // Folded to upper case like the terminal names, so that resolveTerminalRecords can compare
    // them directly and find its " AS " in either case.
    recordList_ = TrimmedUpper(RecordTrimmed(comp.RecordList));
    Recorded = !recordList_.empty();
}

// The name used in messages. Indices count from 1 within the node, whatever range the model
// declares: position 3 in a three-phase node that starts at 2 gives NAME[2]. A position without a
// named node gives its number in the whole list.
std::string TSolverCustomScript::terminalName(int pos) const
{
    for (const TNodeSpan& span : nodeSpans_)
        if (pos >= span.First && pos < span.First + span.Count && !span.Name.empty())
            return span.Name + (span.Count > 1 ? "[" + std::to_string(pos - span.First + 1) + "]" : "");
    return "number " + std::to_string(pos + 1);
}

// Returns the text of what is wrong with a terminal's drawn kind, or an empty string if nothing
// is. `onSignal` tells that the terminal lies on a control signal, where an input is read whatever
// its kind. A position outside the lists, such as the -1 kept for other writers, gives an empty
// string.
std::string TSolverCustomScript::drawnKindFault(int pos, bool onSignal) const
{
    const auto p = static_cast<std::size_t>(pos);
    if (p >= drawnKinds_.size() || !connected_[p])
        return {};
    const uint8_t kind = drawnKinds_[p];
    const bool output = kind == static_cast<uint8_t>(TScriptNodeKind::nkOutput);
    // Direction is checked first, and only where the declarations name the terminal; on a signal a
    // wrong direction is still reported.
    if (declared_[p] == 0 && output)
        return "its input " + terminalName(pos) + " is drawn with the output kind 0; an input of its model reads "
               "with one of the input kinds";
    if (declared_[p] == 1 && !output)
        return "its output " + terminalName(pos) + " is drawn with the input kind " + std::to_string(kind) +
               "; an output of its model writes with the kind 0";
    if (output || onSignal)
        return {};
    // Kinds the built-in solver reads nothing of: a machine's variable, the
    // engine's, a plot file's curve, the kind of a terminal left open and
    // kinds beyond the known ones.
    const bool unread = kind == static_cast<uint8_t>(TScriptNodeKind::nkMachineVar) ||
                        kind == static_cast<uint8_t>(TScriptNodeKind::nkZod) ||
                        kind == static_cast<uint8_t>(TScriptNodeKind::nkPL4) ||
                        kind >= static_cast<uint8_t>(TScriptNodeKind::nkDefault);
    if (!unread)
        return {};
    const char* what = kind == 4 ? " (a machine variable)" : kind == 9 ? " (a variable of the engine)"
                       : kind == 10 ? " (a curve of a plot file)" : kind == 11 ? " (a terminal left open)" : "";
    const std::string& node = NodeRefs[p]->Name;
    return "its input " + terminalName(pos) + (node.empty() ? std::string() : " at node " + node) + " has the kind " +
           std::to_string(kind) + what +
           ", which the built-in solver does not read; draw it on a control signal or give it a kind the solver reads";
}

// Works in three passes: gather the names other elements write or connect, add the models'
// outputs, then settle each model input by what its name belongs to. The outputs must all be known
// before the inputs are looked at, since a model may read one that stands later in the list. It
// has to run before BindRows, which deals with the inputs left without a writer.
void TSolverCustomScript::BindToSignals(const TSolverCompList& elements)
{
    // Signals by the element that writes them: the control blocks' outputs,
    // the models' outputs. A block that only receives a model's output
    // (kind 12 of a block) writes nothing.
    // The writer and, for a model, its terminal.
    std::map<std::string, std::pair<TSolverComp*, int>> written;
    std::set<std::string> network, switches;
    std::vector<TSolverCustomScript*> scripts;
    for (int i = 0; i < elements.Count(); ++i)
        if (auto* script = dynamic_cast<TSolverCustomScript*>(elements.Get(i)); script && script->DrawnKinds())
            scripts.push_back(script);
    // Without a model drawn there is nothing to bind: a large network need
    // not have its node names gathered.
    if (scripts.empty())
        return;
    for (int i = 0; i < elements.Count(); ++i) {
        TSolverComp* e = elements.Get(i);
        // These scripts are handled in the passes below. One whose kinds do not come from the
        // drawing is treated here like any other element.
        if (auto* script = dynamic_cast<TSolverCustomScript*>(e); script && script->DrawnKinds())
            continue;
        for (const TNodeRef* r : e->NodeRefs) {
            if (r->Name.empty())
                continue;
            // The -1 marks a writer that is no drawn model terminal. The first writer of a name
            // stays; a second one among these elements is not reported here.
            if (r->Kind >= 8 && r->Kind <= 11)
                written.emplace(FoldNodeName(r->Name), std::pair{e, -1});
            else if (r->Kind <= 5) {
                network.insert(FoldNodeName(r->Name));
                if (!r->Name2.empty())
                    network.insert(FoldNodeName(r->Name2));
                // Switch nodes are kept apart as well, because an input that reads a current or a
                // state needs a switch at its node.
                if (r->Kind == 3) {
                    switches.insert(FoldNodeName(r->Name));
                    if (!r->Name2.empty())
                        switches.insert(FoldNodeName(r->Name2));
                }
            }
        }
    }
    // The models' outputs, each checked against the writers before it.
    for (TSolverCustomScript* s : scripts)
        for (std::size_t p = 0; p < s->InputKinds.size(); ++p) {
            // Unconnected outputs were given nkDefault in the constructor, so they are passed over
            // here and cannot clash.
            if (s->InputKinds[p] != TScriptNodeKind::nkOutput || s->NodeRefs[p]->Name.empty())
                continue;
            // If the name is taken, `at` points to the earlier writer. That may be this same
            // model, when two of its outputs are drawn on one name.
            const auto [at, fresh] = written.emplace(FoldNodeName(s->NodeRefs[p]->Name), std::pair{s, static_cast<int>(p)});
            if (fresh)
                continue;
            // Of two models, the one whose terminal is drawn against its
            // model is named first: its drawing is the fault.
            auto* self = s;
            int pos = static_cast<int>(p);
            const TSolverComp* other = at->second.first;
            if (auto* earlier = dynamic_cast<TSolverCustomScript*>(at->second.first);
                earlier && s->drawnKindFault(pos, true).empty() && !earlier->drawnKindFault(at->second.second, true).empty()) {
                other = self;
                self = earlier;
                pos = at->second.second;
            }
            std::string text = self->Named() + ": its terminal " + self->terminalName(pos) + " writes the signal " +
                               self->NodeRefs[static_cast<std::size_t>(pos)]->Name + ", which " + other->Named() +
                               " writes too";
            if (const std::string kind = self->drawnKindFault(pos, true); !kind.empty())
                text += "; " + kind;
            throw ESolverError(text + ".");
        }
    using K = TScriptNodeKind;
    // Kind and reference change together: GetInput chooses its source by the one, the reference
    // carries the other.
    const auto rebind = [](TSolverCustomScript& s, std::size_t p, K kind) {
        s.InputKinds[p] = kind;
        s.NodeRefs[p]->Kind = ScriptRefKind(kind);
    };
    for (TSolverCustomScript* s : scripts)
        for (std::size_t p = 0; p < s->InputKinds.size(); ++p) {
            const K kind = s->InputKinds[p];
            const std::string& name = s->NodeRefs[p]->Name;
            // Nothing to look up by name here, but a connected terminal can still be drawn with a
            // wrong kind. A signal input without a name keeps its kind and is settled in BindRows.
            if (kind == K::nkOutput || !s->connected_[p] || name.empty()) {
                if (const std::string fault = s->drawnKindFault(static_cast<int>(p), false); !fault.empty())
                    throw ESolverError(s->Named() + ": " + fault + ".");
                continue;
            }
            const std::string key = FoldNodeName(name);
            const bool onNetwork = network.count(key) > 0;
            // The network wins where a name is both a node and a signal: the input then reads the
            // network.
            const bool onSignal = written.count(key) > 0 && !onNetwork;
            if (const std::string fault = s->drawnKindFault(static_cast<int>(p), onSignal); !fault.empty())
                throw ESolverError(s->Named() + ": " + fault + ".");
            const bool signalKind = kind == K::nkTACS || kind == K::nkMODELS;
            if (onSignal) {
                // Drawn on a control signal: what the drawing joins is read.
                if (!signalKind)
                    rebind(*s, p, K::nkTACS);
                continue;
            }
            if (onNetwork) {
                // Drawn on a network node: its voltage is what it carries.
                if (signalKind) {
                    rebind(*s, p, K::nkVoltage);
                    continue;
                }
                const bool current = kind == K::nkCurrent || kind == K::nkSwitchStatus || kind == K::nkSSI;
                // Voltage kinds pass on any network node. Current, switch state and SSI need the
                // node to be an end of a switch; without one the run stops with a message.
                if (current && !switches.count(key))
                    throw ESolverError(s->Named() + ": its input " + s->terminalName(static_cast<int>(p)) +
                                       " reads the " + (kind == K::nkSwitchStatus ? "state" : "current") +
                                       " of a switch at node " + name + ", and no switch has that node.");
                continue;
            }
            // Neither a network node nor a signal anything writes: nothing
            // drives it, and its model's default stands (BindRows).
            if (!signalKind)
                rebind(*s, p, K::nkTACS);
        }
}

// Settles the signal inputs that got no row: they take the model's declared default, or the set-up
// stops if it declares none. The notices are gathered and sent out as one message.
void TSolverCustomScript::BindRows()
{
    // The base must go first, since the loop tells an undriven input by its missing row.
    TSolverComp::BindRows();
    std::string defaulted;
    for (std::size_t p = 0; p < InputKinds.size(); ++p) {
        const TScriptNodeKind kind = InputKinds[p];
        const int pos = static_cast<int>(p);
        if ((kind != TScriptNodeKind::nkTACS && kind != TScriptNodeKind::nkMODELS) || NodeIndex(pos) >= 0)
            continue;
        const std::string& signal = NodeRefs[p]->Name;
        const std::string what = Named() + ": its input " + terminalName(pos) + " reads the signal " +
                                 (signal.empty() ? std::string("of no name") : signal) +
                                 ", which no control block or model writes";
        // The model says what such an input is: its declared default.
        if (p >= hasDefault_.size() || !hasDefault_[p])
            throw ESolverError(what + "; its model declares no default to take.");
        // From here on GetInput answers with the default instead of looking for a row.
        InputKinds[p] = TScriptNodeKind::nkDefault;
        defaulted += (defaulted.empty() ? "" : "\n") + what + "; it takes its declared default" +
                     (defaults_[p] ? " " + GeneralFloat(*defaults_[p]) : std::string()) + ".";
    }
    if (defaulted.empty())
        return;
    LogLine(defaulted);
    if (Thread && Thread->Sink)
        Thread->Sink->Message(defaulted);
}

// For derived elements that use the record list for something else. The list itself is emptied
// too, because Prepare would otherwise resolve it again.
void TSolverCustomScript::DropTerminalRecords()
{
    recordList_.clear();
    terminalRecords_.clear();
}

// Turns the lines of the record list into terminal positions. A line is a variable, optionally
// followed by " AS " and the name to record it under; without that the variable's own text is the
// name.
void TSolverCustomScript::resolveTerminalRecords()
{
    terminalRecords_.clear();
    if (recordList_.empty())
        return;
    std::string missing;
    std::istringstream in(recordList_);
    for (std::string line; std::getline(in, line);) {
        line = RecordTrimmed(line);
        if (line.empty())
            continue;
        const auto as = line.find(" AS ");
        // Without " AS " the position found is npos, and the cut takes the whole line.
        const std::string variable = RecordTrimmed(line.substr(0, as));
        const std::string name = as == std::string::npos ? variable : RecordTrimmed(line.substr(as + 4));
        const auto record = RecordVariableOf(variable);
        const auto& node = record.first;
        const auto k = record.second;
        const auto span = std::find_if(nodeSpans_.begin(), nodeSpans_.end(), [&](const TNodeSpan& s) {
            return !s.Name.empty() && s.Name == node && k >= 1 && k <= s.Count;
        });
        if (span == nodeSpans_.end() || name.empty()) {
            missing += (missing.empty() ? "" : ", ") + variable;
            continue;
        }
        // Elements count from 1 and positions from 0: element 2 of a node that starts at position
        // 3 is 3 + 2 - 1 = 4.
        terminalRecords_.push_back({name, span->First + k - 1, span->Output});
    }
    if (missing.empty())
        return;
    // The model runs built in, not through its text: only what passes its
    // terminals is there to record.
    const std::string text = "The built-in solver runs the model of " + Named() +
                             " natively and records only its inputs and outputs; not recorded: " + missing + ".";
    LogLine(text);
    if (Thread && Thread->Sink)
        Thread->Sink->Message(text);
}

void TSolverCustomScript::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double, uint8_t mode)
{
    if (terminalRecords_.empty()) {
        ClearRecord();
        return;
    }
    // Sized and zeroed before the loop, so the entries exist, in the order of the names, even when
    // the mode below reads no values.
    RecordBuffer().assign(terminalRecords_.size(), 0.0f);
    for (std::size_t i = 0; i < terminalRecords_.size(); ++i) {
        const TTerminalRecord& r = terminalRecords_[i];
        if (addNames && names)
            names->push_back("m: " + r.Name);
        if (mode > 1)
            continue;
        double x = 0;
        if (!r.Output) {
            x = GetInput(r.Position);
        } else if (const auto j = static_cast<std::size_t>(r.Position - InputCount); j < outputValues_.size()) {
            // Outputs are numbered from the first position behind the inputs: with 3 inputs,
            // position 4 is output 1. A position below InputCount wraps to a huge index and fails
            // the size test, leaving 0.
            x = outputValues_[j];
        }
        RecordBuffer()[i] = static_cast<float>(x);
    }
}

// Resets the state of a run to one step per time step. Buffers added earlier are dropped, so a
// derived Prepare calls this first and adds its own afterwards.
void TSolverCustomScript::Prepare()
{
    const double dt = WorkSpace ? WorkSpace->Dt : SampleDt;
    SampleDt = MinStep = MaxStep = dt;
    Decimation = 1;
    SubSteps = 1;
    // The list holds plain pointers to the owned buffers, so it is emptied before they are
    // destroyed.
    Buffers = TRingBuffers{};
    ownedBuffers_.clear();
    outputValues_.assign(static_cast<std::size_t>(std::max(NodeCount() - InputCount, 0)), 0.0);
    resolveTerminalRecords();
}

// The element owns the buffer, and the reference stays valid as more are added, because the vector
// moves pointers and not buffers. It lasts until the next Prepare.
TRingBuffer& TSolverCustomScript::AddBuffer(int32_t size, double dt)
{
    ownedBuffers_.push_back(std::make_unique<TRingBuffer>(size, dt, Thread ? Thread->Sink : nullptr));
    Buffers.Add(ownedBuffers_.back().get());
    return *ownedBuffers_.back();
}

// Reports that no row was changed: this base stamps nothing into the network.
int TSolverCustomScript::TimeStep(bool, int, double, double, double, bool&)
{
    return kNoRowChanged;
}

// The value at a terminal position by its settled kind. A position out of range, a missing row or
// a missing work space gives 0, and so does a default for which no number is known.
double TSolverCustomScript::GetInput(int pos) const
{
    if (pos < 0 || pos >= static_cast<int>(InputKinds.size()) || !WorkSpace)
        return 0.0;
    // An input that reads nothing is what its model declares it to be.
    if (InputKinds[static_cast<std::size_t>(pos)] == TScriptNodeKind::nkDefault)
        return static_cast<std::size_t>(pos) < defaults_.size() && defaults_[static_cast<std::size_t>(pos)]
                   ? *defaults_[static_cast<std::size_t>(pos)]
                   : 0.0;
    const int32_t row = NodeIndex(pos);
    if (row < 0)
        return 0.0;
    switch (InputKinds[static_cast<std::size_t>(pos)]) {
    case TScriptNodeKind::nkCurrent:
    case TScriptNodeKind::nkVoltage: {
        // Voltages and currents come from the same solution vector; the row bound to the terminal
        // decides which of them it is.
        const double now = WorkSpace->X ? WorkSpace->X->GetValue(row) : 0.0;
        if (SubSteps <= 1)
            return now;
        // With several substeps the input is interpolated between the last two solutions: at
        // Fraction 0.25, an old value of 4 and a new one of 8 give 8 * 0.25 + 4 * 0.75 = 5.
        const double old = WorkSpace->XOld ? WorkSpace->XOld->GetValue(row) : 0.0;
        return now * Fraction + old * (1 - Fraction);
    }
    case TScriptNodeKind::nkSwitchStatus:
        // The state is taken from the matrix, not the solution: 1 while the diagonal entry of the
        // row is below 1, otherwise 0.
        return WorkSpace->Y && WorkSpace->Y->GetValue(row, row) < 1 ? 1.0 : 0.0;
    case TScriptNodeKind::nkTACS:
    case TScriptNodeKind::nkMODELS: return WorkSpace->Signals ? WorkSpace->Signals->GetValue(row) : 0.0;
    case TScriptNodeKind::nkSSU:
    case TScriptNodeKind::nkSSI: return WorkSpace->PhasorV ? NodeComplex(*WorkSpace->PhasorV, pos).Im : 0.0;
    default: return 0.0;
    }
}

// `index` counts the outputs from 0. The value is kept even if the output has no row, so
// RecordOutputs can still record a terminal that drives nothing.
void TSolverCustomScript::SetOutput(int index, double x)
{
    if (index >= 0 && static_cast<std::size_t>(index) < outputValues_.size())
        outputValues_[static_cast<std::size_t>(index)] = x;
    // Outputs lie behind the inputs: with 3 inputs, output 1 is terminal position 4.
    const int32_t row = NodeIndex(InputCount + index);
    if (row >= 0 && WorkSpace && WorkSpace->Signals)
        WorkSpace->Signals->SetValue(row, x);
}

} // namespace rz::solver
