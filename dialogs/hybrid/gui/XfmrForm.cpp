/*
 * Builds the transformer dialog out of named Qt widgets and keeps them in step with logic_, which
 * holds the dialog's state as texts, checks, indexes and grids under the same names. A user action
 * goes through run: the widgets are read into logic_, the logic's handler works on that state, and
 * the result is written back to the widgets. While the write-back goes on, syncing_ keeps the
 * signals it raises from starting another round. Slow calculations run with the form disabled, and
 * Escape sets a flag that the fitting code polls. A registration function ties the dialog to the
 * transformer component kind and reuses one form for later edits.
 */
#include "dialogs/hybrid/gui/XfmrForm.h"
#include "services/gui/HelpContext.h"
#include "services/widgets/FaultFocus.h"

#include "model/CompEditors.h"
#include "model/ComponentKind.h"
#include "dialogs/hybrid/gui/XfmrSideForms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// The chart colours of windings and limbs 1, 2, ...
constexpr unsigned kPalette[6] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0xff00ff, 0x800000};

QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

// A row of a label and a control.
QWidget* labelled(const char* text, QWidget* w)
{
    auto* box = new QWidget;
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(label(text));
    l->addWidget(w);
    return box;
}

} // namespace

// The order matters here: build reads logic_ for the connection items and creates the progress bar
// and buttons, the callbacks then refer to those widgets, and the closing toWidgets shows the
// starting state, including the disabled Help and definitions buttons.
TXFMRForm::TXFMRForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : QDialog(parent), ui_(ui), services_(std::move(services)), logic_(ui)
{
    setWindowTitle(logic_.HdrTitle);
    SetHelpContext(*this, 2040416);
    // The three side windows are children of this form, so Qt deletes them with it. logic_ reaches
    // them only through the callbacks set below.
    TypicalForm = new TXFRM_TypicalForm(this);
    CoreSettingsForm = new TXFMR_CoreSettingsForm(this);
    ViewForm = new TXFRM_ViewForm(this);
    build();
    logic_.ShowChart = [this](const auto& c, const QString& b, const QString& l) { showChart(c, b, l); };
    logic_.ShowViewForm = [this] {
        ViewForm->ShowPictures(logic_.Visible);
        ViewForm->show();
    };
    logic_.ShowTypicalForm = [this] {
        TypicalForm->ShowGroup(logic_.Page);
        TypicalForm->show();
        TypicalForm->raise();
    };
    logic_.CoreSettingsModal = [this](TXfmrCoreSettings& s) { return CoreSettingsForm->Run(s); };
    // The core settings' help at its context number waits for a help
    // service that opens topics by number; its button stays disabled.
    if (services_.Help)
        logic_.CompHelp = [this](TRorazodComp& c) { services_.Help->CompHelp(c); };
    if (services_.Definitions)
        logic_.EditDefinitions = [this](TRorazodComp& c) { services_.Definitions->EditDefinitions(c); };
    // Help and the definitions editor stay disabled until the program hands them over.
    logic_.E(S("Help")) = bool(logic_.CompHelp);
    // This only records the state in logic_; the button itself changes when toWidgets applies the
    // Enabled entries. The test on the callback turns an unset function into false.
    logic_.E(S("bEditDefinitions")) = bool(logic_.EditDefinitions);
    // The fitting code asks this while it works. Events have to be processed before the flag is
    // read, because the Escape key press is delivered there to eventFilter, which sets cancelled_.
    logic_.FitHooks.stop = [this] {
        QCoreApplication::processEvents();
        return cancelled_;
    };
    // The count has no known end, so the bar wraps round instead of stopping when full. With the
    // maximum of 100 the divisor is 101: a count of 100 shows 100, 101 shows 0 and 250 shows 48.
    logic_.FitHooks.progress = [this](int count) { ProgressBar->setValue(count % (ProgressBar->maximum() + 1)); };
    toWidgets();
}

TXFMRForm::~TXFMRForm() = default;

// Registers a widget under the name that logic_ uses for it, which is what lets toWidgets show,
// hide and enable it. Names must be unique, since a second widget with the same name would take
// the first one's place in the map. The widget has no parent yet; it gets one when its layout is
// placed in the form.
QWidget* TXFMRForm::named(QWidget* w, const char* name)
{
    w->setObjectName(S(name));
    widgets_[S(name)] = w;
    return w;
}

// The extra entry in edits_ is what makes the field part of the two-way transfer of texts;
// widgets_ alone would give it only visibility and enabling.
QLineEdit* TXFMRForm::edit(const char* name)
{
    auto* e = new QLineEdit;
    named(e, name);
    edits_[S(name)] = e;
    return e;
}

// Check boxes and radio buttons share one map through their common base class, so both are
// transferred as a plain on or off. Radio buttons made here belong to no button group and exclude
// each other only among children of the same parent widget.
QAbstractButton* TXFMRForm::check(const char* name, const char* caption, bool radio)
{
    QAbstractButton* b = radio ? static_cast<QAbstractButton*>(new QRadioButton(S(caption)))
                               : static_cast<QAbstractButton*>(new QCheckBox(S(caption)));
    named(b, name);
    checks_[S(name)] = b;
    return b;
}

QComboBox* TXFMRForm::combo(const char* name, const QStringList& items)
{
    auto* c = new QComboBox;
    c->addItems(items);
    named(c, name);
    combos_[S(name)] = c;
    return c;
}

QTableWidget* TXFMRForm::table(const char* name)
{
    auto* t = new QTableWidget;
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(20);
    named(t, name);
    grids_[S(name)] = t;
    return t;
}

