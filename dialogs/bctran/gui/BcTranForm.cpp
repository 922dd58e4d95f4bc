/*
 * Edits one BCTRAN transformer component in a modal dialog: ratings, factory tests and general
 * attributes, with buttons to run the engine, plot or copy the excitation curve, and import or
 * export the data. The constructor builds and wires the controls; OpenBCTRAN then binds the
 * component to op_, keeps a clone in old_ for comparison, fills the controls and runs the dialog.
 * ReadControls carries the controls back into the component and comes first in OK, Run, View, Copy
 * and Export, so these work on what is on screen. Combo box indexes double as the stored codes, so
 * the order of the items must match the data.
 */
#include "dialogs/bctran/gui/BcTranForm.h"
#include "services/gui/HelpContext.h"
#include "services/widgets/FaultFocus.h"

#include "model/CircuitContext.h"
#include "model/CompEditors.h"
#include "model/ComponentKind.h"
#include "model/ExprHelpers.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "transformers/bctran/BctranComp.h"
#include "transformers/bctran/BctranRecord.h"
#include "transformers/bctran/BctranRun.h"
#include "transformers/TransformerChecks.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace rz {

using transformers::TBctranData;

namespace bctranform {

// The box is made without a parent; the layout it is later added to gives it one, and with that an
// owner.
QComboBox* combo(const QStringList& items)
{
    auto* c = new QComboBox;
    c->addItems(items);
    return c;
}

// A value that is infinite or not a number shows as an empty field instead of text that could not
// be read back as a number.
QString general(double x) { return std::isfinite(x) ? FormatGeneral(x) : QString(); }

// Keeps three decimals: 13.80049 becomes 13800.49, rounds to 13800 and comes back as 13.8.
double round3(double x) { return std::round(x * 1000) / 1000; }

// A table has no item for a cell that was never set, so item() can return null; such a cell reads
// as empty text.
QString cellText(const QTableWidget* g, int r, int c)
{
    const QTableWidgetItem* item = g->item(r, c);
    return item ? item->text() : QString();
}

// setItem hands the new item to the table, which deletes the one it replaces, so cells can be
// refilled freely. A cell that is not editable keeps just the enabled flag, which also takes it
// out of selection.
void setCell(QTableWidget* g, int r, int c, const QString& text, bool editable = true)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(Qt::ItemIsEnabled);
    g->setItem(r, c, item);
}

// The arrow a label angle shows.
QString arrow(int angle)
{
    // Angles are expected in steps of 90. Zero and any value outside the three cases give the
    // arrow to the right.
    switch (angle) {
    case 90: return QStringLiteral("↑");
    case 180: return QStringLiteral("←");
    case 270: return QStringLiteral("↓");
    default: return QStringLiteral("→");
    }
}

// The order is that of the rows in Short1 and Short0. With two windings the first pair alone is
// used.
const char* const kPairs[3] = {"Prim-Sec", "Prim-Tert", "Sec-Tert"};

} // namespace bctranform

using namespace bctranform;

