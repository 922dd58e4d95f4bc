/*
 * Builds the dialogs around a line verification: one collects the settings, one plots a frequency
 * scan, and one tabulates the power-frequency results. The input dialog loads its widgets from the
 * verification data, gathers them back as raw text and stays open until the check accepts them.
 * Both result dialogs follow a fixed order: build the widgets, read the listing, fill the view,
 * then run modally, and a listing that can't be read ends the sequence before anything is shown.
 * The scan window draws all its curves up front, and its radio groups merely switch which pair is
 * visible.
 */
#include "linecable/engine/gui/VerifyForms.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "editor/gui/ChartTools.h"
#include "linecable/model/LCCComponent.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

// Uses the widget's current width and height, so the constructors call adjustSize() first. A 600
// wide dialog on a 1920 wide screen lands at x = 960 - 300 = 660. Without a primary screen the
// widget stays where it is.
void centreOnScreen(QWidget& w)
{
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->geometry();
        w.move(r.width() / 2 - w.width() / 2, r.height() / 2 - w.height() / 2);
    }
}

QLineEdit* labelledEdit(QFormLayout* form, const QString& label, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    auto* l = new QLabel(label, parent);
    // The buddy link is what makes the & letter in the label move the focus to the edit.
    l->setBuddy(e);
    form->addRow(l, e);
    return e;
}

// Row 0 of the input holds the column titles, so input row r lands in grid row r - 1 and the grid
// has one row fewer than the list. The column count comes from the title row.
void fillGrid(QTableWidget* grid, const QList<QStringList>& rows)
{
    // clear() drops the header items along with the cells, so the titles are set again on each
    // fill.
    grid->clear();
    grid->setRowCount(int(rows.size()) - 1);
    grid->setColumnCount(rows.isEmpty() ? 0 : int(rows[0].size()));
    if (!rows.isEmpty())
        grid->setHorizontalHeaderLabels(rows[0]);
    for (int r = 1; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            // Leaving out ItemIsEditable makes the results read-only, while ItemIsSelectable still
            // lets the user mark cells.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The grid takes ownership of the item and deletes it on the next clear().
            grid->setItem(r - 1, c, item);
        }
    grid->resizeColumnsToContents();
}

// The width that shows every column of the grid without a scroll bar.
int gridWidth(const QTableWidget* grid)
{
    // Adds the frame on both sides to the column widths: a frame of 1 and two columns of 60 give
    // 122. The row header isn't counted, which fits grids that hide it. Call this after the
    // columns have their final widths.
    int w = 2 * grid->frameWidth();
    for (int c = 0; c < grid->columnCount(); ++c)
        w += grid->columnWidth(c);
    return w;
}

} // namespace

// ---- radio group ----

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), layout_(new QVBoxLayout(this)), group_(new QButtonGroup(this))
{
    SetItems(items);
    // idClicked comes from a user's click, not from setChecked(), so selecting a button from code
    // doesn't run OnClick. Code that changes the index must refresh the dependent widgets itself.
    connect(group_, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick)
            OnClick();
    });
}

// The button ids are the item positions, so the checked id is the index; it is -1 while no button
// is checked.
int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

// An index outside the list is ignored and leaves the present choice as it was; it doesn't clear
// the selection.
void TRadioGroup::SetItemIndex(int i)
{
    if (i >= 0 && i < Count())
        buttons_[size_t(i)]->setChecked(true);
}

QStringList TRadioGroup::Items() const
{
    QStringList out;
    for (QRadioButton* b : buttons_)
        out << b->text();
    return out;
}

// Replaces the buttons and keeps the selected position, not the selected text. If the new list is
// too short for the old position, no button is checked and ItemIndex() gives -1, so the caller
// then has to choose one.
void TRadioGroup::SetItems(const QStringList& items)
{
    // Has to be read before the buttons are deleted, since the checked id goes with them.
    const int keep = ItemIndex();
    for (QRadioButton* b : buttons_) {
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // The explicit id i keeps ids equal to positions in buttons_, which ItemIndex() and
        // SetItemIndex() rely on.
        group_->addButton(b, i);
        layout_->addWidget(b);
        buttons_.push_back(b);
    }
    SetItemIndex(keep);
}

