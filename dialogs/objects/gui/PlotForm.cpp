#include "dialogs/objects/gui/PlotForm.h"

#include "editor/gui/ChartTools.h"
#include "model/Plot.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QChart>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>

namespace rz {

namespace {

enum Column { cSeries, cName, cNumber, cColor, cTitle, cRun, cScale, cOffset, cSkew, cRight, cCount };

constexpr int kWidths[cCount] = {40, 100, 20, 60, 100, 40, 40, 40, 40, 40};

QTableWidgetItem* textItem(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TRorazodPlotForm::TRorazodPlotForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rorazod Plot"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget;
    pages_->addTab(buildPlotsPage(), QStringLiteral("Plots"));
    pages_->addTab(buildSettingsPage(), QStringLiteral("Settings"));
    layout->addWidget(pages_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Label:")));
    label_ = new QLineEdit;
    bottom->addWidget(label_);
    hide_ = new QCheckBox(QStringLiteral("Hi&de"));
    hide_->setToolTip(QStringLiteral("Not written to Zod-file"));
    bottom->addWidget(hide_);
    hideVariable_ = new QLineEdit;
    hideVariable_->setMaximumWidth(80);
    bottom->addWidget(hideVariable_);
    layout->addLayout(bottom);

    auto* buttons = new QDialogButtonBox;
    auto* advanced = buttons->addButton(QStringLiteral("&Advanced settings"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(advanced, &QPushButton::clicked, this, [this] { advancedSettings(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* TRorazodPlotForm::buildPlotsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    grid_ = new QTableWidget(0, cCount);
    grid_->setObjectName(QStringLiteral("sgPlotControl"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Series"), QStringLiteral("Series name"), QStringLiteral("#"),
                                      QStringLiteral("Color"), QStringLiteral("Name in legend"), QStringLiteral("run"),
                                      QStringLiteral("Scale"), QStringLiteral("Offset"), QStringLiteral("Skew"),
                                      QStringLiteral("Right")});
    grid_->horizontalHeaderItem(cNumber)->setToolTip(
        QStringLiteral("Frequency scan; #=1 for abs/re, #=2 for ang/im, #=3 for re, #4 for im"));
    grid_->verticalHeader()->hide();
    for (int c = 0; c < cCount; ++c)
        grid_->setColumnWidth(c, kWidths[c]);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column != cColor || row >= int(data_.Rows.size()))
            return;
        gridToRows();
        const QColor c = QColorDialog::getColor(data_.Rows[size_t(row)].Color, this);
        if (c.isValid()) {
            data_.Rows[size_t(row)].Color = c;
            grid_->item(row, cColor)->setBackground(c);
        }
    });
    layout->addWidget(grid_);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("#Plots")));
    numPlots_ = new QSpinBox;
    numPlots_->setObjectName(QStringLiteral("udNumPlot"));
    numPlots_->setRange(0, kMaxPlotSeries);
    connect(numPlots_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!updating_)
            setRows(n);
    });
    row->addWidget(numPlots_);
    auto* save = new QGroupBox(QStringLiteral("Save plots in project"));
    save->setToolTip(QStringLiteral("Full chart saves all settings, but requires substantial memory"));
    auto* saveLayout = new QHBoxLayout(save);
    const char* texts[] = {"Plot definitions", "+chart settings", "+data values"};
    for (int i = 0; i < 3; ++i) {
        save_[i] = new QRadioButton(QString::fromLatin1(texts[i]));
        saveLayout->addWidget(save_[i]);
    }
    row->addWidget(save);
    downSample_ = new QCheckBox(QStringLiteral("Draw reduced samples"));
    gdiPlus_ = new QCheckBox(QStringLiteral("GDI+"));
    for (QCheckBox* b : {downSample_, gdiPlus_}) {
        b->setToolTip(QStringLiteral("will speed up plotting with many samples"));
        row->addWidget(b);
    }
    layout->addLayout(row);
    return page;
}

QWidget* TRorazodPlotForm::buildSettingsPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    const char* names[] = {"Left axis", "Right axis", "Bottom axis"};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QGroupBox(QString::fromLatin1(names[i]));
        auto* form = new QFormLayout(box);
        AxisControls& a = axes_[i];
        a.Title = new QLineEdit;
        a.Min = new QLineEdit;
        a.Max = new QLineEdit;
        a.Visible = new QCheckBox(QStringLiteral("Visible"));
        a.Auto = new QCheckBox(QStringLiteral("Auto-scale"));
        form->addRow(QStringLiteral("Title:"), a.Title);
        form->addRow(QStringLiteral("min:"), a.Min);
        form->addRow(QStringLiteral("max:"), a.Max);
        form->addRow(a.Visible);
        form->addRow(a.Auto);
        // Automatic scaling hides the limits.
        connect(a.Auto, &QCheckBox::toggled, this, [a](bool on) {
            a.Min->setVisible(!on);
            a.Max->setVisible(!on);
        });
        layout->addWidget(box);
    }
    auto* other = new QGroupBox(QStringLiteral("Legend"));
    auto* form = new QFormLayout(other);
    legendVisible_ = new QCheckBox(QStringLiteral("Visible"));
    form->addRow(legendVisible_);
    width_ = new QLineEdit;
    height_ = new QLineEdit;
    form->addRow(QStringLiteral("Width:"), width_);
    form->addRow(QStringLiteral("Heigth:"), height_);
    xAxis_ = new QComboBox;
    xAxis_->setObjectName(QStringLiteral("XAxisBox"));
    form->addRow(QStringLiteral("X-values"), xAxis_);
    layout->addWidget(other);
    return page;
}

