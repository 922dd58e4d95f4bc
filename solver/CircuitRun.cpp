#include "CircuitRun.h"

#include "model/ProjectHeader.h"
#include "model/CircuitContext.h"
#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "common/FilePair.h"
#include "common/FolderLock.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "model/components/COMTRADE.h"
#include "model/components/Model.h"
#include "model/components/Probe.h"
#include "solver/ElementFactory.h"
#include "solver/elements/lines/LineCableComp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rz::solver {
namespace {

constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void PutInt(std::string& s, std::size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b)
        s[at + static_cast<std::size_t>(b)] = static_cast<char>((u >> (8 * b)) & 0xFF);
}

void PutFloat(std::string& s, std::size_t at, float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    PutInt(s, at, bits);
}

void AppendFloat(std::string& s, float v) {
    s.resize(s.size() + 4);
    PutFloat(s, s.size() - 4, v);
}

// Puts the drawn probe's steady-state values back after the run.
class TProbeWriteBack : public TDrawingWriteBack {
public:
    void SetProbeValues(const TRorazodComp* comp, int phase, double magnitude, double angle, double active,
                        double reactive) override {
        if (TRorazodProbe* p = Probe(comp)) {
            p->SetMagnitude(phase, magnitude);
            p->SetAngle(phase, angle);
            p->SetActivePower(phase, active);
            p->SetReactivePower(phase, reactive);
        }
    }
    void UpdateProbeText(const TRorazodComp* comp) override {
        if (TRorazodProbe* p = Probe(comp))
            p->UpdateScreenText();
    }
    bool SetMachineData(const TRorazodComp* comp, int item, double value) override {
        try {
            const_cast<TRorazodComp*>(comp)->SetDataValue(item, value);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::string ModelWriteText(const TRorazodComp* comp) const override {
        if (const TRorazodModel* m = Model(comp))
            return std::string(m->WriteText.constData(), static_cast<std::size_t>(m->WriteText.size()));
        return {};
    }
    void SetModelWriteText(const TRorazodComp* comp, const std::string& text) override {
        if (TRorazodModel* m = Model(comp))
            m->WriteText = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    void SetCaption(const TRorazodComp* comp, const std::string& text) override {
        if (comp)
            const_cast<TRorazodComp*>(comp)->Caption = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    std::string WriteRecorderFiles(const TRorazodComp* comp, const std::string& folder, const std::string& text,
                                   int runIndex, double frequency) override {
        auto* rec = dynamic_cast<TRorazodCOMTRADE*>(const_cast<TRorazodComp*>(comp));
        if (!rec)
            return {};
        try {
            rec->WriteFiles(QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size())),
                            QByteArray(text.data(), static_cast<qsizetype>(text.size())), runIndex, frequency);
        } catch (const EComtradeWriteError& e) {
            return e.what();
        }
        return {};
    }

private:
    // The elements see their drawn components read-only; this is the one
    // place that writes them, on the thread that owns the drawing.
    static TRorazodProbe* Probe(const TRorazodComp* comp) {
        return dynamic_cast<TRorazodProbe*>(const_cast<TRorazodComp*>(comp));
    }
    static TRorazodModel* Model(const TRorazodComp* comp) {
        return dynamic_cast<TRorazodModel*>(const_cast<TRorazodComp*>(comp));
    }
};

// Whether any component takes a machine number. The numbering walks the
// circuit in the deck's order with a note of every component, on top of
// the whole drawing: a circuit without machines is spared it.
bool HasMachineNumbers(const TRorazodCustomList& circuit) {
    TCompScan scan(circuit);
    while (const TRorazodComp* c = scan.Next())
        if (InheritsFrom(c->Class(), ObjClass::UM) || c->Class() == ObjClass::SM || c->Class() == ObjClass::ADD)
            return true;
    return false;
}

} // namespace

TRunSettings SettingsFromHeader(const TSolverHeader& h) {
    TRunSettings s;
    s.Timestep = h.DeltaT;
    s.Tmax = h.Tmax;
    s.SysFreq = h.SysFreq;
    s.SwitchRes = h.SwitchRes;
    s.InterpolTol = h.InterpolTol;
    s.PrintSystemAt = h.PrintSystemAt;
    s.Fmin = h.Fmin;
    s.Fmax = h.Fmax;
    s.Fdf = h.Fdf;
    s.Xopt = h.Xopt;
    s.Copt = h.Copt;
    s.IPLOT = std::max<int>(h.IPlot, 1);
    s.KSSOUT = h.KssOut;
    s.Fnpd = h.Fnpd;
    s.SimType = h.SimType;
    s.Output = h.OutputCode;
    s.PrintSwitchTimes = h.PrintSwitchTimes;
    s.PrintNonlinTimes = h.PrintNonlinTimes;
    s.PrintInterpolTimes = h.PrintInterpolTimes;
    s.IterateTACS = h.IterateTACS;
    s.ShowDebugWindow = h.ShowDebugWindow;
    s.IterateNonlin = h.IterateNonlin;
    s.Interpolate = h.Interpolate;
    s.ScatterRemoval = h.ScatterRemoval;
    s.FlowIterations = h.NITERA;
    s.FlowRalchk = h.RALCHK;
    s.FlowCfitev = h.CFITEV;
    s.FlowCfitea = h.CFITEA;
    return s;
}

namespace {

// Hidden components, groups (their members count), three-phase splitters
// and transpositions, and template sections are no part of the network.
bool TakenByRun(const TRorazodComp& comp) {
    if (comp.IsHidden() || InheritsFrom(comp.Class(), ObjClass::Group) ||
        InheritsFrom(comp.Class(), ObjClass::ThreePhase))
        return false;
    // The section's side class is reached by a cross cast, which searches
    // the whole class tree when it fails; only a line/cable component can
    // have it.
    const auto* lcc = comp.Class() == ObjClass::LCC ? dynamic_cast<const TLineCableComp*>(&comp) : nullptr;
    return !(lcc && lcc->Template());
}

} // namespace

std::unique_ptr<TSolverThread> MakeSolverRun(const TRorazodCustomList& circuit, const TRunSettings& settings,
                                             const std::string& fileName, int runNo,
                                             std::unique_ptr<TLogSink> logSink, const TBuildHooks& hooks) {
    auto run = std::make_unique<TSolverThread>(settings, fileName, runNo);
    run->LogSink = std::move(logSink);
    // The machines' numbers name their outputs and neutral nodes. The deck
    // writer gives them; a circuit never written as a deck gets them here,
    // in the deck's order.
    if (const auto* top = dynamic_cast<const TRorazodObjectList*>(&circuit); top && HasMachineNumbers(circuit)) {
        CircuitContext* context = top->Context();
        const bool byOrder = context ? context->ProjectHeader().SortByGroup : true;
        const bool byX = context ? context->ProjectHeader().SortByXpos : false;
        NumberMachines(const_cast<TRorazodObjectList&>(*top), byOrder, byX);
    }
    // The branches the reference branches copy, read while every
    // component is still there; and every component the solver has no
    // model for, named at once, so that one look at the message tells what
    // keeps the circuit from it. One scan finds both.
    std::map<const TRorazodComp*, TDrawnData> copies;
    {
        std::vector<const TRorazodComp*> without;
        TCompScan scan(circuit);
        while (const TRorazodComp* comp = scan.Next()) {
            const bool taken = TakenByRun(*comp);
            if ((taken || !comp->IsHidden()) && comp->MemberName() == QLatin1String("REFOBJ1"))
                copies.emplace(comp, ReadReferenceBranch(circuit, *comp));
            if (taken && HasNoSolverModel(*comp))
                without.push_back(comp);
        }
        if (!without.empty())
            throw NoModelForAll(without);
    }
    // A taken component is handed on once the scan has left it: the scan
    // looks at the component it returned last before it moves on.
    std::size_t made = 0;
    TRorazodComp* last = nullptr;
    TCompScan scan(circuit);
    while (TRorazodComp* comp = scan.Next()) {
        if (last)
            hooks.Taken(*std::exchange(last, nullptr));
        if (!TakenByRun(*comp))
            continue;
        const auto copy = copies.find(comp);
        TSolverClass cls = TSolverClass::None;
        run->AddElement(MakeSolverComp(run->Context(), *comp, copy != copies.end() ? &copy->second : nullptr, &cls));
        ++made;
        if (hooks.ElementMade)
            hooks.ElementMade();
        if (hooks.Taken && ElementTakesAll(cls))
            last = comp;
    }
    if (last)
        hooks.Taken(*last);
    if (hooks.ScanDone)
        hooks.ScanDone();
    run->Build();
    if (hooks.Built)
        hooks.Built(made);
    return run;
}

std::filesystem::path SimulationFileName(const std::filesystem::path& base, int runNo) {
    if (runNo <= 1)
        return base;
    return base.parent_path() / std::to_string(runNo - 1) / base.filename();
}

// The plot file's layout of one run: its header with the names, and the
// abscissa of every row.
class TPl4Stream::Layout {
public:
    explicit Layout(const TSolverThread& run) : s_(run.Settings) {
        // Type 2 records a time run; only a frequency scan has scan rows.
        scan_ = s_.SimType == 1;
        logScan_ = scan_ && s_.Fnpd >= 1;
        a_ = scan_ ? ScanValuesPerOutput(s_.Output) : 1;
        if (!scan_) {
            planned_ = static_cast<int>(std::nearbyint(s_.Tmax / s_.Timestep / s_.IPLOT)) + 1;
        } else {
            freqs_ = ScanFrequencies(s_);
            planned_ = static_cast<int>(freqs_.size());
        }
    }

