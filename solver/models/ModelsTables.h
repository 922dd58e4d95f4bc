#pragma once
// The name tables of a compiled model: constants, variables with their
// histories and integrals, transfer-function states and built-in functions.
#include "numerics/MatrixObjects.h"
#include "solver/WorkSpace.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rz::models {

using rz::solver::TRingBuffer;

class TConstants {
public:
    explicit TConstants(int32_t capacity = 100);
    virtual ~TConstants() = default;

    int32_t Capacity = 0;
    int32_t Count = 0;
    std::vector<double> Values;
    std::vector<std::string> Names;
    std::vector<int32_t> Low;
    std::vector<int32_t> High;

    virtual void SetCount(int32_t n);
    // Exact, case-sensitive, first match.
    bool Find(const std::string& name, int32_t& index) const;
    int32_t Add(const std::string& name, int32_t low, int32_t high, double value);
    int32_t AddUnique(const std::string& name, int32_t low, int32_t high, double value);
    void AddAll(const TConstants& other, bool unique);
    double GetValue(int32_t i) const { return Values[static_cast<std::size_t>(i)]; }
    void SetValue(int32_t i, double x) { Values[static_cast<std::size_t>(i)] = x; }
    int32_t GetLow(int32_t i) const;
    int32_t GetHigh(int32_t i) const;

private:
    // First entry of each name, kept by Add and SetCount (names change only
    // through Add).
    std::unordered_map<std::string, int32_t> first_;
};

enum class TIntegrate : uint8_t { iNo, iNow, iDone };

class TVariables : public TConstants {
public:
    explicit TVariables(int32_t capacity = 100);

    std::vector<std::unique_ptr<TRingBuffer>> Histories;
    std::vector<double> PrevValues;
    std::vector<double> Integrals;
    std::vector<double> IntMin, IntMax;
    std::vector<uint8_t> HasIntMin, HasIntMax;
    std::vector<TIntegrate> IntState;
    std::vector<int32_t> HistDef;
    double TimeStep = 0;

    void SetCount(int32_t n) override;
    TRingBuffer* GetHistory(int32_t i) const { return Histories[static_cast<std::size_t>(i)].get(); }
    void SetHistory(int32_t i, std::unique_ptr<TRingBuffer> buffer)
    {
        Histories[static_cast<std::size_t>(i)] = std::move(buffer);
    }
    bool HasHistDef(int32_t i) const { return HistDef[static_cast<std::size_t>(i)] > 0; }
    int32_t HistDefIndex(int32_t i) const { return HistDef[static_cast<std::size_t>(i)] - 1; }
    bool IsIntegrated(int32_t i) const { return IntState[static_cast<std::size_t>(i)] != TIntegrate::iNo; }
    void SetIntegrated(int32_t i, bool on)
    {
        IntState[static_cast<std::size_t>(i)] = on ? TIntegrate::iDone : TIntegrate::iNo;
    }
    // One trapezoidal step of integral i, then its limits (the upper wins).
    void Integrate(int32_t i);
};

class TLaplace {
public:
    TLaplace(int32_t input, int32_t output, int32_t size, bool zDomain);
    int32_t Input = 0;
    int32_t Output = 0;
    int32_t Size = 0;
    bool Initial = true;
    bool ZDomain = false;
    rz::TVector States, Num, Den;
};

class TLaplacians {
public:
    // The block with exactly this input and output, or -1.
    int32_t Find(int32_t input, int32_t output) const;
    int32_t Add(std::unique_ptr<TLaplace> block);
    TLaplace& Items(int32_t i) const { return *items_.at(static_cast<std::size_t>(i)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

private:
    std::vector<std::unique_ptr<TLaplace>> items_;
};

// Where RANDOM draws from: the run's generator, reached through the model's
// owner.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // Uniform in [0, 1).
    virtual double NextUniform() = 0;
};

// Receives the first element of each argument, in order, and the index of
// the last argument (-1 for none).
using TFunctionCallback = double (*)(const double* args, int32_t last, TRandomSource& random);

struct TFunction {
    std::string Name;
    TFunctionCallback Callback = nullptr;
    int16_t ArgCount = 0;
    // The arguments a call may have, checked when it is compiled; -1: no
    // upper bound.
    int16_t MinArgs = 0;
    int16_t MaxArgs = -1;
};

class TFunctions {
public:
    void AddFunction(std::string name, TFunctionCallback callback, int16_t argCount, int16_t minArgs = 0,
                     int16_t maxArgs = -1);
    // Index of the first entry of that name, or -1.
    int32_t Find(const std::string& name) const;
    const TFunction& Items(int32_t i) const { return items_.at(static_cast<std::size_t>(i)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<TFunction> items_;
};

} // namespace rz::models