void TRorazodPlotForm::rowsToGrid()
{
    updating_ = true;
    const int n = int(data_.Rows.size());
    grid_->setRowCount(n);
    grid_->setVisible(n > 0);
    for (int i = 0; i < n; ++i) {
        const TPlotFormRow& r = data_.Rows[size_t(i)];
        grid_->setItem(i, cSeries, textItem(QString::number(i + 1), false));
        auto* names = new QComboBox;
        names->setEditable(true);
        names->addItems(outputs_);
        names->setCurrentText(r.Name);
        connect(names, &QComboBox::currentTextChanged, this, [this] {
            if (!updating_)
                fillXAxisBox();
        });
        grid_->setCellWidget(i, cName, names);
        grid_->setItem(i, cNumber, textItem(r.Number, true));
        auto* color = textItem(QString(), false);
        color->setBackground(r.Color);
        grid_->setItem(i, cColor, color);
        grid_->setItem(i, cTitle, textItem(r.Title, true));
        grid_->setItem(i, cRun, textItem(r.Run, true));
        grid_->setItem(i, cScale, textItem(r.Scale, true));
        grid_->setItem(i, cOffset, textItem(r.Offset, true));
        grid_->setItem(i, cSkew, textItem(r.Skew, true));
        auto* right = textItem(QString(), false);
        right->setFlags(right->flags() | Qt::ItemIsUserCheckable);
        right->setCheckState(r.Right ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(i, cRight, right);
    }
    numPlots_->setValue(n);
    updating_ = false;
    fillXAxisBox();
}

void TRorazodPlotForm::gridToRows()
{
    for (int i = 0; i < grid_->rowCount() && i < int(data_.Rows.size()); ++i) {
        TPlotFormRow& r = data_.Rows[size_t(i)];
        const auto text = [&](int c) { return grid_->item(i, c) ? grid_->item(i, c)->text() : QString(); };
        if (auto* names = qobject_cast<QComboBox*>(grid_->cellWidget(i, cName)))
            r.Name = names->currentText();
        r.Number = text(cNumber);
        r.Title = text(cTitle);
        r.Run = text(cRun);
        r.Scale = text(cScale);
        r.Offset = text(cOffset);
        r.Skew = text(cSkew);
        r.Right = grid_->item(i, cRight) && grid_->item(i, cRight)->checkState() == Qt::Checked;
    }
}

void TRorazodPlotForm::setRows(int n)
{
    gridToRows();
    SetPlotFormRows(data_, n);
    rowsToGrid();
}

void TRorazodPlotForm::fillXAxisBox()
{
    gridToRows();
    const bool was = updating_;
    updating_ = true;
    xAxis_->clear();
    xAxis_->addItems(XSeriesChoices(data_));
    xAxis_->setCurrentIndex(std::clamp(data_.XSeries, 0, xAxis_->count() - 1));
    updating_ = was;
}

void TRorazodPlotForm::settingsToControls()
{
    const TPlotAxisEdit* edits[] = {&data_.Left, &data_.Right, &data_.Bottom};
    for (int i = 0; i < 3; ++i) {
        axes_[i].Title->setText(edits[i]->Title);
        axes_[i].Min->setText(edits[i]->Min);
        axes_[i].Max->setText(edits[i]->Max);
        axes_[i].Visible->setChecked(edits[i]->Visible);
        axes_[i].Auto->setChecked(edits[i]->Automatic);
        axes_[i].Min->setVisible(!edits[i]->Automatic);
        axes_[i].Max->setVisible(!edits[i]->Automatic);
    }
    legendVisible_->setChecked(data_.LegendVisible);
    width_->setText(data_.Width);
    height_->setText(data_.Height);
}

void TRorazodPlotForm::controlsToSettings()
{
    TPlotAxisEdit* edits[] = {&data_.Left, &data_.Right, &data_.Bottom};
    for (int i = 0; i < 3; ++i)
        *edits[i] = {axes_[i].Title->text(), axes_[i].Min->text(), axes_[i].Max->text(),
                     axes_[i].Visible->isChecked(), axes_[i].Auto->isChecked()};
    data_.LegendVisible = legendVisible_->isChecked();
    data_.Width = width_->text();
    data_.Height = height_->text();
}

void TRorazodPlotForm::advancedSettings()
{
    // The chart editor works on a chart made from the settings page and
    // gives back what it edits: the axis titles.
    controlsToSettings();
    QChart chart;
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    x->setTitleText(data_.Bottom.Title);
    y->setTitleText(data_.Left.Title);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    ChartEditDialog dialog(chart, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.Apply();
    data_.Bottom.Title = x->titleText();
    data_.Left.Title = y->titleText();
    settingsToControls();
}

void TRorazodPlotForm::Load(const TRorazodPlot& plot, const QStringList& outputs)
{
    outputs_ = outputs;
    data_ = PlotFormFromObject(plot);
    label_->setText(data_.Label);
    hide_->setChecked(data_.Hidden);
    hideVariable_->setText(data_.HiddenVariable);
    save_[std::clamp(data_.SaveMode, 0, 2)]->setChecked(true);
    downSample_->setChecked(data_.Reduced);
    gdiPlus_->setChecked(data_.GDIPlus);
    rowsToGrid();
    settingsToControls();
}

void TRorazodPlotForm::Store(TRorazodPlot& plot)
{
    gridToRows();
    controlsToSettings();
    data_.Label = label_->text();
    data_.Hidden = hide_->isChecked();
    data_.HiddenVariable = hideVariable_->text();
    for (int i = 0; i < 3; ++i)
        if (save_[i]->isChecked())
            data_.SaveMode = i;
    data_.Reduced = downSample_->isChecked();
    data_.GDIPlus = gdiPlus_->isChecked();
    data_.XSeries = std::max(0, xAxis_->currentIndex());
    StorePlotForm(plot, data_);
}

bool TRorazodPlotForm::OpenObject(TRorazodPlot& plot, const QStringList& outputs)
{
    Load(plot, outputs);
    if (exec() != QDialog::Accepted)
        return false;
    Store(plot);
    return true;
}

} // namespace rz
