#pragma once
// A drawn MODELS component the solver does not know by name: its model text
// compiled once before the steady state and executed at every run of the
// script element, its inputs read from its terminals, its outputs written
// into the signals, and the variables of its record list recorded.
#include "solver/elements/scripts/SolverCustomScript.h"
#include "solver/models/ModelOwner.h"
#include "solver/models/ModelsParser.h"

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace rz::solver {

// One recorded variable: the name it is recorded under and its entry in the
// model's variable table (-1: the model has no such variable).
struct TNameIdxElem {
    std::string Name;
    int32_t Index = -1;
};

class TSolverModel : public TSolverCustomScript {
public:
    TSolverModel(TRunContext& run, const TDrawnData& drawn);
    ~TSolverModel() override;

    const char* ClassName() const override { return "TSolverModel"; }

    // Trimmed and upper-cased, one "variable AS name" a line.
    std::string RecordList;
    std::vector<TNameIdxElem> RecordNames;
    std::unique_ptr<models::TModelsParser> Parser;

    // Compiles the model. A model that does not compile (its messages, or
    // any fault on the way) raises ESolverError naming the component, with
    // every message: the run does not start.
    void Prepare() override;
    bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) override;
    std::string RunError() const override { return runError_; }
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    // The WRITE1 and WRITE2 texts into the run's result folder, and the
    // lines the model wrote into its own result blocks into the drawn
    // component's captured results.
    void StoreResults(int runNo) override;
    // A line the model wrote (WRITE): the lines between "BEGIN WRITE @" and
    // "END WRITE @" with the component's support name are its results.
    void NoteWritten(const std::string& line);

    // Whether the model compiled without messages.
    bool Compiled() const { return compiled_; }

protected:
    // Sets T, ENDTIME and PREVTIME.
    void SetTimes(double t, double prev);
    // Variable `index` := x; an index the table lacks is reported once and
    // writes nothing.
    void SetVariable(int32_t index, double x);
    // Variable `index`; 0, reported once, where the table lacks it.
    double Variable(int32_t index);
    // One execution; the first of the run runs the INIT part. Messages of
    // the step go to the run log.
    bool Execute();
    // The same where the run has no false result to end on (the network
    // step, the compensation method): a run-time error raises ESolverError
    // naming the component and the time `t`.
    void ExecuteOrFail(double t);
    // A message for the run's message list and its log, each text once.
    void Report(const std::string& text);

    // What the interpreter asks of this element.
    class TOwner : public models::TModelOwner {
    public:
        explicit TOwner(TSolverModel& element) : element_(element) {}
        double GetData(int32_t k) const override;
        int32_t DataValueCount() const override;
        int32_t NumPhases() const override;
        bool IsType94() const override;
        int32_t Type94Kind() const override;
        models::TModelStep& Step() override { return Fields; }
        void Log(const std::string& line) override;
        void RunTimeError(const std::string& message) override;
        std::string ForeignLibraryFolder() const override;
        bool StopRequested() const override;
        // The run's generator, seeded from the clock: every simulation of a
        // series draws its own numbers.
        double NextUniform() override;

        models::TModelStep Fields;

    private:
        TSolverModel& element_;
    };

    bool type94_ = false;
    uint8_t kind94_ = 0;
    TOwner owner_{*this};

private:
    void ResolveRecords();

    bool compiled_ = false;
    bool executed_ = false;
    // "@" and the bare support name; the lines of the blocks so tagged.
    std::string blockTag_;
    bool inBlock_ = false;
    bool wroteBlock_ = false;
    std::string written_;
    // The run-time error the latest execution stopped on.
    std::string runError_;
    std::set<std::string> reported_;
};

} // namespace rz::solver
