/*
 * Builds the line/cable dialog in code and moves values between its controls and the component
 * being edited. OpenLCC binds the component, loads the controls and runs the window; after that
 * each page is stored when it is left, and a page that fails to store is brought back. What is
 * shown or enabled follows from one pass: readState collects the controls, LccFormRules decides,
 * applyRules carries it out. The flags init_, checking_ and applying_ keep handlers quiet while
 * the code itself sets controls. The buttons hand their work to TLccDialogActions, which calls
 * back into the window through hooks.
 */
#include "linecable/dialogs/gui/LccDataForm.h"
#include "services/gui/HelpContext.h"

#include "editor/gui/UpDownArrows.h"

#include "linecable/dialogs/FittingTables.h"
#include "linecable/dialogs/LccDialogTexts.h"
#include "linecable/dialogs/gui/ILccDataPage.h"
#include "linecable/dialogs/gui/LccDataPage.h"
#include "linecable/dialogs/gui/LccViewForm.h"
#include "linecable/engine/gui/VerifyForms.h"
#include "linecable/fitting/gui/ShowFitForm.h"
#include "linecable/model/LCCComponent.h"
#include "linecable/model/MatrixImport.h"
#include "model/CircuitContext.h"
#include "model/CompEditors.h"
#include "model/ComplexTextFormat.h"
#include "model/ComponentKind.h"
#include "model/ExprHelpers.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>

#include <initializer_list>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace rz {

namespace {

// The phase and cable up-downs stop where their two-character edits do.
constexpr int kMaxUpDown = 99;

// The position in this list is the button id in ModelTypeGrp and the number kept in the section's
// ModelType. Positions 2 to 5 also pick a list in fitTexts_ after subtracting 2, so the order
// cannot change without changing what stored sections mean.
const char* const kModelTypes[] = {"Bergeron", "PI", "JMarti", "Noda", "Semlyen", "ULM"};

// Returns the widget with its own type, so that it can be created, named and assigned to a member
// in one expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QCheckBox* check(const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = named(new QCheckBox(caption), name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// A maxLength of 0 keeps Qt's own limit. Any other limit also cuts texts the code sets, not just
// typed ones.
QLineEdit* edit(const char* name, int maxLength = 0)
{
    auto* e = named(new QLineEdit, name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// The range starts at 1, so a 0 typed into the attached edit moves the arrows to 1.
QSpinBox* upDown(const char* name, int max)
{
    auto* s = named(new QSpinBox, name);
    s->setRange(1, max);
    s->setFixedWidth(48);
    return s;
}

// Enabled is the one flag left, so the cell can be neither edited nor selected; the grey ground
// shows this to the user.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled);
    it->setBackground(QColor(0xF0, 0xF0, 0xF0));
    return it;
}

// A cell that was not given an item has a null pointer in Qt, which reads here as an empty text.
QString cellText(const QTableWidget* g, int row, int col)
{
    const QTableWidgetItem* it = g->item(row, col);
    return it ? it->text() : QString();
}

// Goes down the tree recursively. A null parent makes a top-level node of the tree; below that,
// each node becomes the parent of its children. The Qt constructors attach the node to its parent,
// which then owns it.
void addTreeItems(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<TLccTreeItem>& items)
{
    for (const TLccTreeItem& i : items) {
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, i.Text);
        addTreeItems(node, tree, i.Children);
    }
}

// Angles other than 90, 180 and 270 show the right arrow, which covers 0.
QString arrowOf(int angle)
{
    switch (angle) {
    case 90: return QStringLiteral("\u2191");
    case 180: return QStringLiteral("\u2190");
    case 270: return QStringLiteral("\u2193");
    default: return QStringLiteral("\u2192");
    }
}

} // namespace

// The handlers connect to widgets that build creates, so build has to run first. The window has no
// component until OpenLCC sets op_, and many handlers test for that.
TLCC_DataForm::TLCC_DataForm(UiServices& ui, TComplexTextFormat& complexText, QWidget* parent)
    : QDialog(parent), ui_(ui), complexText_(complexText)
{
    setObjectName(QStringLiteral("LCC_DataForm"));
    setWindowTitle(hdrTitle_);
    SetHelpContext(*this, 20405);
    build();
    connectHandlers();
}

TLCC_DataForm::~TLCC_DataForm() = default;

void TLCC_DataForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // While loading, every panel was shown at some point and the window grew
    // with them; it opens at its designed size, within the screen.
    layout()->invalidate();
    layout()->activate();
    // The minimum size is applied twice because the screen limit may push the size below it. On a
    // free screen area of 900 by 600 with a minimum of 800 by 650, the size goes from 960 by 690
    // to 900 by 600 and ends at 900 by 650.
    QSize fit = QSize(960, 690).expandedTo(minimumSizeHint());
    if (const QScreen* s = screen())
        fit = fit.boundedTo(s->availableGeometry().size()).expandedTo(minimumSizeHint());
    resize(fit);
}

// ---------------------------------------------------------------- building

