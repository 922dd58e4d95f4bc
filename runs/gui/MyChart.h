#pragma once
// The shared chart window: callers describe what to draw as shapes
// (polylines, closed polygons, arrows, ellipses), hand them over, set the
// axis titles and show the window modally. Showing turns every shape into
// a chart series; closing frees shapes and series again, while the axis
// ranges, titles, log flags, fonts, grid, legend and axis width persist.
//
//   form.Clear();                                   // optional
//   form.AddShape(TMyChartShape::Create(TShapeType::Polyline, points,
//                 ChartColor(1), Qt::SolidLine, TShapeStyle::ssLine, "Nonlin"));
//   form.SetAxisTitles("i [A]", "u [V]");
//   form.ShowModal();
#include "runs/gui/ChartLogic.h"

#include <QDialog>
#include <QPen>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QAbstractAxis;
class QAbstractSeries;
class QChart;
class QChartView;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QXYSeries;

namespace rz {

enum class TShapeType : uint8_t { Polyline, Polygon, Arrow, Ellipse };
enum class TShapeStyle : uint8_t { ssLine, ssDots, ssBoth };

struct PointRec {
    double x = 0;
    double y = 0;
    bool operator==(const PointRec&) const = default;
};
using tOpenPoints = std::vector<PointRec>;

// One shape to draw. An arrow uses points 0 (tail) and 1 (head), an ellipse
// points 0 and 1 as opposite corners of its bounding box.
class TMyChartShape {
public:
    TMyChartShape(TShapeType aKind, std::span<const PointRec> aPoints, const QColor& aColor, Qt::PenStyle aPenStyle,
                  TShapeStyle aStyle, const QString& aLegend);
    static std::unique_ptr<TMyChartShape> Create(TShapeType aKind, std::span<const PointRec> aPoints,
                                                 const QColor& aColor, Qt::PenStyle aPenStyle, TShapeStyle aStyle,
                                                 const QString& aLegend)
    {
        return std::make_unique<TMyChartShape>(aKind, aPoints, aColor, aPenStyle, aStyle, aLegend);
    }

    TShapeType Kind() const { return pKind; }
    const QString& Legend() const { return pLegend; }
    TShapeStyle Style() const { return pStyle; }
    const QPen& Pen() const { return pPen; }
    int NumPoints() const { return int(pPoints.size()); }
    // The point at aIndex; (0, 0) past the last one.
    PointRec GetFloatPoint(int aIndex) const;

private:
    TShapeType pKind;
    tOpenPoints pPoints;
    QPen pPen;
    QString pLegend;
    TShapeStyle pStyle;
};

// An owning list of shapes.
class TMyChartShapeList {
public:
    void Add(std::unique_ptr<TMyChartShape> shape) { items_.push_back(std::move(shape)); }
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    TMyChartShape& GetItem(int index) const { return *items_.at(size_t(index)); }

private:
    std::vector<std::unique_ptr<TMyChartShape>> items_;
};

class ChartPanel;

class TChartForm : public QDialog {
public:
    explicit TChartForm(QWidget* parent = nullptr);
    ~TChartForm() override;

    // --- for callers ---
    void Clear();
    // The window owns the shape from now on.
    void AddShape(std::unique_ptr<TMyChartShape> aShape);
    void SetAxisTitles(const QString& xt, const QString& yt);
    // Shows the window modally; returns when "Done" is pressed or the window closed.
    int ShowModal() { return exec(); }

    // Services of the main window (font dialog, colour dialog, help); by
    // default the standard dialogs and no help.
    std::function<bool(QFont&)> ChooseFont;
    std::function<bool(QColor&)> ChooseColor;
    std::function<void(int)> ShowHelp;

    // --- state, for the series editor and tests ---
    const TMyChartShapeList& Shapes() const { return pShapes; }
    // One series per shape while the window is shown.
    const std::vector<QXYSeries*>& MySeries() const { return mySeries_; }
    QChart& Chart() const { return *chart_; }
    QChartView& View() const;
    QAbstractAxis& BottomAxis() const { return *bottom_; }
    QAbstractAxis& LeftAxis() const { return *left_; }
    // The texts of the bottom axis' labels and its minor ticks as drawn last.
    std::vector<TAxisLabel> BottomLabels() const;
    std::vector<double> BottomMinorTicks() const;
    // The labels of the left axis as drawn last.
    std::vector<TAxisLabel> LeftLabels() const;
    // The legend entry of the i-th listed series in viewport pixels; empty
    // when the legend shows none.
    QRect LegendEntryRect(int i) const;

    // --- handlers ---
    void FormShow();
    void FormClose();
    void ScaleChange(QLineEdit* sender);
    void Chart1Zoom();
    void LogClick(bool bottom);
    void CopyClick();
    // A click on series i at data point p: the series editor, and the y values scaled.
    void Chart1ClickSeries(int i, QPointF p);
    // The series editor for series i; true when confirmed (tests replace it).
    std::function<bool(QXYSeries& series, double& scale, double& offset)> EditSeries;

    // Side panel.
    QLineEdit *ex1 = nullptr, *ex2 = nullptr, *ey1 = nullptr, *ey2 = nullptr, *eBottomAxisTitle = nullptr,
              *eLeftAxisTitle = nullptr, *Xinc = nullptr, *Yinc = nullptr;
    QCheckBox *cbxlog = nullptr, *cbylog = nullptr, *cbShowLegend = nullptr, *cbShowGrid = nullptr,
              *cbKeepScaling = nullptr, *cbAdd00 = nullptr, *FirstQuad = nullptr;
    QSpinBox* udAxisWidth = nullptr;
    QPushButton *SetFont = nullptr, *cbCopy = nullptr, *HelpBtn = nullptr, *Button1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QAbstractAxis* makeAxis(bool log, const QAbstractAxis* from, Qt::Alignment where);
    void attach(QXYSeries* s);
    void applyIncrement(QAbstractAxis* axis, const QString& text);
    void styleAxis(QAbstractAxis* axis);

    TMyChartShapeList pShapes;
    std::vector<QXYSeries*> mySeries_;
    QChart* chart_;
    ChartPanel* view_;
    QAbstractAxis* bottom_ = nullptr;
    QAbstractAxis* left_ = nullptr;
    bool shown_ = false;
};

// The default float text of the window's edits (up to `digits` significant
// digits, "E" and at least `expDigits` exponent digits when one is needed).
QString ChartFloatText(double v, int digits = 15, int expDigits = 0);

} // namespace rz
