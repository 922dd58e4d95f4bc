/*
 * Keeps a sorted list of curve names with their codes beside a table of float values, one row for
 * the axis and one for each curve. AddCurve places an entry and sizes the rows to the new count.
 * An insertion moves later curves to a higher index while the value rows stay where they are, so
 * values go in after the last AddCurve. Readers check their indices and give empty, 0 or false for
 * a wrong one.
 */
#include "runs/PL4FileData.h"

#include <algorithm>

namespace rz {

TPL4FileData::TPL4FileData(int curveCount, int runCount, int pointCount)
    : runs_(size_t(std::max(runCount, 0)), false), curveCount_(std::max(curveCount, 0)),
      pointCount_(std::max(pointCount, 0))
{
    resizeRows(curveCount_ + 1);
}

void TPL4FileData::resizeRows(int rows)
{
    values_.resize(size_t(rows));
    for (auto& row : values_)
        row.resize(size_t(pointCount_), 0.0f);
}

void TPL4FileData::Clear()
{
    names_.clear();
    std::fill(runs_.begin(), runs_.end(), false);
    for (auto& row : values_)
        std::fill(row.begin(), row.end(), 0.0f);
}

void TPL4FileData::AddCurve(const QString& name, int code)
{
    // Codes left over from before a Clear belong to no name any more.
    codes_.resize(size_t(names_.size()));
    // First entry not ordered before (name, code).
    int lo = 0, hi = int(names_.size());
    // With "A" 1 and "b" 1 held, adding "B" 2 looks at index 1: same name, lower code, so lo
    // becomes 2 and the entry goes to the end.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = QString::compare(names_[mid], name, Qt::CaseInsensitive);
        if (c < 0 || (c == 0 && codes_[size_t(mid)] < code))
            lo = mid + 1;
        else
            hi = mid;
    }
    const bool present = lo < int(names_.size()) && QString::compare(names_[lo], name, Qt::CaseInsensitive) == 0 &&
                         codes_[size_t(lo)] == code;
    if (!present) {
        names_.insert(lo, name);
        codes_.insert(codes_.begin() + lo, code);
    }
    // The count given to the constructor lasts only until here: a table made for five curves has
    // two rows after its first AddCurve.
    curveCount_ = int(names_.size());
    resizeRows(curveCount_ + 1);
}

QString TPL4FileData::GetCurveName(int i) const
{
    return i >= 0 && i < curveCount_ && i < names_.size() ? names_[i] : QString();
}

int TPL4FileData::GetCurveCode(int i) const
{
    return i >= 0 && i < curveCount_ && size_t(i) < codes_.size() ? codes_[size_t(i)] : 0;
}

bool TPL4FileData::inTable(int row, int point) const
{
    return row >= 0 && size_t(row) < values_.size() && point >= 0 && point < pointCount_;
}

void TPL4FileData::SetValue(int row, int point, float value)
{
    if (inTable(row, point))
        values_[size_t(row)][size_t(point)] = value;
}

float TPL4FileData::GetValue(int row, int point) const
{
    return inTable(row, point) ? values_[size_t(row)][size_t(point)] : 0.0f;
}

void TPL4FileData::SetRunLoaded(int i, bool flag)
{
    if (i >= 0 && size_t(i) < runs_.size())
        runs_[size_t(i)] = flag;
}

bool TPL4FileData::GetRunLoaded(int i) const
{
    return i >= 0 && size_t(i) < runs_.size() && runs_[size_t(i)];
}

void TPL4FileData::SetPointCount(int n)
{
    n = std::max(n, 0);
    if (n == pointCount_)
        return;
    pointCount_ = n;
    resizeRows(int(values_.size()));
}

} // namespace rz