// Builds the controls and their connections but loads no data: op_ stays unset until OpenBCTRAN.
// The services are optional, and a missing one disables its button further down.
TBcTranForm::TBcTranForm(UiServices& ui, TBctranRun& run, CompDataServices services, QWidget* parent)
    : QDialog(parent), ui_(ui), run_(run), services_(std::move(services))
{
    setWindowTitle(QStringLiteral("BCTRAN"));
    SetHelpContext(*this, 2040415);
    setToolTip(QStringLiteral("Press F1 to get component help"));
    hdrTitle_ = windowTitle();

    // Structure.
    auto* structure = new QGroupBox(QStringLiteral("Structure"));
    // A grid, not a form layout: the form's rows close up when a field in
    // them is hidden, whatever room the field would keep.
    auto* sf = new QGridLayout(structure);
    // The item order here is part of the data format: ReadControls stores the index, not the text,
    // so "3" phases is stored as 1 and "2" windings as 0.
    cbNumPhases = combo({"1", "3"});
    cbNumWindings = combo({"2", "3"});
    cbTypeOfCore = combo({"Triplex", "Other"});
    eFreq = new QLineEdit;
    eName = new QLineEdit;
    cbOutputAR = new QCheckBox(QStringLiteral("AR Output"));
    cbOutputAR->setToolTip(QStringLiteral("Inverse inductance matrix output"));
    cbAutoAdd = new QCheckBox(QStringLiteral("Auto-add nonlinearities"));
    cbAutoAdd->setToolTip(QStringLiteral("Let Rorazod add external nonlinearities"));
    coreLabel_ = new QLabel(QStringLiteral("Type of core"));
    sf->addWidget(new QLabel(QStringLiteral("Phases")), 0, 0);
    sf->addWidget(cbNumPhases, 0, 1);
    sf->addWidget(new QLabel(QStringLiteral("Windings")), 1, 0);
    sf->addWidget(cbNumWindings, 1, 1);
    sf->addWidget(coreLabel_, 2, 0);
    sf->addWidget(cbTypeOfCore, 2, 1);
    sf->addWidget(new QLabel(QStringLiteral("Test frequency [Hz]")), 3, 0);
    sf->addWidget(eFreq, 3, 1);
    sf->addWidget(new QLabel(QStringLiteral("Name")), 4, 0);
    sf->addWidget(eName, 4, 1);
    sf->addWidget(cbOutputAR, 5, 0, 1, 2);
    sf->addWidget(cbAutoAdd, 6, 0, 1, 2);
    sf->setRowStretch(7, 1);
    // The activated signal comes from the user's choice and not from setCurrentIndex. FillControls
    // can therefore set the boxes in its own order without starting the rules halfway, and calls
    // the rule methods itself where it needs them. The clicked signals of the check boxes and
    // radio buttons work the same way.
    connect(cbNumPhases, &QComboBox::activated, this, [this] { cbNumPhasesChange(); });

    // Ratings.
    auto* ratings = new QGroupBox(QStringLiteral("Ratings"));
    auto* rg = new QGridLayout(ratings);
    VoltLabel = new QLabel(QStringLiteral("L-L voltage [kV]"));
    PhaseShiftLabel = new QLabel(QStringLiteral("Phase shift [deg]"));
    // Every row of the ratings is one field high, in the captions' column as
    // in each winding's panel, so that a caption stands beside its fields.
    const int rowHeight = std::max(QLineEdit().sizeHint().height(), QComboBox().sizeHint().height());
    // Returns the widget it has sized, so that it can wrap the argument of addWidget directly.
    auto row = [rowHeight](QWidget* w) {
        w->setFixedHeight(rowHeight);
        return w;
    };
    auto* captions = new QWidget;
    auto* cv = new QVBoxLayout(captions);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(row(new QLabel)); // beside the windings' titles
    cv->addWidget(row(VoltLabel));
    cv->addWidget(row(new QLabel(QStringLiteral("Power [MVA]"))));
    cv->addWidget(row(new QLabel(QStringLiteral("Connections"))));
    cv->addWidget(row(PhaseShiftLabel));
    cv->addStretch();
    rg->addWidget(captions, 0, 0);
    // Builds one winding's column and hands its fields back through the reference parameters. A
    // null shift means the winding has no phase shift box, as for the primary, against which the
    // other two are turned.
    auto panel = [&](const char* title, int column, QLineEdit*& u, QLineEdit*& p, QComboBox*& coupl, QComboBox** shift) {
        auto* w = new QWidget;
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(row(new QLabel(QString::fromUtf8(title))));
        u = new QLineEdit;
        p = new QLineEdit;
        coupl = combo({"A", "Y", "D"});
        v->addWidget(row(u));
        v->addWidget(row(p));
        v->addWidget(row(coupl));
        if (shift) {
            *shift = new QComboBox;
            v->addWidget(row(*shift));
        } else {
            // An empty row in place of the phase shift box keeps the primary's column as high as
            // the other two.
            v->addSpacing(rowHeight);
        }
        v->addStretch();
        rg->addWidget(w, 0, column);
        return w;
    };
    PanelHV = panel("Primary", 1, eUrH, ePowH, cbCoupH, nullptr);
    PanelLV = panel("Secondary", 2, eUrL, ePowL, cbCoupL, &cbPhaseShiftL);
    PanelTV = panel("Tertiary", 3, eUrT, ePowT, cbCoupT, &cbPhaseShiftT);
    cbExtNeutral = new QCheckBox(QStringLiteral("Ext. neutral connections"));
    cbAutoTrafoByZod = new QCheckBox(QStringLiteral("AutoTrafo by Zod"));
    rg->addWidget(cbExtNeutral, 1, 0, 1, 2);
    rg->addWidget(cbAutoTrafoByZod, 1, 2, 1, 2);
    int which = 0;
    // The capture k = which++ is evaluated as each lambda is made, so the three boxes pass 0, 1
    // and 2.
    for (QComboBox* c : {cbCoupH, cbCoupL, cbCoupT})
        connect(c, &QComboBox::activated, this, [this, k = which++] { CouplClicked(k); });
    connect(cbNumWindings, &QComboBox::activated, this, [this] { cbNumWindingsClick(); });
    connect(cbTypeOfCore, &QComboBox::activated, this, [this] { cbTypeOfCoreChange(); });

    // Factory tests.
    auto* tests = new QGroupBox(QStringLiteral("Factory  tests"));
    auto* tl = new QVBoxLayout(tests);
    auto* tabs = new QTabWidget;
    tl->addWidget(tabs);
    auto* open = new QWidget;
    auto* ol = new QGridLayout(open);
    cbExcitationAt = combo({"Prim", "Sec"});
    cbConnectAt = combo({"Prim", "Sec"});
    cbOZero = new QCheckBox(QStringLiteral("Zero sequence data available"));
    ol->addWidget(new QLabel(QStringLiteral("Performed at")), 0, 0);
    ol->addWidget(cbExcitationAt, 0, 1);
    ol->addWidget(new QLabel(QStringLiteral("Connect at")), 1, 0);
    ol->addWidget(cbConnectAt, 1, 1);
    ol->addWidget(cbOZero, 2, 0, 1, 2);
    auto* core = new QGroupBox(QStringLiteral("Positive core magnetization"));
    auto* cl = new QVBoxLayout(core);
    const char* coreItems[3] = {"Linear internal", "External Lm", "External  Lm || Rm"};
    // Radio buttons exclude each other within one parent. This set and the View/Copy set sit in
    // separate group boxes, so a choice in one leaves the other alone.
    for (int k = 0; k < 3; ++k) {
        rgCoreInside[k] = new QRadioButton(QString::fromUtf8(coreItems[k]));
        cl->addWidget(rgCoreInside[k]);
        // Index 0 is the linear core inside the model, which has no external nonlinearity to add,
        // so the auto-add box is shown just for the other two choices.
        connect(rgCoreInside[k], &QRadioButton::clicked, this, [this] { cbAutoAdd->setVisible(coreInside() != 0); });
    }
    auto* view = new QGroupBox(QStringLiteral("View/Copy"));
    view->setToolTip(QStringLiteral("Choose R or L to view/copy"));
    auto* vl = new QVBoxLayout(view);
    const char* viewItems[3] = {"Rm", "Lm-rms", "Lm-flux"};
    for (int k = 0; k < 3; ++k) {
        rgViewCopy[k] = new QRadioButton(QString::fromUtf8(viewItems[k]));
        vl->addWidget(rgViewCopy[k]);
    }
    ol->addWidget(core, 0, 2, 3, 1);
    ol->addWidget(view, 0, 3, 3, 1);
    // Returns the group box, so that hiding it takes the title and the table away together; the
    // table itself comes back through the reference.
    auto gridPanel = [](const char* title, QTableWidget*& g) {
        auto* w = new QGroupBox(QString::fromUtf8(title));
        auto* l = new QVBoxLayout(w);
        g = new QTableWidget;
        g->verticalHeader()->hide();
        // Tab goes on to the next field, as everywhere in the dialog; the
        // arrow keys move between the cells.
        g->setTabKeyNavigation(false);
        l->addWidget(g);
        return w;
    };
    PanelOPos = gridPanel("positive sequence", sgOpenPos);
    PanelOZero = gridPanel("zero sequence", sgOpenZero);
    ol->addWidget(PanelOPos, 3, 0, 1, 2);
    ol->addWidget(PanelOZero, 3, 2, 1, 2);
    tabs->addTab(open, QStringLiteral("Open circuit"));
    connect(cbOZero, &QCheckBox::clicked, this, [this] { PanelOZero->setVisible(cbOZero->isChecked()); });

    auto* shortSheet = new QWidget;
    auto* shl = new QGridLayout(shortSheet);
    auto* sPos = gridPanel("positive sequence", sgShortPos);
    PanelSZero = gridPanel("zero sequence", sgShortZero);
    cbSZero = new QCheckBox(QStringLiteral("Zero sequence data available"));
    cbOpenDelta = new QCheckBox(QStringLiteral("Tests with open delta?"));
    cbOpenDelta->setToolTip(QStringLiteral("If closed delta, Zod recalculates zero-sequence inductances"));
    cbUseRes = new QCheckBox(QStringLiteral("Provide resistances directly"));
    cbUseRes->setToolTip(QStringLiteral(
        "Specify each winding resistance directly in ohms. Binary test losses not used."));
    pUseRes = new QWidget;
    auto* rl = new QGridLayout(pUseRes);
    eRP = new QLineEdit;
    eRS = new QLineEdit;
    eRT = new QLineEdit;
    lRT = new QLabel(QStringLiteral("Tertiary"));
    rl->addWidget(new QLabel(QStringLiteral("Resist. [Ω]")), 0, 0, 1, 2);
    rl->addWidget(new QLabel(QStringLiteral("Primary")), 1, 0);
    rl->addWidget(eRP, 1, 1);
    rl->addWidget(new QLabel(QStringLiteral("Secondary")), 2, 0);
    rl->addWidget(eRS, 2, 1);
    rl->addWidget(lRT, 3, 0);
    rl->addWidget(eRT, 3, 1);
    shl->addWidget(sPos, 0, 0);
    shl->addWidget(PanelSZero, 0, 1);
    shl->addWidget(cbSZero, 1, 0);
    shl->addWidget(cbOpenDelta, 2, 0);
    shl->addWidget(cbUseRes, 3, 0);
    shl->addWidget(pUseRes, 1, 1, 3, 1);
    tabs->addTab(shortSheet, QStringLiteral("Short circuit"));
    // Shared by both check boxes below: visibility follows cbSZero alone, whichever of the two was
    // clicked.
    auto zeroShort = [this] { PanelSZero->setVisible(cbSZero->isChecked()); };
    connect(cbSZero, &QCheckBox::clicked, this, zeroShort);
    connect(cbOpenDelta, &QCheckBox::clicked, this, zeroShort);
    connect(cbUseRes, &QCheckBox::clicked, this, [this] { pUseRes->setVisible(cbUseRes->isChecked()); });

    // Buttons and the component's attributes.
    auto button = [](const char* text, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        // In a dialog, Enter presses an auto-default button. With that off for each of them, Enter
        // in a field does not save, run or close anything.
        b->setAutoDefault(false);
        if (hint)
            b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    OKBtn = button("OK", "Save data, run Zod, close window");
    RunBtn = button("Run Zod", "Manually Zod execution");
    CancelBtn = button("Cancel", "Close window without saving data");
    ViewBtn = button("View +", "View u/i characteristic");
    CopyBtn = button("Copy +", "Copy u/i characteristic");
    bImport = button("Import", nullptr);
    bExport = button("Export", nullptr);
    HelpBtn = button("Help", nullptr);
    EditDefinitionsBtn = button("Edit defin.", nullptr);
    CapAngleBtn = button("→", nullptr);
    cbHide = new QCheckBox(QStringLiteral("Hi&de"));
    cbHide->setToolTip(QStringLiteral("Not written to Zod-file"));
    eHide = new QLineEdit;
    eHide->setToolTip(QStringLiteral("Specify a name to hide the component via Variables"));
    OrderEdit = new QLineEdit;
    LabelEdit = new QLineEdit;
    EditComment = new QLineEdit;
    EditComment->setMaxLength(78);
    auto* attributes = new QHBoxLayout;
    attributes->addWidget(new QLabel(QStringLiteral("Order:")));
    attributes->addWidget(OrderEdit);
    attributes->addWidget(new QLabel(QStringLiteral("Label:")));
    attributes->addWidget(LabelEdit);
    attributes->addWidget(CapAngleBtn);
    attributes->addWidget(cbHide);
    attributes->addWidget(eHide);
    auto* comment = new QHBoxLayout;
    comment->addWidget(new QLabel(QStringLiteral("Comment:")));
    comment->addWidget(EditComment);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {OKBtn, RunBtn, CancelBtn, ViewBtn, CopyBtn, bImport, bExport, HelpBtn, EditDefinitionsBtn})
        buttons->addWidget(b);

    auto* top = new QHBoxLayout;
    top->addWidget(structure);
    top->addWidget(ratings, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tests, 1);
    layout->addLayout(attributes);
    layout->addLayout(comment);
    layout->addLayout(buttons);

    // What the rules show and hide keeps its room, as on the designed form:
    // the fields beside it stay under the mouse when windings, phases,
    // couplings or a check box change.
    for (QWidget* w : {static_cast<QWidget*>(PanelTV), static_cast<QWidget*>(eRT), static_cast<QWidget*>(lRT),
                       static_cast<QWidget*>(coreLabel_), static_cast<QWidget*>(cbTypeOfCore),
                       static_cast<QWidget*>(cbOZero), static_cast<QWidget*>(cbSZero),
                       static_cast<QWidget*>(PanelOZero), static_cast<QWidget*>(PanelSZero),
                       static_cast<QWidget*>(pUseRes), static_cast<QWidget*>(cbAutoAdd), static_cast<QWidget*>(eHide),
                       static_cast<QWidget*>(cbAutoTrafoByZod), static_cast<QWidget*>(PhaseShiftLabel),
                       static_cast<QWidget*>(cbPhaseShiftL), static_cast<QWidget*>(cbPhaseShiftT)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }
    // The name field serves to hide the component through a variable, so it disappears once the
    // component is hidden outright.
    connect(cbHide, &QCheckBox::clicked, this, [this] { eHide->setVisible(!cbHide->isChecked()); });
    connect(CapAngleBtn, &QPushButton::clicked, this, [this] { CapAngleBtnClick(); });
    // The dialog closes only when OKBtnClick agrees; a refused value or a cancelled question
    // leaves it open with the entries in place.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (OKBtnClick())
            accept();
    });
    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ViewBtn, &QPushButton::clicked, this, [this] { bViewBtnClick(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { bCopyBtnClick(); });
    connect(bImport, &QPushButton::clicked, this, [this] { bImportClick(); });
    connect(bExport, &QPushButton::clicked, this, [this] { bExportClick(); });
    // Testing op_ as well as the service matters because op_ is set just while OpenBCTRAN runs.
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (services_.Help && op_)
            services_.Help->CompHelp(*op_);
    });
    connect(EditDefinitionsBtn, &QPushButton::clicked, this, [this] {
        if (services_.Definitions && op_)
            services_.Definitions->EditDefinitions(*op_);
    });
    HelpBtn->setEnabled(services_.Help != nullptr);
    EditDefinitionsBtn->setEnabled(services_.Definitions != nullptr);
    ViewBtn->setEnabled(services_.Chart != nullptr);
    // The names the data checks give the controls they refuse.
    const std::pair<const char*, QWidget*> checked[] = {
        {"eFreq", eFreq},          {"eUrH", eUrH},           {"eUrL", eUrL},
        {"eUrT", eUrT},            {"ePowH", ePowH},         {"ePowL", ePowL},
        {"ePowT", ePowT},          {"eRP", eRP},             {"eRS", eRS},
        {"eRT", eRT},              {"sgShortPos", sgShortPos}, {"sgShortZero", sgShortZero},
        {"sgOpenPos", sgOpenPos},  {"sgOpenZero", sgOpenZero}};
    for (const auto& [name, control] : checked)
        control->setObjectName(QLatin1String(name));
}

