/*
 * Holds what a run's elements share between calls: extra matrix rows for direct current, the
 * ordered events of a step and the ring buffers of past values. Rows are handed out one block
 * after another from the number given to BeginDcRows, which also forgets earlier owners, so it has
 * to run before the first take. A ring buffer is written through Pending and Push; the delay,
 * prediction and crossing methods read it backwards from the newest sample at Pos.
 */
#include "WorkSpace.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace rz::solver {

void TWorkSpace::BeginDcRows(int32_t first) {
    dcFirst_ = dcNext_ = first;
    dcRows_.clear();
    dcRowOf_.clear();
}

// A repeated call returns the owner's first block and ignores `count`. Starting at 10, a count of
// 3 yields 10 and the next owner gets 13.
int32_t TWorkSpace::TakeDcRows(const TSolverComp* owner, int count) {
    if (const auto it = dcRowOf_.find(owner); it != dcRowOf_.end())
        return it->second;
    const int32_t first = dcNext_;
    dcNext_ += std::max(count, 0);
    dcRowOf_.emplace(owner, first);
    dcRows_.emplace_back(owner, first);
    return first;
}

int32_t TWorkSpace::DcRowsOf(const TSolverComp* owner) const {
    const auto it = dcRowOf_.find(owner);
    return it == dcRowOf_.end() ? -1 : it->second;
}

const TSolverComp* TWorkSpace::DcRowOwner(int32_t row, int& index) const {
    if (row < dcFirst_ || row >= dcNext_)
        return nullptr;
    // The rows were taken in order: the last owner whose first row is not
    // beyond `row`.
    const auto it = std::upper_bound(dcRows_.begin(), dcRows_.end(), row,
                                     [](int32_t r, const auto& e) { return r < e.second; });
    if (it == dcRows_.begin())
        return nullptr;
    // `index` is written only when an owner is found.
    index = row - std::prev(it)->second;
    return std::prev(it)->first;
}

// Inserting shifts later events, so a position returned earlier may no longer fit.
int TSubscriptionList::AddSorted(const TSubscriptionObject& obj) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const TSubscriptionObject& e) { return !(e.Time < obj.Time); });
    const auto pos = it - items_.begin();
    items_.insert(it, obj);
    return static_cast<int>(pos);
}

TRingBuffer::TRingBuffer(int32_t size, double dt, TMessageSink* sink)
    : Size(std::max(size, kMinSize)), Dt(dt), sink_(sink) {
    Items.assign(static_cast<std::size_t>(Size), 0.0);
}

void TRingBuffer::Resize(int32_t n) {
    Size = std::max(n, kMinSize);
    Items.resize(static_cast<std::size_t>(Size), 0.0);
    if (Pos >= Size)
        Pos = Size - 1;
}

void TRingBuffer::SetNext(bool doPush, double x) {
    Pending = x;
    if (doPush)
        Push();
}

void TRingBuffer::Push() {
    if (++Pos >= Size)
        Pos = 0;
    Items[static_cast<std::size_t>(Pos)] = Pending;
}

// Wraps below zero: with Size 5 and Pos 1, k = 3 reads slot 3.
double TRingBuffer::Back(int32_t k) const {
    int32_t i = Pos - k;
    while (i < 0)
        i += Size;
    return Items[static_cast<std::size_t>(i % Size)];
}

double TRingBuffer::Delayed(uint8_t mode, double tau) {
    if (mode > 2)
        return 0.0;
    const double r = tau / Dt;
    // Written negated so that a NaN ratio also takes the newest sample.
    if (!(r >= 0))
        return Back(0);
    double k = std::trunc(r);
    double f = r - k;
    // Samples behind yA that carry weight in the mode's formula.
    const int32_t span = f == 0 ? 0 : (mode == 2 ? 2 : (mode == 1 || f > 0.5 ? 1 : 0));
    // With Size 5 in linear mode, a delay of 3.5 steps still fits (3 + 1 = 4), while 4.2 is cut to
    // 4.
    if (k + span > Size - 1) {
        if (!warned_ && sink_)
            sink_->Message("Too long time delay");
        warned_ = true;
        // The oldest sample held, alone.
        k = Size - 1;
        f = 0;
    }
    // Converted only after the limit above, since a huge ratio would not fit an int32_t.
    const auto kk = static_cast<int32_t>(k);
    const double yA = Back(kk);
    const double yB = Back(kk + 1);
    const double yC = Back(kk + 2);
    switch (mode) {
    case 0:
        return f <= 0.5 ? yA : yB;
    case 1:
        return yA + f * (yB - yA);
    default:
        // At f = 0.5 the weights are 0.375, 0.75 and -0.125, which add to 1.
        return (1 - f * (3 - f) / 2) * yA + f * (2 - f) * yB - f * (1 - f) / 2 * yC;
    }
}

double TRingBuffer::Predicted(uint8_t mode, double tau) const {
    // A prediction is a negative delay: one step ahead, g = -1, gives 2*y0 - y1 in linear mode and
    // 3*y0 - 3*y1 + y2 in quadratic.
    const double g = -tau / Dt;
    const double y0 = Back(0);
    const double y1 = Back(1);
    switch (mode) {
    case 0:
        return y0;
    case 1:
        return y0 + g * (y1 - y0);
    case 2:
        return (1 - g * (3 - g) / 2) * y0 + g * (2 - g) * y1 - g * (1 - g) / 2 * Back(2);
    default:
        return 0.0;
    }
}

double TRingBuffer::TimeToReach(uint8_t mode, double level) const {
    const double y0 = Back(0);
    const double y1 = Back(1);
    double t = kNoCrossing;
    if (mode == 1) {
        if (y0 != y1)
            t = Dt * (level - y0) / (y0 - y1);
    } else if (mode == 2) {
        // The parabola through the three newest samples, s in steps ahead:
        // y0 + B·s + A·s².
        const double y2 = Back(2);
        const double a = y0 / 2 - y1 + y2 / 2;
        const double b = (3 * y0 - 4 * y1 + y2) / 2;
        const double c = y0 - level;
        // Stays negative, meaning no crossing, for a constant signal or a parabola that misses the
        // level.
        double s = -1;
        if (a == 0) {
            if (b != 0)
                s = -c / b;
        } else {
            const double disc = b * b - 4 * a * c;
            if (disc >= 0) {
                const double q = std::sqrt(disc);
                const double s1 = (-b - q) / (2 * a);
                const double s2 = (-b + q) / (2 * a);
                const double lo = std::min(s1, s2);
                const double hi = std::max(s1, s2);
                // The earliest crossing not in the past: roots -1 and 2 give 2; two negative roots
                // leave s negative.
                s = lo >= 0 ? lo : hi;
            }
        }
        if (s >= 0)
            t = s * Dt;
    }
    return t < 0 ? kNoCrossing : t;
}

void TRingBuffers::PushAll() {
    for (TRingBuffer* b : items_)
        b->Push();
}

void TRingBuffers::BlendPending(double x) {
    // With x = 0.25, a pending 8 and a newest 4 become 5; nothing is pushed.
    for (TRingBuffer* b : items_)
        b->Pending = x * b->Pending + (1 - x) * b->Newest();
}

} // namespace rz::solver