void TLCC_DataForm::build()
{
    auto* main = new QVBoxLayout(this);
    // The order of the tabs is their page number, which LCC_PageChanging uses to pick what to
    // store and ChangePage to switch. A tab put in between would shift the later ones.
    pages_ = named(new QTabWidget, "LCC_Page");
    pages_->addTab(buildModelPage(), QStringLiteral("&Model"));
    pages_->addTab(buildDataPage(), QStringLiteral("&Data"));
    pages_->addTab(buildNodesPage(), QStringLiteral("&Nodes"));
    main->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    OkBtn = named(new QPushButton(QStringLiteral("&OK")), "OkBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("&Cancel")), "CancelBtn");
    RunBtn = named(new QPushButton(QStringLiteral("Run &Zod")), "RunBtn");
    RunBtn->setToolTip(QStringLiteral("Run Zod for testing"));
    VerifyBtn = named(new QPushButton(QStringLiteral("&Verify")), "VerifyBtn");
    VerifyBtn->setToolTip(QStringLiteral("Model verification in fixed or scanned frequency (<=9 phases)"));
    ViewBtn = named(new QPushButton(QStringLiteral("Vie&w")), "ViewBtn");
    ViewBtn->setToolTip(QStringLiteral("View the cross section"));
    ImportBtn = named(new QPushButton(QStringLiteral("&Import")), "ImportBtn");
    ExportBtn = named(new QPushButton(QStringLiteral("&Export")), "ExportBtn");
    DefinitionBtn = named(new QPushButton(QStringLiteral("&Edit defin.")), "DefinitionBtn");
    DefinitionBtn->setToolTip(QStringLiteral("Modify icon"));
    HelpBtn = named(new QPushButton(QStringLiteral("&Help")), "HelpBtn");
    // Verify, "Edit defin." and Help need what the program hands over.
    for (QPushButton* b : {VerifyBtn, DefinitionBtn, HelpBtn})
        b->setEnabled(false);
    for (QPushButton* b : {OkBtn, CancelBtn, RunBtn, VerifyBtn, ViewBtn, ImportBtn, ExportBtn, DefinitionBtn, HelpBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    OkBtn->setDefault(true);
    main->addLayout(buttons);
}

// Makes the controls without values or connections. LoadAllControls fills them from the section,
// connectHandlers wires them, and applyRules decides which are seen. Controls made without a
// parent get one when their layout is set on a box or page.
QWidget* TLCC_DataForm::buildModelPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);

    // System
    auto* sys = new QGroupBox(QStringLiteral("System"));
    auto* sysL = new QGridLayout(sys);
    SysTypeBox = named(new QComboBox, "SysTypeBox");
    // As wide as its longest entry, the one "Internal calculation" adds
    // included: the column beside it does not move as the entry comes and goes.
    SysTypeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SysTypeBox->setMinimumContentsLength(int(QStringLiteral("Single Core Cable").size()) + 1);
    // The entry index plus 1 is the section's LineCablePipe: Overhead Line is 1, Matrix Import 4.
    // The last entry is the one setSysTypeEntries takes away and puts back, so it has to stay at
    // the end.
    SysTypeBox->addItems({QStringLiteral("Overhead Line"), QStringLiteral("Single Core Cable"),
                          QStringLiteral("Enclosing Pipe"), QStringLiteral("Matrix Import")});
    sysL->addWidget(SysTypeBox, 0, 0, 1, 3);
    sysL->addWidget(new QLabel(QStringLiteral("#Phases:")), 1, 0);
    eNumPhases = edit("eNumPhases", 2);
    eNumPhases->setMaximumWidth(48);
    udPhases = upDown("udPhases", kMaxUpDown);
    sysL->addWidget(AttachUpDown(eNumPhases, udPhases), 1, 1, 1, 2);
    sysL->addWidget(new QLabel(QStringLiteral("#Cables:")), 2, 0);
    eNumCables = edit("eNumCables", 2);
    eNumCables->setMaximumWidth(48);
    UpDown2 = upDown("UpDown2", kMaxUpDown);
    sysL->addWidget(AttachUpDown(eNumCables, UpDown2), 2, 1, 1, 2);
    sysL->addWidget(new QLabel(QStringLiteral("Name:")), 3, 0);
    eObjectName = edit("eObjectName");
    eObjectName->setMaximumWidth(110);
    sysL->addWidget(eObjectName, 3, 1, 1, 2);
    cbTemplate = check("cbTemplate", QStringLiteral("&Template"),
                       QStringLiteral("If checked disables writing to Zod-file. An LCC-section component is used and linked."));
    cbEmbed = check("cbEmbed", QStringLiteral("&Embed in Zod-file"),
                    QStringLiteral("If checked, the model is written directly into the Zod-file, otherwise $INSERT is used"));
    cbInternalCalculation = check("cbInternalCalculation", QStringLiteral("&Internal calculation"),
                                  QStringLiteral("Line or cable parameters calculated by Rorazod"));
    cbSinglePhase = check("cbSinglePhase", QStringLiteral("&Single phase icon"), QStringLiteral("Single phase icon layout"));
    sysL->addWidget(cbTemplate, 4, 0, 1, 3);
    sysL->addWidget(cbEmbed, 5, 0, 1, 3);
    sysL->addWidget(cbInternalCalculation, 6, 0, 1, 3);
    sysL->addWidget(cbSinglePhase, 7, 0, 1, 3);
    grid->addWidget(sys, 0, 0);

    // Options
    auto* opt = new QGroupBox(QStringLiteral("Options"));
    auto* optL = new QGridLayout(opt);
    AutoBox = check("AutoBox", QStringLiteral("&Auto bundling"),
                    QStringLiteral("Enables input of the number of conductors per phase "));
    SkinBox = check("SkinBox", QStringLiteral("S&kin effect"),
                    QStringLiteral("The internal impedance is calculated from the conductor geometry"));
    SegBox = check("SegBox", QStringLiteral("&Segmented ground"), QStringLiteral("No current flows in ground wires"));
    RealBox = check("RealBox", QStringLiteral("&Real transf. matrix"), QStringLiteral("Check this for transient simulations"));
    TransBox = check("TransBox", QStringLiteral("Tra&nspose"), QStringLiteral("Transposition of conductors"));
    Trans2Box = check("Trans2Box", QStringLiteral("individual circuits"),
                      QStringLiteral("Transpose conductor 1-3 and 4-6 separately"));
    AddGBox = check("AddGBox", QStringLiteral("Add G [&S/m]"), QStringLiteral("Enables additional conductances"));
    AddCBox = check("AddCBox", QStringLiteral("Add C [&F/m]"), QStringLiteral("Enables additional capacitances"));
    OutputBox = check("OutputBox", QStringLiteral("Matri&x output"), QStringLiteral("Prints Z and Y matrices to thr LIS-file"));
    SnakingBox = check("SnakingBox", QStringLiteral("S&naking"), QStringLiteral("Transposition of the cables"));
    cbCableConstants = check("cbCableConstants", QStringLiteral("&Cable Constants"),
                             QStringLiteral("Different parameter calculation routine in Zod. Enables grounding schemes, "
                                            "disables additional C and G."));
    // Fills the columns downwards, six boxes each. AutoBox to Trans2Box take column 0; AddGBox,
    // with r at 6, starts column 1 at row 0.
    int r = 0;
    for (QCheckBox* b : {AutoBox, SkinBox, SegBox, RealBox, TransBox, Trans2Box, AddGBox, AddCBox, OutputBox, SnakingBox,
                         cbCableConstants}) {
        optL->addWidget(b, r % 6, r / 6);
        ++r;
    }
    auto* units = named(new QGroupBox(QStringLiteral("Units")), "UnitsGrp");
    auto* unitsL = new QVBoxLayout(units);
    // Id 0 is metric and 1 English. The readers test for an id other than 1, so a group without a
    // checked button, whose id is -1, counts as metric.
    UnitsGrp = new QButtonGroup(this);
    auto* metric = named(new QRadioButton(QStringLiteral("&Metric")), "UnitsMetric");
    auto* english = named(new QRadioButton(QStringLiteral("&English")), "UnitsEnglish");
    UnitsGrp->addButton(metric, 0);
    UnitsGrp->addButton(english, 1);
    unitsL->addWidget(metric);
    unitsL->addWidget(english);
    optL->addWidget(units, 0, 2, 3, 1);
    LocGrpBox = named(new QGroupBox(QStringLiteral("Cables in")), "LocGrp");
    auto* locL = new QVBoxLayout(LocGrpBox);
    // The ids 0 air, 1 surface and 2 ground run against the section's InAirGrnd, which is 1 minus
    // the id: 1, 0 and -1.
    LocGrp = new QButtonGroup(this);
    const char* locNames[] = {"LocAir", "LocSurface", "LocGround"};
    const QString locCaptions[] = {QStringLiteral("&Air"), QStringLiteral("S&urface"), QStringLiteral("&Ground")};
    for (int i = 0; i < 3; ++i) {
        auto* b = named(new QRadioButton(locCaptions[i]), locNames[i]);
        LocGrp->addButton(b, i);
        locL->addWidget(b);
    }
    optL->addWidget(LocGrpBox, 3, 2, 3, 1);
    grid->addWidget(opt, 0, 1, 1, 2);

    // Standard data
    auto* std = new QGroupBox(QStringLiteral("Standard data"));
    auto* stdL = new QGridLayout(std);
    SRhoLabel = named(new QLabel(QStringLiteral("R&ho [ohm*m]")), "SRhoLabel");
    FreqLabel = named(new QLabel(QStringLiteral("Fre&q. init [Hz)")), "FreqLabel");
    LengthLabel = named(new QLabel(QStringLiteral("&Length [m]")), "LengthLabel");
    SRhoEdit = edit("SRhoEdit");
    FreqEdit = edit("FreqEdit");
    LengthEdit = edit("LengthEdit");
    // The buddy makes the letter marked with & in the label's text move the focus to the edit.
    SRhoLabel->setBuddy(SRhoEdit);
    FreqLabel->setBuddy(FreqEdit);
    LengthLabel->setBuddy(LengthEdit);
    for (QLineEdit* e : {SRhoEdit, FreqEdit, LengthEdit})
        e->setMaximumWidth(100);
    stdL->addWidget(SRhoLabel, 0, 0);
    stdL->addWidget(SRhoEdit, 0, 1);
    stdL->addWidget(FreqLabel, 1, 0);
    stdL->addWidget(FreqEdit, 1, 1);
    stdL->addWidget(LengthLabel, 2, 0);
    stdL->addWidget(LengthEdit, 2, 1);
    cbLengthInIcon = check("cbLengthInIcon", QStringLiteral("Set length in icon"));
    stdL->addWidget(cbLengthInIcon, 3, 0, 1, 2);
    gbMoM = named(new QGroupBox(QStringLiteral("Ground")), "gbMoM");
    auto* momL = new QVBoxLayout(gbMoM);
    cbPollaczek = check("cbPollaczek", QStringLiteral("Pollaczek"),
                        QStringLiteral("Calculation of ground return by numerical Pollaczek integrals"));
    cbGroundCap = check("cbGroundCap", QStringLiteral("Ground cap."),
                        QString::fromUtf8("Admittance in ground Yg= 1/Zg*(1+\u03c3/(j\u03c9\u03f5\u2080))"));
    momL->addWidget(cbPollaczek);
    momL->addWidget(cbGroundCap);
    stdL->addWidget(gbMoM, 4, 0, 1, 2);
    grid->addWidget(std, 0, 3);

    // Model
    ModelTypeBox = named(new QGroupBox(QStringLiteral(" Type ")), "ModelTypeGrp");
    auto* typeL = new QVBoxLayout(ModelTypeBox);
    ModelTypeGrp = new QButtonGroup(this);
    // The id is the position in kModelTypes, and the object name joins the two, as in
    // "ModelTypeJMarti".
    for (int i = 0; i < 6; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(kModelTypes[i]));
        b->setObjectName(QStringLiteral("ModelType") + QString::fromLatin1(kModelTypes[i]));
        ModelTypeGrp->addButton(b, i);
        typeL->addWidget(b);
    }
    grid->addWidget(ModelTypeBox, 1, 0);

    ModelDataGrp = named(new QGroupBox(QStringLiteral("Model")), "ModelDataGrp");
    // The model kinds' panels take turns in one place, of the room of the
    // largest: the group and what lies below it stay where they are as the
    // kind changes.
    auto* mdL = new QGridLayout(ModelDataGrp);
    Bergeron_CP = named(new QGroupBox(QStringLiteral("Modal impedance calculation")), "Bergeron_CP");
    auto* bcL = new QVBoxLayout(Bergeron_CP);
    // The choice has no field of its own: for model type 0 it is kept in IRSEP, the field that
    // holds the sheath/armour box for the other types.
    BergeronChoice = new QButtonGroup(this);
    auto* b0 = new QRadioButton(QStringLiteral("sqrt(Im{Z}/Im{Y])"));
    auto* b1 = new QRadioButton(QStringLiteral("Re{sqrt(Z/Y)}"));
    BergeronChoice->addButton(b0, 0);
    BergeronChoice->addButton(b1, 1);
    bcL->addWidget(b0);
    bcL->addWidget(b1);
    mdL->addWidget(Bergeron_CP, 0, 0, Qt::AlignTop);

    Pi_CCPanel = named(new QWidget, "Pi_CCPanel");
    auto* piL = new QGridLayout(Pi_CCPanel);
    piHomogenous = check("piHomogenous", QStringLiteral("Homogenous"));
    piNCROS = check("piNCROS", QStringLiteral("Cross bonded"));
    piIRSEP = check("piIRSEP", QStringLiteral("Short circuit sheath/armour"));
    piL->addWidget(piHomogenous, 0, 0, 1, 2);
    piL->addWidget(piNCROS, 1, 0, 1, 2);
    piL->addWidget(piIRSEP, 2, 0, 1, 2);
    piL->addWidget(new QLabel(QStringLiteral("Num sections")), 3, 0);
    ePiNPAIS = edit("ePiNPAIS", 2);
    ePiNPAIS->setMaximumWidth(48);
    UpDown3 = upDown("UpDown3", 16);
    piL->addWidget(AttachUpDown(ePiNPAIS, UpDown3), 3, 1);
    piLabel2 = named(new QLabel(QStringLiteral("RSG [ohm]")), "piLabel2");
    piRSG = edit("piRSG");
    piL->addWidget(piLabel2, 4, 0);
    piL->addWidget(piRSG, 4, 1);
    mdL->addWidget(Pi_CCPanel, 0, 0, Qt::AlignTop);
    Pi_LinePanel = named(new QWidget, "Pi_LinePanel");
    auto* plL = new QVBoxLayout(Pi_LinePanel);
    plL->addWidget(new QLabel(QStringLiteral("Nominal PI model of the line")));
    mdL->addWidget(Pi_LinePanel, 0, 0, Qt::AlignTop);

    FreqDep_Panel = named(new QWidget, "FreqDep_Panel");
    auto* fdL = new QGridLayout(FreqDep_Panel);
    FreqMatrixLabel = named(new QLabel(QStringLiteral("Freq. &matrix [Hz]")), "FreqMatrixLabel");
    FreqSSLabel = named(new QLabel(QStringLiteral("Freq. &SS [Hz]")), "FreqSSLabel");
    FreqMatrixEdit = edit("FreqMatrixEdit");
    FreqSSEdit = edit("FreqSSEdit");
    DecadesEdit = edit("DecadesEdit");
    PtsDecEdit = edit("PtsDecEdit");
    for (QLineEdit* e : {FreqMatrixEdit, FreqSSEdit, DecadesEdit, PtsDecEdit})
        e->setMaximumWidth(90);
    fdL->addWidget(FreqMatrixLabel, 0, 0);
    fdL->addWidget(FreqMatrixEdit, 0, 1);
    fdL->addWidget(FreqSSLabel, 1, 0);
    fdL->addWidget(FreqSSEdit, 1, 1);
    FreqMatrixLabel->setBuddy(FreqMatrixEdit);
    FreqSSLabel->setBuddy(FreqSSEdit);
    auto* decades = new QLabel(QStringLiteral("&Decades"));
    decades->setBuddy(DecadesEdit);
    auto* points = new QLabel(QStringLiteral("&Points/Dec"));
    points->setBuddy(PtsDecEdit);
    fdL->addWidget(decades, 2, 0);
    fdL->addWidget(DecadesEdit, 2, 1);
    fdL->addWidget(points, 3, 0);
    fdL->addWidget(PtsDecEdit, 3, 1);
    DefFittingBox = check("DefFittingBox", QStringLiteral("&Use default fitting"));
    fdL->addWidget(DefFittingBox, 4, 0, 1, 2);
    FittingGrp = named(new QGroupBox(QStringLiteral("Fitting")), "FittingGrp");
    auto* fgL = new QVBoxLayout(FittingGrp);
    // Starts without rows; ModelTypeClick sets their count for the model type and makes NAME and
    // DEFAULT fixed, so VALUE is the column that can be edited.
    FittingGrid = named(new QTableWidget(0, 3), "FittingGrid");
    FittingGrid->setHorizontalHeaderLabels({QStringLiteral("NAME"), QStringLiteral("DEFAULT"), QStringLiteral("VALUE")});
    FittingGrid->verticalHeader()->setVisible(false);
    FittingGrid->verticalHeader()->setDefaultSectionSize(20);
    FittingGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fgL->addWidget(FittingGrid);
    fdL->addWidget(FittingGrp, 0, 2, 6, 1);
    fdL->setColumnStretch(2, 1);
    mdL->addWidget(FreqDep_Panel, 0, 0, Qt::AlignTop);
    grid->addWidget(ModelDataGrp, 1, 1, 1, 3);

    // Printed output
    auto* outBox = new QGroupBox(QStringLiteral("Output"));
    auto* outL = new QGridLayout(outBox);
    cbStandAlone = check("cbStandAlone", QStringLiteral("Printed output"));
    cbICAP = check("cbICAP", QString::fromUtf8("\u03c9[C] print out"));
    outL->addWidget(cbStandAlone, 0, 0);
    outL->addWidget(cbICAP, 0, 1);
    rgIZPR = named(new QGroupBox(QStringLiteral("Output Z")), "rgIZPR");
    rgICPR = named(new QGroupBox(QStringLiteral("Output C")), "rgICPR");
    const QString zNames[] = {"[Z]", "[Ze]", "[Zs]", "[Z]-1", "[Ze]-1", "[Zs]-1"};
    const QString cNames[] = {"[C]-1", "[Ce]-1", "[Cs]-1", "[C]", "[Ce]", "[Cs]"};
    auto* zL = new QGridLayout(rgIZPR);
    auto* cL = new QGridLayout(rgICPR);
    // Two rows of three boxes. The position i also selects the bit in IZPR and ICPR, 32 shifted
    // right by i, so the captions must keep the order of the bits.
    for (int i = 0; i < 6; ++i) {
        izpr_[size_t(i)] = new QCheckBox(zNames[i]);
        izpr_[size_t(i)]->setObjectName(QStringLiteral("rgIZPR%1").arg(i + 1));
        icpr_[size_t(i)] = new QCheckBox(cNames[i]);
        icpr_[size_t(i)]->setObjectName(QStringLiteral("rgICPR%1").arg(i + 1));
        zL->addWidget(izpr_[size_t(i)], i / 3, i % 3);
        cL->addWidget(icpr_[size_t(i)], i / 3, i % 3);
    }
    outL->addWidget(rgIZPR, 1, 0);
    outL->addWidget(rgICPR, 1, 1);
    grid->addWidget(outBox, 2, 0, 1, 2);

    // Import panel
    ImportPanel = named(new QGroupBox(QStringLiteral("Matrix import")), "ImportPanel");
    auto* ipL = new QGridLayout(ImportPanel);
    sbMatrixImport = named(new QPushButton(QStringLiteral("Import")), "sbMatrixImport");
    cbMatrixData = named(new QComboBox, "cbMatrixData");
    // The index is cast to TMatrixPhaseChoice when a file is imported, so these entries must stay
    // in the order of that type's values.
    cbMatrixData->addItems(
        {QStringLiteral("From file"), QStringLiteral("From model - ignore"), QStringLiteral("From model - reduce")});
    cbMatrixData->setMaximumWidth(150);
    mMatrixZY = named(new QPlainTextEdit, "mMatrixZY");
    mMatrixZY->setReadOnly(true);
    mMatrixZY->setPlainText(QStringLiteral("Z @ [ ]\nY @ C"));
    mMatrixZY->setMaximumHeight(60);
    ipL->addWidget(sbMatrixImport, 0, 0);
    ipL->addWidget(new QLabel(QStringLiteral("#Phases")), 1, 0);
    ipL->addWidget(cbMatrixData, 1, 1);
    ipL->addWidget(mMatrixZY, 2, 0, 1, 2);
    grid->addWidget(ImportPanel, 2, 2);

    // Component
    auto* comp = new QGroupBox(QStringLiteral("Component"));
    auto* compL = new QGridLayout(comp);
    cbHide = check("cbHide", QStringLiteral("Hide"));
    eHide = edit("eHide");
    eHide->setToolTip(QStringLiteral("Specify a name to hide the component via Variables"));
    CommentEdit = edit("CommentEdit", 78);
    LabelEdit = edit("LabelEdit");
    OrderEdit = edit("OrderEdit");
    // Has no text here; CapAngleBtnClick sets the arrow, the first time while the window is being
    // loaded.
    CapAngleBtn = named(new QPushButton, "CapAngleBtn");
    CapAngleBtn->setFixedWidth(28);
    for (QLineEdit* e : {CommentEdit, LabelEdit, OrderEdit, eHide})
        e->setMaximumWidth(130);
    compL->addWidget(new QLabel(QStringLiteral("Comment:")), 0, 0);
    compL->addWidget(CommentEdit, 0, 1, 1, 3);
    compL->addWidget(new QLabel(QStringLiteral("Label:")), 1, 0);
    compL->addWidget(LabelEdit, 1, 1);
    compL->addWidget(CapAngleBtn, 1, 2);
    compL->addWidget(new QLabel(QStringLiteral("Order:")), 2, 0);
    compL->addWidget(OrderEdit, 2, 1);
    compL->addWidget(cbHide, 3, 0);
    compL->addWidget(eHide, 3, 1);
    grid->addWidget(comp, 2, 3);

    auto* content = named(new QGroupBox(QStringLiteral("Object content")), "GroupBox2");
    auto* cntL = new QVBoxLayout(content);
    LCCTreeView = named(new QTreeWidget, "LCCTreeView");
    LCCTreeView->setHeaderHidden(true);
    LCCTreeView->setIndentation(12);
    LCCTreeView->setMinimumWidth(120);
    cntL->addWidget(LCCTreeView);
    grid->addWidget(content, 0, 4, 3, 1);
    grid->setColumnStretch(4, 1);
    return page;
}

