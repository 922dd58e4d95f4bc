#include "ElementFactory.h"

#include "common/ComponentName.h"
#include "common/Cp1252.h"
#include "model/ComponentKind.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/RunDataCheck.h"
#include "model/ObjectKinds.h"
#include "model/Objects.h"
#include "model/components/Branch.h"
#include "model/components/COMTRADE.h"
#include "model/components/DiodeN.h"
#include "model/components/LinePI.h"
#include "model/components/LineRL.h"
#include "model/components/LineZ.h"
#include "model/components/LoadFlow.h"
#include "model/components/Model.h"
#include "model/components/MultiMass.h"
#include "model/components/NLinBranch.h"
#include "model/components/Probe.h"
#include "model/components/SM.h"
#include "model/components/SatTrafo.h"
#include "model/components/Source.h"
#include "model/components/Switch.h"
#include "model/components/TACS.h"
#include "model/components/TrfIdeal.h"
#include "model/components/UM.h"
#include "model/components/USP.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverProbe.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverDiodeN.h"
#include "solver/elements/SolverLoadFlow.h"
#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/SolverSwitch.h"
#include "solver/elements/SolverTrfIdeal.h"
#include "solver/elements/lines/LineCableComp.h"
#include "solver/elements/lines/SolverLineLCC.h"
#include "solver/elements/lines/SolverLinePI.h"
#include "solver/elements/lines/SolverLineRL.h"
#include "solver/elements/lines/SolverLineZ.h"
#include "solver/elements/scripts/SolverCOMTRADE.h"
#include "solver/elements/scripts/SolverPhasors.h"
#include "solver/elements/scripts/SolverRelays.h"
#include "solver/elements/scripts/SolverSimpleScript.h"
#include "solver/elements/scripts/SolverTracker.h"
#include "solver/elements/transformers/SolverBCTRAN.h"
#include "solver/elements/transformers/SolverSatTrafo.h"
#include "solver/elements/transformers/SolverSatTrafoBank.h"
#include "solver/elements/transformers/SolverXFMR.h"
#include "transformers/TransformerRecords.h"
#include "services/ScriptedUiServices.h"
#include "services/StreamHelpers.h"
#include "services/TextFileHelpers.h"
#include "solver/tacs/SolverTACS.h"
#include "solver/tacs/SolverFortran.h"
#include "solver/elements/machines/SolverSM.h"
#include "solver/elements/machines/SolverMultiMass.h"
#include "solver/elements/machines/SolverUM.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace rz::solver {
namespace {

template <class T>
bool Is(const TRorazodComp& c) {
    return dynamic_cast<const T*>(&c) != nullptr;
}

bool OneOf(const std::string& name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The line/cable component and the two transformers have no classes of
// their own in the model yet; a component of theirs keeps its class tag.
template <ObjClass Tag>
bool Tagged(const TRorazodComp& c) {
    return c.Class() == Tag;
}

struct TClassRow {
    bool (*test)(const TRorazodComp&);
    TSolverClass cls;
};

// The tests by class alone after the branch, in their order; the recorder is
// itself a model component and comes before the models.
constexpr TClassRow kByClass[] = {
    {&Is<TRorazodSwitch>, TSolverClass::Switch},         {&Is<TRorazodSource>, TSolverClass::Source},
    {&Is<TRorazodProbe>, TSolverClass::Probe},           {&Is<TRorazodLineRL>, TSolverClass::LineRL},
    {&Is<TRorazodLinePI>, TSolverClass::LinePI},         {&Is<TRorazodLineZ>, TSolverClass::LineZ},
    {&Tagged<ObjClass::LCC>, TSolverClass::LineLCC},     {&Is<TRorazodNLinBranch>, TSolverClass::NLinBranch},
    {&Is<TRorazodTrfIdeal>, TSolverClass::TrfIdeal},     {&Is<TRorazodDiodeN>, TSolverClass::DiodeN},
    {&Is<TRorazodSatTrafo>, TSolverClass::SatTrafo},     {&Tagged<ObjClass::BCTRAN>, TSolverClass::BCTRAN},
    {&Tagged<ObjClass::XFMR>, TSolverClass::XFMR},       {&Is<TRorazodSM>, TSolverClass::SM},
    {&Is<TRorazodUM>, TSolverClass::UM},                 {&Is<TRorazodMultiMass>, TSolverClass::MultiMass},
    {&Is<TRorazodCOMTRADE>, TSolverClass::COMTRADE},
};

// Names reach the run log, which is written in the ANSI code page.
std::string Ansi(const QString& s) {
    return common::utf16ToCp1252(std::u16string_view(QStringView(s).utf16(), static_cast<std::size_t>(s.size())));
}

// The member whose element a component takes: a user's copy is the member
// it came from.
std::string Member(const TRorazodComp& comp) { return Ansi(comp.MemberName()); }

// Members of the standard component library the built-in solver has no
// model for, upper case.
constexpr std::string_view kWithoutModel[] = {
    "ADDITIONAL", // cards written into the deck as they stand
    "BUS3",       // the bus bar and line of the one-line view
    "CIGRE_1",    // the frequency-dependent loads and the harmonic source of a scan
    "CIGRE_3",
    "HFS_SOUR",
    "LIB",        // library components and references to them: deck text
    "LIBREF_1",
    "LIBREF_3",
    "LINE3",
    "LINEPI_N",   // a PI section whose kind its data do not tell
    "NLIN93_I",   // the inductors whose initial flux the deck sets with a
    "NLIN96_I",   // pulse of current at the start
    "NLIN98_I",
    "RND",        // control blocks the block table does not hold
    "TABC2ABG",
    "TABC2DQ0",
    "TABC2FRQ",
    "TABC2RMS",
    "TACSCAP",    // the capacitor and inductor a control signal varies
    "TACSIND",
    "TRAYYH_3",   // the Yy transformer on a three-legged core
};

// The makers installed from above, by class.
std::array<TElementMaker, 32>& Makers() {
    static std::array<TElementMaker, 32> makers{};
    return makers;
}

// A component of no Id is found by the nodes it joins, or by its place when
// they have no names: a list of many alike ("(no Id) (BUS3)" twenty times)
// tells none of them apart.
std::string NamedHead(const TRorazodComp& comp) {
    std::string head = common::ComponentHead(Ansi(comp.Id), BareSupportName(Ansi(comp.SupportName)));
    if (!comp.Id.trimmed().isEmpty())
        return head;
    constexpr int kNamesShown = 3;
    QStringList nodes;
    for (int n = 1; n <= comp.NodeCount(); ++n) {
        const TNode* node = comp.GetNode(n);
        const QString name = node && !node->Internal ? node->DeckName.trimmed().toUpper() : QString();
        if (!name.isEmpty() && !nodes.contains(name))
            nodes << name;
    }
    if (nodes.isEmpty())
        return head + " at (" + std::to_string(comp.Pos.x()) + ", " + std::to_string(comp.Pos.y()) + ")";
    const bool more = nodes.size() > kNamesShown;
    nodes = nodes.mid(0, kNamesShown);
    return head + (nodes.size() == 1 ? " at node " : " at nodes ") + Ansi(nodes.join(QStringLiteral(", "))) +
           (more ? ", ..." : "");
}

// A circuit that holds a component the built-in solver has no model for is
// never run: the run would be another circuit than the one drawn.
ESolverError NoModel(const TRorazodComp& comp) {
    return ESolverError("The built-in solver has no model for component " + NamedHead(comp) +
                        ": the run does not start.");
}

} // namespace

ESolverError NoModelForAll(const std::vector<const TRorazodComp*>& comps) {
    if (comps.size() == 1)
        return NoModel(*comps.front());
    std::string names;
    for (std::size_t i = 0; i < comps.size(); ++i)
        names += (i == 0 ? "" : i + 1 == comps.size() ? " and " : ", ") + NamedHead(*comps[i]);
    return ESolverError("The built-in solver has no model for the components " + names + ": the run does not start.");
}

namespace {

// A value the deck would not write as typed, or that would be run as some
// other component (a rounded count, a negative resistance, a pulse longer
// than its period, a bus without a voltage): the run does not start, with
// the words the deck refuses it with.
// Gives the notes of the items left empty when the component can run.
QStringList CheckDataRanges(const TRorazodComp& comp) {
    TRunDataCheck check = CheckRunData(comp);
    if (!check.Fault)
        return std::move(check.EmptyNotes);
    const QString why = QString::fromStdString(check.Fault.Message);
    const std::string id = Ansi(comp.Id);
    throw ESolverError("The built-in solver cannot simulate component " +
                       common::ComponentHead(id, BareSupportName(Ansi(comp.SupportName))) + ": its " + Ansi(why) +
                       ", so the run does not start.");
}

} // namespace

bool HasNoSolverModel(const std::string& bareSupportName) {
    return std::find(std::begin(kWithoutModel), std::end(kWithoutModel), std::string_view(bareSupportName)) !=
           std::end(kWithoutModel);
}

namespace {

// `member` is the component's Member.
bool MemberWithoutModel(const TRorazodComp& comp, const std::string& member) {
    // Kinds of which no member has a model, whatever a component's name:
    // library components and references, the harmonic source of a scan,
    // additional cards, the one-line view's bus bar and line.
    static constexpr uint8_t kKinds[] = {24, 25, 34, 44, 54, 55};
    return std::find(std::begin(kKinds), std::end(kKinds), comp.Kind) != std::end(kKinds) ||
           HasNoSolverModel(member);
}

} // namespace

bool HasNoSolverModel(const TRorazodComp& comp) { return MemberWithoutModel(comp, Member(comp)); }

std::vector<std::string> MembersWithoutSolverModel() {
    return {std::begin(kWithoutModel), std::end(kWithoutModel)};
}

const char* SolverClassName(TSolverClass cls) {
    static constexpr std::array<const char*, 29> kNames = {
        "",
        "TSolverComp",
        "TSolverBranch",
        "TSolverNLinBranch",
        "TSolverSwitch",
        "TSolverSource",
        "TSolverProbe",
        "TSolverLineRL",
        "TSolverLinePI",
        "TSolverLineZ",
        "TSolverLineLCC",
        "TSolverTrfIdeal",
        "TSolverDiodeN",
        "TSolverSatTrafo",
        "TSolverBCTRAN",
        "TSolverXFMR",
        "TSolverSM",
        "TSolverUM",
        "TSolverMultiMass",
        "TSolverCOMTRADE",
        "TSolverTracker",
        "TSolverSimpleScript",
        "TSolverPhasors",
        "TSolverRelays",
        "TSolverType94",
        "TSolverModel",
        "TSolverFortran",
        "TSolverTACS",
        "TSolverLoadFlow",
    };
    return kNames[static_cast<std::size_t>(cls)];
}

static bool SameModelText(QByteArrayView a, QByteArrayView b) {
    // Line ends and blanks at the ends of lines are no change of the model.
    const auto lines = [](QByteArrayView t) {
        QList<QByteArray> out;
        for (QByteArray line : QByteArray(t.data(), t.size()).replace("\r\n", "\n").replace('\r', '\n').split('\n'))
            out.append(line.trimmed());
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    };
    return lines(a) == lines(b);
}

// The model text of the library's member the component was made from, as
// the library holds it; false when the library is closed or has none.
static bool LibraryModelText(const TRorazodComp& comp, QByteArray& text) {
    TComponentLibrary& library = ComponentLibrary();
    if (!library.IsOpen())
        return false;
    ScriptedUiServices quiet;
    // A user's copy of a model is the member it came from.
    const QString member = comp.MemberName() + QStringLiteral(".sup");
    return library.LoadHelp(quiet, member, text);
}

bool ModelTextEdited(const TRorazodComp& comp) {
    const auto* model = dynamic_cast<const TRorazodModel*>(&comp);
    // A component without text (as older files can bring it) is the
    // library's model by its name alone.
    if (!model || model->DataString.get().trimmed().isEmpty())
        return false;
    QByteArray own;
    if (!LibraryModelText(comp, own))
        return false;
    return !SameModelText(own, model->DataString.get());
}

TSolverClass NativeModelClass(const TRorazodComp& c) {
    using enum TSolverClass;
    const std::string name = Member(c);
    const bool model = Is<TRorazodModel>(c);
    if (model && OneOf(name, {"EXTRACT1", "EXTRACT3", "WRITEMAXMIN", "WRITESCREEN", "WRITEPHASOR", "WRITEMONTECARLO"}))
        return Tracker;
    if (OneOf(name, {"WMETER", "ABC2RMS", "ABC2FRQ", "ABC2DQ0D", "ABC2DQ0I", "ABC2XYZ", "CAR2POL", "PACKER"}))
        return SimpleScript;
    if (model && OneOf(name, {"UI2PQ3", "UI2PQ", "UI2RX", "UI2RXE", "UI2RXEN", "UI2RXL", "ABC2SEQ", "ABC2PHR",
                              "ABC2PHRF", "ABC2PHRI", "ABC2PHRH", "HARMONICS"}))
        return Phasors;
    if (model && OneOf(name, {"W1RELAY21C", "W1RELAY21P", "W1RELAY27", "W1RELAY51", "W1RELAY51I", "W1RELAY59",
                              "W1RELAY67N", "W1RELAY81", "W1RELAY87L", "W1RELAY87T", "W1RELAY87TT"}))
        return Relays;
    return None;
}

namespace {

// `name` is the component's Member.
TSolverClass ClassOf(const TRorazodComp& c, const std::string& name) {
    using enum TSolverClass;
    if (Is<TRorazodBranch>(c))
        return name == "TACSRES" ? NLinBranch : Branch;
    for (const TClassRow& row : kByClass)
        if (row.test(c))
            return row.cls;
    const bool model = Is<TRorazodModel>(c);
    // A native element is the library's own text; a text the user changed
    // is the model the user means, which the built-in MODELS compiler runs
    // as written.
    if (const TSolverClass native = NativeModelClass(c); native != None)
        return model && ModelTextEdited(c) ? (c.Kind == ckType94 ? Type94 : Model) : native;
    if (model)
        return c.Kind == ckType94 ? Type94 : Model;
    if (Is<TRorazodTACS>(c))
        return name == "TFORTRAN" || name == "FORTRAN1" ? Fortran : TACS;
    if (Is<TRorazodLoadFlow>(c))
        return LoadFlow;
    return Comp;
}

} // namespace

TSolverClass CreateSolverComp(const TRorazodComp* comp) {
    return comp ? ClassOf(*comp, Member(*comp)) : TSolverClass::None;
}

TBuildOptions BuildOptionsFor(TSolverClass cls) {
    using enum TSolverClass;
    TBuildOptions o;
    const bool line = cls == LineRL || cls == LinePI || cls == LineZ || cls == LineLCC;
    o.ConvertUnits = line || cls == Branch || cls == SatTrafo;
    o.LineTerminals = line;
    o.NodesForAnyKind = cls == TACS || cls == Fortran;
    return o;
}

namespace {

// `member` is the component's Member, `kind` its element kind by that name.
TDrawnData ReadDrawnComp(const TRorazodComp& comp, std::string member, TCompName kind) {
    TDrawnData d;
    d.Comp = &comp;
    // The elements know the members by their library names: a copy runs
    // as the member it came from.
    d.SupportName = std::move(member);
    // Made only for a name the elements' table does not hold: most
    // components of a large circuit are known by it.
    if (kind == TCompName::cnUnknown)
        d.UnknownMember = Ansi(UnknownMemberRefusal(comp));
    // A cast that fails searches the whole class tree: one for the model
    // classes, and the recorder (itself a model) looked for among them.
    const auto* model = dynamic_cast<const TRorazodModel*>(&comp);
    d.Id = Ansi(comp.Id);
    d.Output = comp.Output;
    d.AuxNumber = comp.AuxNumber;
    d.OutputEnable = comp.OutputEnable;
    d.NumPhases = std::max<int>(comp.NumPhases, 1);
    d.DataString = comp.DataString.toStdString();
    // A model component that carries no text (older files) runs the
    // library's model by its name: its declarations (the inputs' defaults)
    // are that model's.
    if (model && comp.DataString.get().trimmed().isEmpty() && NativeModelClass(comp) != TSolverClass::None) {
        QByteArray own;
        if (LibraryModelText(comp, own))
            d.DataString = TextToAnsi(RtfToPlainText(std::string_view(own.constData(), std::size_t(own.size()))));
    }
    const int dataCount = comp.DataCount();
    d.Data.reserve(static_cast<std::size_t>(dataCount));
    d.DataNames.reserve(static_cast<std::size_t>(dataCount));
    for (int i = 1; i <= dataCount; ++i) {
        d.Data.push_back(comp.GetDataValue(i));
        const TData* item = comp.GetData(i);
        d.DataNames.push_back(item ? Ansi(item->Name) : std::string());
    }
    for (int n = 1; n <= comp.NodeCount(); ++n) {
        const TNode* node = comp.GetNode(n);
        TDrawnNode dn;
        dn.Terminal = node ? Ansi(node->Name) : std::string();
        dn.Enabled = node && node->Enabled;
        dn.PhaseLetters = comp.GetNodePhaseIndex(n) != 0;
        dn.Kind = node ? node->Kind : 0;
        dn.Connected = node && (node->Referenced || node->UserNamed);
        // A node of no phases gives no terminals.
        for (int k = 1; k <= comp.GetNodeNumPhases(n); ++k)
            dn.PhaseNames.push_back(Ansi(comp.GetNodeName(n, k, false)));
        d.Nodes.push_back(std::move(dn));
    }
    d.HasNonlin = comp.Nonlinear;
    d.NonlinType = comp.Nonlin.Kind;
    // The characteristic of an inheriting component is its group's, with
    // the group's Variables.
    const int points = comp.Nonlin.PointCount();
    d.Points.reserve(static_cast<std::size_t>(2 * points));
    for (int i = 1; i <= points; ++i) {
        d.Points.push_back(comp.Nonlin.GetX(i));
        d.Points.push_back(comp.Nonlin.GetY(i));
    }
    if (model) {
        d.RecordList.assign(model->RecordText.constData(), static_cast<std::size_t>(model->RecordText.size()));
        d.Type94Kind = model->ModelVariant;
        // A new Norton-transmission component takes "any other" (2) from
        // its support name; its six nodes are the transmission kind's.
        if (d.Type94Kind == 2 && BareSupportName(d.SupportName) == "NTYPE94NT")
            d.Type94Kind = 3;
    }
    if (const auto* recorder = model ? dynamic_cast<const TRorazodCOMTRADE*>(model) : nullptr)
        d.MergeFiles = recorder->MergeFiles;
    if (const auto* probe = dynamic_cast<const TRorazodProbe*>(&comp)) {
        d.IsProbe = true;
        d.CaptureSteadyState = probe->CaptureSteadyState;
        for (int k = 1; k <= probe->PhaseCount(); ++k)
            d.Monitor.push_back(probe->GetMonitor(k));
    }
    return d;
}

} // namespace

TDrawnData ReadDrawnComp(const TRorazodComp& comp) {
    std::string member = Member(comp);
    const TCompName kind = BareNameToCompName(member);
    return ReadDrawnComp(comp, std::move(member), kind);
}

bool ElementTakesAll(const TRorazodComp& comp) { return ElementTakesAll(CreateSolverComp(&comp)); }

bool ElementTakesAll(TSolverClass cls) {
    // The network parts made from their drawn data alone; the others read
    // their components' own records (line sections, transformer and machine
    // data) or write into them while the circuit is built or run.
    using enum TSolverClass;
    switch (cls) {
    case Branch: case NLinBranch: case Switch: case Source: case Probe: case LineRL: case LinePI: case LineZ:
    case TrfIdeal: case DiodeN: case SatTrafo:
        return true;
    default:
        return false;
    }
}

void TTakenComponents::Free(TRorazodComp& comp) {
    TRorazodCustomList* list = comp.OwnerList;
    if (!list || !list->OwnsObjects())
        return;
    int& from = next_[list];
    int at = -1;
    for (int i = from; i < list->Count() && at < 0; ++i)
        if (list->GetItem(i) == &comp)
            at = i;
    if (at < 0)
        at = list->IndexOf(&comp);
    if (at < 0)
        return;
    list->PutItem(at, nullptr);
    from = at + 1;
}

void RegisterElementMaker(TSolverClass cls, TElementMaker maker) {
    Makers().at(static_cast<std::size_t>(cls)) = maker;
}

TDrawnMachine ReadDrawnMachine(const TRorazodSM& sm) {
    TDrawnMachine m;
    m.IsDelta = sm.IsDelta();
    m.MachineNo = sm.MachineNumber;
    m.FirstNodeRawName = Ansi(sm.GetNodeRawName(1));
    for (int i = 1; i <= sm.MassCount(); ++i) {
        const MassOutputType o = sm.GetMassOutput(i);
        m.MassOutputs.push_back({o.Angle, o.Speed, o.Torque});
    }
    return m;
}

TDrawnMultiMass ReadDrawnMultiMass(const TRorazodMultiMass& mm) {
    TDrawnMultiMass m;
    m.Masses = std::max(mm.MassCount(), 1);
    m.RotorMass = mm.RotorMass();
    m.ExciterMass = mm.ExciterMass();
    m.RatedSpeed = mm.Speed();
    m.ConstantPower = mm.HighRes;
    for (int i = 1; i <= m.Masses; ++i) {
        m.MassData.push_back({mm.Inertia(i), mm.DampingAbs(i), mm.DampingDev(i), mm.SharePu(i), mm.MassOutput(i)});
        m.SectionData.push_back({mm.Spring(i), mm.SectionDamping(i), mm.SectionOutput(i)});
    }
    return m;
}

TDrawnData ReadReferenceBranch(const TRorazodCustomList& circuit, const TRorazodComp& comp) {
    QString why;
    const TRorazodComp* copied = ReferencedBranch(circuit, comp, why);
    if (!copied) {
        const std::string id = Ansi(comp.Id);
        throw ESolverError("The built-in solver cannot simulate component " +
                           common::ComponentHead(id, BareSupportName(Ansi(comp.SupportName))) + ": its " + Ansi(why) +
                           ", so the run does not start.");
    }
    TDrawnData d = ReadDrawnComp(*copied);
    TDrawnData self = ReadDrawnComp(comp);
    d.Comp = &comp;
    d.Id = self.Id;
    d.Output = self.Output;
    d.OutputEnable = self.OutputEnable;
    // The copy's own ends: its From and To nodes.
    for (std::size_t n = 0; n < 2 && n < d.Nodes.size() && n < self.Nodes.size(); ++n)
        d.Nodes[n] = std::move(self.Nodes[n]);
    return d;
}

std::unique_ptr<TSolverComp> MakeSolverComp(TRunContext& run, const TRorazodComp& comp, const TDrawnData* copied,
                                            TSolverClass* made) {
    // The member's name, its kind and the element class are found once: a
    // large circuit's build is mostly this, a few thousand times over.
    const std::string name = Member(comp);
    const TCompName kind = BareNameToCompName(name);
    TSolverClass cls = ClassOf(comp, name);
    if (made)
        *made = cls;
    const TBuildOptions options = BuildOptionsFor(cls);
    const auto drawnComp = [&] { return ReadDrawnComp(comp, name, kind); };
    if (MemberWithoutModel(comp, name))
        throw NoModel(comp);
    const QStringList empty = CheckDataRanges(comp);
    // Empty items run as 0, as the deck writes them; the run says so.
    if (run.Sink)
        for (const QString& note : empty)
            run.Sink->Note(Ansi(note));
    if (name == "REFOBJ1") {
        if (!copied)
            throw NoModel(comp);
        TDrawnData drawn = *copied;
        TSolverBranch::TakeLibraryForm(drawn);
        return std::make_unique<TSolverBranch>(run, drawn, BuildOptionsFor(TSolverClass::Branch));
    }
    {
        using enum TSolverClass;
        // A network part of a kind its element has no data for would drop
        // out of the network unseen while the deck gives it to the engine;
        // so would the sources whose waveform only the engine makes.
        // A member the elements know by name that is none of theirs: the
        // deck knows it no more than they do.
        const bool byName = cls == Branch || cls == Source || cls == Switch || cls == LineRL || cls == LineZ ||
                            cls == LinePI || cls == NLinBranch || cls == TrfIdeal || cls == SatTrafo || cls == Probe ||
                            cls == LoadFlow || cls == Comp;
        if (byName && kind == TCompName::cnUnknown && !dynamic_cast<const TRorazodUSP*>(&comp))
            throw ESolverError(Ansi(UnknownMemberRefusal(comp)));
        const bool network = cls == Branch || cls == Source || cls == Switch || cls == LineRL || cls == LineZ;
        if ((network && kind == TCompName::cnUnknown) || kind == TCompName::cnSOUR_1 ||
            kind == TCompName::cnTRAPCHRG) {
            const std::string id = Ansi(comp.Id);
            throw ESolverError("The built-in solver cannot simulate component " +
                               common::ComponentHead(id, BareSupportName(Ansi(comp.SupportName))) + ": its element " +
                               SolverClassName(cls) +
                               " has no model of this kind.");
        }
    }
    switch (cls) {
    case TSolverClass::Comp:
        // The statistic and systematic switches are switches that act once.
        if (kind == TCompName::cnSW_STAT || kind == TCompName::cnSW_SYST) {
            TDrawnData drawn = drawnComp();
            TSolverSwitch::TakeLibraryForm(drawn);
            return std::make_unique<TSolverSwitch>(run, drawn, BuildOptionsFor(TSolverClass::Switch));
        }
        // An element of no known kind takes no node and does nothing: the
        // run would be another circuit than the one drawn.
        if (kind == TCompName::cnUnknown) {
            if (dynamic_cast<const TRorazodUSP*>(&comp)) {
                const std::string id = Ansi(comp.Id);
                throw ESolverError("The built-in solver cannot simulate user-specified component " +
                                   common::ComponentHead(id, BareSupportName(Ansi(comp.SupportName))) +
                                   ": its cards are written for the engine alone, so the run does not start.");
            }
            throw NoModel(comp);
        }
        return std::make_unique<TSolverComp>(run, drawnComp(), options);
    case TSolverClass::Branch: {
        TDrawnData drawn = drawnComp();
        TSolverBranch::TakeLibraryForm(drawn);
        return std::make_unique<TSolverBranch>(run, drawn, options);
    }
    case TSolverClass::Source:
        return std::make_unique<TSolverSource>(run, drawnComp(), options);
    case TSolverClass::Probe:
        return std::make_unique<TSolverProbe>(run, drawnComp(), options);
    case TSolverClass::LineRL:
        return std::make_unique<TSolverLineRL>(run, drawnComp(), options);
    case TSolverClass::LinePI: {
        // LINEPI_N names no kind and LINEPI_6 has no data layout.
        if (kind == TCompName::cnUnknown || kind == TCompName::cnLINEPI_6) {
            const std::string id = Ansi(comp.Id);
            throw ESolverError("The built-in solver cannot simulate component " +
                               common::ComponentHead(id, BareSupportName(Ansi(comp.SupportName))) +
                               ": its element TSolverLinePI has no data layout of this kind.");
        }
        return std::make_unique<TSolverLinePI>(run, drawnComp(), options);
    }
    case TSolverClass::LineZ:
        return std::make_unique<TSolverLineZ>(run, drawnComp(), options);
    case TSolverClass::LineLCC:
        // A component that carries no line/cable section has nothing to run.
        if (const auto* lcc = dynamic_cast<const TLineCableComp*>(&comp))
            return std::make_unique<TSolverLineLCC>(run, drawnComp(), options, *lcc);
        break;
    case TSolverClass::Switch: {
        TDrawnData drawn = drawnComp();
        TSolverSwitch::TakeLibraryForm(drawn);
        return std::make_unique<TSolverSwitch>(run, drawn, options);
    }
    case TSolverClass::NLinBranch: {
        TDrawnData drawn = drawnComp();
        TSolverNLinBranch::TakeLibraryForm(drawn);
        return std::make_unique<TSolverNLinBranch>(run, drawn, options);
    }
    case TSolverClass::DiodeN:
        return std::make_unique<TSolverDiodeN>(run, drawnComp(), options);
    case TSolverClass::TrfIdeal:
        return std::make_unique<TSolverTrfIdeal>(run, drawnComp(), options);
    case TSolverClass::LoadFlow:
        return std::make_unique<TSolverLoadFlow>(run, drawnComp(), options);
    case TSolverClass::SatTrafo:
        if (TSolverSatTrafoBank::IsBank(name))
            return std::make_unique<TSolverSatTrafoBank>(run, drawnComp(), options);
        return std::make_unique<TSolverSatTrafo>(run, drawnComp(), options);
    case TSolverClass::BCTRAN:
        if (const auto* bctran = dynamic_cast<const transformers::TBctranComponent*>(&comp))
            // The element takes the [A] form itself where [L] does not
            // exist; the drawn component keeps what the user saved.
            return std::make_unique<TSolverBCTRAN>(run, drawnComp(), *bctran);
        break;
    case TSolverClass::XFMR:
        if (const auto* xfmr = dynamic_cast<const transformers::TXfmrComponent*>(&comp))
            return std::make_unique<TSolverXFMR>(run, drawnComp(), *xfmr);
        break;
    case TSolverClass::TACS:
        return std::make_unique<TSolverTACS>(run, drawnComp(), options);
    case TSolverClass::Fortran:
        return std::make_unique<TSolverFortran>(run, drawnComp(), options);
    case TSolverClass::SM:
        if (const auto* sm = dynamic_cast<const TRorazodSM*>(&comp);
            sm && kind == TCompName::cnSM)
            return std::make_unique<TSolverSM>(run, drawnComp(), ReadDrawnMachine(*sm), options);
        // The other machines of the class (the type-59 forms, the fixed
        // machines) have no element of their own; a name none of them has
        // is no machine the deck knows either.
        if (dynamic_cast<const TRorazodSM*>(&comp)) {
            if (!OneOf(name, {"SM59_NC", "SM59_FC", "SM59_SAT", "IM56A", "SM_1MI", "SM_1AI", "DC_8MI", "DC_8AI",
                              "IM_3MI", "IM_3AI"}))
                throw ESolverError(Ansi(UnknownMemberRefusal(comp)));
            throw NoModel(comp);
        }
        break;
    case TSolverClass::UM:
        if (const auto* um = dynamic_cast<const TRorazodUM*>(&comp))
            return std::make_unique<TSolverUM>(run, drawnComp(), TDrawnUM{um->MachineNumber}, options);
        break;
    case TSolverClass::COMTRADE:
        return std::make_unique<TSolverCOMTRADE>(run, drawnComp());
    case TSolverClass::Tracker:
        return std::make_unique<TSolverTracker>(run, drawnComp());
    case TSolverClass::SimpleScript:
        return std::make_unique<TSolverSimpleScript>(run, drawnComp());
    case TSolverClass::Phasors:
        return std::make_unique<TSolverPhasors>(run, drawnComp());
    case TSolverClass::Relays:
        return std::make_unique<TSolverRelays>(run, drawnComp());
    case TSolverClass::MultiMass:
        if (const auto* mm = dynamic_cast<const TRorazodMultiMass*>(&comp))
            return std::make_unique<TSolverMultiMass>(run, drawnComp(), ReadDrawnMultiMass(*mm), options);
        break;
    default:
        if (const TElementMaker maker = Makers().at(static_cast<std::size_t>(cls)))
            return maker(run, drawnComp());
        break;
    }
    const std::string id = Ansi(comp.Id);
    throw ESolverError("The built-in solver cannot simulate component " +
                       common::ComponentHead(id, BareSupportName(Ansi(comp.SupportName))) + ": its element " +
                       SolverClassName(cls) + " is not available.");
}

} // namespace rz::solver
