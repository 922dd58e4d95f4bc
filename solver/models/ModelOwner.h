#pragma once
// What a compiled model asks of the element that owns it.
#include "solver/models/ModelsTables.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace rz::models {

// The model's own step and how it sits in the network's steps.
struct TModelStep {
    double SampleDt = 0;     // the model step
    int32_t Decimation = 1;  // runs every Decimation network steps
    int32_t SubSteps = 1;    // runs SubSteps times per network step
    double MinStep = 0;
    double MaxStep = 0;
};

class TModelOwner : public TRandomSource {
public:
    // Data value k (from 1), 0 when the element has fewer.
    virtual double GetData(int32_t k) const = 0;
    // How many data values the element carries.
    virtual int32_t DataValueCount() const = 0;
    virtual int32_t NumPhases() const = 0;
    virtual bool IsType94() const = 0;
    // 2 and 3 are the Norton kinds.
    virtual int32_t Type94Kind() const = 0;
    virtual TModelStep& Step() = 0;
    virtual void Log(const std::string& line) = 0;
    // A run-time error of the model (already logged); shown once per run.
    virtual void RunTimeError(const std::string& message) { (void)message; }
    // The one folder FOREIGN libraries are loaded from.
    virtual std::string ForeignLibraryFolder() const = 0;
    // Whether the run has been asked to stop; a long step polls it.
    virtual bool StopRequested() const { return false; }
};

// An owner holding everything as plain fields: for tests and tools.
class TPlainModelOwner : public TModelOwner {
public:
    std::vector<double> Data;
    int32_t Phases = 1;
    bool Type94 = false;
    int32_t Kind94 = 0;
    TModelStep StepFields;
    std::vector<std::string> LogLines;
    std::string ForeignFolder;
    std::mt19937_64 Generator{12345};

    double GetData(int32_t k) const override
    {
        return k >= 1 && k <= static_cast<int32_t>(Data.size()) ? Data[static_cast<std::size_t>(k - 1)] : 0.0;
    }
    int32_t DataValueCount() const override { return static_cast<int32_t>(Data.size()); }
    int32_t NumPhases() const override { return Phases; }
    bool IsType94() const override { return Type94; }
    int32_t Type94Kind() const override { return Kind94; }
    TModelStep& Step() override { return StepFields; }
    void Log(const std::string& line) override { LogLines.push_back(line); }
    std::vector<std::string> RunTimeErrors;
    void RunTimeError(const std::string& message) override { RunTimeErrors.push_back(message); }
    std::string ForeignLibraryFolder() const override { return ForeignFolder; }
    // Asked at every poll when set.
    std::function<bool()> Stop;
    bool StopRequested() const override { return Stop && Stop(); }
    double NextUniform() override { return std::uniform_real_distribution<double>(0.0, 1.0)(Generator); }
};

} // namespace rz::models