// Puts two alternatives on one tab: the conductor page and the panel with the imported matrices.
// applyRules shows one and hides the other. The conductor page is reached through ILccDataPage;
// code that needs its grids casts to TLccDataPage and copes with a failed cast.
QWidget* TLCC_DataForm::buildDataPage()
{
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    dataPage_ = MakeLccDataPage(page);
    l->addWidget(dataPage_->Widget(), 1);
    // "# cables" changed on the Data page: the Model page shows the same
    // count without reloading the page (its edits are stored on leaving).
    if (auto* dp = qobject_cast<TLccDataPage*>(dataPage_->Widget()))
        connect(dp, &TLccDataPage::CableCountChanged, this, [this](int n) {
            // Without the blocks the new text would run eNumCablesChange, which may load the Data
            // page again in the middle of the user's editing there.
            const QSignalBlocker blockEdit(eNumCables);
            const QSignalBlocker blockUpDown(UpDown2);
            eNumCables->setText(QString::number(n));
            UpDown2->setValue(n);
        });

    ImportDataPanel = named(new QWidget, "ImportDataPanel");
    auto* il = new QGridLayout(ImportDataPanel);
    il->addWidget(new QLabel(QStringLiteral("Frequency:")), 0, 0);
    // Shows whole frequencies: no length limit (the designed two characters
    // would cut them, as Qt applies it to set texts too).
    eMatrixFreq = edit("eMatrixFreq");
    eMatrixFreq->setText(QStringLiteral("1"));
    eMatrixFreq->setReadOnly(true);
    udMatrixFreq = named(new QSpinBox, "udMatrixFreq");
    // A wide range for the arrows; the real end is the number of frequencies, which
    // udMatrixFreqChangingEx checks at each step.
    udMatrixFreq->setRange(0, 4096);
    udMatrixFreq->setFixedWidth(60);
    cbMatrixSelect = named(new QComboBox, "cbMatrixSelect");
    cbMatrixSelect->addItems({QStringLiteral("Z-matrix"), QStringLiteral("Y-matrix")});
    il->addWidget(AttachUpDown(eMatrixFreq, udMatrixFreq), 0, 1, 1, 2);
    il->addWidget(cbMatrixSelect, 0, 3);
    il->setColumnStretch(4, 1);
    sgMatrixValues = named(new QTableWidget, "sgMatrixValues");
    sgMatrixValues->horizontalHeader()->setVisible(false);
    sgMatrixValues->verticalHeader()->setVisible(false);
    sgMatrixValues->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    il->addWidget(sgMatrixValues, 1, 0, 1, 5);
    l->addWidget(ImportDataPanel, 1);
    return page;
}

// Builds two grids filled from the component: NodeGrid lists its nodes, where the names can be
// edited, and ConductorGrid the conductor number of each phase. StoreNodePage reads the second one
// back, StoreNodeNames the first.
QWidget* TLCC_DataForm::buildNodesPage()
{
    auto* page = new QWidget;
    auto* l = new QGridLayout(page);
    auto* nodes = new QGroupBox(QStringLiteral("Node data"));
    auto* nl = new QVBoxLayout(nodes);
    NodeGrid = named(new QTableWidget(0, 3), "NodeGrid");
    NodeGrid->setHorizontalHeaderLabels({QStringLiteral("NODE"), QStringLiteral("PHASE"), QStringLiteral("NAME")});
    NodeGrid->verticalHeader()->setVisible(false);
    NodeGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    nl->addWidget(NodeGrid);
    l->addWidget(nodes, 0, 0);
    auto* cond = new QGroupBox(QStringLiteral("Assign conductor numbers to nodes"));
    auto* cl = new QVBoxLayout(cond);
    ConductorGrid = named(new QTableWidget(0, 2), "ConductorGrid");
    ConductorGrid->setHorizontalHeaderLabels({QStringLiteral("Node"), QStringLiteral("Conductor")});
    ConductorGrid->verticalHeader()->setVisible(false);
    ConductorGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cl->addWidget(ConductorGrid);
    cl->addWidget(new QLabel(QStringLiteral("Only recommended for experienced users")));
    cl->addWidget(new QLabel(QStringLiteral("Be aware of implications for transpositions")));
    l->addWidget(cond, 0, 1);
    return page;
}