// ---- Verify Data ----

TVerifyDataForm::TVerifyDataForm(TVerify& verify, TRorazodLCC& lcc, UiServices& ui, QWidget* owner)
    : QDialog(owner), vVerify(verify), FLCC(lcc), ui_(ui)
{
    setWindowTitle(QStringLiteral("Verify Data"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    VerifyKind = new TRadioGroup(
        QStringLiteral("Select"),
        {QStringLiteral("Line Model Frequency Scan"), QStringLiteral("Power Frequency Calculation")}, this);
    // The order of the two items fixes the meaning of the index: 0 is the scan and 1 the
    // power-frequency case, as VerifyKindClicked() and vVerify.Kind use it.
    VerifyKind->OnClick = [this] { VerifyKindClicked(); };
    left->addWidget(VerifyKind);

    LMFS_Panel = new QGroupBox(QStringLiteral("Line Model Frequency scan"), this);
    auto* lf = new QFormLayout(LMFS_Panel);
    MinFreqEdit = labelledEdit(lf, QStringLiteral("&Min freq [Hz]:"), LMFS_Panel);
    MaxFreqEdit = labelledEdit(lf, QStringLiteral("Ma&x freq [Hz]:"), LMFS_Panel);
    PtsDecEdit = labelledEdit(lf, QStringLiteral("&Points/Dec:"), LMFS_Panel);
    ViewOldBoxLMFS = new QCheckBox(QStringLiteral("&View old case"), LMFS_Panel);
    lf->addRow(ViewOldBoxLMFS);
    // toggled also fires when code changes the box, so the edits follow its state in either case.
    connect(ViewOldBoxLMFS, &QCheckBox::toggled, this, [this] { ViewOldBoxLMFSClick(); });
    left->addWidget(LMFS_Panel);

    PFC_Panel = new QGroupBox(QStringLiteral("Power Frequency Calculation"), this);
    auto* pf = new QFormLayout(PFC_Panel);
    PowFreqEdit = labelledEdit(pf, QStringLiteral("&Pow. freq [Hz]:"), PFC_Panel);
    VoltageEdit = labelledEdit(pf, QStringLiteral("&Voltage [kV]:"), PFC_Panel);
    VoltageEdit->setText(QStringLiteral("0"));
    ViewOldBoxPFC = new QCheckBox(QStringLiteral("&View old case"), PFC_Panel);
    cbEmbed = new QCheckBox(QStringLiteral("&Embed"), PFC_Panel);
    cbEmbed->setToolTip(QStringLiteral(
        "If checked, the punch files are inserted directly into xVerifyf.dat, otherwise $INSERT is used"));
    pf->addRow(ViewOldBoxPFC);
    pf->addRow(cbEmbed);
    connect(ViewOldBoxPFC, &QCheckBox::toggled, this, [this] { ViewOldBoxPFCClick(); });
    left->addWidget(PFC_Panel);

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    OkBtn->setDefault(true);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    left->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    // Cancel leaves through reject(), so Execute() returns false without any check of the input.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGroupBox(QStringLiteral("Circuit specification"), this);
    auto* gl = new QVBoxLayout(grid);
    CircuitStringGrid = new QTableWidget(grid);
    CircuitStringGrid->verticalHeader()->hide();
    gl->addWidget(CircuitStringGrid);
    top->addWidget(grid);
    adjustSize();
    centreOnScreen(*this);
}

// Loads the widgets from vVerify. Execute() calls it before each run, so text left over from an
// earlier run is replaced in the fields set here.
void TVerifyDataForm::FormShow()
{
    VerifyKind->SetItemIndex(vVerify.Kind);
    MinFreqEdit->setText(FormatGeneral(vVerify.MinFreq));
    MaxFreqEdit->setText(FormatGeneral(vVerify.MaxFreq));
    PowFreqEdit->setText(FormatGeneral(vVerify.PowFreq));
    PtsDecEdit->setText(QString::number(vVerify.PtsDec));
    const int n = vVerify.Count();
    CircuitStringGrid->setColumnCount(2);
    CircuitStringGrid->setRowCount(n);
    CircuitStringGrid->setHorizontalHeaderLabels({QStringLiteral("Phase"), QStringLiteral("Circuit")});
    CircuitStringGrid->setColumnWidth(0, 60);
    CircuitStringGrid->setColumnWidth(1, 60);
    for (int i = 1; i <= n; ++i) {
        auto* phase = new QTableWidgetItem(QString::number(i));
        // Without the editable and selectable flags the phase number is a fixed label; the circuit
        // cell beside it keeps the default flags and can be edited.
        phase->setFlags(Qt::ItemIsEnabled);
        CircuitStringGrid->setItem(i - 1, 0, phase);
        CircuitStringGrid->setItem(i - 1, 1, new QTableWidgetItem(QString::number(vVerify.Circuit(i))));
    }
    // Setting the index above raises no click, so the panels are matched to the kind by hand.
    VerifyKindClicked();
}

// Shows the panel of the chosen kind and hides the other; with no kind chosen (index -1) both are
// hidden.
void TVerifyDataForm::VerifyKindClicked()
{
    LMFS_Panel->setVisible(VerifyKind->ItemIndex() == 0);
    PFC_Panel->setVisible(VerifyKind->ItemIndex() == 1);
}

// Viewing an old case locks the scan's frequency fields. Their text stays in place and is still
// handed over by Input().
void TVerifyDataForm::ViewOldBoxLMFSClick()
{
    const bool on = !ViewOldBoxLMFS->isChecked();
    MinFreqEdit->setEnabled(on);
    MaxFreqEdit->setEnabled(on);
    PtsDecEdit->setEnabled(on);
}

// Locks just the frequency; the voltage and the embed box stay open to the user when an old case
// is viewed.
void TVerifyDataForm::ViewOldBoxPFCClick() { PowFreqEdit->setEnabled(!ViewOldBoxPFC->isChecked()); }

// Collects the fields of both kinds as typed, whichever panel is visible. Nothing is converted
// here, so Check() receives the user's text itself.
TVerifyDataInput TVerifyDataForm::Input() const
{
    TVerifyDataInput in;
    in.Kind = VerifyKind->ItemIndex();
    in.ViewOldLMFS = ViewOldBoxLMFS->isChecked();
    in.ViewOldPFC = ViewOldBoxPFC->isChecked();
    in.MinFreq = MinFreqEdit->text();
    in.MaxFreq = MaxFreqEdit->text();
    in.PtsDec = PtsDecEdit->text();
    in.PowFreq = PowFreqEdit->text();
    in.Voltage = VoltageEdit->text();
    for (int r = 0; r < CircuitStringGrid->rowCount(); ++r) {
        const QTableWidgetItem* item = CircuitStringGrid->item(r, 1);
        // A cell without an item gives an empty string instead of being skipped, so entry r of
        // Circuits still belongs to phase r + 1.
        in.Circuits << (item ? item->text() : QString());
    }
    return in;
}

bool TVerifyDataForm::Embed() const { return cbEmbed->isChecked(); }

// Closes the dialog when the check passes. Otherwise it shows the message, keeps the dialog open
// and puts the focus on the field that the check names, so the user can correct it.
void TVerifyDataForm::OkBtnClick()
{
    const TVerifyCheck check = TVerifyDataChecks::Check(Input(), vVerify);
    if (check.Ok) {
        accept();
        return;
    }
    ShowError(ui_, check.Message);
    switch (check.Field) {
    case TVerifyField::MinFreq: MinFreqEdit->setFocus(); break;
    case TVerifyField::MaxFreq: MaxFreqEdit->setFocus(); break;
    case TVerifyField::PtsDec: PtsDecEdit->setFocus(); break;
    case TVerifyField::PowFreq: PowFreqEdit->setFocus(); break;
    case TVerifyField::Voltage: VoltageEdit->setFocus(); break;
    case TVerifyField::Circuit:
        CircuitStringGrid->setFocus();
        // check.Row counts phases from 1 and the grid counts rows from 0: phase 3 is grid row 2.
        // Column 1 holds the circuit numbers.
        CircuitStringGrid->setCurrentCell(check.Row - 1, 1);
        break;
    case TVerifyField::None: break;
    }
}

bool TVerifyDataForm::Execute()
{
    FormShow();
    return exec() == QDialog::Accepted;
}

// ---- frequency scan results ----

TVerifyForm::TVerifyForm(int nph, QWidget* owner) : QDialog(owner), NPH(uint8_t(std::clamp(nph, 0, 255)))
{
    // NPH is clamped before it is narrowed to a byte, so a count of 300 becomes 255 instead of
    // wrapping to 44.
    setWindowTitle(QStringLiteral("Line Model Frequency Scan results"));
    auto* top = new QHBoxLayout(this);
    Chart = new QChart;
    ChartView = new QChartView(Chart, this);
    ChartView->setMinimumSize(520, 380);
    top->addWidget(ChartView, 1);
    auto* side = new QVBoxLayout;
    top->addLayout(side);
    ImpedanceGrp = new TRadioGroup(
        QStringLiteral("Mode"),
        {QStringLiteral("&Zero seq."), QStringLiteral("&Positive seq."), QStringLiteral("&Mutual seq.")}, this);
    // Set before OnClick is assigned; the later FormShow() brings the curves into line with both
    // groups.
    ImpedanceGrp->SetItemIndex(0);
    QStringList phases;
    for (int k = 1; k <= 9; ++k)
        phases << QStringLiteral("&") + QString::number(k);
    PhaseGrp = new TRadioGroup(QStringLiteral("Phase number"), phases, this);
    PhaseGrp->SetItemIndex(0);
    ImpedanceGrp->OnClick = [this] { SelectClick(); };
    PhaseGrp->OnClick = [this] { SelectClick(); };
    side->addWidget(ImpedanceGrp);
    side->addWidget(PhaseGrp);
    auto* legend = new QGroupBox(QStringLiteral("Legend"), this);
    auto* ll = new QVBoxLayout(legend);
    ll->addWidget(new QLabel(QStringLiteral("         Line model"), legend));
    ll->addWidget(new QLabel(QStringLiteral("--------  Exact PI"), legend));
    side->addWidget(legend);
    side->addStretch();
    DoneBtn = new QPushButton(QStringLiteral("&Done"), this);
    CopyBtn = new QPushButton(QStringLiteral("Copy wmf"), this);
    side->addWidget(DoneBtn);
    side->addWidget(CopyBtn);
    connect(DoneBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtnClick(); });

    auto* x = new QLogValueAxis;
    x->setTitleText(QStringLiteral("Frequency [Hz]"));
    x->setLabelFormat(QStringLiteral("%g"));
    auto* y = new QLogValueAxis;
    y->setTitleText(QStringLiteral("Short circuit impedance |Z| [\u03A9]"));
    y->setLabelFormat(QStringLiteral("%g"));
    // The axes go in before any series, because CreateSeries() attaches each curve to the axes it
    // finds on the chart. ReadListing() also counts on this order, frequency first and impedance
    // second.
    Chart->addAxis(x, Qt::AlignBottom);
    Chart->addAxis(y, Qt::AlignLeft);
    PHeight = PhaseGrp->sizeHint().height() / 10;
    adjustSize();
    centreOnScreen(*this);
}

// Creates empty curves for three sequence groups, each phase having a model curve followed by an
// exact one. For 3 phases a group holds 6 curves: index 0 and 1 for the first phase, 2 and 3 for
// the second, 4 and 5 for the third. AddPoint() and SelectClick() depend on this order. It must
// run before ReadListing(), as points without a curve are dropped.
void TVerifyForm::CreateSeries()
{
    ClearSeries();
    const int mode = ImpedanceGrp->ItemIndex(), phase = PhaseGrp->ItemIndex();
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < NPH; ++i)
            for (int exact = 0; exact < 2; ++exact) {
                auto* s = new QLineSeries;
                s->setName(exact ? QStringLiteral("Exact") : QStringLiteral("Model"));
                QPen pen(exact ? Qt::red : Qt::blue);
                pen.setStyle(exact ? Qt::DotLine : Qt::SolidLine);
                s->setPen(pen);
                Chart->addSeries(s);
                // A series can be attached to an axis only once it belongs to the chart, hence
                // after addSeries().
                for (QAbstractAxis* a : Chart->axes())
                    s->attachAxis(a);
                groups_[g].push_back(s);
                const bool shown = i == phase && g == mode;
                s->setVisible(shown);
                for (QLegendMarker* m : Chart->legend()->markers(s))
                    m->setVisible(shown);
            }
}