TBcTranForm::~TBcTranForm() = default;

// Gives the checked button's position, which is also the code kept in CoreOutside. With none
// checked it falls back to 0, the linear internal core.
int TBcTranForm::coreInside() const
{
    for (int k = 0; k < 3; ++k)
        if (rgCoreInside[k]->isChecked())
            return k;
    return 0;
}

// Gives 0 for Rm, 1 for Lm-rms and 2 for Lm-flux, the mode passed to GetExcitationCurve. With none
// checked it is 0.
int TBcTranForm::viewCopy() const
{
    for (int k = 0; k < 3; ++k)
        if (rgViewCopy[k]->isChecked())
            return k;
    return 0;
}

// Empty when no component is bound or the component has no circuit context. RunBtnClick treats
// that as an error.
QString TBcTranForm::resultFolder() const
{
    const CircuitContext* ctx = op_ ? op_->Context() : nullptr;
    return ctx ? ctx->ResultDir() : QString();
}

// Compares with the clone taken at opening, so call ReadControls first or edits still in the
// controls are missed. Running the engine does not renew the clone. Without a component or a clone
// the answer is true, the choice that leads to a new model rather than a stale one.
bool TBcTranForm::DataChanged() const { return !op_ || !old_ || !op_->SameAs(*old_); }