void TLCC_DataForm::connectHandlers()
{
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(); });
    connect(VerifyBtn, &QPushButton::clicked, this, [this] { VerifyBtnClick(); });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(DefinitionBtn, &QPushButton::clicked, this, [this] { DefinitionBtnClick(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    // Qt reports the change when the new tab is already current, so the old page is stored late
    // and a refusal has to switch back. lastPage_ is the page whose contents still have to be
    // stored.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == lastPage_)
            return;
        if (!LCC_PageChanging(lastPage_)) {
            // Without the block, switching back would arrive here as one more page change.
            const QSignalBlocker block(pages_);
            pages_->setCurrentIndex(lastPage_);
            return;
        }
        // Set before LCC_PageChange moves the focus, so that a further change starts from the new
        // page.
        lastPage_ = page;
        LCC_PageChange();
    });
    // The activated signal comes from the user's choice, not from setCurrentIndex, so applyRules
    // can set the entry without starting this handler.
    connect(SysTypeBox, &QComboBox::activated, this, [this](int) { SysTypeBoxSelect(); });
    // The Data page's conductor columns follow "Skin effect" and the units
    // at once, not only when the dialog is opened again.
    const auto modelSettings = [this] {
        if (!checking_ && op_)
            dataPage_->ModelSettingsChanged(SkinBox->isChecked(), UnitsGrp->checkedId() != 1);
    };
    connect(SkinBox, &QCheckBox::toggled, this, modelSettings);
    // idToggled comes for the button that goes off as well as the one that goes on, so a change of
    // units reaches the page twice; the page has to bear the repeated call.
    connect(UnitsGrp, &QButtonGroup::idToggled, this, modelSettings);
    // Edit and arrows follow each other. The block stops the arrows from writing back while the
    // user types: they are held to 1 to 99, so a typed 0 would otherwise turn into 1 under the
    // cursor. A text that is no number leaves the arrows where they are, yet eNumPhasesChange
    // still runs.
    connect(eNumPhases, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (ok) {
            const QSignalBlocker block(udPhases);
            udPhases->setValue(n);
        }
        eNumPhasesChange();
    });
    // The comparison leaves the edit alone when it already reads as this number, so a text such as
    // "03" is not rewritten to "3".
    connect(udPhases, &QSpinBox::valueChanged, this, [this](int v) {
        if (EditNumber(eNumPhases->text(), -1) != v)
            eNumPhases->setText(QString::number(v));
    });
    // Same pairing as for the phases, with eNumCablesChange as the follower. It extends the cable
    // list at once but leaves shortening it to StoreModelPage.
    connect(eNumCables, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (ok) {
            const QSignalBlocker block(UpDown2);
            UpDown2->setValue(n);
        }
        eNumCablesChange();
    });
    connect(UpDown2, &QSpinBox::valueChanged, this, [this](int v) {
        if (EditNumber(eNumCables->text(), -1) != v)
            eNumCables->setText(QString::number(v));
    });
    connect(ePiNPAIS, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        if (ok) {
            const QSignalBlocker block(UpDown3);
            UpDown3->setValue(n);
        }
    });
    connect(UpDown3, &QSpinBox::valueChanged, this,
            [this](int v) { ePiNPAIS->setText(QString::number(v)); });
    // idClicked is not sent for setChecked from code, which is why LoadAllControls calls
    // ModelTypeClick itself after checking the button.
    connect(ModelTypeGrp, &QButtonGroup::idClicked, this, [this](int) { ModelTypeClick(); });
    connect(cbInternalCalculation, &QCheckBox::clicked, this, [this] { cbInternalCalcClick(); });
    // The small controls the rules show and hide keep their room, so that
    // the boxes beside them do not move under the mouse as one is clicked.
    for (QWidget* w : std::initializer_list<QWidget*>{SnakingBox, AddGBox, AddCBox, RunBtn, cbPollaczek, cbGroundCap,
                                                      FreqSSLabel, FreqSSEdit, Trans2Box, cbEmbed, eHide, gbMoM,
                                                      ModelDataGrp, Bergeron_CP, Pi_CCPanel, Pi_LinePanel,
                                                      FreqDep_Panel, FittingGrp, piIRSEP, piRSG, piLabel2, rgIZPR,
                                                      rgICPR, ImportPanel}) {
        QSizePolicy keep = w->sizePolicy();
        // A hidden widget normally gives its room back to the layout; this keeps it reserved.
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
    }
    // Written at once rather than on leaving the page, because applyRules sets the button again
    // from InAirGrnd. If the section still held the old value, the next rule pass would undo the
    // click.
    connect(LocGrp, &QButtonGroup::idClicked, this, [this](int id) {
        if (op_ && !applying_)
            op_->LCCData.InAirGrnd = int8_t(1 - id);
    });
    // These boxes feed readState, so a click runs the rules again. The clicked signal is used
    // since setChecked does not send it, and loading the controls does not start a pass for each
    // box.
    for (QCheckBox* b : {cbCableConstants, TransBox, AddGBox, AddCBox, DefFittingBox, AutoBox, SkinBox, cbTemplate, cbHide,
                         piHomogenous, piNCROS, cbStandAlone})
        connect(b, &QCheckBox::clicked, this, [this] { applyRules(); });
    connect(UnitsGrp, &QButtonGroup::idClicked, this, [this](int) { applyRules(); });
    connect(CapAngleBtn, &QPushButton::clicked, this, [this] { CapAngleBtnClick(); });
    connect(sbMatrixImport, &QPushButton::clicked, this, [this] { sbMatrixImportClick(); });
    // Unlike activated, this signal also comes when code changes the index, hence the test of
    // checking_.
    connect(cbMatrixSelect, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!checking_)
            cbMatrixSelectChange();
    });
    connect(udMatrixFreq, &QSpinBox::valueChanged, this, [this](int v) { udMatrixFreqChangingEx(v); });
}

// ---------------------------------------------------------------- opening

bool TLCC_DataForm::OpenLCC(TRorazodLCC& copy, TRorazodLCC* original)
{
    // The window works directly on this copy: pages and some handlers write into it before OK is
    // pressed. The return value tells the caller whether the edit was accepted.
    op_ = &copy;
    TRorazodLCC* xo = original;
    if (!xo) {
        // Without an original, a clone taken before anything is changed stands in for it.
        // snapshot_ keeps it alive, as xo is a bare pointer into it.
        snapshot_ = copy.Clone();
        xo = dynamic_cast<TRorazodLCC*>(snapshot_.get());
        if (!xo)
            return false;
    }
    actions_ = std::make_unique<TLccDialogActions>(copy, *xo);
    actions_->LineCablesFolder = LineCablesDir;
    // The hooks are set on actions_, so it has to exist by now. They are set again for each
    // opening because actions_ is new each time.
    setActionHooks();
    enableActionButtons();
    TLCCData& d = op_->LCCData;
    const CircuitContext* circuit = op_->Context();
    path_ = circuit ? circuit->ResultDir() : QString();
    setWindowTitle(hdrTitle_ + QStringLiteral(": ") + op_->Id.trimmed());
    // Each of the model types 2 to 5 gets a list of its default texts, at index type minus 2. For
    // a component that was opened before, fittingTextsFromSection then replaces the list of its
    // current type with the stored values.
    for (int m = 2; m <= 5; ++m) {
        QStringList& texts = fitTexts_[size_t(m - 2)];
        texts.clear();
        for (const TFitDef& def : FittingDefs(TLccModelType(m)))
            texts << QString::fromLatin1(def.Default);
    }
    // A component not opened before starts from a cleared section with three conductor rows and
    // one cable, so both kinds of system have data to show. Otherwise the section is taken as it
    // is.
    if (op_->Unopened) {
        op_->Id.clear();
        setWindowTitle(hdrTitle_);
        d.Clear();
        // Three phases side by side, each row 2 to the right of the one
        // before as Add places them: rows on one spot are one conductor.
        d.Lines.emplace_back(uint8_t(1));
        for (uint8_t ph = 2; ph <= 3; ++ph) {
            // A copy, not a reference: emplace_back may move the rows to new memory, and a
            // reference to the last one would then be left dangling.
            const TLine before = d.Lines.back();
            d.Lines.emplace_back(ph, before, d.Vars());
        }
        d.Cables.emplace_back();
    } else {
        fittingTextsFromSection();
    }
    // Holds back eNumPhasesChange until LCC_DataFormShow clears the flag and decides itself how
    // the grids are filled.
    init_ = true;
    FillObjectTree();
    LCC_DataFormShow();
    bool ok = false;
    // A handler given by the caller runs the window in place of exec, for instance to work its
    // controls without a user. Its result is used in the same way.
    if (Modal)
        ok = Modal(*this);
    else
        ok = exec() == QDialog::Accepted;
    // actions_ was built on the snapshot's object, so it goes first. With op_ null afterwards,
    // handlers that test it do nothing.
    actions_.reset();
    snapshot_.reset();
    op_ = nullptr;
    return ok;
}

// Overwrites the defaults of the section's own model type with its stored numbers. FittingData is
// used from index 1, so text 0 comes from slot 1. Types 0 and 1 have no list and return early;
// without that the index would be negative.
void TLCC_DataForm::fittingTextsFromSection()
{
    const TLCCData& d = op_->LCCData;
    if (d.ModelType < 2 || d.ModelType > 5)
        return;
    QStringList& texts = fitTexts_[size_t(d.ModelType - 2)];
    for (int i = 0; i < texts.size() && i + 1 < int(d.FittingData.size()); ++i)
        texts[i] = FormatGeneral(d.FittingData[size_t(i + 1)]);
}

void TLCC_DataForm::LCC_DataFormShow()
{
    const TLCCData& d = op_->LCCData;
    // While this is set, changes made by the code do not store pages, rearrange nodes or add
    // cables. It is cleared once the controls match the section.
    checking_ = true;
    init_ = false;
    // Setting the same text sends no textChanged, so the grids would stay unfilled; the handler is
    // then called directly. With a different count, setText brings the call.
    if (EditNumber(eNumPhases->text(), 1) == d.NumPhases)
        eNumPhasesChange();
    else
        eNumPhases->setText(QString::number(d.NumPhases));
    LoadAllControls();
    checking_ = false;
    verifyData_.SetCount(d.NumPhases);
    verifyData_.Kind = 0;
    // Puts three consecutive phases into one circuit: 1 to 3 give (i - 1) / 3 + 1 = 1, phase 4
    // gives 2.
    for (int i = 1; i <= d.NumPhases; ++i)
        verifyData_.SetCircuit(i, uint8_t((i - 1) / 3 + 1));
    verifyData_.MinFreq = 1.0;
    verifyData_.MaxFreq = 100.0;
    verifyData_.PtsDec = 10;
    verifyData_.PowFreq = SysFreq;
    {
        // The switch to the first tab must not run the page handler, which would store a page that
        // nobody has edited. lastPage_ is set by hand for the same reason.
        const QSignalBlocker block(pages_);
        pages_->setCurrentIndex(ModelPage);
    }
    lastPage_ = ModelPage;
    if (op_->MatrixData.ZMatrices.Count() > 0)
        ShowMatrixValues(0);
    // The click below adds a quarter turn, so it is taken off first and the angle ends where it
    // was while the button gets its arrow. From 90: (90 + 270) % 360 = 0, and the click makes 90
    // again. From 0: 270, then 0.
    op_->CapAngl = int16_t((op_->CapAngl + 270) % 360);
    CapAngleBtnClick();
}

