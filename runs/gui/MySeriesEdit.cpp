/*
 * Lets the user change the look of one chart series and pick a scale and offset for its y values.
 * The constructor builds the controls once, and EditSeries() loads them from the series, runs the
 * modal loop and writes them back only after OK. The colour has no input control of its own:
 * color_ holds it, and SetColor() keeps the button's background in step with it. Scale and offset
 * go back to the caller without being applied to any point here.
 */
#include "runs/gui/MySeriesEdit.h"

#include "runs/gui/MyChart.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QXYSeries>

namespace rz {

TSeriesEditForm::TSeriesEditForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit series"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    leTitle = new QLineEdit;
    cbPenStyle = new QComboBox;
    // The entries follow Qt::PenStyle from SolidLine (1) on, because EditSeries() converts between
    // index and style by adding or subtracting SolidLine. Reordering them would assign wrong
    // styles.
    cbPenStyle->addItems(QStringLiteral("__Solid,_ _Dash,.....Dot,_ . Dashdot,_..DashDotDot").split(QLatin1Char(',')));
    ColorBtn = new QPushButton;
    ColorBtn->setFixedSize(40, 20);
    ColorBtn->setAutoDefault(false);
    udWidth = new QSpinBox;
    udWidth->setRange(0, 10);
    cbVisible = new QCheckBox(QStringLiteral("Visible"));
    cbVisible->setChecked(true);
    leScale = new QLineEdit;
    leOffset = new QLineEdit;
    form->addRow(QStringLiteral("Title:"), leTitle);
    form->addRow(QStringLiteral("Pen style:"), cbPenStyle);
    form->addRow(QStringLiteral("Color:"), ColorBtn);
    form->addRow(QStringLiteral("Width:"), udWidth);
    form->addRow(cbVisible);
    form->addRow(QStringLiteral("Scale:"), leScale);
    form->addRow(QStringLiteral("Offset:"), leOffset);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox;
    OkButton = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    Button1 = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    OkButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(ColorBtn, &QPushButton::pressed, this, [this] { ColorBtnMouseDown(); });
    SetColor(Qt::black);
}

void TSeriesEditForm::SetColor(const QColor& c)
{
    color_ = c;
    ColorBtn->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %1;").arg(c.name()));
}

void TSeriesEditForm::ColorBtnMouseDown()
{
    QColor c = color_;
    // The choice is made on a copy, so cancelling leaves color_ as it was. Without a ChooseColor
    // callback Qt's own dialog runs, which reports cancel as an invalid colour.
    const bool ok = ChooseColor ? ChooseColor(c) : [&] {
        const QColor chosen = QColorDialog::getColor(c, this, QString(), QColorDialog::DontUseNativeDialog);
        if (chosen.isValid())
            c = chosen;
        return chosen.isValid();
    }();
    if (ok)
        SetColor(c);
}

bool TSeriesEditForm::EditSeries(QXYSeries& series, double& scale, double& offset)
{
    cbVisible->setChecked(series.isVisible());
    leTitle->setText(series.name());
    leScale->setText(ChartFloatText(scale));
    leOffset->setText(ChartFloatText(offset));
    // DotLine (3) gives index 2. NoPen (0) gives -1 and CustomDashLine (6) gives 5, both outside
    // the five entries, so they show as solid.
    const int style = int(series.pen().style()) - int(Qt::SolidLine);
    cbPenStyle->setCurrentIndex(style >= 0 && style < cbPenStyle->count() ? style : 0);
    SetColor(series.color());
    udWidth->setValue(int(series.pen().widthF()));
    // Queued before exec() but run by its event loop, so the callback can press OK or Cancel and
    // thereby end the modal call.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
    if (exec() != QDialog::Accepted)
        return false;
    series.setVisible(cbVisible->isChecked());
    series.setName(leTitle->text());
    bool ok = false;
    const double s = leScale->text().trimmed().toDouble(&ok);
    scale = ok ? s : 1.0;
    const double o = leOffset->text().trimmed().toDouble(&ok);
    offset = ok ? o : 0.0;
    // Starting from the existing pen keeps properties that have no control here, such as cap and
    // join style.
    QPen pen = series.pen();
    pen.setStyle(Qt::PenStyle(int(Qt::SolidLine) + std::max(0, cbPenStyle->currentIndex())));
    pen.setColor(color_);
    pen.setWidth(udWidth->value());
    series.setColor(color_);
    series.setPen(pen);
    return true;
}

} // namespace rz