// Makes a row of three radio buttons with the ids 0, 1 and 2, standing under the column headings
// for design parameters, test report and typical values. The group goes into groups_, so its
// checked id travels through logic_ like a combo box index, with -1 when no button is checked. The
// caller gets the group box through box, to place it and to give it a context menu.
QButtonGroup* TXFMRForm::basedOn(const char* name, const char* caption, const char* hint, QWidget*& box)
{
    auto* g = new QGroupBox(S(caption));
    g->setToolTip(S(hint));
    named(g, name);
    auto* l = new QHBoxLayout(g);
    auto* bg = new QButtonGroup(g);
    for (int k = 0; k < 3; ++k) {
        auto* b = new QRadioButton;
        bg->addButton(b, k);
        l->addWidget(b);
    }
    groups_[S(name)] = bg;
    box = g;
    return bg;
}

// Returns null for an unknown name, so toWidgets can skip state entries that have no widget. Using
// find keeps the lookup from adding an empty entry to the map.
QWidget* TXFMRForm::widget(const QString& name) const
{
    const auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
}

QTableWidget* TXFMRForm::grid(const QString& name) const
{
    const auto it = grids_.find(name);
    return it == grids_.end() ? nullptr : it->second;
}

// Creates the controls first and connects them last. The wiring fetches them by name with at,
// which throws for a name that was not registered, so a renamed control must be renamed in its
// connection as well.
void TXFMRForm::build()
{
    auto* main = new QVBoxLayout(this);
    // ---- structure
    auto* structure = new QGroupBox(S("Structure"));
    auto* sl = new QGridLayout(structure);
    sl->addWidget(label("Phases"), 0, 0);
    sl->addWidget(combo("cbNumPhases", {S("1"), S("3")}), 0, 1);
    sl->addWidget(label("Windings"), 0, 2);
    sl->addWidget(combo("cbNumWindings", {S("2"), S("3"), S("4")}), 0, 3);
    sl->addWidget(label("Core"), 1, 0);
    QComboBox* core = combo("cbTypeOfCore", {S("Triplex"), S("3-leg stacked"), S("5-leg stacked"),
                                             S("Shell-form A"), S("Shell-form B")});
    core->setToolTip(S("Only Triplex, 3- and 5- leggesd stacked core supported at the moment."));
    sl->addWidget(core, 1, 1, 1, 3);
    sl->addWidget(label("Test frequency [Hz]"), 2, 0, 1, 2);
    sl->addWidget(edit("eFreq"), 2, 2, 1, 2);
    auto* heads = new QHBoxLayout;
    for (const char* h : {"Design param.", "Test report", "Typical values"})
        heads->addWidget(label(h));
    sl->addLayout(heads, 3, 0, 1, 4);
    QWidget* box = nullptr;
    const char* basis[4][3] = {{"cbLBasedOn", "Ind.", "Select inductance source"},
                               {"cbRBasedOn", "Res.", "Select resistance source, right click to omit"},
                               {"cbCBasedOn", "Cap.", "Select capacitance source, right click to omit"},
                               {"cbCoreBasedOn", "Core", "Select core source, right click to omit"}};
    for (int k = 0; k < 4; ++k) {
        QButtonGroup* g = basedOn(basis[k][0], basis[k][1], basis[k][2], box);
        sl->addWidget(box, 4 + k, 0, 1, 4);
        connect(g, &QButtonGroup::idClicked, this, [this, k](int) {
            run([this, k] {
                switch (k) {
                case 0: logic_.cbLBasedOnChange(); break;
                case 1: logic_.cbRBasedOnChange(); break;
                case 2: logic_.cbCBasedOnChange(); break;
                default: logic_.cbCoreBasedOnChange(); break;
                }
            });
        });
        // The inductance source gets no context menu because it cannot be omitted; a right click
        // on the other three passes k, from 1 to 3, to the logic.
        if (k > 0) {
            box->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(box, &QWidget::customContextMenuRequested, this,
                    [this, k](const QPoint&) { run([this, k] { logic_.BasedOnContextPopup(k); }); });
        }
    }
    // ---- ratings and connections
    auto* ratings = new QGroupBox(S("Ratings && connections"));
    auto* rl = new QVBoxLayout(ratings);
    QTableWidget* rc = table("sgRatingsConnections");
    rc->setMinimumHeight(130);
    rl->addWidget(rc);
    // The two boxes are children of the table's viewport so that they can lie over a cell:
    // visualRect gives cell positions in viewport coordinates. They are not registered by name, so
    // toWidgets and fromWidgets leave them alone and placeBoxes handles them.
    cbConn = new QComboBox(rc->viewport());
    cbConn->addItems(logic_.ConnItems);
    cbConn->hide();
    cbPhaseShift = new QComboBox(rc->viewport());
    cbPhaseShift->hide();
    auto* seq = new QHBoxLayout;
    seq->addWidget(label("Winding sequence\ncore-inner-outer"));
    // These buttons are registered by hand because their names are built at run time: SeqBtn1 to
    // SeqBtn4. They have no clicked connection; the event filter takes their mouse presses, since
    // the logic needs to know whether the left button was used.
    for (int k = 1; k <= 4; ++k) {
        auto* b = new QPushButton;
        b->setFixedWidth(28);
        const QString name = QStringLiteral("SeqBtn%1").arg(k);
        b->setObjectName(name);
        widgets_[name] = b;
        buttons_[name] = b;
        b->installEventFilter(this);
        seq->addWidget(b);
    }
    seq->addStretch();
    rl->addLayout(seq);
    QAbstractButton* ext = check("cbExtNeutral", "Ext. neutral connections");
    ext->setToolTip(S("If checked, make sure to connect all the neutral points externally!"));
    rl->addWidget(ext);
    rl->addWidget(check("cbHideCoreNodes", "Hide core nodes"));
    auto* top = new QHBoxLayout;
    top->addWidget(structure);
    top->addWidget(ratings, 1);
    main->addLayout(top);

    // ---- the pages
    pcXFMR = new QTabWidget;
    // Tabs are numbered in the order they are added: Inductance 0, Resistance 1, Capacitance 2,
    // Core 3. logic_.Page is compared with that number and set from it, so changing the order of
    // the blocks below changes its meaning.
    auto page = [&](const char* title) {
        auto* w = new QWidget;
        pcXFMR->addTab(w, S(title));
        auto* l = new QVBoxLayout(w);
        return l;
    };
    // Returns the layout for filling, while the panel itself is found again by name when it is
    // added to its page. Being registered, a whole panel can be shown or hidden by one Visible
    // entry in logic_.
    auto panel = [&](const char* name) {
        auto* p = new QWidget;
        named(p, name);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        return l;
    };
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(S(caption));
        named(b, name);
        buttons_[S(name)] = b;
        return b;
    };
    QStringList windingTypes = {S("Cylindrical"), S("Pancake")};
    {
        QVBoxLayout* l = page("Inductance");
        QVBoxLayout* d = panel("pLDesign");
        d->addWidget(combo("cbLTypeOfWinding", windingTypes));
        d->addWidget(table("sgLDesign"));
        d->addWidget(labelled("#Wind. 1 pancakes", edit("leLPancakes")));
        d->addWidget(labelled("#Wind. 1 turns", edit("leLIturns")));
        d->addWidget(labelled("Core diameter (c)", edit("leLCoreDiam")));
        d->addWidget(button("bViewL", "View winding"));
        d->addWidget(check("cbLEstimateA1", "Estimate a_1?"));
        l->addWidget(widget(S("pLDesign")));
        QVBoxLayout* t = panel("pLTestReport");
        t->addWidget(table("sgShortPos"));
        t->addWidget(check("cbLZeroAvail", "Zero seq. available"));
        // The zero sequence panel lies inside the test report panel, so it has its own visibility
        // entry but also disappears whenever the surrounding panel is hidden. The resistance and
        // core pages nest theirs the same way.
        QVBoxLayout* z = panel("pLZero");
        z->addWidget(table("sgShortZero"));
        t->addWidget(widget(S("pLZero")));
        l->addWidget(widget(S("pLTestReport")));
        QVBoxLayout* y = panel("pLTypical");
        y->addWidget(combo("cbCooling", {S("Unknown"), S("Forced air"), S("Forced oil")}));
        y->addWidget(check("cbLTypicalVisible", "Edit reactances"));
        y->addWidget(table("sgLTypical"));
        y->addWidget(button("bTypicalL", "Typical values"));
        l->addWidget(widget(S("pLTypical")));
        l->addStretch();
    }
    {
        QVBoxLayout* l = page("Resistance");
        QVBoxLayout* d = panel("pRDesign");
        d->addWidget(table("sgRDesign"));
        d->addWidget(labelled("#Wind. 1 turns", edit("leRIturns")));
        QPushButton* def = button("bRDefLength", "Default");
        def->setToolTip(S("Suggest length based on core geometry"));
        d->addWidget(def);
        l->addWidget(widget(S("pRDesign")));
        QVBoxLayout* t = panel("pRTestReport");
        t->addWidget(table("sgRShortPos"));
        t->addWidget(check("cbRZeroAvail", "Zero seq. available"));
        QVBoxLayout* z = panel("pRZero");
        z->addWidget(table("sgRShortZero"));
        t->addWidget(widget(S("pRZero")));
        l->addWidget(widget(S("pRTestReport")));
        QVBoxLayout* y = panel("pRTypical");
        y->addWidget(check("cbRTypicalVisible", "Edit resistances"));
        y->addWidget(table("sgRTypical"));
        y->addWidget(button("bTypicalR", "Typical values"));
        l->addWidget(widget(S("pRTypical")));
        auto* all = new QHBoxLayout;
        all->addWidget(check("cbRFreqDep", "Frequency dependent"));
        all->addWidget(button("bViewRf", "View R(f)"));
        all->addWidget(button("bViewXf", "View -L(f)"));
        // Each pair of radio buttons gets a panel of its own. Under one parent all four would
        // exclude each other, and choosing a resistance model would clear the inductance choice.
        auto* lf = new QWidget;
        named(lf, "LfPanel");
        auto* lfl = new QVBoxLayout(lf);
        lfl->addWidget(check("rbLf0", "L~const", true));
        lfl->addWidget(check("rbLf1", "L~F(R)", true));
        auto* rf = new QWidget;
        named(rf, "RfPanel");
        auto* rfl = new QVBoxLayout(rf);
        rfl->addWidget(check("rbRf0", "R~sqrt(f)", true));
        rfl->addWidget(check("rbRf1", "R~Cigre", true));
        all->addWidget(lf);
        all->addWidget(rf);
        all->addWidget(labelled("Portion on primary", edit("lePResPortion")));
        l->addLayout(all);
        // An entry in labels_ makes this an output only: toWidgets writes its text, and
        // fromWidgets never reads it back.
        auto* fitError = new QLabel;
        named(fitError, "lRfFitError");
        labels_[S("lRfFitError")] = fitError;
        l->addWidget(fitError);
        l->addStretch();
    }
    {
        QVBoxLayout* l = page("Capacitance");
        QVBoxLayout* d = panel("pCDesign");
        d->addWidget(combo("cbCTypeOfWinding", windingTypes));
        d->addWidget(table("sgCDesign"));
        auto* g = new QGridLayout;
        g->addWidget(labelled("Core diameter (c)", edit("leCCoreDiam")), 0, 0);
        g->addWidget(labelled("Tank diameter (t)", edit("leCTankdiam")), 0, 1);
        g->addWidget(labelled("Phase distance (d)", edit("leCPhaseDist")), 1, 0);
        g->addWidget(labelled("eps_r external", edit("leCe_er")), 1, 1);
        g->addWidget(labelled("#1 pancakes", edit("leCPancakes")), 2, 0);
        g->addWidget(labelled("Tank distance (q)", edit("leCTankDist")), 2, 1);
        d->addLayout(g);
        auto* views = new QHBoxLayout;
        views->addWidget(button("bCViewW", "View winding"));
        views->addWidget(button("bCViewT", "View tank"));
        views->addWidget(check("cbCEstimateA1", "Estimate a_1?"));
        d->addLayout(views);
        l->addWidget(widget(S("pCDesign")));
        QVBoxLayout* t = panel("pCTestReport");
        t->addWidget(label("Capacitances between windings"));
        t->addWidget(label("Per phase values!"));
        t->addWidget(table("sgCTestReportW"));
        QVBoxLayout* p = panel("pCTestReportP");
        p->addWidget(table("sgCTestReportP"));
        p->addWidget(combo("cbPhaseCapAt", {S("Prim"), S("Sec"), S("Tert"), S("Quart")}));
        t->addWidget(widget(S("pCTestReportP")));
        l->addWidget(widget(S("pCTestReport")));
        QVBoxLayout* y = panel("pCTypical");
        y->addWidget(check("cbCTypicalVisible", "Edit capacitances"));
        y->addWidget(table("sgCTypical"));
        y->addWidget(check("cbCouplingRatioAvail", "Coupling factor available"));
        y->addWidget(labelled("C_ps/C_s: ", edit("leCCouplingFactor")));
        y->addWidget(button("bTypicalC", "Typical values"));
        l->addWidget(widget(S("pCTypical")));
        l->addStretch();
    }
    {
        QVBoxLayout* l = page("Core");
        QVBoxLayout* d = panel("pCoreDesign");
        d->addWidget(table("sgCoreDim"));
        d->addWidget(combo("cbCoreMaterial", {S("Manual"), S("M2"), S("M4"), S("M6"), S("METGLASS 2605TCA"), S("XYZ")}));
        d->addWidget(label("H= a*B / (1 - b*|B|) [A/m]     P= (f/50)^1.5 * (d*B^2+e*B^10) [W/kg]     B in [T]"));
        auto* g = new QGridLayout;
        g->addWidget(labelled("a=", edit("leCoreA")), 0, 0);
        g->addWidget(labelled("b=", edit("leCoreB")), 0, 1);
        g->addWidget(labelled("d=", edit("leCoreD")), 1, 0);
        g->addWidget(labelled("e=", edit("leCoreE")), 1, 1);
        g->addWidget(labelled("Dens=", edit("leCoreS")), 2, 0);
        g->addWidget(label("[kg/m^3]"), 2, 1);
        g->addWidget(labelled("#Wind. 1 turns", edit("leCoreIturns")), 3, 0);
        d->addLayout(g);
        l->addWidget(widget(S("pCoreDesign")));
        QVBoxLayout* t = panel("pCoreTestReport");
        auto* at = new QHBoxLayout;
        at->addWidget(combo("cbExcitationAt", {S("Prim"), S("Sec"), S("Tert"), S("Quart")}));
        auto* power = new QLabel;
        named(power, "lCoreTestPower");
        labels_[S("lCoreTestPower")] = power;
        at->addWidget(power);
        t->addLayout(at);
        t->addWidget(table("sgOpenPos"));
        auto* opts = new QHBoxLayout;
        opts->addWidget(check("cbCoreZeroAvail", "Zero seq. available"));
        opts->addWidget(check("cbAverageCurr", "Average currents"));
        opts->addWidget(button("bCoreTestReportInsert", "Insert"));
        opts->addWidget(button("bCoreTestReportDelete", "Delete"));
        t->addLayout(opts);
        QVBoxLayout* z = panel("pCoreZero");
        z->addWidget(table("sgOpenZero"));
        t->addWidget(widget(S("pCoreZero")));
        l->addWidget(widget(S("pCoreTestReport")));
        QVBoxLayout* y = panel("pCoreTypical");
        y->addWidget(check("cbCoreTypicalVisible", "Edit magnetization"));
        y->addWidget(table("sgCoreTypical"));
        y->addWidget(check("cbBILavail", "BIL available"));
        y->addWidget(labelled("BIL [kV]: ", edit("leBIL")));
        y->addWidget(button("bTypicalCore", "Typical values"));
        y->addWidget(check("cbIndividualCore", "Specify individual limbs"));
        y->addWidget(table("sgCoreIndividual"));
        y->addWidget(labelled("Bmax [T]:", edit("leBmax")));
        y->addWidget(labelled("P [W/kg]:", edit("lePmax")));
        l->addWidget(widget(S("pCoreTypical")));
        QVBoxLayout* a = panel("pCoreAll");
        auto* r1 = new QHBoxLayout;
        r1->addWidget(label("Relative dimensions"));
        r1->addWidget(button("bViewFi", "View fl/i"));
        r1->addWidget(check("cbInitializeCore", "Initialize"));
        r1->addWidget(button("bViewCore", "View core"));
        r1->addWidget(button("cbCoreSettings", "Settings..."));
        a->addLayout(r1);
        auto* r2 = new QHBoxLayout;
        r2->addWidget(table("sgCoreRatios"));
        r2->addWidget(table("sgCoreInitial"));
        a->addLayout(r2);
        l->addWidget(widget(S("pCoreAll")));
        l->addStretch();
    }
    main->addWidget(pcXFMR, 1);
    // ---- the component's own fields and the buttons
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label("Label:"));
    bottom->addWidget(edit("LabelEdit"));
    bottom->addWidget(label("Order:"));
    bottom->addWidget(edit("OrderEdit"));
    bottom->addWidget(label("Comment:"));
    QLineEdit* comment = edit("EditComment");
    // A line edit cuts a longer text to this length when it is set, and fromWidgets then copies
    // the shortened text to logic_. A comment of 90 characters would therefore come back with 78.
    comment->setMaxLength(78);
    bottom->addWidget(comment, 1);
    bottom->addWidget(check("cbHide", "Hide"));
    bottom->addWidget(edit("eHide"));
    CapAngleBtn = button("CapAngleBtn", "0");
    bottom->addWidget(CapAngleBtn);
    main->addLayout(bottom);
    auto* buttons = new QHBoxLayout;
    ProgressBar = new QProgressBar;
    ProgressBar->setToolTip(S("Press ESC to Cancel"));
    ProgressBar->setRange(0, 100);
    buttons->addWidget(ProgressBar, 1);
    OKBtn = button("OK", "OK");
    CancelBtn = button("Cancel", "Cancel");
    HelpBtn = button("Help", "Help");
    ImportBtn = button("bImport", "Import");
    ImportBtn->setToolTip(S("Import from library XFR-file in /BCT directory"));
    ExportBtn = button("bExport", "Export");
    ExportBtn->setToolTip(S("Export t library XFR-file in /BCT director"));
    EditDefinitionsBtn = button("bEditDefinitions", "Edit defin.");
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn, ImportBtn, ExportBtn, EditDefinitionsBtn})
        buttons->addWidget(b);
    main->addLayout(buttons);

    // ---- wiring
    auto onCombo = [this](const char* name, std::function<void()> h) {
        // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
        // filling the box in toWidgets does not call the handler. It also comes when the user
        // picks the item that was already current.
        connect(combos_.at(S(name)), &QComboBox::activated, this, [this, h](int) { run(h); });
    };
    auto onCheck = [this](const char* name, std::function<void()> h) {
        // The clicked signal is used because toggled would also fire for each setChecked in
        // toWidgets.
        connect(checks_.at(S(name)), &QAbstractButton::clicked, this, [this, h](bool) { run(h); });
    };
    auto onButton = [this](const char* name, std::function<void()> h) {
        connect(buttons_.at(S(name)), &QPushButton::clicked, this, [this, h] { run(h); });
    };
    // L is another name for the member logic_, so the handlers that capture it remain valid after
    // build returns, for as long as the form lives.
    auto& L = logic_;
    onCombo("cbNumPhases", [&L] { L.cbNumPhasesChange(); });
    onCombo("cbNumWindings", [&L] { L.cbNumWindingsChange(); });
    onCombo("cbTypeOfCore", [&L] { L.cbTypeOfCoreChange(); });
    onCombo("cbLTypeOfWinding", [&L] { L.cbTypeOfWindingChange(S("cbLTypeOfWinding")); });
    onCombo("cbCTypeOfWinding", [&L] { L.cbTypeOfWindingChange(S("cbCTypeOfWinding")); });
    onCombo("cbCoreMaterial", [&L] { L.cbCoreMaterialChange(); });
    onCheck("cbLZeroAvail", [&L] { L.cbLZeroAvailClick(); });
    onCheck("cbRZeroAvail", [&L] { L.cbRZeroAvailClick(); });
    onCheck("cbCoreZeroAvail", [&L] { L.cbCoreZeroAvailClick(); });
    onCheck("cbAverageCurr", [&L] { L.cbAverageCurrClick(); });
    onCheck("cbRFreqDep", [&L] { L.cbRFreqDepClick(); });
    onCheck("cbLTypicalVisible", [&L] { L.cbLTypicalVisibleClick(); });
    onCheck("cbRTypicalVisible", [&L] { L.cbRTypicalVisibleClick(); });
    onCheck("cbCTypicalVisible", [&L] { L.cbCTypicalVisibleClick(); });
    onCheck("cbCoreTypicalVisible", [&L] { L.cbCoreTypicalVisibleClick(); });
    onCheck("cbBILavail", [&L] { L.cbBILavailClick(true); });
    onCheck("cbCouplingRatioAvail", [&L] { L.cbCouplingRatioAvailClick(true); });
    onCheck("cbInitializeCore", [&L] { L.cbInitializeCoreClick(); });
    onCheck("cbIndividualCore", [&L] { L.cbIndividualCoreClick(); });
    onCheck("cbHide", [&L] { L.cbHideClick(); });
    onButton("bViewL", [&L] { L.ViewClick(1); });
    onButton("bCViewW", [&L] { L.ViewClick(1); });
    onButton("bCViewT", [&L] { L.ViewClick(2); });
    onButton("bViewCore", [&L] { L.ViewClick(3); });
    for (const char* b : {"bTypicalL", "bTypicalR", "bTypicalC", "bTypicalCore"})
        onButton(b, [&L] { L.TypicalClick(); });
    onButton("bCoreTestReportInsert", [&L] { L.bCoreTestReportInsertClick(); });
    onButton("bCoreTestReportDelete", [&L] { L.bCoreTestReportDeleteClick(); });
    onButton("bRDefLength", [&L] { L.bRDefLengthClick(); });
    // The work is nested in run, which onButton supplies: the fields are read before the form is
    // disabled, and the results are shown after it is enabled again. The success flag from
    // longWork is not needed here.
    onButton("bViewRf", [this] { longWork([this] { return logic_.bViewRfClick(1); }); });
    onButton("bViewXf", [this] { longWork([this] { return logic_.bViewRfClick(2); }); });
    onButton("bViewFi", [this] { longWork([this] { return logic_.bViewFiClick(); }); });
    onButton("cbCoreSettings", [&L] { L.cbCoreSettingsClick(); });
    onButton("CapAngleBtn", [&L] { L.CapAngleBtnClick(); });
    onButton("Help", [&L] { L.HelpBtnClick(); });
    onButton("bEditDefinitions", [&L] { L.bEditDefinitionsClick(); });
    onButton("bImport", [&L] { L.bImportClick(); });
    onButton("bExport", [&L] { L.bExportClick(); });
    // OK does not go through run, since the dialog may close only when the logic accepts the data.
    // OKBtnClick makes both transfers itself and returns false to keep the form open.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (OKBtnClick())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A click has already made its cell current, so the fromWidgets in run carries the row and
    // column into the grid before sgClick looks at them.
    for (const char* g : {"sgOpenPos", "sgOpenZero"})
        connect(grids_.at(S(g)), &QTableWidget::cellClicked, this, [this, g](int, int) {
            run([this, g] { logic_.sgClick(S(g)); });
        });
    // This signal also fires when the program changes the page, so the syncing_ test is needed to
    // ignore the switch made by toWidgets. The index is passed on because fromWidgets does not
    // read the page. Afterwards toWidgets turns the tabs to logic_.Page, whatever SetPage has left
    // there.
    connect(pcXFMR, &QTabWidget::currentChanged, this, [this](int index) {
        if (syncing_)
            return;
        run([this, index] { logic_.SetPage(index); });
    });
    connect(rc, &QTableWidget::currentCellChanged, this, [this, rc](int row, int col, int oldRow, int oldCol) {
        if (syncing_)
            return;
        fromWidgets();
        TXfmrGrid& g = logic_.G(S("sgRatingsConnections"));
        // The logic must still see the cell being left as the current one while it decides about
        // the new one, so the old position is put into the grid first. fromWidgets skips the
        // position of this grid for that reason. Note that the signal gives row before column,
        // while the logic takes column before row.
        g.Col = oldCol;
        g.Row = oldRow;
        if (!logic_.sgRatingsConnectionsSelectCell(col, row)) {
            toWidgets();
            return;
        }
        // The boxes are placed after toWidgets, because the column widths and row count set there
        // decide where the cell lies.
        toWidgets();
        placeBoxes();
        (void)rc;
    });
    // The chosen text is copied before the handler runs. run does not place the boxes, so that is
    // done here, to show, move or hide them as the new connection requires.
    connect(cbConn, &QComboBox::activated, this, [this](int) {
        const QString letter = cbConn->currentText();
        run([this, letter] { logic_.cbConnChange(letter); });
        placeBoxes();
    });
    connect(cbPhaseShift, &QComboBox::activated, this, [this](int) {
        const QString item = cbPhaseShift->currentText();
        run([this, item] { logic_.cbPhaseShiftChange(item); });
        placeBoxes();
    });
    resize(900, 760);
}