// Copies the component into the controls with the rules held back by applying_, then runs them at
// the end over the full set. Passes in between would decide from a mix of old and new settings.
// StoreModelPage is the way back for most of the fields, so an encoding changed here has to change
// there too.
void TLCC_DataForm::LoadAllControls()
{
    const TLCCData& d = op_->LCCData;
    applying_ = true;
    // All four entries have to be there before the selection, or index 3 could not be chosen.
    setSysTypeEntries(4);
    SysTypeBox->setCurrentIndex(std::clamp(int(d.LineCablePipe) - 1, 0, 3));
    eObjectName->setText(op_->Id.trimmed());
    cbTemplate->setChecked(op_->Template);
    AutoBox->setChecked(d.AutoBundle);
    SkinBox->setChecked(d.SkinEffect);
    SegBox->setChecked(d.SegmGrnd);
    RealBox->setChecked(d.RealMtrx);
    UnitsGrp->button(d.MetricUnit ? 0 : 1)->setChecked(true);
    // Transposed holds 0 for none, 1 for transposed and 2 for individual circuits. Snaking shows
    // the same field for cables, so both views are set and the rules decide which is seen.
    TransBox->setChecked(d.Transposed != 0);
    Trans2Box->setChecked(d.Transposed > 1);
    SnakingBox->setChecked(d.Transposed != 0);
    eNumCables->setText(QString::number(d.CableCount()));
    // Turns InAirGrnd 1, 0, -1 into the ids 0, 1, 2; the clamp keeps other values on an existing
    // button.
    if (QAbstractButton* b = LocGrp->button(std::clamp(1 - int(d.InAirGrnd), 0, 2)))
        b->setChecked(true);
    // ExtraCG adds 1 for C and 2 for G, so 3 means both: G is on for 2 and 3, C for 1 and 3.
    AddGBox->setChecked(d.ExtraCG > 1);
    AddCBox->setChecked(d.ExtraCG == 1 || d.ExtraCG == 3);
    OutputBox->setChecked(d.MatrixOutput);
    cbCableConstants->setChecked(d.CableConstant);
    cbPollaczek->setChecked(d.GroundOptions & 1);
    cbGroundCap->setChecked(d.GroundOptions & 2);
    // The data numbers are 1 length, 2 frequency and 3 ground resistivity; StoreModelPage uses the
    // same ones.
    SRhoEdit->setText(op_->GetDataText(3));
    FreqEdit->setText(op_->GetDataText(2));
    LengthEdit->setText(op_->GetDataText(1));
    cbLengthInIcon->setChecked(op_->LengthInIcon);
    cbSinglePhase->setChecked(op_->SinglePhaseIcon);
    cbEmbed->setChecked(op_->Embed);
    cbInternalCalculation->setChecked(op_->InternalLCC);
    if (QAbstractButton* b = ModelTypeGrp->button(std::clamp(int(d.ModelType), 0, 5)))
        b->setChecked(true);
    // Reads the same IRSEP as the sheath/armour box further down. The model type decides which of
    // the two controls is written back.
    BergeronChoice->button(d.IRSEP > 0 ? 1 : 0)->setChecked(true);
    FreqMatrixEdit->setText(d.FreqMatrix.GetText());
    FreqSSEdit->setText(d.FreqSS.GetText());
    DecadesEdit->setText(QString::number(d.IDEC));
    PtsDecEdit->setText(QString::number(d.IPNT));
    DefFittingBox->setChecked(d.DefFitting);
    cbStandAlone->setChecked(d.StandAlone);
    cbICAP->setChecked(!d.NoICAP);
    // The first box has bit 32 and the last bit 1. A value of 33 checks "[Z]" and "[Zs]-1" in the
    // Z group.
    for (int i = 0; i < 6; ++i) {
        izpr_[size_t(i)]->setChecked(d.IZPR & (32 >> i));
        icpr_[size_t(i)]->setChecked(d.ICPR & (32 >> i));
    }
    piHomogenous->setChecked(d.Homogenous);
    piNCROS->setChecked(d.NCROS);
    piIRSEP->setChecked(d.IRSEP != 0);
    ePiNPAIS->setText(QString::number(std::max<int>(d.NPAIS, 1)));
    piRSG->setText(d.RSG.GetText());
    bool hidden = false;
    QString hideName;
    op_->HiddenToControls(hidden, hideName);
    cbHide->setChecked(hidden);
    eHide->setText(hideName);
    CommentEdit->setText(op_->Comment);
    LabelEdit->setText(op_->Caption);
    OrderEdit->setText(QString::number(op_->Order));
    // Loaded while applying_ is still set, so the page can fill its own controls without starting
    // a rule pass here.
    dataPage_->Load(*op_, SysTypeBox->currentIndex());
    applying_ = false;
    // The rules settle the system-type entries, the selection and every
    // shown and enabled state at once; the fitting grid is filled for the
    // model type loaded.
    ModelTypeClick();
    // Comes after ModelTypeClick and runs the rules once more, this time with the four system
    // entries restored for internal calculation.
    cbInternalCalcClick();
}

// Cuts the list from its end or adds the one entry that comes and goes. At most one entry is added
// per call, which is enough between the counts 3 and 4. Signals are blocked, as removing the
// current entry changes the index.
void TLCC_DataForm::setSysTypeEntries(int count)
{
    const QSignalBlocker block(SysTypeBox);
    while (SysTypeBox->count() > count)
        SysTypeBox->removeItem(SysTypeBox->count() - 1);
    if (SysTypeBox->count() < count)
        SysTypeBox->addItem(QStringLiteral("Import ZY"));
}