void TVerifyForm::ClearSeries()
{
    for (auto& g : groups_) {
        for (QLineSeries* s : g) {
            // removeSeries() hands ownership back to the caller, so the curve must be deleted
            // here.
            Chart->removeSeries(s);
            delete s;
        }
        g.clear();
    }
}

// Gives null for a group or index out of range, which also covers the time before CreateSeries()
// has run. The curve stays owned by the chart.
QLineSeries* TVerifyForm::Series(int group, int index) const
{
    if (group < 0 || group > 2 || index < 0 || index >= int(groups_[group].size()))
        return nullptr;
    return groups_[group][size_t(index)];
}

// Phase counts from 1: phase 2 puts the model value in curve 2 and the exact value in curve 3. A
// phase or mode without curves is ignored through the null result of Series().
void TVerifyForm::AddPoint(int mode, int phase, double exact, double model, double freq)
{
    if (QLineSeries* s = Series(mode, 2 * phase - 2))
        s->append(freq, model);
    if (QLineSeries* s = Series(mode, 2 * phase - 1))
        s->append(freq, exact);
}

bool TVerifyForm::ReadListing(const QString& lisName, int nph, UiServices& ui)
{
    return ReadListing(lisName, FirstPhases(nph), ui);
}

// Reads the whole listing into a separate result first, so a failed read leaves curves, axes and
// phase numbers untouched. The number of phases should equal the count given to the constructor,
// since the curves were made for that count. Points are appended, so a repeated read needs
// CreateSeries() first to empty the curves.
bool TVerifyForm::ReadListing(const QString& lisName, const std::vector<int>& phases, UiServices& ui)
{
    const int nph = int(phases.size());
    TScanResults r(nph);
    if (!ReadScanListing(lisName, phases, r, ui))
        return false;
    phaseNumbers_ = phases;
    double fmin = 0, fmax = 0, zmin = 0, zmax = 0;
    bool first = true;
    for (int g = 0; g < 3; ++g)
        for (int k = 1; k <= nph; ++k)
            for (const TScanPoint& p : r.Points(g, k)) {
                AddPoint(g, k, p.Exact, p.Model, p.Freq);
                for (double z : {p.Exact, p.Model}) {
                    // A logarithmic axis has no place for zero or negative values, so they must
                    // not set its limits. Writing the test as !(z > 0) also rules out NaN.
                    if (!(z > 0) || !(p.Freq > 0))
                        continue;
                    if (first)
                        fmin = fmax = p.Freq, zmin = zmax = z, first = false;
                    fmin = std::min(fmin, p.Freq), fmax = std::max(fmax, p.Freq);
                    zmin = std::min(zmin, z), zmax = std::max(zmax, z);
                }
            }
    // With no positive value found, the limits are still their initial zeros, so the axes keep the
    // range they had.
    if (!first) {
        const auto axes = Chart->axes();
        if (axes.size() == 2) {
            // A scan with a single frequency would give a range of no width; at 50 Hz the axis
            // then runs from 50 to 500.
            axes[0]->setRange(fmin, fmax > fmin ? fmax : fmin * 10);
            // Leaves a factor of two at either end: impedances from 0.5 to 200 give an axis from
            // 0.25 to 400.
            axes[1]->setRange(zmin / 2, zmax * 2);
        }
    }
    return true;
}

