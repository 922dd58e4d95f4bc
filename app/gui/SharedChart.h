#pragma once
// What the data dialogs hand to "the chart window" goes to the program's one
// chart window: their shapes become its shapes, so every View has its log
// axes, legend, series editor, copy and zoom.
#include "dialogs/compdata/CompDataServices.h"

#include <functional>
#include <memory>

class QWidget;

namespace rz {

class TChartForm;

class SharedChartWindow : public ChartWindow {
public:
    // `window` gives the program's chart window; while it gives none, one of
    // this object's own, owned by `parent`, serves.
    SharedChartWindow(std::function<TChartForm*()> window, QWidget* parent);
    ~SharedChartWindow() override;

    void Clear() override;
    void AddShape(const ChartShape& shape) override;
    void SetAxisTitles(const QString& bottom, const QString& left) override;
    void ShowModal() override;

    // The window the shapes go to now.
    TChartForm& Window();

private:
    std::function<TChartForm*()> window_;
    QWidget* parent_;
    std::unique_ptr<TChartForm> own_;
};

} // namespace rz