// Serves two installations: on the whole application during longWork, to catch Escape, and on the
// four sequence buttons, to tell the mouse buttons apart. Other events go on to QDialog.
bool TXFMRForm::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled form is the sign that longWork is running. Returning true uses up the key, so
    // this Escape cancels the calculation and does not also close the dialog; when the form is
    // enabled, Escape goes its normal way.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !isEnabled()) {
        cancelled_ = true;
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        for (int k = 1; k <= 4; ++k)
            if (watched == buttons_[QStringLiteral("SeqBtn%1").arg(k)]) {
                const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
                run([this, k, left] { logic_.SeqBtnMouseDown(k, left); });
                OKBtn->setFocus();
                // The press is used up, so the push button neither sinks nor sends its own clicked
                // signal.
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// Lays the connection and phase shift boxes over the cells that logic_ names, or hides them. It
// depends on the table having its final size, so callers run it after toWidgets.
void TXFMRForm::placeBoxes()
{
    QTableWidget* rc = grids_.at(S("sgRatingsConnections"));
    auto place = [rc](QComboBox* box, const TXfmrDialogLogic::TBoxPlace& at) {
        if (!at.shown) {
            box->hide();
            return;
        }
        const QRect r = rc->visualRect(rc->model()->index(at.row, at.col));
        // The extra pixel in width and height covers the grid line at the right and bottom of the
        // cell.
        box->setGeometry(r.left(), r.top(), r.width() + 1, r.height() + 1);
        box->setCurrentIndex(at.item);
        box->show();
        box->setFocus();
    };
    {
        // The list is refilled before the box is placed, because setCurrentIndex in place needs
        // the new items. The blocker silences the index changes that clearing and adding cause.
        const QSignalBlocker block(cbPhaseShift);
        cbPhaseShift->clear();
        cbPhaseShift->addItems(logic_.PhaseShiftItems);
    }
    place(cbConn, logic_.ConnBox);
    // Placed last, the phase shift box takes the keyboard focus when both boxes are shown.
    place(cbPhaseShift, logic_.PhaseShiftBox);
}

// The path for nearly all user actions. Reading first matters twice: the handler sees what was
// just typed, and toWidgets would otherwise overwrite that text with the older state. Calls made
// while toWidgets is working are dropped.
void TXFMRForm::run(const std::function<void()>& handler)
{
    if (syncing_)
        return;
    fromWidgets();
    handler();
    toWidgets();
}

// Writes the whole state of logic_ to the widgets. Each text goes to the first map that knows its
// name, in the order edits, labels, buttons, checks; names without a widget are passed over,
// because the logic may hold more state than the form shows.
void TXFMRForm::toWidgets()
{
    syncing_ = true;
    setWindowTitle(logic_.Caption.isEmpty() ? logic_.HdrTitle : logic_.Caption);
    for (const auto& [name, text] : logic_.Text) {
        if (auto e = edits_.find(name); e != edits_.end()) {
            // Setting an unchanged text would still move the cursor to the end and drop the
            // selection and undo history, which would disturb the user after every action.
            if (e->second->text() != text)
                e->second->setText(text);
        } else if (auto l = labels_.find(name); l != labels_.end()) {
            l->second->setText(text);
        } else if (auto b = buttons_.find(name); b != buttons_.end()) {
            b->second->setText(text);
        } else if (auto c = checks_.find(name); c != checks_.end()) {
            c->second->setText(text);
        } else if (name == QLatin1String("rbRf1.hint")) {
            // This name has no widget of its own: the entry carries the tool tip of the second
            // resistance model's radio button.
            checks_.at(S("rbRf1"))->setToolTip(text);
        }
    }
    // For a radio pair the entry that is true does the work: checking one button clears the other,
    // while unchecking the checked one has no effect. The pair thus comes out right in whichever
    // order the two names are visited.
    for (const auto& [name, on] : logic_.Checked)
        if (auto c = checks_.find(name); c != checks_.end())
            c->second->setChecked(on);
    for (const auto& [name, index] : logic_.Index) {
        if (auto c = combos_.find(name); c != combos_.end()) {
            c->second->setCurrentIndex(index);
        } else if (auto g = groups_.find(name); g != groups_.end()) {
            // An exclusive group refuses to uncheck its checked button, so the omitted state,
            // which matches no id, could not be shown. With exclusion off, index 1 gives off, on,
            // off and index -1 gives three times off.
            g->second->setExclusive(false);
            for (QAbstractButton* b : g->second->buttons())
                b->setChecked(g->second->id(b) == index);
            g->second->setExclusive(true);
        }
    }
    for (const auto& [name, on] : logic_.Visible)
        if (QWidget* w = widget(name))
            w->setVisible(on);
    for (const auto& [name, on] : logic_.Enabled)
        if (QWidget* w = widget(name))
            w->setEnabled(on);
    for (const auto& [name, g] : logic_.Grids) {
        QTableWidget* t = grid(name);
        if (!t)
            continue;
        t->setRowCount(g.RowCount);
        t->setColumnCount(g.ColCount);
        // Comes after the general Visible entries, so for a table the grid's own flag decides.
        t->setVisible(g.Visible);
        if (g.Height > 0)
            t->setFixedHeight(g.Height);
        for (int c = 0; c < g.ColCount; ++c) {
            // A width of zero or less stands for the default of 64 pixels. Widths must hold at
            // least ColCount entries, since it is indexed without a check.
            t->setColumnWidth(c, g.Widths[size_t(c)] > 0 ? g.Widths[size_t(c)] : 64);
            for (int r = 0; r < g.RowCount; ++r) {
                QTableWidgetItem* item = t->item(r, c);
                // Cells that are new after the table has grown have no item yet. The table owns
                // the item once setItem has taken it, and deletes it when the table shrinks.
                if (!item) {
                    item = new QTableWidgetItem;
                    t->setItem(r, c, item);
                }
                item->setText(g.Cell(c, r));
                // Row 0 holds headings and is fixed in each table. Column 0 is fixed too, except
                // in the four core tables named here, where it holds data: cell column 0, row 2 is
                // grey in sgLDesign but can be edited in sgOpenPos if the grid is editable. The
                // editable flag set from this also decides which cells fromWidgets reads back.
                const bool fixed = r == 0 || (c == 0 && name != QLatin1String("sgOpenPos") &&
                                              name != QLatin1String("sgOpenZero") &&
                                              name != QLatin1String("sgCoreIndividual") &&
                                              name != QLatin1String("sgCoreTypical"));
                Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                if (!fixed && g.Editable)
                    flags |= Qt::ItemIsEditable;
                item->setFlags(flags);
                item->setBackground(fixed ? QColor(0xe8, 0xe8, 0xe8) : QColor(Qt::white));
            }
        }
        // The ratings table is left out because its current cell is governed by the cell change
        // handler. The bounds test covers a stored position that lies outside a grid which has
        // become smaller.
        if (name != QLatin1String("sgRatingsConnections") && g.Row < g.RowCount && g.Col < g.ColCount)
            t->setCurrentCell(g.Row, g.Col);
    }
    if (pcXFMR->currentIndex() != logic_.Page)
        pcXFMR->setCurrentIndex(logic_.Page);
    const int angle = logic_.CapAngle();
    // Done after the loop over Text, so the arrow replaces any caption stored for this button.
    // Angles other than 0, 90 and 180 show the down arrow.
    CapAngleBtn->setText(angle == 0 ? S("→") : angle == 90 ? S("↑") : angle == 180 ? S("←") : S("↓"));
    if (ViewForm->isVisible())
        ViewForm->ShowPictures(logic_.Visible);
    syncing_ = false;
}

// The reverse of toWidgets for what the user can change: field texts, checks, indexes and editable
// cells. Labels, button captions, visibility and the page are not read, as they are set by the
// logic. A source group without a checked button gives -1.
void TXFMRForm::fromWidgets()
{
    for (auto& [name, e] : edits_)
        logic_.T(name) = e->text();
    for (auto& [name, c] : checks_)
        logic_.C(name) = c->isChecked();
    for (auto& [name, c] : combos_)
        logic_.I(name) = c->currentIndex();
    for (auto& [name, g] : groups_)
        logic_.I(name) = g->checkedId();
    for (auto& [name, t] : grids_) {
        TXfmrGrid& g = logic_.G(name);
        // The smaller of the two sizes is used because grid and table can differ until the next
        // toWidgets. With 5 rows in the grid and 4 in the table, rows 1 to 3 are read; row 0 is
        // skipped as headings. Cells that cannot be edited keep the value held by logic_.
        for (int c = 0; c < std::min(g.ColCount, t->columnCount()); ++c)
            for (int r = 1; r < std::min(g.RowCount, t->rowCount()); ++r)
                if (QTableWidgetItem* item = t->item(r, c); item && (item->flags() & Qt::ItemIsEditable))
                    g.SetCell(c, r, item->text());
        // A table without a current cell reports -1, and then the position stored in the grid is
        // kept.
        if (name != QLatin1String("sgRatingsConnections") && t->currentRow() >= 0) {
            g.Row = t->currentRow();
            g.Col = t->currentColumn();
        }
    }
}

// Runs a calculation with the form locked and returns its result. Clearing cancelled_ first keeps
// an Escape from an earlier run from stopping this one at once. The filter goes on the application
// because the disabled form does not handle key presses itself.
bool TXFMRForm::longWork(const std::function<bool()>& work)
{
    cancelled_ = false;
    ProgressBar->setValue(0);
    qApp->installEventFilter(this);
    setEnabled(false);
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        // The form must be enabled and the filter removed on this path too, or the dialog would
        // stay locked after an error. The exception then goes on to the caller.
        setEnabled(true);
        qApp->removeEventFilter(this);
        throw;
    }
    setEnabled(true);
    qApp->removeEventFilter(this);
    ProgressBar->setValue(0);
    return ok;
}

