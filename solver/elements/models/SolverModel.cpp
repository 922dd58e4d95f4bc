/*
 * Binds an interpreted model to a script element through one variable table: entries 0 to 2 hold
 * the times, the inputs follow from 3 and the outputs come after them. Prepare has to run first,
 * since it compiles the text and resolves the record list; until it succeeds RunStep does nothing.
 * Executions go through Execute, which also turns exceptions into run-time errors. The interpreter
 * calls back through TOwner, whose Log feeds both the run log and the capture of result blocks
 * that StoreResults hands over.
 */
#include "solver/elements/models/SolverModel.h"

#include "solver/CompNames.h"
#include "solver/SolverThread.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <sstream>
#include <string_view>

namespace rz::solver {

// An element without a thread draws from a generator kept per operating-system thread, so such
// elements on one thread share a single sequence.
double TSolverModel::TOwner::NextUniform() {
    static thread_local TRunRandom fallback;
    return element_.Thread ? element_.Thread->Random.Uniform() : fallback.Uniform();
}

namespace {

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// ------------------------------------------------------------------ owner

double TSolverModel::TOwner::GetData(int32_t k) const { return element_.GetData(k); }
int32_t TSolverModel::TOwner::DataValueCount() const { return element_.DataCount(); }
int32_t TSolverModel::TOwner::NumPhases() const { return element_.NumPhases; }
bool TSolverModel::TOwner::IsType94() const { return element_.type94_; }
int32_t TSolverModel::TOwner::Type94Kind() const { return element_.kind94_; }

void TSolverModel::TOwner::Log(const std::string& line)
{
    // The capture sees the line before the log does, and lines inside a result block appear in
    // both.
    element_.NoteWritten(line);
    element_.LogLine(line);
}

std::string TSolverModel::TOwner::ForeignLibraryFolder() const
{
    return element_.Thread ? element_.Thread->ForeignLibraryFolder : std::string();
}

bool TSolverModel::TOwner::StopRequested() const
{
    // With no thread or no callback the answer is false and the model runs on.
    return element_.Thread && element_.Thread->StopRequested && element_.Thread->StopRequested();
}

void TSolverModel::TOwner::RunTimeError(const std::string& message)
{
    // Kept for RunError and for the message of ExecuteOrFail. It is stored at each error, while
    // the sink gets a given text once, through the set shared with Report.
    element_.runError_ = message;
    // The interpreter has logged the message itself.
    if (element_.reported_.insert("Run time error!\n" + message).second && element_.Thread && element_.Thread->Sink)
        element_.Thread->Sink->Message("Run time error!\n" + message);
}

// ------------------------------------------------------------------ element

TSolverModel::TSolverModel(TRunContext& run, const TDrawnData& drawn) : TSolverCustomScript(run, drawn)
{
    Kind = TCompName::cnModelScript;
    // The model's own variables are recorded, not its terminals.
    DropTerminalRecords();
    // Upper case lets ResolveRecords find the separator AS however it was typed; the recorded
    // names become upper case with it.
    RecordList = Upper(Trim(drawn.RecordList));
    blockTag_ = "@" + BareSupportName(drawn.SupportName);
    Parser = std::make_unique<models::TModelsParser>(owner_, drawn.DataString);
    Recorded = !RecordList.empty();
}

TSolverModel::~TSolverModel() = default;

void TSolverModel::Report(const std::string& text)
{
    if (!reported_.insert(text).second)
        return;
    LogLine(text);
    if (Thread && Thread->Sink)
        Thread->Sink->Message(text);
}

void TSolverModel::Prepare()
{
    TSolverCustomScript::Prepare();
    RecordNames.clear();
    // Reset so that a repeated Prepare runs INIT again and a failed compile leaves RunStep idle.
    compiled_ = false;
    executed_ = false;
    // Step hands this record to the interpreter by reference: the element's own settings go in as
    // defaults, and what the compile made of them is read back below.
    owner_.Fields = models::TModelStep{SampleDt, 1, 1, MinStep, MaxStep};
    // Whatever the compile raises (a message list that overflowed, a
    // constant that is no number) stops the run as its messages do.
    std::string fault;
    try {
        Parser->Compile(SampleDt, WorkSpace ? WorkSpace->TMax : 0.0);
    } catch (const std::bad_alloc&) {
        // bad_alloc has to be caught ahead of std::exception, its base class, or this clearer text
        // would be lost.
        fault = "Not enough memory to compile Model " + Parser->ModelName + ".";
        LogLine(fault);
    } catch (const std::exception& e) {
        LogLine(e.what());
        fault = e.what();
    }
    const models::TModelStep& step = owner_.Fields;
    SampleDt = step.SampleDt;
    MinStep = step.MinStep;
    MaxStep = step.MaxStep;
    // A count of 0 or less becomes 1.
    Decimation = std::max(step.Decimation, 1);
    SubSteps = std::max(step.SubSteps, 1);
    models::TMyStringList& errors = Parser->Errors;
    const std::string model = Parser->ModelName.empty() ? std::string() : " " + Parser->ModelName;
    if (errors.Count() > 0) {
        const auto at = errors.Objects(0).PosToLineCol(Parser->Text);
        std::string text = "Syntax errors found in compilation of the Model" + model + " (component " + Named() +
                           ")\nFirst error message: " + errors.Strings(0) + "\nLine number: " +
                           std::to_string(at.Line) + ". Column number: " + std::to_string(at.Col);
        std::string lines;
        for (int i = 0; i < errors.Count(); ++i)
            lines += errors.Strings(i) + "\r\n";
        LogLine(lines);
        if (errors.Count() > 1) {
            text += "\nAll messages:";
            for (int i = 0; i < errors.Count(); ++i)
                text += "\n" + errors.Strings(i);
        }
        // A fault raised after some messages were already listed is added to them, so neither
        // hides the other.
        if (!fault.empty())
            text += "\n" + fault;
        // Emptied before the throw so that the parser, which lives on, does not carry these
        // messages into a later use.
        errors.Clear();
        throw ESolverError(text);
    }
    if (!fault.empty())
        throw ESolverError("The Model" + model + " (component " + Named() + ") does not compile: " + fault);
    compiled_ = true;
    ResolveRecords();
}

void TSolverModel::ResolveRecords()
{
    if (RecordList.empty())
        return;
    std::istringstream in(RecordList);
    std::string missing;
    for (std::string line; std::getline(in, line);) {
        // getline splits at the line feed only, so a text with CR LF endings leaves the CR behind.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        TNameIdxElem e;
        const auto as = line.find(" AS ");
        int32_t index = -1;
        // In "V1 AS OUT" the separator is found at 2, so the variable is V1 and the name starts at
        // 2 + 4 = 6.
        if (as != std::string::npos && Parser->Variables.Find(Trim(line.substr(0, as)), index)) {
            e.Index = index;
            e.Name = Trim(line.substr(as + 4));
        } else if (!Trim(line).empty()) {
            // Without a separator the position is npos and substr gives the whole line.
            missing += (missing.empty() ? "" : ", ") + Trim(line.substr(0, as));
        }
        // Blank and unknown lines are pushed as well, with index -1, so entry i belongs to line i
        // of the list.
        RecordNames.push_back(std::move(e));
    }
    // A line the model cannot serve records zeros under no name: say so.
    if (!missing.empty())
        Report("The Model " + Parser->ModelName + " of " + Named() + " has no variable to record for: " + missing +
               ".");
}

void TSolverModel::SetTimes(double t, double prev)
{
    // T and ENDTIME get the same instant here, whereas RunStep sets ENDTIME to the end of the
    // step.
    SetVariable(0, t);
    SetVariable(1, t);
    SetVariable(2, prev);
}

void TSolverModel::SetVariable(int32_t index, double x)
{
    if (index >= 0 && index < Parser->Variables.Count) {
        Parser->Variables.SetValue(index, x);
        return;
    }
    Report("Model " + Parser->ModelName + " has no variable number " + std::to_string(index) +
           " for its element to write.");
}

double TSolverModel::Variable(int32_t index)
{
    if (index >= 0 && index < Parser->Variables.Count)
        return Parser->Variables.GetValue(index);
    Report("Model " + Parser->ModelName + " has no variable number " + std::to_string(index) +
           " for its element to read.");
    return 0.0;
}

bool TSolverModel::Execute()
{
    bool ok = true;
    try {
        // The flag is still false at the first call after Prepare, which asks for the INIT part.
        ok = Parser->Execute(!executed_);
    } catch (const std::exception& e) {
        // The message list overflowed while the step ran, or a value the
        // step made is no number: a run-time error of the model.
        owner_.Log(e.what());
        // RunTimeError leaves the logging to its caller, hence the separate Log call before it.
        owner_.RunTimeError(e.what());
        ok = false;
    }
    // Set even after a failure, so a later call does not run INIT again.
    executed_ = true;
    models::TMyStringList& errors = Parser->Errors;
    for (int i = 0; i < errors.Count(); ++i)
        LogLine(errors.Strings(i));
    errors.Clear();
    return ok;
}

void TSolverModel::ExecuteOrFail(double t)
{
    if (!Execute())
        throw ESolverError(Named() + " stopped on a run-time error of its model at t = " + GeneralFloat(t) +
                           " s: " + runError_);
}

bool TSolverModel::RunStep(bool, double t, double, double stepEnd, double fraction)
{
    // A model that is not compiled counts as a successful step and leaves the outputs alone.
    if (!compiled_)
        return true;
    Fraction = fraction;
    SetVariable(0, t);
    SetVariable(1, stepEnd);
    SetVariable(2, t - SampleDt);
    // Open inputs are skipped, so their variables keep what they held.
    for (int i = 0; i < InputCount; ++i)
        if (InputKinds[static_cast<std::size_t>(i)] != TScriptNodeKind::nkDefault)
            SetVariable(3 + i, GetInput(i));
    const bool ok = Execute();
    // With 2 inputs and 1 output the inputs are variables 3 and 4 and the output is variable 5.
    // Outputs are passed on even after a failed execution; the result tells the caller.
    const int outputs = NodeCount() - InputCount;
    for (int j = 0; j < outputs; ++j)
        SetOutput(j, Variable(3 + InputCount + j));
    return ok;
}

void TSolverModel::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double, uint8_t mode)
{
    // Zeros come first: an unresolved entry, or a mode above 1, leaves its slot at 0, so the
    // buffer keeps one slot per name.
    RecordBuffer().assign(RecordNames.size(), 0.0f);
    for (std::size_t i = 0; i < RecordNames.size(); ++i) {
        const TNameIdxElem& e = RecordNames[i];
        if (addNames && names)
            names->push_back("m: " + e.Name);
        if (mode <= 1 && e.Index >= 0 && e.Index < Parser->Variables.Count)
            RecordBuffer()[i] = static_cast<float>(Parser->Variables.GetValue(e.Index));
    }
}

void TSolverModel::NoteWritten(const std::string& line)
{
    const std::string t = Trim(line);
    const std::string head = Upper(t);
    const auto ownTag = [&](std::string_view mark) {
        if (head.rfind(mark, 0) != 0)
            return false;
        // The mark ends in "@" and the tag starts with it, so the cut goes one character back to
        // keep it.
        const std::string rest = head.substr(mark.size() - 1);
        // The tag must end the line or be followed by a space or a quote. With the tag "@M1", the
        // line "BEGIN WRITE @M10" leaves "@M10", whose character 3 is '0', so it is no match.
        return rest.rfind(blockTag_, 0) == 0 &&
               (rest.size() == blockTag_.size() || rest[blockTag_.size()] == ' ' || rest[blockTag_.size()] == '\'');
    };
    // A begin mark inside an open block does not start another; it is stored like an ordinary
    // line.
    if (!inBlock_ && ownTag("BEGIN WRITE @")) {
        inBlock_ = true;
        wroteBlock_ = true;
    } else if (inBlock_ && ownTag("END WRITE @")) {
        inBlock_ = false;
    } else if (inBlock_) {
        // The trimmed line is stored in its own case; the upper-case copy serves only to match the
        // marks.
        written_ += t;
        written_ += "\r\n";
    }
}

void TSolverModel::StoreResults(int runNo)
{
    // The lines of its own result blocks are the writer component's
    // captured results, as the engine's listing gives them; each run of a
    // series adds its lines, the first starts afresh.
    // A run that did not reach its end hands back none of its blocks.
    if (TDrawingWriteBack* w = Thread ? Thread->WriteBack : nullptr; w && DrawComp && wroteBlock_) {
        const std::string before = Thread->FirstResult ? std::string() : w->ModelWriteText(DrawComp);
        w->SetModelWriteText(DrawComp, before + (Thread->NoResult ? std::string() : written_));
    }
    // The result blocks are handed over before this exit because they need no folder, unlike the
    // files.
    if (!Thread || Thread->ResultFolder.empty())
        return;
    if (!Parser->SaveWrites(Thread->ResultFolder))
        Report("The WRITE1/WRITE2 files of Model " + Parser->ModelName + " could not be written into " +
               Thread->ResultFolder + ".");
}

} // namespace rz::solver
