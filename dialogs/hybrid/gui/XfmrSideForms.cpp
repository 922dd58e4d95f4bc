/*
 * Builds the side windows of the transformer dialog: fixed reference tables, the core settings and
 * the winding, tank and core sketches. The tables and sketches are created once in the
 * constructors, and later calls only switch their visibility. The core settings window works on a
 * TXfmrCoreSettings owned by the caller: Run copies it into the widgets, a click on a control with
 * a rule passes through the state's handler and back, and OK reads the entries a last time. The
 * state also decides what is enabled or visible, so the widgets carry no rules of their own.
 * Pictures are matched by name alone, from the resource file to the visibility map.
 */
#include "dialogs/hybrid/gui/XfmrSideForms.h"
#include "services/gui/HelpContext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

// Makes a read-only grid from text rows. The first row sets the column count, so rows must not be
// empty; the reactance table below, with 10 rows whose first has 3 entries, becomes a 10 by 3
// grid.
QTableWidget* table(const std::vector<std::vector<const char*>>& rows)
{
    auto* t = new QTableWidget(int(rows.size()), int(rows.front().size()));
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[size_t(r)].size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromUtf8(rows[size_t(r)][size_t(c)]));
            // The real headers are hidden, so row 0 and column 0 hold the captions as ordinary
            // cells and are shaded to stand out from the values.
            if (r == 0 || c == 0)
                item->setBackground(QColor(0xe8, 0xe8, 0xe8));
            // The table takes ownership of the item and deletes it with itself.
            t->setItem(r, c, item);
        }
    // Starts on the first value cell, since row 0 and column 0 are captions.
    t->setCurrentCell(1, 1);
    t->resizeColumnsToContents();
    return t;
}

// The box's layout makes content a child of the box. The box itself has no parent until the caller
// adds it to a layout.
QGroupBox* group(const char* caption, QWidget* content)
{
    auto* g = new QGroupBox(QString::fromUtf8(caption));
    auto* l = new QVBoxLayout(g);
    l->addWidget(content);
    return g;
}

} // namespace

TXFRM_TypicalForm::TXFRM_TypicalForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Typical values"));
    // Adds to the existing flags, because replacing them would drop the dialog's own. Qt hides a
    // window when its flags change, so this belongs here, before the first show.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // Not modal, so data can be typed in the main dialog while the values stay in view.
    setModal(false);
    sgLTypicalTable = table({{"UH [kV]", "FA-cooling", "FO-cooling"},
                             {"34.5", "5-8", "9-14"},
                             {"69", "6-10", "10-16"},
                             {"115", "6-11", "10-20"},
                             {"138", "6-13", "10-22"},
                             {"161", "6-14", "11-25"},
                             {"230", "7-16", "12-27"},
                             {"345", "8-17", "13-28"},
                             {"500", "10-20", "16-34"},
                             {"700", "11-21", "19-35"}});
    sgRTypicalTable = table({{"S [MVA]", "15 kV", "69 kV", "138 kV", "230 kV", "432 kV"},
                             {"1", "0.73", "0.80", "0.99", "-", ""},
                             {"2", "0.63", "0.66", "0.79", "-", ""},
                             {"5", "0.51", "0.53", "0.59", "0.65", ""},
                             {"10", "0.44", "0.44", "0.48", "0.52", ""},
                             {"20", "0.35", "0.36", "0.40", "0.42", ""},
                             {"50", "-", "0.26", "0.28", "0.30", ""},
                             {"290", "-", "-", "-", "-", "0.24"}});
    sgCoreTypicalTable = table({{"S [MVA]", "350 kV", "650 kV", "900 kV", "1300 kV"},
                                {"20", "0.80", "0.90", "1.00", "1.20"},
                                {"40", "0.65", "0.74", "0.82", "0.94"},
                                {"60", "0.58", "0.65", "0.73", "0.84"},
                                {"80", "0.54", "0.61", "0.68", "0.77"},
                                {"100", "0.51", "0.59", "0.65", "0.73"},
                                {"150", "0.47", "0.53", "0.61", "0.67"},
                                {"200", "-", "0.51", "0.58", "0.64"},
                                {"300", "-", "0.49", "0.55", "0.61"},
                                {"500", "-", "0.47", "0.53", "0.59"}});
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("Estimate based on:\n\nFrequency of transient recovery voltage from\n"
                                       "IEEE Std. C37.011-1994 - TRV fig. B.2\n\nLeackage reactance from the current \n"
                                       "inductance page."));
    gbL = group("Typical reactances", sgLTypicalTable);
    gbR = group("Typical resistances", sgRTypicalTable);
    gbC = group("Typical capacitances", Memo1);
    gbIm = group("Typical magnetizing currents [%] at BIL:", sgCoreTypicalTable);
    // The four boxes share one column. A hidden box takes no space, so the one left visible fills
    // the window.
    auto* l = new QVBoxLayout(this);
    for (QGroupBox* g : {gbL, gbR, gbC, gbIm})
        l->addWidget(g);
    resize(460, 330);
    ShowGroup(0);
}