// The results are written back even when the logic refuses the data. Only then is the focus set on
// the refused field: by that time longWork has enabled the form again, and a disabled field could
// not take the focus.
bool TXFMRForm::OKBtnClick()
{
    fromWidgets();
    const bool ok = longWork([this] { return logic_.OKBtnClick(); });
    toWidgets();
    if (!ok)
        FocusDataFault(*this, logic_.Refused);
    return ok;
}

// Does nothing when no chart service was handed over. The chart is cleared first, as it may still
// hold the curves of an earlier call, and the window is shown only after all shapes and titles are
// in.
void TXFMRForm::showChart(const std::vector<transformers::TXfmrCurve>& curves, const QString& bottom,
                          const QString& left)
{
    if (!services_.Chart)
        return;
    services_.Chart->Clear();
    for (const auto& c : curves) {
        ChartShape s;
        s.Legend = QString::fromStdString(c.name);
        s.style = c.line ? ChartShape::Style::Line : ChartShape::Style::Dots;
        // Windings count from 1 and the palette from 0, and the colours repeat after six: winding
        // 3 takes entry 2, winding 7 takes entry 0 again. A winding of 0 or less also takes entry
        // 0, so the index cannot be negative.
        s.Colour = kPalette[size_t(std::max(c.winding - 1, 0)) % 6];
        // Stops at the shorter of the two lists, so a curve with 10 x values and 8 y values gives
        // 8 points.
        for (size_t k = 0; k < c.x.size() && k < c.y.size(); ++k)
            s.Points.push_back({c.x[k], c.y[k]});
        services_.Chart->AddShape(s);
    }
    services_.Chart->SetAxisTitles(bottom, left);
    services_.Chart->ShowModal();
}