// Fits the radio groups to the data that was read, then shows the first phase. The buttons carry
// the section's phase numbers but are still selected by position: for phases 1, 2 and 4 the button
// "4" has index 2 and shows the third pair of curves. Phases without a known number are labelled
// by their position.
void TVerifyForm::FormShow()
{
    QStringList phases;
    for (int k = 1; k <= NPH; ++k)
        phases << QStringLiteral("&") +
                      QString::number(k <= int(phaseNumbers_.size()) ? phaseNumbers_[size_t(k - 1)] : k);
    PhaseGrp->SetItems(phases);
    PhaseGrp->SetItemIndex(0);
    // The mutual choice is offered from 6 phases up. It is removed for 5 or fewer, and put back if
    // an earlier call had removed it.
    QStringList modes = ImpedanceGrp->Items();
    if (NPH <= 5 && modes.size() > 2)
        modes.removeLast();
    else if (NPH > 5 && modes.size() == 2)
        modes << QStringLiteral("&Mutual");
    if (modes != ImpedanceGrp->Items()) {
        // If mutual (index 2) was chosen and is now removed, the choice falls back to index 1, the
        // positive sequence. The outer max turns "nothing chosen" into index 0.
        const int keep = std::min(ImpedanceGrp->ItemIndex(), int(modes.size()) - 1);
        ImpedanceGrp->SetItems(modes);
        ImpedanceGrp->SetItemIndex(std::max(keep, 0));
    }
    SelectClick();
}