// Offers the angles that the two couplings allow, with codes 0 for A, 1 for Y and 2 for D. Equal Y
// or D couplings give even multiples of 30 degrees, mixed ones odd multiples: primary Y with
// winding D gives 30, 90 up to 330. A winding coupled A gets 0 alone. Refilling selects the first
// entry, so an earlier choice is lost and a caller that wants a stored angle must select it
// afterwards.
void TBcTranForm::FillPhaseShifts(QComboBox* box, int primary, int winding)
{
    static const QStringList none{"0"}, wye{"0", "120", "240"}, odd{"30", "90", "150", "210", "270", "330"},
        even{"0", "60", "120", "180", "240", "300"};
    box->clear();
    if (winding == 0)
        box->addItems(none);
    else if (primary != 2)
        box->addItems(winding == 1 ? wye : odd);
    else
        box->addItems(winding == 1 ? odd : even);
    box->setCurrentIndex(0);
}

// Sizes the tables from the winding box, so that box must be set first. Two windings have one pair
// to test, three have three.
void TBcTranForm::SetupGrids()
{
    const int pairs = cbNumWindings->currentIndex() == 1 ? 3 : 1;
    for (QTableWidget* g : {sgOpenPos, sgOpenZero}) {
        // The open circuit tables have a fixed size and are set up once; later calls leave them
        // and their contents alone.
        if (g->columnCount() != 3) {
            g->setColumnCount(3);
            g->setRowCount(6);
            g->setHorizontalHeaderLabels({"Volt (%)", "Curr (%)", "Loss (kW)"});
        }
    }
    for (QTableWidget* g : {sgShortPos, sgShortZero}) {
        g->setColumnCount(4);
        g->setHorizontalHeaderLabels({" ", "Imp. (%) ", "Pow. (MVA)", "Loss (kW)"});
        g->setColumnWidth(0, 50);
        // Shrinking from three rows to one drops the cells of the last two rows. When the rows
        // come back their value cells have no items, and cellText reads them as empty.
        g->setRowCount(pairs);
        for (int r = 0; r < pairs; ++r)
            setCell(g, r, 0, QString::fromLatin1(kPairs[r]), false);
    }
}

// Gives a component that was not opened before its starting data, taken from the component's
// numbered data values. It writes to op_->Data and needs FillControls afterwards to show the
// result.
void TBcTranForm::SetDefaults()
{
    TBctranData& d = op_->Data;
    d.Magic = {'Q', 'B', 'C', 'T'};
    d.Version = 256;
    // Values 1 to 3 are the voltages and 4 to 6 the powers of primary, secondary and tertiary: for
    // w = 1, the secondary, these are values 2 and 5.
    for (int w = 0; w < 3; ++w) {
        d.Windings[size_t(w)].kV = round3(op_->GetDataValue(w + 1));
        d.Windings[size_t(w)].MVA = round3(op_->GetDataValue(w + 4));
        d.Windings[size_t(w)].Coupl = 0;
        d.Windings[size_t(w)].Shift = 0;
    }
    d.Freq = DefaultFreq;
    // One open circuit point at 100 % voltage with its current and loss, and one short circuit row
    // for the primary-secondary pair. The other rows are left as they are.
    d.Open1[0] = {100, round3(op_->GetDataValue(7)), round3(op_->GetDataValue(8))};
    d.Short1[0] = {round3(op_->GetDataValue(9)), round3(op_->GetDataValue(10)), round3(op_->GetDataValue(11))};
    // These are combo box indexes, not counts: 1 stands for three phases here and for three
    // windings in the next line.
    d.NumPhases = 1;
    d.NumWindings = 1;
    // SetupGrids reads the winding box and runs before FillControls would set it, so the box is
    // brought into line here.
    cbNumWindings->setCurrentIndex(1);
    d.ExcitationAt = 1;
    d.ConnectAt = 1;
    d.CoreType = 1;
    d.ViewCopy = 1;
    d.AutoAdd = false;
    const char* names[6] = {"P", "S", "P-N", "S-N", "T", "T-N"};
    for (int i = 0; i < 6; ++i) {
        // A name is stored with its length in the first byte and up to six characters after it,
        // the rest zero: "P-N" becomes 3, 'P', '-', 'N', 0, 0, 0.
        std::array<uint8_t, 7> n{};
        n[0] = uint8_t(std::strlen(names[i]));
        for (size_t k = 0; k < n[0]; ++k)
            n[k + 1] = uint8_t(names[i][k]);
        d.NodeNames[size_t(i)] = n;
    }
}