void TLCC_DataForm::FillObjectTree()
{
    // Repainting is off while the tree is rebuilt, so the window does not draw each item as it
    // comes.
    LCCTreeView->setUpdatesEnabled(false);
    LCCTreeView->clear();
    addTreeItems(nullptr, LCCTreeView, LccObjectTree(*op_, complexText_.Format()));
    LCCTreeView->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- rules

int TLCC_DataForm::sysType() const
{
    // A box without a selection has index -1, which is read as the first entry, the overhead line.
    return std::max(SysTypeBox->currentIndex(), 0);
}

int TLCC_DataForm::modelType() const
{
    // A group without a checked button gives -1, read here as type 0.
    return std::max(ModelTypeGrp->checkedId(), 0);
}

// Gathers what LccFormRules needs into plain values, so the rules depend on no widget. The
// infinite pipe is the exception among the sources: it comes from the section, as it has no
// control on this page.
TLccFormState TLCC_DataForm::readState() const
{
    TLccFormState s;
    s.SysType = TLccSysType(sysType());
    s.CableConstants = cbCableConstants->isChecked();
    s.InternalCalc = cbInternalCalculation->isChecked();
    s.ModelType = TLccModelType(modelType());
    s.Metric = UnitsGrp->checkedId() != 1;
    s.Transposed = TransBox->isChecked();
    s.AddG = AddGBox->isChecked();
    s.AddC = AddCBox->isChecked();
    s.PipeInfinite = op_ && op_->LCCData.Pipe.Infinite;
    s.DefaultFitting = DefFittingBox->isChecked();
    s.AutoBundling = AutoBox->isChecked();
    s.Template = cbTemplate->isChecked();
    s.Hide = cbHide->isChecked();
    s.PiHomogenous = piHomogenous->isChecked();
    s.PiNCROS = piNCROS->isChecked();
    s.PiStandAlone = cbStandAlone->isChecked();
    return s;
}

// Decides first and then changes widgets, so nothing set below can feed into the same decision.
// The guard stops a handler triggered by one of these changes from starting a second pass, and
// lets LoadAllControls hold the rules back until the controls are complete.
void TLCC_DataForm::applyRules()
{
    if (!op_ || applying_)
        return;
    applying_ = true;
    const TLccFormView v = LccFormRules(readState());
    {
        const QSignalBlocker block(cbCableConstants);
        cbCableConstants->setChecked(v.CableConstantsChecked);
    }
    // The number of entries is settled before the selection, so that the index chosen by the rules
    // exists in the box.
    setSysTypeEntries(v.SysTypeEntries);
    {
        const QSignalBlocker block(SysTypeBox);
        SysTypeBox->setCurrentIndex(int(v.SysType));
    }
    SnakingBox->setVisible(v.SnakingBox);
    AddGBox->setVisible(v.AddGBox);
    AddCBox->setVisible(v.AddCBox);
    // The import panels and the conductor page exclude each other; these three lines have to stay
    // together.
    ImportPanel->setVisible(v.ImportPanels);
    ImportDataPanel->setVisible(v.ImportPanels);
    dataPage_->Widget()->setVisible(!v.ImportPanels);
    SRhoEdit->setEnabled(v.SRhoEnabled);
    SRhoLabel->setEnabled(v.SRhoEnabled);
    LengthLabel->setText(v.LengthLabel);
    if (QAbstractButton* b = ModelTypeGrp->button(int(TLccModelType::Noda)))
        b->setEnabled(v.NodaEnabled);
    if (QAbstractButton* b = ModelTypeGrp->button(int(TLccModelType::Semlyen)))
        b->setEnabled(v.SemlyenEnabled);
    if (QAbstractButton* b = ModelTypeGrp->button(int(TLccModelType::ULM)))
        b->setEnabled(v.UlmEnabled);
    cbCableConstants->setEnabled(v.CableConstantsEnabled);
    RunBtn->setVisible(v.RunBtn);
    gbMoM->setVisible(v.gbMoM);
    cbPollaczek->setVisible(v.cbPollaczek);
    cbGroundCap->setVisible(v.cbGroundCap);
    ModelDataGrp->setVisible(v.ModelDataGrp);
    Bergeron_CP->setVisible(v.Bergeron_CP);
    Pi_CCPanel->setVisible(v.Pi_CCPanel);
    Pi_LinePanel->setVisible(v.Pi_LinePanel);
    FreqDep_Panel->setVisible(v.FreqDep_Panel);
    // An empty text means that the rules have no caption for this model type; the former one
    // stays.
    if (!v.FreqMatrixLabel.isEmpty())
        FreqMatrixLabel->setText(v.FreqMatrixLabel);
    FreqSSLabel->setVisible(v.FreqSS);
    FreqSSEdit->setVisible(v.FreqSS);
    FittingGrp->setVisible(v.FittingGrp);
    Trans2Box->setVisible(v.Trans2Box);
    cbEmbed->setVisible(v.cbEmbed);
    eHide->setVisible(v.eHide);
    piIRSEP->setVisible(v.piIRSEP);
    piRSG->setVisible(v.piRSG);
    piLabel2->setVisible(v.piRSG);
    rgIZPR->setVisible(v.PiStandAloneBoxes);
    rgICPR->setVisible(v.PiStandAloneBoxes);
    LocGrpBox->setEnabled(v.LocGrpEnabled);
    // A forced "surface" moves the button but leaves InAirGrnd alone here, so when the force ends
    // the next pass can show the former choice again. StoreModelPage, in contrast, stores the
    // button as it then stands.
    if (v.LocGrpSurfaceForced) {
        const QSignalBlocker block(LocGrp);
        LocGrp->button(1)->setChecked(true);
    } else if (QAbstractButton* b = LocGrp->button(std::clamp(1 - int(op_->LCCData.InAirGrnd), 0, 2))) {
        const QSignalBlocker block(LocGrp);
        b->setChecked(true);
    }
    if (v.ImportPanels)
        mMatrixZY->setPlainText(MatrixMemoLines(op_->MatrixData).join(QLatin1Char('\n')));
    applying_ = false;
}

// The rules run first because they may change the selected entry; the Data page is then loaded for
// the type that remains, read anew by sysType().
void TLCC_DataForm::SysTypeBoxSelect()
{
    applyRules();
    if (!checking_ && op_)
        dataPage_->Load(*op_, sysType());
}

// Refills the fitting grid for the chosen model type and then runs the rules. PI has no fitting
// rows, and the grid is left as it was. The index m - 2 needs a type of 2 or more, so
// LccFittingRows has to give no rows for Bergeron, type 0.
void TLCC_DataForm::ModelTypeClick()
{
    const int m = modelType();
    cLast_ = LccFittingRows(TLccModelType(m));
    if (m != int(TLccModelType::PI)) {
        const std::span<const TFitDef> defs = FittingDefs(TLccModelType(m));
        FittingGrid->setRowCount(cLast_);
        for (int i = 0; i < cLast_; ++i) {
            const TFitDef& d = defs[size_t(i)];
            FittingGrid->setItem(i, 0, fixedItem(QString::fromLatin1(d.Name)));
            FittingGrid->setItem(i, 1, fixedItem(QString::fromLatin1(d.Default)));
            FittingGrid->setItem(i, 2, new QTableWidgetItem(fitTexts_[size_t(m - 2)].value(i)));
        }
    }
    applyRules();
}

// Writes the flag to the component at once, not on leaving the page. When it is on, the fourth
// entry is restored before the rules run, and a section whose LineCablePipe is 4 gets that entry
// selected again, since the rules read the box and not the section.
void TLCC_DataForm::cbInternalCalcClick()
{
    const bool ic = cbInternalCalculation->isChecked();
    op_->InternalLCC = ic;
    if (ic) {
        setSysTypeEntries(4);
        if (op_->LCCData.LineCablePipe == 4) {
            const QSignalBlocker block(SysTypeBox);
            SysTypeBox->setCurrentIndex(3);
        }
    }
    applyRules();
}

void TLCC_DataForm::eNumPhasesChange()
{
    // During the opening the call does nothing. During loading, with checking_ set, it just fills
    // the two grids; for a change by the user it also updates the section and its nodes.
    if (init_ || !op_)
        return;
    if (!checking_) {
        // The grid is filled again from the nodes: names typed there and
        // not stored yet would be lost.
        if (NodeGrid->rowCount() == op_->NodeCount())
            StoreNodeNames();
        // The node list follows at once, so that the Nodes page shows each
        // name on its own end and the nodes a new circuit brings unnamed.
        op_->LCCData.SetNumPhases(std::clamp(EditNumber(eNumPhases->text(), 1), 1, 255));
        // Nodes are arranged again when the new phase count calls for another number of them;
        // otherwise they stay as they are.
        if (op_->NodeCountForPhases() != op_->NodeCount())
            op_->ArrangeNodes();
    }
    // Both grids take their row counts from the component, so this comes after the section and
    // nodes are updated.
    FillConductorGrid();
    FillNodeGrid();
}

// Adds default cables up to the typed count but removes none, because a number being typed passes
// through smaller ones. With 5 cables, typing 12 goes through 1, which changes nothing, and then
// adds 7. Surplus cables go when the Model page is stored.
void TLCC_DataForm::eNumCablesChange()
{
    if (checking_ || !op_)
        return;
    const int n = std::clamp(EditNumber(eNumCables->text(), 1), 1, kMaxUpDown);
    TLCCData& d = op_->LCCData;
    if (d.CableCount() < n) {
        while (d.CableCount() < n)
            d.Cables.emplace_back();
        dataPage_->Load(*op_, sysType());
    }
}

void TLCC_DataForm::CapAngleBtnClick()
{
    if (!op_)
        return;
    // Moves to the next multiple of 90, and from 270 back to 0. An angle in between is rounded
    // down first: 100 gives 1 * 90 + 90 = 180.
    op_->CapAngl = int16_t(op_->CapAngl >= 270 ? 0 : (op_->CapAngl / 90) * 90 + 90);
    CapAngleBtn->setText(arrowOf(op_->CapAngl));
}

// ---------------------------------------------------------------- nodes

void TLCC_DataForm::FillNodeGrid()
{
    // Nodes are numbered from 1 and grid rows from 0, so node k stands in row k - 1.
    // StoreNodeNames relies on this order.
    const int count = op_->NodeCount();
    NodeGrid->setRowCount(count);
    for (int k = 1; k <= count; ++k) {
        const TNode* node = op_->GetNode(k);
        // Shows at most three characters of the phase text; a node without one shows its number of
        // phases instead.
        QString phase = op_->GetNodePhaseText(k).left(3);
        if (phase.isEmpty())
            phase = QString::number(op_->GetNodeNumPhases(k));
        auto* name = fixedItem(node->Name.get().left(12));
        auto* ph = fixedItem(phase);
        auto* deck = new QTableWidgetItem(node->DeckName.left(6));
        // Red marks a name the user has given, black one that was not.
        const QColor colour = op_->IsNodeUserNamed(k) ? QColor(Qt::red) : QColor(Qt::black);
        deck->setForeground(colour);
        NodeGrid->setItem(k - 1, 0, name);
        NodeGrid->setItem(k - 1, 1, ph);
        NodeGrid->setItem(k - 1, 2, deck);
    }
}

void TLCC_DataForm::FillConductorGrid()
{
    const TLCCData& d = op_->LCCData;
    const int n = d.NumPhases;
    const QStringList labels = ConductorLabels(*op_, n);
    ConductorGrid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        ConductorGrid->setItem(i, 0, fixedItem(labels.value(i)));
        // A phase beyond the stored list gets its own number: with a list of 3 and 6 phases,
        // phases 4 to 6 show 4, 5 and 6.
        const int conductor = i < int(d.PhaseConductors.size()) ? d.PhaseConductors[size_t(i)] : i + 1;
        ConductorGrid->setItem(i, 1, new QTableWidgetItem(QString::number(conductor)));
    }
}

// Checks the whole column before writing, so a refused page leaves the section's conductor numbers
// as they were. MissingConductor returns 0 when nothing is missing; any other result is the number
// named in the message, and the focus goes to the grid's first conductor cell.
bool TLCC_DataForm::StoreNodePage()
{
    const int n = std::clamp(EditNumber(eNumPhases->text(), 1), 1, 255);
    QStringList cells;
    for (int r = 0; r < n; ++r)
        cells << cellText(ConductorGrid, r, 1);
    if (const int missing = MissingConductor(cells, n)) {
        ShowError2(ui_, QStringLiteral("Missing conductor number <") + QString::number(missing) + QStringLiteral(">."),
                   QStringLiteral("Please correct the error before you continue."));
        ConductorGrid->setFocus();
        ConductorGrid->setCurrentCell(0, 1);
        return false;
    }
    TLCCData& d = op_->LCCData;
    d.SetNumPhases(n);
    d.PhaseConductors.resize(size_t(n));
    for (int j = 0; j < n; ++j)
        d.PhaseConductors[size_t(j)] = EditNumber(cells[j], 0);
    return true;
}

// A name that differs from the node's present one becomes a user's name, an unchanged one keeps
// its mark. The test for an empty name comes second because clearing a name is a change too and
// would otherwise leave the mark set. Names are cut to six characters, as FillNodeGrid shows them.
void TLCC_DataForm::StoreNodeNames()
{
    for (int k = 1; k <= op_->NodeCount() && k <= NodeGrid->rowCount(); ++k) {
        TNode* node = op_->GetNode(k);
        const QString name = cellText(NodeGrid, k - 1, 2).trimmed();
        if (name != node->DeckName)
            node->UserNamed = true;
        if (name.isEmpty())
            node->UserNamed = false;
        node->DeckName = name.left(6);
    }
}

// ---------------------------------------------------------------- model page