// Shows the model and exact curves of the chosen group and phase and hides the rest. Since curves
// lie in pairs, i / 2 is the phase position: curves 4 and 5 both give 2, the third button.
void TVerifyForm::SelectClick()
{
    const int mode = ImpedanceGrp->ItemIndex(), phase = PhaseGrp->ItemIndex();
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < int(groups_[g].size()); ++i) {
            QLineSeries* s = groups_[g][size_t(i)];
            const bool shown = g == mode && i / 2 == phase;
            s->setVisible(shown);
            // The legend entries are switched together with their curve, so the chart's legend
            // lists the visible pair.
            for (QLegendMarker* m : Chart->legend()->markers(s))
                m->setVisible(shown);
        }
}

void TVerifyForm::CopyBtnClick()
{
    QApplication::clipboard()->setMimeData(ChartMimeData(*ChartView, true, true, windowTitle()));
}

bool ShowScanResults(QWidget* owner, const QString& lisName, int nph, UiServices& ui)
{
    return ShowScanResults(owner, lisName, FirstPhases(nph), ui);
}

// Sizes the form from the same phase list that the reader gets, so each phase read has its curves.
// Returns false if the listing can't be read, in which case no window opens; true once the window
// has been closed, whichever way that happened.
bool ShowScanResults(QWidget* owner, const QString& lisName, const std::vector<int>& phases, UiServices& ui)
{
    TVerifyForm form(int(phases.size()), owner);
    form.CreateSeries();
    if (!form.ReadListing(lisName, phases, ui))
        return false;
    form.FormShow();
    form.exec();
    return true;
}