// Shows op_ in the controls, replacing anything typed but not yet read. The order counts: phases,
// windings and couplings come first because lists, tables and visibility are derived from them.
void TBcTranForm::FillControls()
{
    const TBctranData& d = op_->Data;
    cbNumPhases->setCurrentIndex(d.NumPhases != 0 ? 1 : 0);
    cbNumWindings->setCurrentIndex(d.NumWindings != 0 ? 1 : 0);
    cbTypeOfCore->setCurrentIndex(d.CoreType != 0 ? 1 : 0);
    eFreq->setText(general(d.Freq));
    eName->setText(QString::fromStdString(ExtractBaseName(op_->Id.toStdString())));
    cbOutputAR->setChecked(d.OutputAR);
    cbAutoAdd->setChecked(d.AutoAdd);
    QLineEdit* volts[3] = {eUrH, eUrL, eUrT};
    QLineEdit* powers[3] = {ePowH, ePowL, ePowT};
    QComboBox* coupl[3] = {cbCoupH, cbCoupL, cbCoupT};
    for (int w = 0; w < 3; ++w) {
        volts[w]->setText(general(d.Windings[size_t(w)].kV));
        powers[w]->setText(general(d.Windings[size_t(w)].MVA));
        // A stored code above 2 is shown as D, since the list has no fourth entry.
        coupl[w]->setCurrentIndex(std::min<int>(d.Windings[size_t(w)].Coupl, 2));
    }
    QComboBox* shifts[2] = {cbPhaseShiftL, cbPhaseShiftT};
    for (int k = 0; k < 2; ++k) {
        // The list has to be filled for the couplings before the stored angle can be found in it.
        // An angle the couplings do not offer gives index -1 and leaves the box without a
        // selection.
        FillPhaseShifts(shifts[k], d.Windings[0].Coupl, d.Windings[size_t(k + 1)].Coupl);
        shifts[k]->setCurrentIndex(shifts[k]->findText(QString::number(int(d.Windings[size_t(k + 1)].Shift))));
    }
    cbExtNeutral->setChecked(d.ExtNeutral);
    cbAutoTrafoByZod->setChecked(d.AutoByZod);
    cbAutoTrafoByZod->setVisible(d.Windings[0].Coupl == 0);
    SetupGrids();
    // Runs before the test windings are selected below, because it adds or removes the "Tert"
    // entry. With two windings a stored 2 is then limited to 1, the secondary.
    cbNumWindingsClick();
    cbExcitationAt->setCurrentIndex(std::min<int>(d.ExcitationAt, cbExcitationAt->count() - 1));
    cbConnectAt->setCurrentIndex(std::min<int>(d.ConnectAt, cbConnectAt->count() - 1));
    cbOZero->setChecked(d.HasZeroOpen);
    rgCoreInside[std::min<int>(d.CoreOutside, 2)]->setChecked(true);
    rgViewCopy[std::min<int>(d.ViewCopy, 2)]->setChecked(true);
    auto openRows = [](QTableWidget* g, const std::array<transformers::TBctranOpenCircuit, 6>& rows) {
        for (int r = 0; r < 6; ++r) {
            const auto& row = rows[size_t(r)];
            // A voltage of zero marks an unused row. It is shown blank rather than as three zeros,
            // and ReadControls passes 0 as the default for blank cells.
            const bool empty = row.Vpc == 0;
            setCell(g, r, 0, empty ? QString() : general(row.Vpc));
            setCell(g, r, 1, empty ? QString() : general(row.Ipc));
            setCell(g, r, 2, empty ? QString() : general(row.kW));
        }
    };
    openRows(sgOpenPos, d.Open1);
    openRows(sgOpenZero, d.Open0);
    auto shortRows = [](QTableWidget* g, const std::array<transformers::TBctranShortCircuit, 3>& rows) {
        // Goes by the table's row count, so with two windings just the first stored row is shown.
        for (int r = 0; r < g->rowCount(); ++r) {
            setCell(g, r, 1, general(rows[size_t(r)].Zpc));
            setCell(g, r, 2, general(rows[size_t(r)].MVA));
            setCell(g, r, 3, general(rows[size_t(r)].kW));
        }
    };
    shortRows(sgShortPos, d.Short1);
    shortRows(sgShortZero, d.Short0);
    cbSZero->setChecked(d.HasZeroShort);
    // The check box asks the opposite of what the data keeps: ticked means open delta, stored
    // means closed.
    cbOpenDelta->setChecked(!d.ClosedDelta);
    cbUseRes->setChecked(d.ResistancesGiven);
    pUseRes->setVisible(d.ResistancesGiven);
    eRP->setText(general(d.Resistances[0]));
    eRS->setText(general(d.Resistances[1]));
    eRT->setText(general(d.Resistances[2]));
    cbAutoAdd->setVisible(d.CoreOutside != 0);
    PanelOZero->setVisible(d.HasZeroOpen);
    PanelSZero->setVisible(d.HasZeroShort);
    // Comes after the zero sequence boxes and panels are set, because for a single phase it has to
    // untick and hide them again. It also rebuilds the coupling lists, keeping the indexes set
    // above.
    cbNumPhasesChange();
    EditComment->setText(op_->Comment);
    LabelEdit->setText(op_->Caption);
    OrderEdit->setText(QString::number(op_->Order));
    bool hidden = false;
    QString hideName;
    op_->HiddenToControls(hidden, hideName);
    cbHide->setChecked(hidden);
    eHide->setText(hideName);
    eHide->setVisible(!hidden);
    CapAngleBtn->setText(arrow(op_->CapAngl));
}

