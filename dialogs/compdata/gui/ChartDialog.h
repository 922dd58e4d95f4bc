#pragma once
// A modal window that draws the curves the component dialogs hand to the
// chart window, until the program's shared chart window takes their place.
#include "dialogs/compdata/CompDataServices.h"

class QWidget;

namespace rz {

class ChartDialog : public ChartWindow {
public:
    explicit ChartDialog(QWidget* parent) : parent_(parent) {}
    void Clear() override { shapes_.clear(); }
    void AddShape(const ChartShape& shape) override { shapes_.push_back(shape); }
    void SetAxisTitles(const QString& bottom, const QString& left) override
    {
        bottom_ = bottom;
        left_ = left;
    }
    void ShowModal() override;

private:
    QWidget* parent_;
    std::vector<ChartShape> shapes_;
    QString bottom_, left_;
};

} // namespace rz