bool TLCC_DataForm::StoreModelPage()
{
    // Writes each value as it is read and goes on after a failure, so a page that is refused may
    // already have changed the section. The first failure is the one reported; a row of -1 means
    // the value could not be read, a positive row that a fitting value is out of range.
    TLCCData& d = op_->LCCData;
    const int t = sysType();
    QString failName;
    int failRow = -1;
    const auto fail = [&](const QString& name, int row = -1) {
        if (failName.isEmpty()) {
            failName = name;
            failRow = row;
        }
    };

    d.LineCablePipe = uint8_t(t + 1);
    d.SetNumPhases(std::clamp(EditNumber(eNumPhases->text(), 1), 1, 255));
    verifyData_.SetCount(d.NumPhases);
    const int cables = std::max(EditNumber(eNumCables->text(), 1), 0);
    // This is where a smaller cable count takes effect; cables are dropped from the end of the
    // list.
    while (d.CableCount() > cables)
        d.Cables.pop_back();
    // An overhead line keeps no rows beyond the conductor grid's.
    if (auto* page = dynamic_cast<TLccDataPage*>(dataPage_); page && t == 0 && page->LineGrid->rowCount() > 2) {
        // The grid's first two rows are titles: 5 rows leave 3 conductors.
        const size_t rows = size_t(page->LineGrid->rowCount() - 2);
        while (d.Lines.size() > rows)
            d.Lines.pop_back();
    }
    if (t != 0)
        d.Transposed = SnakingBox->isChecked() ? 1 : 0;
    else
        d.Transposed = uint8_t((TransBox->isChecked() ? 1 : 0) +
                               (Trans2Box->isVisibleTo(this) && TransBox->isChecked() && Trans2Box->isChecked() ? 1 : 0));
    d.CableConstant = cbCableConstants->isChecked();
    d.MatrixOutput = OutputBox->isChecked();
    // Inverse of the loading: ids 0, 1, 2 become 1, 0, -1.
    d.InAirGrnd = int8_t(1 - std::max(LocGrp->checkedId(), 0));
    d.ExtraCG = uint8_t((AddCBox->isVisibleTo(this) && AddCBox->isChecked() ? 1 : 0) +
                        (AddGBox->isVisibleTo(this) && AddGBox->isChecked() ? 2 : 0));
    d.SegmGrnd = SegBox->isChecked();
    d.RealMtrx = RealBox->isChecked();
    d.SkinEffect = SkinBox->isChecked();
    d.AutoBundle = AutoBox->isChecked();
    d.MetricUnit = UnitsGrp->checkedId() != 1;

    // Each of the three texts is tried even when the one before it failed; the label names the
    // value in the message.
    if (!op_->TrySetDataText(SRhoEdit->text(), 3))
        fail(SRhoLabel->text());
    if (!op_->TrySetDataText(FreqEdit->text(), 2))
        fail(FreqLabel->text());
    if (!op_->TrySetDataText(LengthEdit->text(), 1))
        fail(LengthLabel->text());

    op_->LengthInIcon = cbLengthInIcon->isChecked();
    d.GroundOptions = uint8_t((cbPollaczek->isChecked() ? 1 : 0) + (cbGroundCap->isChecked() ? 2 : 0));
    d.ModelType = uint8_t(modelType());
    d.Homogenous = piHomogenous->isChecked();
    d.NCROS = piNCROS->isChecked();
    // Type 0 stores the impedance choice in this field, the other types the sheath/armour box.
    d.IRSEP = d.ModelType != 0 ? uint8_t(piIRSEP->isChecked()) : uint8_t(BergeronChoice->checkedId() > 0);
    d.NPAIS = uint8_t(std::clamp(EditNumber(ePiNPAIS->text(), 1), 0, 255));
    d.StandAlone = cbStandAlone->isChecked();
    d.NoICAP = !cbICAP->isChecked();
    // Both masks are cleared first, since the loop can only add bits. Checking the first and
    // fourth box gives 32 + 4 = 36.
    d.IZPR = d.ICPR = 0;
    for (int i = 0; i < 6; ++i) {
        if (izpr_[size_t(i)]->isChecked())
            d.IZPR |= uint8_t(32 >> i);
        if (icpr_[size_t(i)]->isChecked())
            d.ICPR |= uint8_t(32 >> i);
    }
    if (!op_->TextToValue(piRSG->text(), d.RSG))
        fail(QStringLiteral("RSG [ohm]"));
    d.DefFitting = DefFittingBox->isChecked();

    // Types 0 and 1 use neither these frequencies nor a fitting, so their edits are not read and
    // cannot fail the page.
    if (d.ModelType > 1) {
        if (!op_->TextToValue(FreqMatrixEdit->text(), d.FreqMatrix))
            fail(FreqMatrixLabel->text());
        // Type 3 skips this text altogether; whatever stands in the edit neither fails nor changes
        // FreqSS.
        if (d.ModelType != 3 && !op_->TextToValue(FreqSSEdit->text(), d.FreqSS))
            fail(FreqSSLabel->text());
        bool ok = false;
        const int idec = DecadesEdit->text().trimmed().toInt(&ok);
        if (ok)
            d.IDEC = idec;
        else
            fail(QStringLiteral("&Decades"));
        const int ipnt = PtsDecEdit->text().trimmed().toInt(&ok);
        if (ok)
            d.IPNT = ipnt;
        else
            fail(QStringLiteral("&Points/Dec"));
        const std::span<const TFitDef> defs = FittingDefs(TLccModelType(d.ModelType));
        // Slots count from 1 and definitions from 0. The second limit keeps the index inside the
        // list when cLast_ is larger.
        for (int i = 1; i <= cLast_ && i <= int(defs.size()); ++i) {
            const TFitDef& def = defs[size_t(i - 1)];
            double& slot = d.FittingData[size_t(i)];
            // With default fitting the grid's texts are ignored and each slot is set from its
            // default text, so no range check is needed to pass the page.
            if (d.DefFitting) {
                slot = EvaluateDefault(QString::fromLatin1(def.Default), slot);
                continue;
            }
            const QString text = cellText(FittingGrid, i - 1, 2);
            double v = 0;
            bool read = false;
            // Kind 0 takes whole numbers alone, so "2.5" fails here; the other kinds go through
            // TryEvaluate.
            if (def.Kind == 0) {
                const int whole = text.trimmed().toInt(&read);
                v = whole;
            } else {
                read = TryEvaluate(text, v);
            }
            if (!read) {
                fail(QStringLiteral("Fitting: ") + QString::fromLatin1(def.Name));
                continue;
            }
            // Stored before the range is checked, so a value out of range stays in the section
            // although the page is refused.
            slot = v;
            if (!FittingValueInRange(def, v))
                fail(QString::fromLatin1(def.Name), i);
        }
    }

    if (failName.isEmpty())
        return true;
    // A value that could not be read gets the general message. One out of range gets its legal
    // range and the cell is selected; failRow counts from 1, so definition and grid row are one
    // less.
    if (failRow < 0) {
        ShowError2(ui_, QStringLiteral("Illegal value in parameter <") + failName + QStringLiteral(">."),
                   QStringLiteral("Please correct the error before you continue."));
    } else {
        const TFitDef& def = FittingDefs(TLccModelType(d.ModelType))[size_t(failRow - 1)];
        ShowError3(ui_, QStringLiteral("Fitting data value <") + failName + QStringLiteral("> out of range."),
                   QStringLiteral("Legal range is: ") + FittingRangeText(def),
                   QStringLiteral("Please correct the error before you continue."));
        FittingGrid->setFocus();
        FittingGrid->setCurrentCell(failRow - 1, 2);
    }
    return false;
}

// ---------------------------------------------------------------- pages

bool TLCC_DataForm::LCC_PageChanging(int leaving)
{
    // While the code loads controls, or without a component, a page may be left without being
    // stored.
    if (checking_ || !op_)
        return true;
    switch (leaving) {
    case ModelPage:
        return StoreModelPage();
    case DataPage:
        // Matrix import works with the import panel on this tab, so the conductor page is not read
        // back.
        if (sysType() == int(TLccSysType::MatrixImport))
            return true;
        return dataPage_->Store(*op_, sysType(), ui_);
    case NodesPage:
        return StoreNodePage();
    default:
        return true;
    }
}

void TLCC_DataForm::LCC_PageChange()
{
    // Moves the focus to the page just entered. The panels are tested with isHidden, which tells
    // whether they were hidden themselves, not whether they are on the screen already.
    if (checking_)
        return;
    if (pages_->currentIndex() == ModelPage)
        SysTypeBox->setFocus();
    else if (pages_->currentIndex() == DataPage) {
        auto* page = dynamic_cast<TLccDataPage*>(dataPage_);
        if (page && !page->LineDataPanel->isHidden())
            page->LineGrid->setFocus();
        else if (page && !page->CableDataPanel->isHidden())
            page->CableGrid->setFocus();
        else
            dataPage_->Widget()->setFocus();
    }
}

// The switch runs the handler that stores the page being left. If that fails, the handler has
// switched back by the time setCurrentIndex returns, and the comparison gives false.
bool TLCC_DataForm::ChangePage(int page)
{
    pages_->setCurrentIndex(page);
    return pages_->currentIndex() == page;
}

// Checking and storing are one step here: a page that passes has been written to the component.
bool TLCC_DataForm::ValidateCurrentPage()
{
    return LCC_PageChanging(pages_->currentIndex());
}

bool TLCC_DataForm::OkBtnClick()
{
    if (!op_ || !actions_)
        return false;
    // Fields outside the pages' store methods travel through actions_->Fields. They are read back
    // even after a refusal, as the object name may have been changed on the way; the window closes
    // once the action succeeds.
    fillFields();
    const bool ok = actions_->OkBtnClick();
    readBackFields();
    if (!ok)
        return false;
    accept();
    return true;
}

// ---------------------------------------------------------------- actions

void TLCC_DataForm::fillFields()
{
    TLccDialogFields& f = actions_->Fields;
    f.ObjectName = eObjectName->text().trimmed();
    f.Template = cbTemplate->isChecked();
    f.Embed = cbEmbed->isChecked();
    f.InternalCalculation = cbInternalCalculation->isChecked();
    f.LengthInIcon = cbLengthInIcon->isChecked();
    f.Comment = CommentEdit->text();
    f.Label = LabelEdit->text().trimmed();
    f.Order = OrderEdit->text();
    f.Hide = cbHide->isChecked();
    f.HideText = eHide->text();
    f.SinglePhase = cbSinglePhase->isChecked();
    const int t = sysType();
    // The system type decides which kind of data the actions take to be on show: the cable panel
    // counts as shown for single core cables and pipes.
    f.MatrixImportSelected = t == int(TLccSysType::MatrixImport);
    f.CablePanelShown = t == int(TLccSysType::SingleCore) || t == int(TLccSysType::Pipe);
    // Cable positions count from 1. This default serves when the page is not a TLccDataPage;
    // otherwise the page's position is taken, raised to at least 1.
    f.LastCPos = 1;
    if (auto* page = dynamic_cast<TLccDataPage*>(dataPage_))
        f.LastCPos = std::max(1, int(page->Logic().LastCPos));
}

// Sets the edit when the name really differs, so surrounding blanks the user typed are no reason
// to rewrite it.
void TLCC_DataForm::readBackFields()
{
    const QString name = actions_->Fields.ObjectName;
    if (eObjectName->text().trimmed() != name)
        eObjectName->setText(name);
}

void TLCC_DataForm::updateCaption(const QString& name)
{
    eObjectName->setText(name);
    setWindowTitle(name.trimmed().isEmpty() ? hdrTitle_ : hdrTitle_ + QStringLiteral(": ") + name.trimmed());
}