// Fits the dialog to two or three windings: the pair tables, the tertiary's fields and the places
// where a test can be performed.
void TBcTranForm::cbNumWindingsClick()
{
    const bool three = cbNumWindings->currentIndex() == 1;
    SetupGrids();
    PanelTV->setVisible(three);
    eRT->setVisible(three);
    lRT->setVisible(three);
    for (QComboBox* c : {cbExcitationAt, cbConnectAt}) {
        const int keep = c->currentIndex();
        if (three && c->count() == 2)
            c->addItem(QStringLiteral("Tert"));
        else if (!three && c->count() == 3)
            c->removeItem(2);
        // Keeps the chosen winding if it still exists. With "Tert" chosen, index 2, a change to
        // two windings leaves two entries, and min(2, 1) selects the secondary. No selection, -1,
        // becomes the primary.
        c->setCurrentIndex(std::min(std::max(keep, 0), c->count() - 1));
    }
}

// Fits the dialog to one or three phases. The type of core and the phase shifts apply to three
// phases, and zero sequence data also need a core other than Triplex.
void TBcTranForm::cbNumPhasesChange()
{
    const bool three = cbNumPhases->currentIndex() == 1;
    cbTypeOfCore->setVisible(three);
    coreLabel_->setVisible(three);
    if (!three) {
        cbOZero->setChecked(false);
        cbSZero->setChecked(false);
        PanelOZero->hide();
        PanelSZero->hide();
    }
    const bool zero = three && cbTypeOfCore->currentIndex() != 0;
    cbOZero->setVisible(zero);
    cbSZero->setVisible(zero);
    QComboBox* coupl[3] = {cbCoupH, cbCoupL, cbCoupT};
    for (QComboBox* c : coupl) {
        int index = c->currentIndex();
        // A single phase has no delta: D becomes index 1, "1W". The other indexes keep their
        // place, so a change back to three phases turns 1W into Y.
        if (!three && index == 2)
            index = 1;
        c->clear();
        c->addItems(three ? QStringList{"A", "Y", "D"} : QStringList{"A", "1W"});
        c->setCurrentIndex(index);
    }
    if (!three) {
        // With one phase neither coupling can be 2 any more, so both lists start with 0 and the
        // shift becomes 0. With three phases the lists are left alone, which keeps the angles
        // FillControls has just selected.
        FillPhaseShifts(cbPhaseShiftL, cbCoupH->currentIndex(), cbCoupL->currentIndex());
        FillPhaseShifts(cbPhaseShiftT, cbCoupH->currentIndex(), cbCoupT->currentIndex());
    }
    VoltLabel->setText(three ? QStringLiteral("L-L voltage [kV]") : QStringLiteral("Voltage [kV]"));
    PhaseShiftLabel->setVisible(three);
    cbPhaseShiftL->setVisible(three);
    cbPhaseShiftT->setVisible(three);
}

// The rules look at the boxes as they now stand, not at which one was clicked. Setting an index
// here emits no activated signal, so the method does not call itself again.
void TBcTranForm::CouplClicked(int)
{
    // Primary and secondary are coupled A together or not at all. Choosing A for the primary pulls
    // the secondary to A; with the primary at Y, a secondary set to A goes back to Y.
    if (cbCoupH->currentIndex() == 0)
        cbCoupL->setCurrentIndex(0);
    else if (cbCoupL->currentIndex() == 0)
        cbCoupL->setCurrentIndex(1);
    cbPhaseShiftL->setEnabled(cbCoupH->currentIndex() != 0);
    cbAutoTrafoByZod->setVisible(cbCoupH->currentIndex() == 0);
    // New couplings mean new angles, so both boxes return to the first angle offered.
    FillPhaseShifts(cbPhaseShiftL, cbCoupH->currentIndex(), cbCoupL->currentIndex());
    FillPhaseShifts(cbPhaseShiftT, cbCoupH->currentIndex(), cbCoupT->currentIndex());
}

// A new type of core drops the zero sequence choice for both tests. The boxes come back unticked
// for a core other than Triplex, and the user has to ask for the data again.
void TBcTranForm::cbTypeOfCoreChange()
{
    cbOZero->setChecked(false);
    cbSZero->setChecked(false);
    PanelOZero->hide();
    PanelSZero->hide();
    const bool zero = cbTypeOfCore->currentIndex() != 0;
    cbOZero->setVisible(zero);
    cbSZero->setVisible(zero);
}