// ---- power-frequency results ----

TVerifyPFForm::TVerifyPFForm(const TVerify& verify, const QString& fName, UiServices& ui, QWidget* owner)
    : QDialog(owner), Results(verify, fName), ui_(ui)
{
    setWindowTitle(QStringLiteral("Power Frequency results"));
    auto* top = new QVBoxLayout(this);
    gbSequence = new QGroupBox(QStringLiteral("Short circuit impedances and open circuit line charging"), this);
    auto* sl = new QVBoxLayout(gbSequence);
    PosZeroStringGrid = new QTableWidget(gbSequence);
    PosZeroStringGrid->verticalHeader()->hide();
    sl->addWidget(PosZeroStringGrid);
    top->addWidget(gbSequence);
    auto* labels = new QFormLayout;
    lVolt = new QLabel(this);
    lFreq = new QLabel(this);
    labels->addRow(QStringLiteral("Reference line voltage [kV]:"), lVolt);
    labels->addRow(QStringLiteral("Calculated at frequency [Hz]:"), lFreq);
    top->addLayout(labels);
    gbMutual = new QGroupBox(QStringLiteral("Zero sequence transfer impedance"), this);
    auto* ml = new QVBoxLayout(gbMutual);
    MutualStringGrid = new QTableWidget(gbMutual);
    MutualStringGrid->verticalHeader()->hide();
    ml->addWidget(MutualStringGrid);
    top->addWidget(gbMutual);
    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    ReportButton = new QPushButton(QStringLiteral("Report"), this);
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(ReportButton);
    buttons->addWidget(HelpButton);
    top->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ReportButton, &QPushButton::clicked, this, [this] { ReportButtonClick(); });
    SetHelpContext(*this, 2040509);
    // A ShowHelp callback, if set, takes the place of the general help service.
    connect(HelpButton, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp();
        else
            ui_.showHelp(2040509);
    });
}