// Gives the actions their way back into the window, so that they need no knowledge of its widgets.
// The functions capture this and are dropped with actions_ when OpenLCC ends.
void TLCC_DataForm::setActionHooks()
{
    TLccDialogHooks& h = actions_->Hooks;
    h.ValidateCurrentPage = [this] { return ValidateCurrentPage(); };
    h.StoreNodeNames = [this] { StoreNodeNames(); };
    h.LoadAllControls = [this] {
        checking_ = true;
        // The position has to be restored before LoadAllControls, which loads the Data page.
        if (auto* page = dynamic_cast<TLccDataPage*>(dataPage_))
            page->Logic().LastCPos = actions_->Fields.LastCPos;
        // As on opening: an unchanged text sends no signal, so the grids are filled by a direct
        // call.
        if (EditNumber(eNumPhases->text(), 1) == op_->LCCData.NumPhases)
            eNumPhasesChange();
        else
            eNumPhases->setText(QString::number(op_->LCCData.NumPhases));
        fittingTextsFromSection();
        LoadAllControls();
        FillObjectTree();
        checking_ = false;
    };
    h.ShowModelPage = [this] {
        // Skips the store step on purpose of the block: the page left behind is not written to the
        // component. ChangePage is the way that stores it.
        const QSignalBlocker block(pages_);
        pages_->setCurrentIndex(ModelPage);
        lastPage_ = ModelPage;
    };
    h.UpdateCaption = [this](const QString& name) { updateCaption(name); };
    h.ShowSectionFault = [this](const TSectionFault& f) {
        // The standard data and the phase count lie on the Model page.
        if (f.Place == TSectionFault::TPlace::Section) {
            // The page being left may refuse to be stored. Its own message has then been shown,
            // and the focus must stay there.
            if (!ChangePage(ModelPage))
                return;
            QLineEdit* edit = f.Field == TSectionFault::sfLength      ? LengthEdit
                              : f.Field == TSectionFault::sfFrequency ? FreqEdit
                              : f.Field == TSectionFault::sfRho       ? SRhoEdit
                                                                      : eNumPhases;
            if (edit)
                edit->setFocus();
            return;
        }
        if (!ChangePage(DataPage))
            return;
        if (auto* page = dynamic_cast<TLccDataPage*>(dataPage_))
            page->ShowSectionFault(f);
    };
    h.SetCableNumber = [this](int cable) {
        auto* page = dynamic_cast<TLccDataPage*>(dataPage_);
        if (!page)
            return;
        page->Logic().LastCPos = cable;
        // The position is set directly above; the block keeps the arrows from starting the page's
        // own change handler as well.
        const QSignalBlocker block(page->udCableIndex);
        page->udCableIndex->setValue(cable);
    };
    h.VerifyModel = [this](TRorazodLCC& lcc, const QString& libFile, TLccVerifyOutcome& outcome) {
        TVerifyDataForm dialog(verifyData_, lcc, ui_, this);
        // False leaves outcome untouched. The choices made in the dialog stay in verifyData_,
        // where the result windows below read them.
        if (!VerifyLccModel(dialog, lcc, verifyData_, libFile, ui_, Services.EngineRun))
            return false;
        outcome.Kind = verifyData_.Kind;
        outcome.Phases = 0;
        // Counts the phases that belong to a circuit: circuits 1, 1, 1, 0 give 3.
        for (int i = 1; i <= verifyData_.Count(); ++i)
            if (verifyData_.Circuit(i) != 0)
                ++outcome.Phases;
        return true;
    };
    h.ShowPowerFrequencyResults = [this](const QString& listing) {
        ShowPowerFrequencyResults(listing, verifyData_, ui_, this);
    };
    // The listing holds the phases of the circuits, a phase in none left out.
    h.ShowScanResults = [this](const QString& listing, int) {
        return ShowScanResults(this, listing, CircuitPhases(verifyData_), ui_);
    };
    h.ShowLccMatrices = [this](TRorazodLCC& lcc) {
        // Both service objects live for the length of this call, so the matrix window has to be
        // done with them when it returns.
        RecordingFitServices quiet;
        TFitWindowServices services(quiet, ui_, this, path_);
        ShowLccMatrices(lcc.MatrixData, services);
    };
    h.ShowCrossSection = [this](TRorazodLCC& lcc) { ShowCrossSection(this, lcc); };
    // Left unset when the program does not provide the service; enableActionButtons disables the
    // matching button by the same test.
    if (Services.EditDefinitions)
        h.EditDefinitions = [this](TRorazodLCC& lcc) { Services.EditDefinitions(lcc); };
    if (Services.CompHelp)
        h.ShowHelp = [this](int) { Services.CompHelp(*op_); };
}

// Runs at each opening because the services are handed over after the constructor, which leaves
// these buttons disabled.
void TLCC_DataForm::enableActionButtons()
{
    VerifyBtn->setEnabled(bool(Services.EngineRun));
    DefinitionBtn->setEnabled(bool(Services.EditDefinitions));
    HelpBtn->setEnabled(bool(Services.CompHelp));
}

// The pattern of the action buttons: controls into Fields, the action, then the name back from
// Fields. Without the first step the action would work with the values of an earlier click.
void TLCC_DataForm::RunBtnClick()
{
    if (!actions_)
        return;
    fillFields();
    actions_->RunBtnClick();
    readBackFields();
}

void TLCC_DataForm::VerifyBtnClick()
{
    if (!actions_)
        return;
    fillFields();
    actions_->VerifyBtnClick();
    readBackFields();
}

// Viewing takes the current fields but does not read the name back.
void TLCC_DataForm::ViewBtnClick()
{
    if (!actions_)
        return;
    fillFields();
    actions_->ViewBtnClick();
}

// An import may bring other data into the component; the controls then follow through the
// LoadAllControls hook, and the name is read back here.
void TLCC_DataForm::ImportBtnClick()
{
    if (!actions_)
        return;
    fillFields();
    actions_->ImportBtnClick();
    readBackFields();
}

void TLCC_DataForm::ExportBtnClick()
{
    if (!actions_)
        return;
    fillFields();
    actions_->ExportBtnClick();
}

// Passes no fields; the action works on the component as it was last stored.
void TLCC_DataForm::DefinitionBtnClick()
{
    if (actions_)
        actions_->DefinitionBtnClick();
}

void TLCC_DataForm::HelpBtnClick()
{
    if (actions_)
        actions_->HelpBtnClick();
}

// ---------------------------------------------------------------- matrices

void TLCC_DataForm::sbMatrixImportClick()
{
    QString folder = LineCablesDir;
    // Trailing slashes of either kind are cut, so the file dialog gets the bare folder.
    while (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    const QString path = ui_.openFileName(QStringLiteral("Import Matrices"), folder, QStringLiteral("LC file (*.xml)"));
    // An empty path means that the user cancelled; nothing has been changed by then.
    if (path.isEmpty())
        return;
    TMatrixImportInput in;
    in.Choice = TMatrixPhaseChoice(std::clamp(cbMatrixData->currentIndex(), 0, 2));
    in.ModelPhases = std::clamp(EditNumber(eNumPhases->text(), 1), 1, 255);
    in.LengthText = LengthEdit->text();
    int32_t n = 0;
    QString error;
    if (!ImportMatrixFile(*op_, path, in, complexText_.Slot(), n, error)) {
        ShowError(ui_, error);
        return;
    }
    // When the file sets the phase count, the new text runs eNumPhasesChange, which updates the
    // section, nodes and grids. For the two choices from the model the count stays as it is.
    if (in.Choice == TMatrixPhaseChoice::FromFile)
        eNumPhases->setText(QString::number(n));
    // The rules and the Data page come first, then the values, which take their size from the
    // phase edit.
    SysTypeBoxSelect();
    ShowMatrixValues(0);
}

// Shows the matrix at frequency index a, counted from 0, as an n by n grid with n from the phase
// edit. The combo box selects Z or Y. MatrixCellTexts has to return n rows of n texts, as the
// loops index them without a test.
void TLCC_DataForm::ShowMatrixValues(int a)
{
    const int n = std::clamp(EditNumber(eNumPhases->text(), 0), 0, 255);
    sgMatrixValues->setRowCount(n);
    sgMatrixValues->setColumnCount(n);
    const std::vector<QStringList> cells =
        MatrixCellTexts(op_->MatrixData, cbMatrixSelect->currentIndex() == 1, a, n, complexText_.Format());
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // A null text differs from an empty one: null marks a cell outside the matrix, while
            // an empty text would be written.
            const QString& text = cells[size_t(r)][c];
            if (text.isNull())
                continue; // cells outside the matrix keep their text
            sgMatrixValues->setItem(r, c, new QTableWidgetItem(text));
        }
}

void TLCC_DataForm::cbMatrixSelectChange()
{
    // The matrix of the first frequency, and the frequency box and its
    // arrows with it: the box names the frequency the grid shows.
    if (op_ && op_->MatrixData.Frequencies.Count > 0) {
        // The block keeps the jump to 0 from running udMatrixFreqChangingEx, which would fill the
        // grid a second time.
        const QSignalBlocker block(udMatrixFreq);
        udMatrixFreq->setValue(0);
        lastMatrixFreq_ = 0;
        eMatrixFreq->setText(FormatValueNumber(op_->MatrixData.Frequencies.Get(0)));
    }
    ShowMatrixValues(0);
}

// The arrows have already moved when this runs. A step the browse check refuses is put back to
// lastMatrixFreq_ with signals blocked, so the restored value does not come back as a new step;
// box and grid then still show the former frequency.
void TLCC_DataForm::udMatrixFreqChangingEx(int v)
{
    if (!op_ || !MatrixBrowseAllowed(v, op_->MatrixData.Frequencies.Count)) {
        const QSignalBlocker block(udMatrixFreq);
        udMatrixFreq->setValue(lastMatrixFreq_);
        return;
    }
    lastMatrixFreq_ = v;
    eMatrixFreq->setText(FormatValueNumber(op_->MatrixData.Frequencies.Get(v)));
    ShowMatrixValues(v);
}

// ---------------------------------------------------------------- registration

void RegisterLccDataDialog(CompEditors& editors, UiServices& ui, TComplexTextFormat& complexText,
                           std::function<QWidget*()> parent, std::function<void(TLCC_DataForm&)> prepare,
                           std::function<bool(TLCC_DataForm&)> modal)
{
    // The function keeps references to editors, ui and complexText, so these must live as long as
    // the registration. The three handlers are copied, and each of them may be empty.
    editors.Register(ckLcc, [&editors, &ui, &complexText, parent, prepare, modal](TRorazodComp& copy) {
        // The editor is registered for one kind; a component of another class is refused without
        // opening a window.
        auto* lcc = dynamic_cast<TRorazodLCC*>(&copy);
        if (!lcc)
            return false;
        // A fresh window for each edit.
        TLCC_DataForm form(ui, complexText, parent ? parent() : nullptr);
        form.Modal = modal;
        if (prepare)
            prepare(form);
        // The copy is edited and the opened component serves as the original. The cast gives null
        // if there is none of this class, and OpenLCC then works with a snapshot of the copy.
        return form.OpenLCC(*lcc, dynamic_cast<TRorazodLCC*>(editors.Opened()));
    });
}

} // namespace rz