// Copies the controls into op_ without judging the values; that is checkData's part. Both ways to
// fail lie before the first write, so a false result leaves the component as it was. A true result
// means op_ has changed, even if the user later cancels.
bool TBcTranForm::ReadControls()
{
    TBctranData& d = op_->Data;
    // The order number first: a text that is no integer stops the action
    // before anything is read.
    bool orderOk = false;
    const int order = OrderEdit->text().trimmed().toInt(&orderOk);
    if (!orderOk) {
        ShowError(ui_, "'" + OrderEdit->text() + QStringLiteral("' is not a valid integer value"));
        return false;
    }
    QString name = eName->text().trimmed();
    // Asks until a name with more than blanks is given, starting from the component's present
    // name.
    while (name.isEmpty()) {
        QString answer = op_->Id;
        // Cancel abandons the action.
        if (!ui_.inputQuery(QStringLiteral("Empty name!"), QStringLiteral("Specify a transformer name"), answer))
            return false;
        name = answer.trimmed();
    }
    eName->setText(name);

    d.NumPhases = uint8_t(cbNumPhases->currentIndex());
    d.NumWindings = uint8_t(cbNumWindings->currentIndex());
    d.CoreType = uint8_t(cbTypeOfCore->currentIndex());
    // A box without a selection reports -1, which would become 255 in a byte; max turns it into 0.
    d.ExcitationAt = uint8_t(std::max(cbExcitationAt->currentIndex(), 0));
    d.ConnectAt = uint8_t(std::max(cbConnectAt->currentIndex(), 0));
    d.CoreOutside = uint8_t(coreInside());
    d.ViewCopy = uint8_t(viewCopy());
    QComboBox* coupl[3] = {cbCoupH, cbCoupL, cbCoupT};
    QLineEdit* volts[3] = {eUrH, eUrL, eUrT};
    QLineEdit* powers[3] = {ePowH, ePowL, ePowT};
    QLineEdit* res[3] = {eRP, eRS, eRT};
    for (int w = 0; w < 3; ++w) {
        auto& wd = d.Windings[size_t(w)];
        wd.Coupl = uint8_t(std::max(coupl[w]->currentIndex(), 0));
        // The value already stored goes along as the default, unlike the open circuit rows below,
        // whose default is 0.
        wd.kV = EvaluateDefault(volts[w]->text(), wd.kV);
        wd.MVA = EvaluateDefault(powers[w]->text(), wd.MVA);
        d.Resistances[size_t(w)] = EvaluateDefault(res[w]->text(), d.Resistances[size_t(w)]);
    }
    d.Windings[1].Shift = StrToIntDefault(cbPhaseShiftL->currentText(), int(d.Windings[1].Shift));
    d.Windings[2].Shift = StrToIntDefault(cbPhaseShiftT->currentText(), int(d.Windings[2].Shift));
    // A box the rules have hidden does not count, even when ticked. isHidden is the right
    // question: isVisible would also be false for a box on the tab that is not in front, and the
    // data would be lost.
    d.HasZeroOpen = cbOZero->isChecked() && !cbOZero->isHidden();
    d.HasZeroShort = cbSZero->isChecked() && !cbSZero->isHidden();
    // A tick left from an external core is ignored once the core is linear internal.
    d.AutoAdd = cbAutoAdd->isChecked() && d.CoreOutside != 0;
    d.ClosedDelta = !cbOpenDelta->isChecked();
    d.ResistancesGiven = cbUseRes->isChecked();
    d.ExtNeutral = cbExtNeutral->isChecked();
    d.AutoByZod = cbAutoTrafoByZod->isChecked();
    d.OutputAR = cbOutputAR->isChecked();
    d.Freq = EvaluateDefault(eFreq->text(), d.Freq);
    auto openRows = [](const QTableWidget* g, std::array<transformers::TBctranOpenCircuit, 6>& rows) {
        for (int r = 0; r < 6; ++r)
            rows[size_t(r)] = {EvaluateDefault(cellText(g, r, 0), 0), EvaluateDefault(cellText(g, r, 1), 0),
                               EvaluateDefault(cellText(g, r, 2), 0)};
    };
    openRows(sgOpenPos, d.Open1);
    openRows(sgOpenZero, d.Open0);
    auto shortRows = [](const QTableWidget* g, std::array<transformers::TBctranShortCircuit, 3>& rows) {
        // With two windings the table has one row, so the stored values of the two tertiary pairs
        // stay untouched.
        for (int r = 0; r < g->rowCount() && r < 3; ++r) {
            auto& row = rows[size_t(r)];
            row = {EvaluateDefault(cellText(g, r, 1), row.Zpc), EvaluateDefault(cellText(g, r, 2), row.MVA),
                   EvaluateDefault(cellText(g, r, 3), row.kW)};
        }
    };
    shortRows(sgShortPos, d.Short1);
    shortRows(sgShortZero, d.Short0);

    op_->Id = name;
    op_->Comment = EditComment->text().left(78);
    op_->Caption = LabelEdit->text();
    op_->Order = order;
    op_->HiddenFromControls(cbHide->isChecked(), eHide->text());
    for (int i = 1; i <= 6; ++i) {
        const std::string raw = op_->GetNodeRawName(i).left(6).toStdString();
        std::array<uint8_t, 7> n{};
        n[0] = uint8_t(raw.size());
        for (size_t k = 0; k < raw.size(); ++k)
            n[k + 1] = uint8_t(raw[k]);
        d.NodeNames[size_t(i - 1)] = n;
    }
    return true;
}

// Runs the dialog on obj and returns whether it was accepted. Buttons write straight into obj and
// Cancel does not restore it, so the caller has to pass a component whose changes it can drop.
bool TBcTranForm::OpenBCTRAN(TRorazodBCTRAN& obj)
{
    op_ = &obj;
    // The clone is taken before any default is filled in, so the defaults of a new component are
    // compared with its state before them.
    auto copy = obj.Clone();
    old_.reset(dynamic_cast<TRorazodBCTRAN*>(copy.release()));
    setWindowTitle(hdrTitle_ + QStringLiteral(": ") + obj.Id);
    // A component opened for the first time loses its name and gets the defaults. The title set
    // above is put back to the bare one, as there is no name to show yet.
    if (obj.Unopened) {
        obj.Id.clear();
        SetDefaults();
        SetupGrids();
        setWindowTitle(hdrTitle_);
    }
    FillControls();
    bool ok = false;
    // A Modal function, if given, takes the place of exec, so the dialog can be driven without the
    // event loop; its result counts as OK or Cancel.
    if (Modal)
        ok = Modal(*this);
    else
        ok = exec() == QDialog::Accepted;
    if (ok) {
        // These steps belong to an accepted dialog. After Cancel the component still counts as
        // unopened and gets its defaults again next time.
        obj.Unopened = false;
        obj.UpdateCurves();
    }
    // op_ borrows the caller's object, so it must not outlive this call.
    op_ = nullptr;
    old_.reset();
    return ok;
}

// Checks op_->Data and not the controls, so ReadControls has to run first. At a fault it reports
// the message, moves to the field concerned and returns false.
bool TBcTranForm::checkData()
{
    const auto fault = transformers::CheckBctranData(op_->Data);
    if (!fault)
        return true;
    ShowError2(ui_, QString::fromStdString(fault.Message),
               QStringLiteral("Please correct the error before you continue."));
    FocusDataFault(*this, fault);
    return false;
}

// Decides whether the dialog may close. A hidden component closes without checks, and so does an
// unchanged one that already has its model text in DataString. In the other cases the data must
// pass the checks before the user is asked about a new model.
bool TBcTranForm::OKBtnClick()
{
    if (!ReadControls())
        return false;
    if (!op_->IsHidden() && (DataChanged() || op_->DataString.isEmpty())) {
        // Data no model can be made of stay in the dialog.
        if (!checkData())
            return false;
        const ModalResult r = ShowMessageBox2(ui_, QStringLiteral("A new PCH file should be generated for this model."),
                                              QStringLiteral("Do you want to generate it now?"), DlgType::Warning,
                                              mbYes | mbNo | mbCancel);
        if (r == ModalResult::Cancel || r == ModalResult::None)
            return false;
        // A model that could not be made is not kept: the next deck makes it.
        if (r != ModalResult::Yes || !RunBtnClick())
            op_->DataString.clear();
    }
    return true;
}