    // The rows the file holds when the run ends: the file of a run that
    // ended early (stopped, failed, ended by a script) ends at its last
    // recorded row, and the readers count the rows from the header, so the
    // header says so too.
    int Rows(const TSolverThread& run) const {
        return run.EndedEarly ? std::min(planned_, run.ResultRows) : planned_;
    }
    int PlannedRows() const { return planned_; }

    // The header and the names for a file of `n` rows.
    std::string Head(const TSolverThread& run, int n) const {
        const int c = run.OutputCount;
        // One name record per value column: the readers pair names with
        // columns one to one.
        const int m = c;
        const int p = 81 + 16 * m;
        std::string out(80, '\0');
        std::time_t now = s_.Now ? s_.Now : std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char date[32];
        std::snprintf(date, sizeof date, "%02d-%s-%02d  %02d.%02d.%02d", tm.tm_mday, kShortMonths[tm.tm_mon],
                      tm.tm_year % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
        out[0] = static_cast<char>(0x84);
        std::memcpy(&out[1], date, std::min<std::size_t>(std::strlen(date), 19));
        PutInt(out, 20, 15);
        PutInt(out, 24, 0);
        PutInt(out, 28, 1);
        PutInt(out, 32, 0);
        if (!scan_) {
            const double end = run.EndedEarly ? s_.IPLOT * s_.Timestep * std::max(n - 1, 0) : s_.Tmax;
            PutFloat(out, 36, static_cast<float>(end));
            PutFloat(out, 40, static_cast<float>(s_.IPLOT * s_.Timestep));
        } else {
            const double end = run.EndedEarly && n > 0 ? freqs_[static_cast<std::size_t>(n - 1)] : s_.Fmax;
            PutFloat(out, 36, static_cast<float>(end));
            PutFloat(out, 40, static_cast<float>(logScan_ ? -std::pow(10.0, 1.0 / s_.Fnpd) : s_.Fdf));
        }
        PutInt(out, 44, 0);
        PutInt(out, 48, 2 * c);
        PutInt(out, 52, p);
        PutInt(out, 56, p + 4 * (c + 1) * n);
        PutInt(out, 60, scan_ ? (logScan_ ? 3 : 2) : 0);
        PutInt(out, 64, scan_ ? s_.Output : 0);
        PutInt(out, 68, scan_ ? a_ : 0);
        PutInt(out, 72, 0);
        PutInt(out, 76, 0);
        for (int j = 0; j < m; ++j) {
            const auto at = static_cast<std::size_t>(j / a_);
            std::string name = at < run.OutputNames.size() ? run.OutputNames[at] : std::string{};
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
            std::string field = "   " + CurveNameToPlotKey(name);
            field.resize(16, ' ');
            out += field;
        }
        return out;
    }

    // The abscissa of row `r`: a scan's row gives the frequency it was
    // solved at (its logarithm in a logarithmic scan), each on its own: a
    // sum of steps in single precision drifts from it over a long scan.
    void AppendAbscissa(std::string& out, int r) {
        if (scan_) {
            const double f = r >= 0 && static_cast<std::size_t>(r) < freqs_.size() ? freqs_[static_cast<std::size_t>(r)]
                                                                                    : 0.0;
            AppendFloat(out, static_cast<float>(logScan_ ? std::log10(f) : f));
        } else {
            AppendFloat(out, static_cast<float>(s_.IPLOT * s_.Timestep * r));
        }
    }

private:
    const TRunSettings& s_;
    bool scan_ = false, logScan_ = false;
    int a_ = 1;
    int planned_ = 0;
    std::vector<double> freqs_;
};

namespace {

using TPl4Layout = TPl4Stream::Layout;

constexpr std::size_t kPl4Block = std::size_t{1} << 20;

// The plot file of a run that kept its rows, in file order, a block at a
// time.
void EmitPl4(const TSolverThread& run, const std::function<void(std::string_view)>& put) {
    TPl4Layout layout(run);
    const int n = layout.Rows(run);
    const int c = run.OutputCount;
    std::string out = layout.Head(run, n);
    const auto rows = static_cast<std::size_t>(run.ResultRows);
    for (int r = 0; r < n; ++r) {
        layout.AppendAbscissa(out, r);
        for (int j = 0; j < c; ++j) {
            // Rows the run did not reach stay 0.
            const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(c) + static_cast<std::size_t>(j);
            AppendFloat(out, static_cast<std::size_t>(r) < rows && at < run.Results.size() ? run.Results[at] : 0.0f);
        }
        if (out.size() >= kPl4Block) {
            put(out);
            out.clear();
        }
    }
    put(out);
}

} // namespace

std::string Pl4Bytes(const TSolverThread& run) {
    std::string bytes;
    EmitPl4(run, [&](std::string_view block) { bytes += block; });
    return bytes;
}

void WritePl4File(const TSolverThread& run, const std::filesystem::path& file) {
    SealedPl4File(run, file)->place();
}

std::unique_ptr<common::AtomicFileWriter> SealedPl4File(const TSolverThread& run, const std::filesystem::path& file) {
    auto writer = std::make_unique<common::AtomicFileWriter>(file);
    EmitPl4(run, [&](std::string_view block) { writer->write(block); });
    writer->seal();
    return writer;
}

TPl4Stream::TPl4Stream(const std::filesystem::path& file) : writer_(std::make_unique<common::AtomicFileWriter>(file)) {}

TPl4Stream::~TPl4Stream() = default;

const std::filesystem::path& TPl4Stream::File() const { return writer_->target(); }

void TPl4Stream::Begin(const TSolverThread& run) {
    layout_ = std::make_unique<Layout>(run);
    values_ = run.OutputCount;
    pending_.assign(static_cast<std::size_t>(values_), 0.0f);
    pendingRow_ = -1;
    rows_ = 0;
    // Until the run ends the header counts every row the run would make.
    block_ = layout_->Head(run, layout_->PlannedRows());
    // A block is written once it passes its size; a short run's rows take
    // less, and a row or two more may come (a stopped run's last).
    const std::size_t row = 4 * (static_cast<std::size_t>(values_) + 1);
    const std::size_t rows = static_cast<std::size_t>(std::max(layout_->PlannedRows(), 0)) + 2;
    block_.reserve(block_.size() + std::min(kPl4Block + row, rows * row));
}

void TPl4Stream::Append(int row, const float* values) {
    layout_->AppendAbscissa(block_, row);
    for (int j = 0; j < values_; ++j)
        AppendFloat(block_, values ? values[j] : 0.0f);
    ++rows_;
    if (block_.size() >= kPl4Block)
        Flush();
}

void TPl4Stream::Flush() {
    if (!error_.empty())
        throw ESolverError(error_);
    try {
        writer_->write(block_);
    } catch (const std::exception& e) {
        error_ = e.what();
        throw ESolverError(error_);
    }
    block_.clear();
}

void TPl4Stream::Row(int index, const float* values) {
    if (index > pendingRow_) {
        if (pendingRow_ >= 0)
            Append(pendingRow_, pending_.data());
        // Rows the run skipped stay 0.
        while (rows_ < index)
            Append(rows_, nullptr);
        pendingRow_ = index;
    } else if (index < pendingRow_) {
        return; // already in the file
    }
    std::copy_n(values, values_, pending_.begin());
}

void TPl4Stream::Finish(const TSolverThread& run) {
    if (!error_.empty())
        throw ESolverError(error_);
    // A run that ended before it recorded anything still leaves its header
    // and the abscissae of its rows.
    if (!layout_)
        Begin(run);
    const int n = layout_->Rows(run);
    if (pendingRow_ >= 0 && pendingRow_ < n)
        Append(pendingRow_, pending_.data());
    pendingRow_ = -1;
    while (rows_ < n)
        Append(rows_, nullptr);
    Flush();
    const std::string head = layout_->Head(run, n);
    writer_->writeAt(0, head.data(), head.size());
    writer_->seal();
}

TLisStream::TLisStream(const std::filesystem::path& file) : writer_(std::make_unique<common::AtomicFileWriter>(file)) {}

TLisStream::~TLisStream() = default;

const std::filesystem::path& TLisStream::File() const { return writer_->target(); }

void TLisStream::Write(std::string_view text) {
    if (!error_.empty())
        return;
    try {
        writer_->write(text);
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void TLisStream::Finish(const TSolverThread& run) {
    Write(run.Log());
    if (!error_.empty()) {
        writer_->abandon();
        throw common::FileWriteError(error_);
    }
    writer_->seal();
}

namespace {

// The listing sealed under its temporary name: the run's stream of that
// name, or a writer of its own (held in `own`).
common::AtomicFileWriter& SealedLisFile(const TSolverThread& run, const std::filesystem::path& file,
                                        std::unique_ptr<common::AtomicFileWriter>& own) {
    if (auto* stream = dynamic_cast<TLisStream*>(run.LogSink.get()); stream && stream->File() == file) {
        stream->Finish(run);
        return stream->Writer();
    }
    own = std::make_unique<common::AtomicFileWriter>(file);
    own->write(run.Log());
    own->seal();
    return *own;
}

bool IsFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

} // namespace

void WriteLisFile(const TSolverThread& run, const std::filesystem::path& file) {
    std::unique_ptr<common::AtomicFileWriter> own;
    SealedLisFile(run, file, own).place();
}

std::string WriteResultPair(TSolverThread& run, const std::filesystem::path& pl4, const std::filesystem::path& lis) {
    // A replacement an earlier run was stopped in is completed first: the
    // pair this one keeps, should it fail, is then a whole one.
    common::SettlePair(pl4, nullptr, true);
    const bool hadPl4 = IsFile(pl4), hadLis = IsFile(lis);
    std::unique_ptr<common::AtomicFileWriter> ownPl4, ownLis;
    common::AtomicFileWriter* plot = nullptr;
    common::AtomicFileWriter* listing = nullptr;
    std::string pl4Why, lisWhy;
    try {
        if (auto* stream = dynamic_cast<TPl4Stream*>(run.ResultSink.get()); stream && stream->File() == pl4) {
            stream->Finish(run);
            plot = &stream->Writer();
        } else {
            ownPl4 = SealedPl4File(run, pl4);
            plot = ownPl4.get();
        }
    } catch (const std::exception& e) {
        pl4Why = e.what();
    }
    try {
        listing = &SealedLisFile(run, lis, ownLis);
    } catch (const std::exception& e) {
        lisWhy = e.what();
    }
    const std::string plotName = "The plot file " + pl4.string(), listingName = "The listing file " + lis.string();
    std::string failure;
    auto line = [&failure](const std::string& text) { failure += (failure.empty() ? "" : "\n") + text; };
    if (pl4Why.empty() && lisWhy.empty()) {
        try {
            common::PlacePair(*plot, *listing);
            return {};
        } catch (const std::exception& e) {
            // Stopped between its two files, the new pair waits under its
            // note, and the message says so.
            std::error_code ec;
            if (std::filesystem::exists(common::PairNote(pl4), ec))
                return e.what();
            line(plotName + " and its listing were not written: " + e.what());
        }
    } else {
        if (plot)
            plot->abandon();
        if (listing)
            listing->abandon();
        // The file that failed first, then the one that goes with it.
        if (!pl4Why.empty())
            line(plotName + " was not written: " + pl4Why);
        if (!lisWhy.empty())
            line(listingName + " was not written: " + lisWhy);
        const std::string either = " was not written either: the two are replaced only together";
        if (pl4Why.empty())
            line(plotName + either);
        if (lisWhy.empty())
            line(listingName + either);
    }
    if (hadPl4 && hadLis)
        line("The earlier " + pl4.filename().string() + " and " + lis.filename().string() +
             " of this name stay as they were.");
    else if (hadPl4 || hadLis)
        line("The earlier " + (hadPl4 ? pl4 : lis).filename().string() + " of this name stays as it was.");
    else
        line("No file of this name is there.");
    return failure;
}

void StoreResults(TSolverThread& run) {
    TProbeWriteBack writeBack;
    StoreResults(run, writeBack);
}

namespace {

// A run that did not reach its end hands back no writer's result.
void MarkResult(TSolverThread& run) { run.Context().NoResult = run.Failed || run.EndedEarly || run.Stopped; }

} // namespace

void StoreResults(TSolverThread& run, TDrawingWriteBack& writeBack) {
    MarkResult(run);
    run.Context().WriteBack = &writeBack;
    for (int i = 0; i < run.Elements.Count(); ++i)
        run.Elements.Get(i)->StoreResults(run.RunNo);
    run.Context().WriteBack = nullptr;
}

void StoreResults(TSolverThread& run, const TRorazodCustomList& drawing) {
    std::unordered_set<const TRorazodComp*> drawn;
    TCompScan scan(drawing);
    while (const TRorazodComp* c = scan.Next())
        drawn.insert(c);
    TProbeWriteBack writeBack;
    MarkResult(run);
    run.Context().WriteBack = &writeBack;
    for (int i = 0; i < run.Elements.Count(); ++i) {
        TSolverComp* e = run.Elements.Get(i);
        // An element of no drawn component (a model's own network) still
        // hands back what it writes itself.
        if (!e->DrawComp || drawn.count(e->DrawComp))
            e->StoreResults(run.RunNo);
    }
    run.Context().WriteBack = nullptr;
}

std::filesystem::path SolverResultName(const std::filesystem::path& resultDir, const std::string& deckName,
                                       const std::string& suffix) {
    if (suffix.find_first_of("/\\") != std::string::npos)
        throw ESolverError("The solver's file-name suffix \"" + suffix +
                           "\" holds a path separator; nothing is written, as the results would "
                           "leave the result folder");
    const std::filesystem::path deck(deckName);
    return resultDir / (deck.stem().string() + suffix + deck.extension().string());
}

TSolverCommandResult RunSolverCommand(const TRorazodCustomList& circuit, const TProjectHeader& project,
                                      const TSolverHeader& solverSettings, const std::filesystem::path& resultDir,
                                      const std::string& deckName, std::time_t now) {
    TSolverHeader header = MakeSolverHeader(project, solverSettings);
    header.IterateNonlin = false;
    TRunSettings settings = SettingsFromHeader(header);
    settings.Now = now;
    // The rows go to the plot file as they are recorded.
    settings.KeepResults = false;
    const std::filesystem::path base =
        SolverResultName(resultDir, deckName, common::utf16ToCp1252(header.FilenameSuffix.toStdU16String()));
    auto run = MakeSolverRun(circuit, settings, base.string(), 1);
    // The folder first: a run whose files cannot go anywhere is not worth its time.
    const std::filesystem::path file = SimulationFileName(base, 1);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec || !std::filesystem::is_directory(file.parent_path()))
        throw ESolverError("Path " + file.parent_path().string() + "/ not allowed!");
    TSolverCommandResult result;
    result.Pl4 = std::filesystem::path(file).replace_extension(".pl4");
    result.Lis = std::filesystem::path(file).replace_extension(".lis");
    // A replacement of this pair that an earlier run was stopped in is
    // completed before this run's writers start.
    common::SettlePair(result.Pl4);
    auto stream = std::make_unique<TPl4Stream>(result.Pl4);
    run->ResultSink = std::move(stream);
    run->LogSink = std::make_unique<TLisStream>(result.Lis);
    run->Execute();
    {
        // The pair is placed as one under the folder's lock, as the
        // controller places its runs' files; until both are written the
        // earlier pair stays.
        const common::FolderLock placing(file.parent_path());
        if (const std::string failure = WriteResultPair(*run, result.Pl4, result.Lis); !failure.empty())
            throw ESolverError(failure);
    }
    StoreResults(*run);
    result.Messages = run->Messages;
    // A run that did not reach its end never passes for one that did.
    result.Failed = run->Failed || run->EndedEarly;
    if (run->EndedEarly && std::find(result.Messages.begin(), result.Messages.end(), run->EndNote) == result.Messages.end())
        result.Messages.push_back(run->EndNote);
    return result;
}

} // namespace rz::solver
