/*
 * Stores what a model's text refers to by index: named constants and variables, Laplace blocks and
 * callable functions. Constants and variables sit in parallel arrays, one slot per index, with a
 * map from name to index beside them. Adding an entry grows the arrays when they are full, so
 * references into them may not outlive an addition, while indices stay valid. Variables extend the
 * constants with integration and history data that must keep the same length.
 */
#include "solver/models/ModelsTables.h"

namespace rz::models {

TConstants::TConstants(int32_t capacity)
{
    TConstants::SetCount(capacity);
}

void TConstants::SetCount(int32_t n)
{
    if (n == Capacity)
        return;
    Capacity = n;
    const auto s = static_cast<std::size_t>(n);
    Values.resize(s, 0.0);
    Names.resize(s);
    Low.resize(s, 0);
    High.resize(s, 0);
    // Shrinking drops the entries from n on, so the name map is rebuilt. Walking backwards lets
    // the lowest index of a repeated name be written last and win, as in Add.
    if (Count > n) {
        Count = n;
        first_.clear();
        for (int32_t i = Count - 1; i >= 0; --i)
            first_[Names[static_cast<std::size_t>(i)]] = i;
    }
}

bool TConstants::Find(const std::string& name, int32_t& index) const
{
    const auto it = first_.find(name);
    // On a miss, index keeps the caller's value.
    if (it == first_.end())
        return false;
    index = it->second;
    return true;
}

int32_t TConstants::Add(const std::string& name, int32_t low, int32_t high, double value)
{
    if (Count >= Capacity)
        SetCount(Capacity + 100);
    const auto i = static_cast<std::size_t>(Count);
    Names[i] = name;
    Low[i] = low;
    High[i] = high;
    Values[i] = value;
    // emplace leaves an existing name alone: adding A twice to an empty table returns 0 and then
    // 1, yet Find still gives 0.
    first_.emplace(name, Count);
    return Count++;
}

int32_t TConstants::AddUnique(const std::string& name, int32_t low, int32_t high, double value)
{
    int32_t i = 0;
    // An existing entry keeps its own range and value; the arguments are ignored.
    if (Find(name, i))
        return i;
    return Add(name, low, high, value);
}

void TConstants::AddAll(const TConstants& other, bool unique)
{
    for (int32_t i = 0; i < other.Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (unique)
            AddUnique(other.Names[k], other.Low[k], other.High[k], other.Values[k]);
        else
            Add(other.Names[k], other.Low[k], other.High[k], other.Values[k]);
    }
}

int32_t TConstants::GetLow(int32_t i) const
{
    // An index outside the filled entries reads entry 0 instead.
    if (i < 0 || i >= Count)
        i = 0;
    return Low[static_cast<std::size_t>(i)];
}

int32_t TConstants::GetHigh(int32_t i) const
{
    if (i < 0 || i >= Count)
        i = 0;
    return High[static_cast<std::size_t>(i)];
}

TVariables::TVariables(int32_t capacity) : TConstants(0)
{
    // The base starts at 0 because a base already at this capacity would make the call return
    // early, leaving the variable arrays unsized.
    TVariables::SetCount(capacity);
}

void TVariables::SetCount(int32_t n)
{
    if (n == Capacity)
        return;
    TConstants::SetCount(n);
    const auto s = static_cast<std::size_t>(n);
    Histories.resize(s);
    PrevValues.resize(s, 0.0);
    Integrals.resize(s, 0.0);
    IntMin.resize(s, 0.0);
    IntMax.resize(s, 0.0);
    HasIntMin.resize(s, 0);
    HasIntMax.resize(s, 0);
    IntState.resize(s, TIntegrate::iNo);
    HistDef.resize(s, 0);
}

void TVariables::Integrate(int32_t i)
{
    const auto k = static_cast<std::size_t>(i);
    // Trapezoidal rule: values 1 then 3 with a step of 0.5 add (3 + 1) * 0.5 / 2 = 1.
    Integrals[k] += (Values[k] + PrevValues[k]) * TimeStep / 2;
    IntState[k] = TIntegrate::iDone;
    // The limits clamp the stored integral itself, so the next step continues from the limit.
    if (HasIntMin[k] && IntMin[k] >= Integrals[k])
        Integrals[k] = IntMin[k];
    if (HasIntMax[k] && Integrals[k] >= IntMax[k])
        Integrals[k] = IntMax[k];
}

TLaplace::TLaplace(int32_t input, int32_t output, int32_t size, bool zDomain)
    : Input(input), Output(output), Size(size), ZDomain(zDomain), States(size, false), Num(size, false),
      Den(size, false)
{
}

int32_t TLaplacians::Find(int32_t input, int32_t output) const
{
    // Both ends must match; the earliest such block wins.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Input == input && items_[i]->Output == output)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TLaplacians::Add(std::unique_ptr<TLaplace> block)
{
    items_.push_back(std::move(block));
    return Count() - 1;
}

void TFunctions::AddFunction(std::string name, TFunctionCallback callback, int16_t argCount, int16_t minArgs,
                             int16_t maxArgs)
{
    items_.push_back(TFunction{std::move(name), callback, argCount, minArgs, maxArgs});
}

int32_t TFunctions::Find(const std::string& name) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name == name)
            return static_cast<int32_t>(i);
    return -1;
}

} // namespace rz::models
