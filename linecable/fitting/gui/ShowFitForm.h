#pragma once
// "Vector fitting results": the modal window in which the line model fits
// show what they fitted (magnitudes, errors and angles of data and fit over
// frequency) and in which the per-unit-length Z and Y matrices of a section
// are inspected. What it shows and saves is worked out by TShowFitData.
#include "linecable/fitting/FitData.h"
#include "linecable/fitting/FitServices.h"
#include "linecable/fitting/ShowFitData.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QAction;
class QChart;
class QChartView;
class QMenu;
class QWidget;

namespace rz {

class UiServices;

class TShowFitForm : public QDialog {
    Q_OBJECT
public:
    TShowFitForm(UiServices& ui, const QString& resultFolder, QWidget* owner = nullptr);

    void ShowFit(const std::string& title, const Matrix& f, const Matrix& fit, const Vector& s,
                 const std::vector<std::string>& captions = {});
    void PlotZYmatrix(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC);

    // The popup menu's items, working on the chart it was opened on.
    void OpenPopupOn(QChart* chart);
    void miSaveToFileClick();
    void miEditChartClick();
    void miCopyMetaFileClick();
    void miCopybitmapClick();
    // A click on a legend entry: its series shows or hides, the entry stays.
    void ToggleSeries(QChart* chart, int index);

    const TShowFitData& Data() const { return data_; }

    QWidget* GridPanel1 = nullptr;
    QChart* ChartAbs = nullptr;
    QChart* ChartAng = nullptr;
    QChartView* ChartAbsView = nullptr;
    QChartView* ChartAngView = nullptr;
    QMenu* ChartEdit = nullptr;
    QAction* miSaveToFile = nullptr;
    QAction* miEditChart = nullptr;
    QAction* miCopyMetaFile = nullptr;
    QAction* miCopybitmap = nullptr;
    QChart* PopupChart = nullptr;

private:
    void Fill(QChart* chart, const TFitChart& shown);
    void CopyChart(bool metafile);

    UiServices& ui_;
    QString resultFolder_;
    TShowFitData data_;
};

// Fit services whose two window calls open the window (modally, freed when
// closed); everything else goes to `inner`.
class TFitWindowServices : public FitServices {
public:
    TFitWindowServices(FitServices& inner, UiServices& ui, QWidget* owner, QString resultFolder);

    void Status(const std::string& text, int percent) override;
    void ErrorMessage(const std::string& text) override;
    void InfoMessage(const std::string& text) override;
    bool Cancelled() override;
    void ShowFitResults(const Matrix& f, const Matrix& fit, const Vector& s, const std::string& title) override;
    void ShowZYMatrices(const Vector& freq, const TMatrixList& z, const TMatrixList& y, bool yAsC) override;

protected:
    // Shows the filled window; modal by default.
    virtual void Present(TShowFitForm& form);

private:
    FitServices& inner_;
    UiServices& ui_;
    QWidget* owner_;
    QString resultFolder_;
};

// The imported matrices of a "Matrix Import" section in the matrix display.
void ShowLccMatrices(const TMatrixData& imported, TFitWindowServices& services);

} // namespace rz