// Reads and checks the data, then has the engine make the model file. Returns true only if that
// succeeded, on which OKBtnClick relies.
bool TBcTranForm::RunBtnClick()
{
    if (!ReadControls() || !checkData())
        return false;
    const QString name = op_->Id;
    // The name becomes part of a file path below, so separators and the two directory names are
    // refused before the path is built.
    setWindowTitle(hdrTitle_ + QStringLiteral(": ") + name);
    // The model files stay in the result folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        ShowError(ui_, QStringLiteral("The name \"") + name + QStringLiteral("\" cannot name files in the result folder"));
        return false;
    }
    // Without an engine nothing else matters: say so first.
    if (!run_.EngineReady(true))
        return false;
    QString folder = resultFolder();
    if (folder.isEmpty()) {
        ShowError(ui_, QStringLiteral("The component has no result folder"));
        return false;
    }
    // Adds the separator if it is lacking: folder "/res" and name "T1" give "/res/T1.dat".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return run_.GenerateModel(*op_, *op_, folder + name + QStringLiteral(".dat"), true);
}

// Plots the curve of the data on screen, since ReadControls stores the entries first. They stay in
// the component after the chart is closed.
void TBcTranForm::bViewBtnClick()
{
    if (!ReadControls() || !services_.Chart)
        return;
    const int mode = viewCopy();
    transformers::tOpenPoints curve;
    op_->GetExcitationCurve(mode, curve);
    ChartShape shape;
    shape.Legend = mode == 2 ? QStringLiteral("l-i") : QStringLiteral("u-i");
    shape.Colour = 0xFF0000;
    // The curve points do not have to include the origin, so it is put in front to start the line
    // at zero.
    shape.Points.push_back({0, 0});
    for (const auto& p : curve)
        shape.Points.push_back({p.X, mode == 2 ? p.Y : p.Y / 1000});
    services_.Chart->AddShape(shape);
    if (mode == 2)
        services_.Chart->SetAxisTitles(QStringLiteral("I [A]"), QStringLiteral("Fluxlinked [Wb-T]"));
    else
        services_.Chart->SetAxisTitles(QStringLiteral("Irms [A]"), QStringLiteral("Urms [kV]"));
    services_.Chart->ShowModal();
}

// Puts the chosen curve on the clipboard as text, one point to a line, the X and Y values each in
// 16 columns. Unlike the plot, it adds no origin.
void TBcTranForm::bCopyBtnClick()
{
    if (!ReadControls())
        return;
    transformers::tOpenPoints curve;
    op_->GetExcitationCurve(viewCopy(), curve);
    auto field = [](double x) {
        // Zero is written out by hand as 13 blanks and "0.0", which keeps the column width; other
        // values go through the card formatter.
        return x == 0 ? QStringLiteral("0.0").rightJustified(16) : FormatCardReal(16, false, false, x);
    };
    PointsMemo.clear();
    for (const auto& p : curve)
        PointsMemo << field(p.X) + field(p.Y);
    // Lines end in CR LF, the last one too. A curve without points leaves a single line end on the
    // clipboard.
    QApplication::clipboard()->setText(PointsMemo.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Reads a file into the component and shows it. The controls are not read first, so entries not
// yet stored, the comment, label and order among them, are replaced by what the component holds.
void TBcTranForm::bImportClick()
{
    const QString file =
        ui_.openFileName(QStringLiteral("Import BCTRAN"), BctFileDir, QStringLiteral("BCTRAN file (*.bct)"));
    if (file.isEmpty())
        return;
    // A reading error is shown and ends the import before the name, title and controls are
    // changed.
    try {
        transformers::ReadBctFile(PathFromFileName(file.toStdString()), op_->Data);
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromUtf8(e.what()));
        return;
    }
    op_->Id = QString::fromStdString(ExtractBaseName(file.toStdString()));
    setWindowTitle(hdrTitle_ + QStringLiteral(": ") + op_->Id);
    FillControls();
}

// Writes the data on screen without calling checkData, so unfinished data can be exported too.
bool TBcTranForm::bExportClick()
{
    // Taken before ReadControls, which stores the typed name in Id. A component without a name
    // offers its SupportName instead.
    const QString defaultName = op_->Id.isEmpty() ? op_->SupportName.get() : op_->Id;
    if (!ReadControls())
        return false;
    return SaveBctFile(defaultName);
}

// Returns true only once the file is written; a cancelled file dialog and a failed write both give
// false.
bool TBcTranForm::SaveBctFile(const QString& defaultName)
{
    // Without a start directory the suggestion is the bare file name; otherwise a slash is put
    // between the two where needed.
    QString start = BctFileDir;
    if (!start.isEmpty() && !start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    const QString file =
        ui_.saveFileName(QStringLiteral("Save BCTRAN As"),
                         start + QString::fromStdString(ExtractBaseName(defaultName.toStdString())) +
                             QStringLiteral(".bct"),
                         QStringLiteral("BCTRAN file (*.bct)|*.bct|Any file (*.*)|*.*"));
    if (file.isEmpty())
        return false;
    try {
        transformers::WriteBctFile(PathFromFileName(file.toStdString()), op_->Data);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Turns the label a quarter further: 0, 90, 180, 270, and from there 270 + 90 reaches 360 and goes
// back to 0. The angle goes straight into the component, as ReadControls has no part in it.
void TBcTranForm::CapAngleBtnClick()
{
    if (!op_)
        return;
    op_->CapAngl = int16_t(op_->CapAngl + 90 >= 360 ? 0 : op_->CapAngl + 90);
    CapAngleBtn->setText(arrow(op_->CapAngl));
}

// Ties the dialog to the BCTRAN component kind. The editor keeps references to ui and run, so both
// must live as long as the registration; the services and the three functions are copied.
void RegisterBctranDialog(CompEditors& editors, UiServices& ui, TBctranRun& run, CompDataServices services,
                          std::function<QWidget*()> parent, std::function<void(TBcTranForm&)> prepare,
                          std::function<bool(TBcTranForm&)> modal)
{
    editors.Register(ckBctran, [&ui, &run, services, parent, prepare, modal](TRorazodComp& copy) {
        // A component of another type is refused with false, the same answer as a cancelled
        // dialog.
        auto* b = dynamic_cast<TRorazodBCTRAN*>(&copy);
        if (!b)
            return false;
        // Each edit gets a form of its own, and the parent is asked for at that moment, so it can
        // be whichever window is current.
        TBcTranForm form(ui, run, services, parent ? parent() : nullptr);
        form.Modal = modal;
        // Runs before OpenBCTRAN, so prepare can set up the form but finds no component bound to
        // it yet.
        if (prepare)
            prepare(form);
        return form.OpenBCTRAN(*b);
    });
}

} // namespace rz