bool TVerifyPFForm::ReadListing() { return Results.ReadListing(ui_); }

// Fills the tables from Results, so ReadListing() must have succeeded before.
void TVerifyPFForm::VerifyPFShow()
{
    fillGrid(PosZeroStringGrid, Results.SequenceRows());
    fillGrid(MutualStringGrid, Results.MutualRows());
    lFreq->setText(FormatGeneral(Results.v.PowFreq));
    lVolt->setText(FormatGeneral(Results.v.Voltage));
    // A transfer impedance needs two circuits, so the table is hidden when the highest circuit
    // number is 1 or less.
    gbMutual->setVisible(Results.v.MaxCircuit() > 1);
    // Every number is read at a glance: the tables open as wide as their
    // columns.
    for (QTableWidget* g : {PosZeroStringGrid, MutualStringGrid})
        g->setMinimumWidth(gridWidth(g));
    adjustSize();
}

void TVerifyPFForm::ReportButtonClick()
{
    const QFileInfo lis(Results.FName);
    // Suggests the listing's own folder and name with a new ending. completeBaseName() cuts just
    // the last suffix, so "case.a.lis" becomes "case.a.txt".
    const QString name = ui_.saveFileName(QStringLiteral("Select file"),
                                          lis.absolutePath() + QLatin1Char('/') + lis.completeBaseName() +
                                              QStringLiteral(".txt"),
                                          QStringLiteral("Text file (*.txt)"));
    // An empty name means that no file was chosen, so nothing is written.
    if (name.isEmpty())
        return;
    // ".txt" is added if the name has no suffix: "report" becomes "report.txt", while "report.out"
    // is kept as typed.
    const QString file = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".txt") : name;
    Results.WriteReport(file);
}

// Returns false without opening the window when the listing can't be read, and true after the
// window has closed. The form works on its own copy of verify, held in Results.
bool ShowPowerFrequencyResults(const QString& lisName, const TVerify& verify, UiServices& ui, QWidget* owner)
{
    TVerifyPFForm form(verify, lisName, ui, owner);
    if (!form.ReadListing())
        return false;
    form.VerifyPFShow();
    form.exec();
    return true;
}

} // namespace rz
