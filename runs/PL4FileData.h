#pragma once
// The curves a circuit window loads from the plot files of its runs to fill
// its plot objects: row 0 holds the time (or frequency) axis and row i + 1
// curve i. A curve is a name with the occurrence of that name among the
// plot file's variables (1 = first); the entries are kept sorted by name
// without regard to case, then by occurrence. The table reads no file.
#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

class TPL4FileData {
public:
    TPL4FileData(int curveCount, int runCount, int pointCount);

    int CurveCount() const { return curveCount_; }
    int RunCount() const { return int(runs_.size()); }
    int PointCount() const { return pointCount_; }

    // Empties the names, clears the run flags and zeroes every value; the
    // curve count and the codes stay until the next AddCurve.
    void Clear();
    // Adds the entry unless the same name (without case) with the same
    // code is there; the table grows to the new curve count.
    void AddCurve(const QString& name, int code);
    // Empty and 0 outside the entries.
    QString GetCurveName(int i) const;
    int GetCurveCode(int i) const;

    // Row 0 is the axis, row i + 1 curve i. Outside the table a value is
    // not stored and reads 0.
    void SetValue(int row, int point, float value);
    float GetValue(int row, int point) const;

    // Ignored, or false, outside the runs.
    void SetRunLoaded(int i, bool flag);
    bool GetRunLoaded(int i) const;

    // Resizes every row, keeping the values both sizes hold.
    void SetPointCount(int n);

private:
    bool inTable(int row, int point) const;
    void resizeRows(int rows);

    std::vector<std::vector<float>> values_;
    QStringList names_;
    std::vector<int> codes_;
    std::vector<bool> runs_;
    int curveCount_ = 0;
    int pointCount_ = 0;
};

} // namespace rz