// Exactly one box is visible for pages 0 to 3; any other number hides all four.
void TXFRM_TypicalForm::ShowGroup(int page)
{
    gbL->setVisible(page == 0);
    gbR->setVisible(page == 1);
    gbC->setVisible(page == 2);
    gbIm->setVisible(page == 3);
}

TXFMR_CoreSettingsForm::TXFMR_CoreSettingsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Advanced Core Settings"));
    auto* main = new QVBoxLayout(this);
    // Fills out[0], out[1] and so on in caption order, so out needs room for every item. The
    // position is the number kept in the state: in the second group, index 2 is "Hysteresis (96)".
    // Reordering the captions would change the meaning of stored values.
    auto radioGroup = [&](const char* caption, std::initializer_list<const char*> items, QRadioButton** out) {
        auto* g = new QGroupBox(QString::fromUtf8(caption));
        auto* l = new QVBoxLayout(g);
        auto* bg = new QButtonGroup(g);
        int k = 0;
        for (const char* i : items) {
            out[k] = new QRadioButton(QString::fromUtf8(i));
            bg->addButton(out[k], k);
            l->addWidget(out[k++]);
        }
        main->addWidget(g);
    };
    radioGroup("Frolich equation", {"i/(a + b*i) +La*i", "i/(a + b*i + c*sqrt(i))+La*i"}, rgFrolich);
    radioGroup("Type of nonlinearity", {"Pseudo-nonlinear (98)", "True-nonlinear (93)", "Hysteresis (96)"}, rgTypeL);
    auto* pts = new QHBoxLayout;
    pts->addWidget(new QLabel(QStringLiteral("#points in saturation")));
    eNumPoints = new QLineEdit;
    eNumPoints->setMaximumWidth(50);
    cbNumN = new QSpinBox;
    cbNumN->setRange(TXfmrCoreSettings::kMinPoints, TXfmrCoreSettings::kMaxPoints);
    pts->addWidget(eNumPoints);
    pts->addWidget(cbNumN);
    main->addLayout(pts);
    // La entry and design note are separate panels so that toWidgets can show or hide each as a
    // whole.
    LaPanel = new QWidget;
    {
        auto* l = new QHBoxLayout(LaPanel);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("La=")));
        leLinf = new QLineEdit;
        leLinf->setToolTip(QStringLiteral("Final slope, related to air-core inductance"));
        l->addWidget(leLinf);
        rbLaUnitsmH = new QRadioButton(QStringLiteral("mH"));
        rbLaUnitsPU = new QRadioButton(QStringLiteral("pu of Lps"));
        l->addWidget(rbLaUnitsmH);
        l->addWidget(rbLaUnitsPU);
        cbLaEstimate = new QCheckBox(QStringLiteral("Estimate"));
        l->addWidget(cbLaEstimate);
    }
    DesignLaPanel = new QWidget;
    {
        auto* l = new QVBoxLayout(DesignLaPanel);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Based on design:")));
        l->addWidget(new QLabel(QString::fromUtf8("La = μ0·N²·A/L")));
    }
    main->addWidget(LaPanel);
    main->addWidget(DesignLaPanel);
    cbFinalSeg = new QCheckBox(QStringLiteral("Add final segment La"));
    main->addWidget(cbFinalSeg);
    // The box, edit and unit arguments are references to the form's member pointers, which are
    // assigned here. The unit label is kept as a member because it is hidden together with its
    // edit.
    auto editGroup = [&](const char* caption, QCheckBox*& box, const char* boxText, QLineEdit*& edit,
                         QLabel*& unit, const char* unitText) {
        auto* g = new QGroupBox(QString::fromUtf8(caption));
        auto* l = new QHBoxLayout(g);
        box = new QCheckBox(QString::fromUtf8(boxText));
        edit = new QLineEdit;
        unit = new QLabel(QString::fromUtf8(unitText));
        l->addWidget(box);
        l->addWidget(edit);
        l->addWidget(unit);
        main->addWidget(g);
    };
    editGroup("Zero sequence inductance", cbOmitZeroSeq, "Omit if no test report", eZeroValue, lZeroUnit, "[mH]");
    editGroup("Damping resistance", cbRDampFinalSlope, "Base on final slope", eDampingValue, lDampUnit, "[Ω]");
    auto* hyst = new QHBoxLayout;
    leCoreLossHyst = new QLineEdit;
    hyst->addWidget(leCoreLossHyst);
    hyst->addWidget(new QLabel(QStringLiteral("% hyst. loss")));
    main->addLayout(hyst);
    auto* mag = new QGroupBox(QStringLiteral("Magnetization"));
    auto* ml = new QFormLayout(mag);
    // The list order is the stored number for both boxes: 0 no output, 1 main leg, 2 all legs.
    const QStringList outputs = {QStringLiteral("No output"), QStringLiteral("Main leg"), QStringLiteral("All legs")};
    cbCoreCurrent = new QComboBox;
    cbCoreCurrent->addItems(outputs);
    cbCoreFlux = new QComboBox;
    cbCoreFlux->addItems(outputs);
    ml->addRow(QStringLiteral("Current"), cbCoreCurrent);
    ml->addRow(QStringLiteral("Flux"), cbCoreFlux);
    main->addWidget(mag);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* help = new QPushButton(QStringLiteral("Help"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(help);
    main->addLayout(buttons);
    // This is the only button that accepts; closing the window in another way makes exec() return
    // Rejected, and Run then gives false.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Help is looked up at the click, not captured, so a function assigned after construction is
    // the one called.
    connect(help, &QPushButton::clicked, this, [this] {
        if (Help)
            Help(2040707);
    });
    SetHelpContext(*this, 2040707);
    // The default ignores its number: AskHelp receives just the form, whose context was set in the
    // line above.
    Help = [this](int) { AskHelp(*this); };
    // Run finds the button by this name and uses the result without a null check, so the two must
    // stay equal.
    help->setObjectName(QStringLiteral("Help"));
    // Turns a handler of the state into a slot. Outside Run state_ is null and the click changes
    // nothing but the widget itself.
    auto rule = [this](void (TXfmrCoreSettings::*handler)()) {
        return [this, handler] {
            if (!state_)
                return;
            // The widgets are read first so that the handler sees the new click and toWidgets does
            // not overwrite text typed since the last exchange.
            fromWidgets(*state_);
            (state_->*handler)();
            toWidgets(*state_);
        };
    };
    // The rules hang on clicked, which setChecked does not emit, so the toWidgets call at the end
    // of a rule cannot start another rule.
    for (QRadioButton* b : rgTypeL)
        connect(b, &QRadioButton::clicked, this, rule(&TXfmrCoreSettings::rgTypeLClick));
    connect(cbLaEstimate, &QCheckBox::clicked, this, rule(&TXfmrCoreSettings::cbLaEstimateClick));
    connect(cbOmitZeroSeq, &QCheckBox::clicked, this, rule(&TXfmrCoreSettings::cbOmitZeroSeqClick));
    connect(cbRDampFinalSlope, &QCheckBox::clicked, this, rule(&TXfmrCoreSettings::cbRDampFinalSlopeClick));
    // Unlike clicked, valueChanged also fires when code sets the value. The text field is what
    // gets stored; the spin box only writes into it.
    connect(cbNumN, &QSpinBox::valueChanged, this, [this](int v) { eNumPoints->setText(QString::number(v)); });
}

void TXFMR_CoreSettingsForm::toWidgets(const TXfmrCoreSettings& s)
{
    // A number outside the list leaves the present choice as it is, and keeps the array access in
    // bounds.
    if (s.rgFrolich >= 0 && s.rgFrolich < 2)
        rgFrolich[s.rgFrolich]->setChecked(true);
    if (s.rgTypeL >= 0 && s.rgTypeL < 3)
        rgTypeL[s.rgTypeL]->setChecked(true);
    eNumPoints->setText(s.eNumPoints);
    {
        // setValue clamps to the spin box's range. Without the blocker, a text beyond the range
        // would be replaced at once by the clamped number through valueChanged.
        const QSignalBlocker block(cbNumN);
        bool ok = false;
        const int n = s.eNumPoints.toInt(&ok);
        // Text that is not a whole number, such as "7.5" or an empty field, leaves the spin box at
        // its earlier value while the edit still shows the text.
        if (ok)
            cbNumN->setValue(n);
    }
    leLinf->setText(s.leLinf);
    leLinf->setEnabled(s.leLinfEnabled);
    // Both buttons sit in LaPanel and exclude each other. Qt refuses to uncheck the checked one of
    // such a pair, so a change from mH to pu happens in the second call, which switches mH off.
    rbLaUnitsmH->setChecked(s.rbLaUnitsmH);
    rbLaUnitsPU->setChecked(!s.rbLaUnitsmH);
    cbLaEstimate->setChecked(s.cbLaEstimate);
    cbFinalSeg->setChecked(s.cbFinalSeg);
    cbOmitZeroSeq->setChecked(s.cbOmitZeroSeq);
    eZeroValue->setText(s.eZeroValue);
    eZeroValue->setVisible(s.eZeroValueVisible);
    lZeroUnit->setVisible(s.eZeroValueVisible);
    cbRDampFinalSlope->setChecked(s.cbRDampFinalSlope);
    eDampingValue->setText(s.eDampingValue);
    eDampingValue->setVisible(s.eDampingValueVisible);
    lDampUnit->setVisible(s.eDampingValueVisible);
    leCoreLossHyst->setText(s.leCoreLossHyst);
    leCoreLossHyst->setEnabled(s.leCoreLossHystEnabled);
    cbCoreCurrent->setCurrentIndex(s.cbCoreCurrent);
    cbCoreFlux->setCurrentIndex(s.cbCoreFlux);
    LaPanel->setVisible(s.LaPanelVisible);
    DesignLaPanel->setVisible(s.DesignLaPanelVisible);
}

// Reads entries only. The enabled and visible flags are left alone, as they are results of the
// state's rules, and a radio group with nothing checked keeps its old number.
void TXFMR_CoreSettingsForm::fromWidgets(TXfmrCoreSettings& s) const
{
    for (int k = 0; k < 2; ++k)
        if (rgFrolich[k]->isChecked())
            s.rgFrolich = k;
    for (int k = 0; k < 3; ++k)
        if (rgTypeL[k]->isChecked())
            s.rgTypeL = k;
    s.eNumPoints = eNumPoints->text();
    s.leLinf = leLinf->text();
    s.rbLaUnitsmH = rbLaUnitsmH->isChecked();
    s.cbLaEstimate = cbLaEstimate->isChecked();
    s.cbFinalSeg = cbFinalSeg->isChecked();
    s.cbOmitZeroSeq = cbOmitZeroSeq->isChecked();
    s.eZeroValue = eZeroValue->text();
    s.cbRDampFinalSlope = cbRDampFinalSlope->isChecked();
    s.eDampingValue = eDampingValue->text();
    s.leCoreLossHyst = leCoreLossHyst->text();
    s.cbCoreCurrent = cbCoreCurrent->currentIndex();
    s.cbCoreFlux = cbCoreFlux->currentIndex();
}

// s must stay alive for the whole call, because the rule slots work on it directly through state_.
// Their changes reach s at the click, before OK.
bool TXFMR_CoreSettingsForm::Run(TXfmrCoreSettings& s)
{
    state_ = &s;
    toWidgets(s);
    // Checked at every run, since Help may have been replaced or cleared after construction.
    findChild<QPushButton*>(QStringLiteral("Help"))->setEnabled(bool(Help));
    const bool ok = Modal ? Modal(*this) : exec() == QDialog::Accepted;
    // Takes over plain entries, such as the final segment box or the typed numbers, that no rule
    // click has read since they were changed.
    if (ok)
        fromWidgets(s);
    // Makes the rule slots idle again, so no pointer to the caller's object outlives the call.
    state_ = nullptr;
    return ok;
}

// Each name serves as resource file name, label object name and key in Pictures, so a change here
// must be matched in the resources and in the map given to ShowPictures. The order is the
// top-to-bottom order in the view window.
QStringList XfmrSketchNames()
{
    return {QStringLiteral("iCSyl2"), QStringLiteral("iCSyl3"), QStringLiteral("iCSyl4"), QStringLiteral("iCPan2"),
            QStringLiteral("iCPan3"), QStringLiteral("iCPan4"), QStringLiteral("iTsyl"),  QStringLiteral("iTpan"),
            QStringLiteral("iCoreT"), QStringLiteral("iCore3"), QStringLiteral("iCore5"), QStringLiteral("iCoreSA"),
            QStringLiteral("iCoreSB")};
}

// "iCoreT" is loaded from ":/xfmr/sketches/iCoreT.svg". When the drawing cannot be loaded, the
// result is a blank white 240 by 180 picture rather than a null pixmap.
QPixmap XfmrSketch(const QString& name)
{
    QSvgRenderer r(QStringLiteral(":/xfmr/sketches/") + name + QStringLiteral(".svg"));
    QPixmap p(r.isValid() ? r.defaultSize() : QSize(240, 180));
    // A new pixmap has undefined content, and the drawing need not cover all of it.
    p.fill(Qt::white);
    if (r.isValid()) {
        // The painter lives in this block so that it has finished with p before p is returned.
        QPainter g(&p);
        r.render(&g);
    }
    return p;
}

TXFRM_ViewForm::TXFRM_ViewForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("View"));
    setModal(false);
    auto* l = new QVBoxLayout(this);
    for (const QString& name : XfmrSketchNames()) {
        auto* label = new QLabel;
        label->setObjectName(name);
        label->setPixmap(XfmrSketch(name));
        // An explicit hide survives showing the parent, so the window opens without pictures until
        // ShowPictures selects some.
        label->hide();
        l->addWidget(label);
        Pictures[name] = label;
    }
}

// Walks the form's own pictures, not the map: a name absent from the map is hidden, and a map
// entry without a picture is ignored.
void TXFRM_ViewForm::ShowPictures(const std::map<QString, bool>& visible)
{
    for (auto& [name, label] : Pictures) {
        const auto it = visible.find(name);
        label->setVisible(it != visible.end() && it->second);
    }
    // Fits the window to the pictures now visible; otherwise it would keep the size of the
    // previous selection when fewer are shown.
    adjustSize();
}

} // namespace rz