// Hands logic_ the way to show the form and leaves the rest of the edit to it. The callback fills
// the widgets before showing them, since the form still holds the values of the previous use. If
// Modal is set, it takes the place of exec and its answer counts as the result.
bool TXFMRForm::OpenXFMR(TRorazodXFMR& obj)
{
    logic_.Modal = [this](TXfmrDialogLogic&) {
        toWidgets();
        placeBoxes();
        if (Modal)
            return Modal(*this);
        return exec() == QDialog::Accepted;
    };
    return logic_.OpenXFMR(obj);
}

// The form is created at the first transformer edit and then kept, so parent is asked only once,
// while modal and prepare are applied at each edit. ui is held by reference and must outlive the
// registration.
void RegisterXfmrDialog(CompEditors& editors, UiServices& ui, CompDataServices services,
                        std::function<QWidget*()> parent, std::function<void(TXFMRForm&)> prepare,
                        std::function<bool(TXFMRForm&)> modal)
{
    // The shared pointer lets the handler be copied, which a captured unique pointer would
    // prevent, and all copies then use the same form.
    auto form = std::make_shared<std::unique_ptr<TXFMRForm>>();
    editors.Register(ckXfmr, [form, &ui, services, parent, prepare, modal](TRorazodComp& copy) {
        auto* x = dynamic_cast<TRorazodXFMR*>(&copy);
        // A component of another class is reported as not edited, before any form is made.
        if (!x)
            return false;
        if (!*form)
            *form = std::make_unique<TXFMRForm>(ui, services, parent ? parent() : nullptr);
        TXFMRForm& f = **form;
        f.Modal = modal;
        if (prepare)
            prepare(f);
        return f.OpenXFMR(*x);
    });
}

} // namespace rz
