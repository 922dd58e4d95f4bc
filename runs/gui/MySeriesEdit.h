#pragma once
// The series editor: visibility, title, pen style, colour and width of one
// chart series, and a scale and offset its caller applies to the y values.
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QXYSeries;

namespace rz {

class TSeriesEditForm : public QDialog {
public:
    explicit TSeriesEditForm(QWidget* parent = nullptr);

    // Shows the editor for the series; on OK writes the series and returns
    // true with scale and offset read from their edits (1 and 0 for texts
    // that are not numbers); otherwise nothing changes.
    bool EditSeries(QXYSeries& series, double& scale, double& offset);

    // The colour dialog on the given colour; false when cancelled.
    std::function<bool(QColor&)> ChooseColor;
    // Runs with the controls filled, before the modal loop (tests fill and press).
    std::function<void(TSeriesEditForm&)> OnShown;

    QColor Color() const { return color_; }
    void SetColor(const QColor& c);
    void ColorBtnMouseDown();

    QLineEdit* leTitle;
    QComboBox* cbPenStyle;
    QPushButton* ColorBtn;
    QSpinBox* udWidth;
    QCheckBox* cbVisible;
    QLineEdit* leScale;
    QLineEdit* leOffset;
    QPushButton* OkButton;
    QPushButton* Button1;

private:
    QColor color_{Qt::black};
};

} // namespace rz
