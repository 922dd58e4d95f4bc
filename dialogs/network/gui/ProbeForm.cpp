/*
 * Builds the probe dialog and keeps its widgets in step with a ProbeFormLogic. InputProbe gives
 * the logic a callback that fills the widgets and runs the dialog, and the callback's result tells
 * whether the user confirmed. While it is open, handlers read the widgets into the logic, call one
 * logic method and show the result, because one change can alter what other controls display.
 * Voltage and current probes share many of the widgets, so ShowState and ReadState must pick the
 * same half of the logic's fields. The updating_ counter keeps ShowState's own changes from being
 * taken for user input.
 */
#include "dialogs/network/gui/NetworkForms.h"
#include "services/gui/HelpContext.h"

#include "model/components/Probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QPalette>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

// Hands back the pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// Creates the widgets first and connects them at the end, so setting ranges and items here
// triggers no handler. No probe data is shown yet; the first ShowState comes from InputProbe.
TProbeForm::TProbeForm(UiServices& ui, QWidget* parent) : QDialog(parent), logic_(ui)
{
    setObjectName(QStringLiteral("ProbeForm"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Monitor:"), this));
    clPhaseSelect = named(new QListWidget(this), "clPhaseSelect");
    // Selecting rows changes nothing in the logic; ReadState looks at the check marks.
    clPhaseSelect->setSelectionMode(QAbstractItemView::ExtendedSelection);
    clPhaseSelect->setFixedWidth(120);
    clPhaseSelect->setMinimumHeight(160);
    left->addWidget(clPhaseSelect);
    auto* ph = new QHBoxLayout;
    ph->addWidget(new QLabel(QStringLiteral("#Phases"), this));
    eNumPhases = named(new QLineEdit(this), "eNumPhases");
    eNumPhases->setMaxLength(2);
    eNumPhases->setFixedWidth(30);
    NumPhasesUpDn = named(new QSpinBox(this), "NumPhasesUpDn");
    NumPhasesUpDn->setRange(1, ProbeFormLogic::kMaxPhases);
    // Narrow on purpose: the arrows matter here, the number itself is read and typed in eNumPhases
    // beside it.
    NumPhasesUpDn->setFixedWidth(20);
    NumPhasesUpDn->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    ph->addWidget(eNumPhases);
    ph->addWidget(NumPhasesUpDn);
    left->addLayout(ph);
    cbLag = named(new QCheckBox(QStringLiteral("Lag"), this), "cbLag");
    left->addWidget(cbLag);
    lFrom = new QLabel(QStringLiteral("Node"), this);
    leProbeNodeNameF = named(new QLineEdit(this), "leProbeNodeNameF");
    leProbeNodeNameF->setReadOnly(true);
    lTo = new QLabel(QStringLiteral("To"), this);
    leProbeNodeNameT = named(new QLineEdit(this), "leProbeNodeNameT");
    leProbeNodeNameT->setReadOnly(true);
    // The node names are shown only: the fields look it, with the window's
    // colour behind them instead of an edit's.
    for (QLineEdit* e : {leProbeNodeNameF, leProbeNodeNameT}) {
        QPalette shown = e->palette();
        shown.setColor(QPalette::Base, shown.color(QPalette::Window));
        e->setPalette(shown);
        // Tab skips the field, yet a click still gives it focus, so the name can be selected and
        // copied.
        e->setFocusPolicy(Qt::ClickFocus);
        e->setToolTip(QStringLiteral("The deck name of the node (shown only; name nodes in the circuit)"));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lFrom, leProbeNodeNameF, lTo, leProbeNodeNameT})
        left->addWidget(w);
    auto* hide = new QHBoxLayout;
    cbHide = named(new QCheckBox(QStringLiteral("Hide"), this), "cbHide");
    eHide = named(new QLineEdit(this), "eHide");
    eHide->setToolTip(QStringLiteral("Specify a name to hide the component via Variables"));
    eHide->setFixedWidth(60);
    hide->addWidget(cbHide);
    hide->addWidget(eHide);
    left->addLayout(hide);
    cbCurrentNode = named(new QCheckBox(QStringLiteral("Add current node"), this), "cbCurrentNode");
    left->addWidget(cbCurrentNode);
    left->addStretch();
    OkButton = named(new QPushButton(QStringLiteral("&OK"), this), "OkButton");
    OkButton->setDefault(true);
    HelpButton = named(new QPushButton(QStringLiteral("&Help"), this), "HelpButton");
    SetHelpContext(*this, 20401);
    connect(HelpButton, &QPushButton::clicked, this, [this] { AskHelp(*this); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(HelpButton);
    left->addLayout(buttons);
    top->addLayout(left);

    gbSS = named(new QGroupBox(QStringLiteral("Steady-state"), this), "gbSS");
    auto* ss = new QGridLayout(gbSS);
    cbSS = named(new QCheckBox(QStringLiteral("Enable"), gbSS), "cbSS");
    leScale = named(new QLineEdit(gbSS), "leScale");
    leScale->setToolTip(QStringLiteral("Steady-state value divided by this number"));
    leFreq = named(new QLineEdit(gbSS), "leFreq");
    leTime = named(new QLineEdit(gbSS), "leTime");
    leTime->setToolTip(QStringLiteral("Time in seconds for calculation of phasors."));
    ss->addWidget(cbSS, 0, 0);
    ss->addWidget(new QLabel(QStringLiteral("Scale:"), gbSS), 0, 1);
    ss->addWidget(leScale, 0, 2);
    ss->addWidget(new QLabel(QStringLiteral("Freq:"), gbSS), 1, 1);
    ss->addWidget(leFreq, 1, 2);
    ss->addWidget(new QLabel(QStringLiteral("@T:"), gbSS), 2, 1);
    ss->addWidget(leTime, 2, 2);
    pcGrids = named(new QTabWidget(gbSS), "pcGrids");
    static const char* names[3] = {"sgVolt", "sgCurr", "sgPow"};
    static const char* titles[3] = {"Voltage", "Current", "Power"};
    // One menu serves the three grids. Each grid's handler captures its own index g, which tells
    // CopyClick where the request came from.
    auto* menu = new QMenu(this);
    QAction* row = menu->addAction(QStringLiteral("Copy row to clipboard"));
    QAction* all = menu->addAction(QStringLiteral("Copy all to clipboard"));
    for (int g = 0; g < 3; ++g) {
        auto* t = named(new QTableWidget(0, 2, pcGrids), names[g]);
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        t->setColumnWidth(0, 20);
        t->setColumnWidth(1, 105);
        t->verticalHeader()->setDefaultSectionSize(18);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(t, &QWidget::customContextMenuRequested, this, [this, t, menu, row, all, g](const QPoint& p) {
            // The position arrives in viewport coordinates, so the viewport and not the table has
            // to map it. exec() gives null when the menu is dismissed, which matches neither
            // action, and nothing is copied.
            QAction* chosen = menu->exec(t->viewport()->mapToGlobal(p));
            if (chosen == row || chosen == all)
                CopyClick(g, chosen == all);
        });
        // The index is the one CopyClick, the tabs and logic_.Grids use: 0 voltage, 1 current, 2
        // power. Adding the tabs in another order would make ShowState hide the wrong ones.
        sgGrids[size_t(g)] = t;
        pcGrids->addTab(t, QLatin1String(titles[g]));
    }
    ss->addWidget(pcGrids, 3, 0, 1, 3);
    auto* screen = new QGroupBox(QStringLiteral("On screen"), gbSS);
    auto* sl = new QGridLayout(screen);
    cbVoltOnScreen = named(new QCheckBox(QStringLiteral("Enable"), screen), "cbVoltOnScreen");
    cbCurrOnScreen = named(new QComboBox(screen), "cbCurrOnScreen");
    cbCurrOnScreen->addItems(ProbeFormLogic::CurrOnScreenItems());
    // Left empty here because its items depend on the mode; ShowState fills it. The power formats
    // are the same for any probe, so they are added once.
    cbFormat = named(new QComboBox(screen), "cbFormat");
    cbPowFormat = named(new QComboBox(screen), "cbPowFormat");
    cbPowFormat->addItems(ProbeFormLogic::PowFormats());
    cbShow = named(new QComboBox(screen), "cbShow");
    cbPowShow = named(new QComboBox(screen), "cbPowShow");
    seFontSize = named(new QSpinBox(screen), "seFontSize");
    seFontSize->setRange(5, 20);
    sePrecision = named(new QSpinBox(screen), "sePrecision");
    sePrecision->setRange(2, 20);
    cbTimeInfo = named(new QCheckBox(QStringLiteral("Add time info"), screen), "cbTimeInfo");
    sl->addWidget(cbVoltOnScreen, 0, 0);
    sl->addWidget(cbCurrOnScreen, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("Format:"), screen), 1, 0);
    sl->addWidget(cbFormat, 1, 1);
    sl->addWidget(cbPowFormat, 1, 2);
    sl->addWidget(new QLabel(QStringLiteral("Output:"), screen), 2, 0);
    sl->addWidget(cbShow, 2, 1);
    sl->addWidget(cbPowShow, 2, 2);
    sl->addWidget(new QLabel(QStringLiteral("Fontsize:"), screen), 3, 0);
    sl->addWidget(seFontSize, 3, 1);
    sl->addWidget(new QLabel(QStringLiteral("Precision:"), screen), 4, 0);
    sl->addWidget(sePrecision, 4, 1);
    sl->addWidget(cbTimeInfo, 5, 0, 1, 2);
    ss->addWidget(screen, 4, 0, 1, 3);
    top->addWidget(gbSS);
    // Ties the dialog's size to its layout, so it shrinks and grows as ShowState hides and shows
    // controls.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Wraps a logic call as a handler. Reading first lets the logic work on what the user sees,
    // and showing last brings its changes to the other controls. Typing 3 into eNumPhases, for
    // example, stores "3" in NumPhasesText, runs NumPhasesChange and redraws the phase list. All
    // signal arguments are passed on, so `f` must accept exactly what its signal sends.
    const auto update = [this](auto&& f) {
        return [this, f](auto&&... args) {
            if (updating_)
                return;
            ReadState();
            f(args...);
            ShowState();
        };
    };
    // Not wrapped: OkButtonClick reads the widgets itself and must not redraw a dialog it has just
    // accepted.
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    // textEdited reports typing but not setText, so ShowState's own write to this field does not
    // come back here.
    connect(eNumPhases, &QLineEdit::textEdited, this, update([this](const QString&) { logic_.NumPhasesChange(); }));
    // valueChanged also fires for setValue, so without the updating_ check ShowState would
    // re-enter itself through this handler.
    connect(NumPhasesUpDn, &QSpinBox::valueChanged, this, [this](int v) {
        if (updating_)
            return;
        // Has to come before ReadState, which takes the count from the edit. Stepping from 3 to 4
        // would otherwise read the old "3", and ShowState would then set the arrows back.
        eNumPhases->setText(QString::number(v));
        ReadState();
        logic_.NumPhasesChange();
        ShowState();
    });
    // Lag goes through the same recalculation as a new phase count.
    connect(cbLag, &QCheckBox::clicked, this, update([this](bool) { logic_.NumPhasesChange(); }));
    connect(cbHide, &QCheckBox::clicked, this, update([this](bool on) { logic_.HideClick(on); }));
    // One check box stands for two settings, so the mode decides which logic method hears about
    // it.
    connect(cbSS, &QCheckBox::clicked, this, update([this](bool on) {
                if (current())
                    logic_.SSIClick(on);
                else
                    logic_.SSVClick(on);
            }));
    connect(cbVoltOnScreen, &QCheckBox::clicked, this, update([this](bool on) { logic_.VoltOnScreenClick(on); }));
    // `activated` reports a choice by the user, not setCurrentIndex, and it does so even when the
    // same item is picked again.
    connect(cbCurrOnScreen, &QComboBox::activated, this, update([this](int i) { logic_.CurrOnScreenClick(i); }));
    // Waits for Enter or loss of focus, so a half-typed scale is not processed.
    connect(leScale, &QLineEdit::editingFinished, this, update([this] { logic_.ScaleExit(current()); }));
    // For a voltage probe the text is still stored by ReadState, but no further logic call
    // follows.
    connect(leTime, &QLineEdit::textEdited, this, update([this](const QString& t) {
                if (current())
                    logic_.TimeIChange(t);
            }));
}

// The one test for the mode. ShowState and ReadState look at the same flag; a change of it between
// the two would file the shared widgets' values under the wrong mode.
bool TProbeForm::current() const { return logic_.SSIVisible; }

bool TProbeForm::InputProbe(TRorazodProbe& probe, const std::function<bool(TProbeForm&)>& modal)
{
    // The callback captures by reference, so it may be used only while this call runs. It fills
    // the widgets right before the dialog opens, and an empty `modal` falls back to exec().
    return logic_.InputProbe(probe, [&] {
        ShowState();
        return modal ? modal(*this) : exec() == QDialog::Accepted;
    });
}

void TProbeForm::ShowState()
{
    // Raised before the first widget is touched and lowered at the very end; an early return in
    // between would leave the handlers deaf.
    ++updating_;
    const ProbeFormLogic& l = logic_;
    setWindowTitle(l.Title);
    // The list is rebuilt from scratch, so a row selection does not survive, while check marks
    // come back from PhaseChecked.
    clPhaseSelect->clear();
    for (int i = 0; i < l.PhaseItems.size(); ++i) {
        auto* it = new QListWidgetItem(l.PhaseItems[i], clPhaseSelect);
        Qt::ItemFlags f = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        // Both vectors may be shorter than the item list: a row past the end counts as enabled and
        // unchecked. With three items and PhaseEnabled {true, false}, row 1 is greyed and row 2
        // can be ticked.
        if (size_t(i) >= l.PhaseEnabled.size() || l.PhaseEnabled[size_t(i)])
            f |= Qt::ItemIsEnabled;
        it->setFlags(f);
        it->setCheckState(size_t(i) < l.PhaseChecked.size() && l.PhaseChecked[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
    eNumPhases->setText(l.NumPhasesText);
    NumPhasesUpDn->setValue(l.NumPhasesUpDown);
    cbLag->setVisible(l.LagVisible);
    cbLag->setChecked(l.LagChecked);
    lFrom->setText(l.NodeLabel);
    leProbeNodeNameF->setText(l.NodeFrom);
    leProbeNodeNameT->setText(l.NodeTo);
    lTo->setVisible(l.ToVisible);
    leProbeNodeNameT->setVisible(l.ToVisible);
    cbHide->setChecked(l.HideChecked);
    eHide->setText(l.HideName);
    // The name field and the tick exclude each other: a name is offered while Hide is off.
    eHide->setVisible(!l.HideChecked);
    cbCurrentNode->setVisible(l.CurrentNodeVisible);
    cbCurrentNode->setChecked(l.CurrentNodeChecked);
    cbCurrentNode->setEnabled(l.CurrentNodeEnabled);
    // From here on the shared widgets show the current half of the logic when this is true and the
    // voltage half otherwise.
    const bool cur = l.SSIVisible;
    gbSS->setVisible(l.SSIVisible || l.SSVVisible);
    cbSS->setChecked(cur ? l.SSIChecked : l.SSVChecked);
    // Whether steady-state output is switched on in this mode; the format and output lists further
    // down stay hidden without it.
    const bool on = cur ? l.SSIChecked : l.SSVChecked;
    leScale->setText(l.ScaleText);
    leFreq->setText(l.FreqText);
    leFreq->setToolTip(cur ? QStringLiteral("Frequency for calculation of phasors.")
                           : QStringLiteral("Frequncy for calculation of phasors"));
    leTime->setText(l.TimeText);
    for (QWidget* w : std::initializer_list<QWidget*>{leScale, leFreq, leTime, pcGrids})
        w->setVisible(l.EditsVisible);
    // A voltage probe gets the first tab alone, a current probe the current and power tabs.
    pcGrids->setTabVisible(0, !cur);
    pcGrids->setTabVisible(1, cur);
    pcGrids->setTabVisible(2, cur);
    for (int g = 0; g < 3; ++g) {
        QTableWidget* t = sgGrids[size_t(g)];
        const auto& values = l.Grids[size_t(g)];
        // Drops surplus rows of an earlier, longer result. The table owns its items, and setItem
        // deletes the one it replaces, so refilling does not leak.
        t->setRowCount(int(values.size()));
        t->setColumnWidth(1, l.ValueColumnWidth);
        for (int r = 0; r < int(values.size()); ++r) {
            t->setItem(r, 0, new QTableWidgetItem(ProbeFormLogic::PhaseLetter(r)));
            t->setItem(r, 1, new QTableWidgetItem(values[size_t(r)]));
        }
    }
    cbVoltOnScreen->setVisible(!cur);
    cbVoltOnScreen->setChecked(l.VoltOnScreen);
    cbCurrOnScreen->setVisible(cur);
    cbCurrOnScreen->setCurrentIndex(l.CurrOnScreen);
    // Clearing resets the index and adding items selects the first one, so the stored index has to
    // be set after the refill.
    cbFormat->clear();
    cbFormat->addItems(cur ? ProbeFormLogic::CurrFormats() : ProbeFormLogic::VoltFormats());
    cbFormat->setCurrentIndex(cur ? l.CurrFormat : l.VoltFormat);
    cbShow->clear();
    cbShow->addItems(cur ? l.CurrShowItems : l.VoltShowItems);
    cbShow->setCurrentIndex(cur ? l.CurrShow : l.VoltShow);
    cbPowFormat->setCurrentIndex(l.PowFormat);
    cbPowShow->clear();
    cbPowShow->addItems(l.PowShowItems);
    cbPowShow->setCurrentIndex(l.PowShow);
    // The logic can hide the main lists and the power lists separately; the power ones also need a
    // current probe.
    const bool mainLists = cur ? l.CurrListsVisible : l.VoltListsVisible;
    cbFormat->setVisible(on && mainLists);
    cbShow->setVisible(on && mainLists);
    cbPowFormat->setVisible(on && cur && l.PowListsVisible);
    cbPowShow->setVisible(on && cur && l.PowListsVisible);
    seFontSize->setValue(l.FontSize);
    sePrecision->setValue(l.Precision);
    cbTimeInfo->setChecked(cur ? l.TimeInfoI : l.TimeInfoV);
    --updating_;
}

void TProbeForm::ReadState()
{
    ProbeFormLogic& l = logic_;
    // Stops at the shorter of list and vector, so neither is read past its end.
    for (int i = 0; i < clPhaseSelect->count() && size_t(i) < l.PhaseChecked.size(); ++i)
        l.PhaseChecked[size_t(i)] = clPhaseSelect->item(i)->checkState() == Qt::Checked;
    l.NumPhasesText = eNumPhases->text();
    l.LagChecked = cbLag->isChecked();
    l.HideChecked = cbHide->isChecked();
    l.HideName = eHide->text();
    l.CurrentNodeChecked = cbCurrentNode->isChecked();
    // Taken from the logic, not from a widget, so it is the mode the last ShowState used.
    const bool cur = l.SSIVisible;
    l.ScaleText = leScale->text();
    l.FreqText = leFreq->text();
    l.TimeText = leTime->text();
    // Fields of the other mode stay untouched. Storing the shared lists in both halves would, for
    // instance, put an index into the current formats into VoltFormat.
    if (cur) {
        l.SSIChecked = cbSS->isChecked();
        // currentIndex() is -1 when nothing is selected. The format fields turn that into 0, the
        // first entry, whereas CurrShow, VoltShow and PowShow keep the -1.
        l.CurrOnScreen = std::max(cbCurrOnScreen->currentIndex(), 0);
        l.CurrFormat = std::max(cbFormat->currentIndex(), 0);
        l.CurrShow = cbShow->currentIndex();
        l.PowFormat = std::max(cbPowFormat->currentIndex(), 0);
        l.PowShow = cbPowShow->currentIndex();
        l.TimeInfoI = cbTimeInfo->isChecked();
    } else {
        l.SSVChecked = cbSS->isChecked();
        l.VoltOnScreen = cbVoltOnScreen->isChecked();
        l.VoltFormat = std::max(cbFormat->currentIndex(), 0);
        l.VoltShow = cbShow->currentIndex();
        l.TimeInfoV = cbTimeInfo->isChecked();
    }
    l.FontSize = seFontSize->value();
    l.Precision = sePrecision->value();
}

void TProbeForm::OkButtonClick()
{
    ReadState();
    // The dialog closes only if the logic agrees. Otherwise it stays open and shows the logic's
    // state again, including anything the check changed.
    if (logic_.OkButtonClick())
        accept();
    else
        ShowState();
}

void TProbeForm::CopyClick(int grid, bool all)
{
    // -1 asks the logic for the whole grid. For a single row, a grid without a current cell also
    // reports -1, which must not be mistaken for that, so it becomes row 0.
    const int row = all ? -1 : std::max(sgGrids[size_t(grid)]->currentRow(), 0);
    QApplication::clipboard()->setText(logic_.CopyText(grid, row));
}

} // namespace rz
