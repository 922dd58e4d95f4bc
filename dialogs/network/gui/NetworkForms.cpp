/*
 * Builds the widgets of the network dialogs and carries values between them and the logic objects
 * that hold the dialogs' state. In each component form the constructor lays out the controls,
 * ShowState copies the logic's fields into them and ReadState copies them back, both after the
 * base class has done its part. Handlers that change more than one control read first, call the
 * logic and then show; without the read, the show would overwrite what the user has just typed.
 * Signals are blocked or an UpdateGuard is held where filling a control could set off its handler.
 * The PI import window is a plain dialog with the same pair of methods, opened from the line form.
 */
#include "dialogs/network/gui/NetworkForms.h"
#include "services/gui/HelpContext.h"

#include "model/CircuitContext.h"
#include "model/Components.h"
#include "model/ProjectHeader.h"
#include "model/components/Probe.h"
#include "services/widgets/FaultFocus.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace {

QComboBox* combo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QLineEdit* edit(const char* name, const QString& hint, QWidget* parent, int width = 90)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->setMaximumWidth(width);
    return e;
}

QCheckBox* box(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter in an edit
    // would then press it.
    b->setAutoDefault(false);
    return b;
}

QSpinBox* spin(const char* name, int lo, int hi, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    return s;
}

void setCombo(QComboBox* c, int index)
{
    // Setting the index from code would otherwise emit currentIndexChanged, to which the switch
    // type and import type combos have handlers. With the block only the user's choice reaches
    // them.
    const QSignalBlocker block(c);
    c->setCurrentIndex(index);
}

void setText(QLineEdit* e, const QString& t)
{
    // The block also silences textChanged, so whatever depends on the text must be updated by the
    // caller. The three-phase line form, for example, paints its voltage swatch itself in
    // ShowState.
    const QSignalBlocker block(e);
    e->setText(t);
}

void setCheck(QCheckBox* b, bool v)
{
    const QSignalBlocker block(b);
    b->setChecked(v);
}

QLabel* swatch(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("Swatch"));
    l->setFixedSize(18, 18);
    return l;
}

// The property that holds the number of the item an edit edits.
constexpr const char* kItemProperty = "rzItem";

// The number of the edit's item for Ctrl+F1.
class RangeKeys : public QObject {
public:
    // The filter is a child of the form it is given and is deleted with it. It keeps only a
    // reference to the logic, which must live as long as the watched edits can receive keys.
    RangeKeys(CompDataFormLogic& logic, QObject* parent) : QObject(parent), logic_(logic) {}
    void Watch(QLineEdit* e, int item)
    {
        // The number is kept on the edit and read when the key is pressed, so it may be changed
        // later without watching the edit again. The line form does this for its length.
        e->setProperty(kItemProperty, item);
        e->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            // Only F1 with Ctrl is taken, and returning true stops it here, so the edit does not
            // see the key. Plain F1 goes on as usual.
            if (k->key() == Qt::Key_F1 && (k->modifiers() & Qt::ControlModifier)) {
                logic_.EditKeyDown(watched->property(kItemProperty).toInt(), true);
                return true;
            }
        }
        return QObject::eventFilter(watched, ev);
    }

private:
    CompDataFormLogic& logic_;
};

// After OK refused a value that with others describes no network: the user
// is put on the control that edits its item, the edit that watches it or
// the item's value in the data grid, on whatever page it lies.
void focusItem(TCompDataForm& form, const TDataFault& fault)
{
    // Without a fault, or with one that names no item, the focus stays where it is. Callers can
    // therefore call this after each OK without a check.
    if (!fault || fault.Item <= 0)
        return;
    for (QLineEdit* e : form.findChildren<QLineEdit*>())
        if (e->property(kItemProperty).toInt() == fault.Item) {
            FocusDataFault(form, e, fault);
            return;
        }
    // The grid's rows count from 1 under its heading; the value is its
    // third column.
    const std::vector<int>& shown = form.Logic().DataIndex;
    // Entry 0 stands for the heading and is skipped. If entry 3 holds the wanted item, the fault
    // is passed on with row 3 and column 2, the column counting from 0.
    for (std::size_t row = 1; row < shown.size(); ++row)
        if (shown[row] == fault.Item) {
            TDataFault cell = fault;
            cell.Row = int(row);
            cell.Col = 2;
            FocusDataFault(form, form.DataGrid, cell);
            return;
        }
}

} // namespace

QString SwatchStyle(const QColor& c)
{
    // name() gives the colour as #rrggbb, so pure red becomes "background-color: #ff0000".
    return QStringLiteral("background-color: %1; border: 1px solid black;").arg(c.name());
}

// ---------------------------------------------------------------- radio group

RadioGroup::RadioGroup(const char* name, const QString& title, const QStringList& items, QWidget* parent)
    : Box(new QGroupBox(title, parent)), Group(new QButtonGroup(Box))
{
    Box->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(Box);
    l->setSpacing(1);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], Box);
        // The button's id is its place in the list, so Index and SetIndex work directly with the
        // positions of the item texts. An empty list makes a box without buttons, which the
        // statistic switch form fills itself.
        Group->addButton(b, i);
        l->addWidget(b);
    }
}

// This is -1 when no button is checked; most readers raise it to 0 before they store it.
int RadioGroup::Index() const { return Group->checkedId(); }

// An index without a button, such as -1, clears the choice. An exclusive group does not let its
// checked button be unchecked, so exclusiveness is lifted for that one step and then restored.
void RadioGroup::SetIndex(int index)
{
    const QSignalBlocker block(Group);
    if (QAbstractButton* b = Group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* c = Group->checkedButton()) {
        Group->setExclusive(false);
        c->setChecked(false);
        Group->setExclusive(true);
    }
}

void RadioGroup::OnClick(QObject* context, std::function<void(int)> handler)
{
    // idClicked comes from a click and not from setChecked, so SetIndex never runs the handler.
    // The connection ends when the context object is destroyed.
    QObject::connect(Group, &QButtonGroup::idClicked, context, std::move(handler));
}

// ---------------------------------------------------------------- source

TSourceDataForm::TSourceDataForm(UiServices& ui, CompDataServices services, SurgeFitter* fitter, QWidget* parent)
    : TCompDataForm(std::make_unique<SourceDataFormLogic>(ui, std::move(services), fitter), parent),
      SourcePanel(new QGroupBox(AttributeSheet)),
      SourceType("SourceType", QStringLiteral("Type of source"), SourceDataFormLogic::TypeItems(), SourcePanel),
      rgACAngleUnit("rgACAngleUnit", QStringLiteral("Angle units"), SourceDataFormLogic::AngleUnitItems(), SourcePanel),
      rgACPhases("rgACPhases", QStringLiteral("Num phases"), SourceDataFormLogic::PhaseItems(), SourcePanel),
      rgACAmplitude("rgACAmplitude", QStringLiteral("Amplitude"), SourceDataFormLogic::AmplitudeItems(), SourcePanel),
      rgACGrounding("rgACGrounding", QStringLiteral("Grounding"), SourceDataFormLogic::GroundingItems(), SourcePanel),
      rgLightningFitting("rgLightningFitting", QStringLiteral("Parameter fitting by"),
                         SourceDataFormLogic::FittingItems(), SourcePanel)
{
    SourcePanel->setObjectName(QStringLiteral("SourcePanel"));
    auto* l = new QGridLayout(SourcePanel);
    l->addWidget(SourceType.Box, 0, 0);
    l->addWidget(rgACAngleUnit.Box, 0, 1);
    l->addWidget(rgACPhases.Box, 1, 0);
    l->addWidget(rgACAmplitude.Box, 1, 1);
    l->addWidget(rgACGrounding.Box, 2, 0);
    l->addWidget(rgLightningFitting.Box, 2, 1);
    SidePanels()->addWidget(SourcePanel);
    SidePanels()->addStretch();
    // The groups start hidden; ShowState shows those that the logic wants for the source being
    // edited.
    for (RadioGroup* g : {&SourceType, &rgACAngleUnit, &rgACPhases, &rgACAmplitude, &rgACGrounding, &rgLightningFitting})
        g->Box->hide();
    // Wraps a click method of the logic in the usual read, act, show sequence. The read saves
    // values typed elsewhere in the form, and the show is needed because a click may change which
    // data items and panels are visible.
    const auto handle = [this](void (SourceDataFormLogic::*f)(int)) {
        return [this, f](int index) {
            ReadState();
            (Source().*f)(index);
            ShowState();
        };
    };
    SourceType.OnClick(this, handle(&SourceDataFormLogic::SourceTypeClick));
    rgACAngleUnit.OnClick(this, handle(&SourceDataFormLogic::AngleUnitClick));
    rgACPhases.OnClick(this, handle(&SourceDataFormLogic::PhasesClick));
    rgACAmplitude.OnClick(this, handle(&SourceDataFormLogic::AmplitudeClick));
    rgACGrounding.OnClick(this, handle(&SourceDataFormLogic::GroundingClick));
    // The fitting choice changes nothing else on the form, so it is only noted and the form is not
    // redrawn.
    rgLightningFitting.OnClick(this, [this](int i) { Source().FittingIndex = i; });
}

void TSourceDataForm::ShowState()
{
    TCompDataForm::ShowState();
    SourceDataFormLogic& l = Source();
    SourcePanel->setVisible(l.PanelVisible);
    SourceType.Box->setVisible(l.TypeVisible);
    SourceType.SetIndex(l.TypeIndex);
    // The four AC groups appear and disappear together. Their indices are set even while they are
    // hidden, so they are right as soon as they are shown.
    for (RadioGroup* g : {&rgACAngleUnit, &rgACPhases, &rgACAmplitude, &rgACGrounding})
        g->Box->setVisible(l.ACVisible);
    rgACAngleUnit.SetIndex(l.AngleUnitIndex);
    rgACPhases.SetIndex(l.PhasesIndex);
    rgACAmplitude.SetIndex(l.AmplitudeIndex);
    rgACGrounding.SetIndex(l.GroundingIndex);
    rgLightningFitting.Box->setVisible(l.FittingVisible);
    rgLightningFitting.SetIndex(l.FittingIndex);
    // The AC source's choices have a description of their own; the form
    // serves the other sources next, which the general one describes.
    SetHelpContext(*this, l.ACVisible ? kACHelpContext : 20404);
}

void TSourceDataForm::ReadState()
{
    TCompDataForm::ReadState();
    SourceDataFormLogic& l = Source();
    // The other groups hand their index to the logic through their click handlers, so only the
    // fitting choice is read here.
    l.FittingIndex = rgLightningFitting.Index();
}

void TSourceDataForm::PageChanging() { Source().PageChanging(); }

// ---------------------------------------------------------------- harmonic source

THFS_SourceDataForm::THFS_SourceDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<HFSSourceDataFormLogic>(ui, std::move(services)), parent),
      SourceType("SourceType", QStringLiteral("Type of source"), SourceDataFormLogic::TypeItems(), AttributeSheet)
{
    SidePanels()->addWidget(SourceType.Box);
    SidePanels()->addStretch();
    // The type has no effect on the table, so the index is stored without a redraw.
    SourceType.OnClick(this, [this](int i) { Harmonic().TypeIndex = i; });
    pNumPhases->hide();
}

// Replaces what the grid shows with the rows of the logic's table. The guard marks the form as
// updating while cells are set, so handlers that test for it can ignore the changes. The cast is
// there because the accessor to the logic is not const, while this method only reads through it.
void THFS_SourceDataForm::showTable()
{
    UpdateGuard g(*this);
    const HFSSourceDataFormLogic& l = const_cast<THFS_SourceDataForm*>(this)->Harmonic();
    DataGrid->setHorizontalHeaderLabels(HFSSourceDataFormLogic::Headers());
    DataGrid->setColumnWidth(0, 46);
    DataGrid->setColumnWidth(1, 100);
    DataGrid->setColumnWidth(2, 100);
    DataGrid->setRowCount(int(l.Triples.size()));
    for (int r = 0; r < int(l.Triples.size()); ++r)
        for (int c = 0; c < 3; ++c)
            DataGrid->setItem(r, c, new QTableWidgetItem(l.Triples[size_t(r)][size_t(c)]));
    DataGrid->setVisible(true);
    DataGrid->setEnabled(true);
    // 26 pixels for the heading and 20 for each row, held between 1 and 12 rows: 3 rows give 86,
    // and 12 or more give 266, beyond which the grid scrolls.
    DataGrid->setFixedHeight(26 + 20 * std::clamp(int(l.Triples.size()), 1, 12));
}

void THFS_SourceDataForm::ShowState()
{
    TCompDataForm::ShowState();
    // Must follow the base class, which sets up the same grid for ordinary data items; the table
    // has to be written last to be what the user sees.
    showTable();
    SourceType.SetIndex(Harmonic().TypeIndex);
    pNumPhases->hide();
}

void THFS_SourceDataForm::ReadState()
{
    TCompDataForm::ReadState();
    HFSSourceDataFormLogic& l = Harmonic();
    // The logic and the grid may differ in length for a moment, so only the rows that both have
    // are read. A cell without an item leaves the stored text as it was.
    for (int r = 0; r < int(l.Triples.size()) && r < DataGrid->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* it = DataGrid->item(r, c))
                l.Triples[size_t(r)][size_t(c)] = it->text();
    l.TypeIndex = SourceType.Index();
}

void THFS_SourceDataForm::DataPasteSequenceClick()
{
    // Cells typed so far go into the table first, because the paste works on the logic's table and
    // showTable then rewrites the whole grid from it.
    ReadState();
    Harmonic().DataPasteSequenceClick(QApplication::clipboard()->text());
    showTable();
}

bool THFS_SourceDataForm::eventFilter(QObject* watched, QEvent* e)
{
    // The base class handles the key first, and the logic may add a row to its table in doing so.
    // The sizes are therefore compared afterwards, and one empty row is appended to the grid.
    // Rewriting the whole grid here would replace its existing items. The base class's answer is
    // returned unchanged.
    const bool eaten = TCompDataForm::eventFilter(watched, e);
    if (watched == DataGrid && e->type() == QEvent::KeyPress &&
        int(Harmonic().Triples.size()) > DataGrid->rowCount()) {
        UpdateGuard g(*this);
        const int r = DataGrid->rowCount();
        DataGrid->setRowCount(r + 1);
        for (int c = 0; c < 3; ++c)
            DataGrid->setItem(r, c, new QTableWidgetItem);
    }
    return eaten;
}

// ---------------------------------------------------------------- line/cable reference

TLCCrefDataForm::TLCCrefDataForm(UiServices& ui, CompDataServices services, const LccLink* link, QWidget* parent)
    : TCompDataForm(std::make_unique<LccRefDataFormLogic>(ui, std::move(services), link), parent)
{
    LCC_Group = new QGroupBox(QStringLiteral("Template and name "), AttributeSheet);
    LCC_Group->setObjectName(QStringLiteral("LCC_Group"));
    auto* l = new QGridLayout(LCC_Group);
    // The list starts empty because the templates depend on the circuit; ShowState fills it from
    // the logic.
    LCC_Template = combo("LCC_Template", {}, LCC_Group);
    LCC_Template->setMinimumWidth(120);
    LCC_SinglePhase = box("LCC_SinglePhase", QStringLiteral("Single phase layout"), LCC_Group);
    cbLengthInIcon = box("cbLengthInIcon", QStringLiteral("Set length in icon"), LCC_Group);
    cbEmbed = box("cbEmbed", QStringLiteral("Embed in Zod file"), LCC_Group);
    lUseAs = new QLabel(QStringLiteral("Use As:"), LCC_Group);
    LCC_UseAS = edit("LCC_UseAS",
                     QStringLiteral("Leave blank unless specific file identifier wanted. Does not matter with Embed."),
                     LCC_Group, 120);
    // The limit comes from the logic, so the edit cannot take a longer name than the logic allows
    // for.
    LCC_UseAS->setMaxLength(LccRefDataFormLogic::kUseAsLength);
    cbInheritFreq = box("cbInheritFreq", QStringLiteral("Inherit Frequency"), LCC_Group);
    cbInheritRho = box("cbInheritRho", QStringLiteral("Inherit Grnd resist"), LCC_Group);
    l->addWidget(LCC_Template, 0, 0, 1, 2);
    l->addWidget(LCC_SinglePhase, 1, 0, 1, 2);
    l->addWidget(cbLengthInIcon, 2, 0, 1, 2);
    l->addWidget(cbEmbed, 3, 0, 1, 2);
    l->addWidget(lUseAs, 4, 0);
    l->addWidget(LCC_UseAS, 4, 1);
    l->addWidget(cbInheritFreq, 5, 0, 1, 2);
    l->addWidget(cbInheritRho, 6, 0, 1, 2);
    SidePanels()->addWidget(LCC_Group);
    SidePanels()->addStretch();
    // activated is emitted only for a choice by the user, so refilling the list in ShowState does
    // not come back here. Reading first keeps the other settings before the logic reacts to the
    // new template.
    connect(LCC_Template, &QComboBox::activated, this, [this](int i) {
        ReadState();
        Ref().TemplateChange(i);
        ShowState();
    });
    // Only the "Use As" name depends on embedding, so its label and edit are switched directly and
    // the rest of the form is left alone.
    connect(cbEmbed, &QCheckBox::clicked, this, [this](bool on) {
        Ref().EmbedClick(on);
        lUseAs->setVisible(!on);
        LCC_UseAS->setVisible(!on);
    });
}

void TLCCrefDataForm::ShowState()
{
    TCompDataForm::ShowState();
    LccRefDataFormLogic& l = Ref();
    {
        // Clearing and refilling moves the current index several times; the block keeps those
        // steps from being reported as choices.
        const QSignalBlocker block(LCC_Template);
        LCC_Template->clear();
        for (const auto& item : l.Templates)
            LCC_Template->addItem(item.Name);
        // With no template to choose from the combo becomes a text field, so that a name can still
        // be typed. The stored text is put back only in that case and when no index is set.
        LCC_Template->setEditable(l.Templates.empty());
        if (l.TemplateIndex >= 0)
            LCC_Template->setCurrentIndex(l.TemplateIndex);
        else if (LCC_Template->isEditable())
            LCC_Template->setEditText(l.TemplateText);
    }
    setCheck(LCC_SinglePhase, l.SinglePhase);
    setCheck(cbLengthInIcon, l.LengthInIcon);
    setCheck(cbEmbed, l.Embed);
    setText(LCC_UseAS, l.UseAs);
    lUseAs->setVisible(l.UseAsVisible);
    LCC_UseAS->setVisible(l.UseAsVisible);
    setCheck(cbInheritFreq, l.InheritFreq);
    setCheck(cbInheritRho, l.InheritRho);
}

void TLCCrefDataForm::ReadState()
{
    TCompDataForm::ReadState();
    LccRefDataFormLogic& l = Ref();
    // A combo that is empty and not editable has no text of its own to give. The name held by the
    // logic is then kept and not replaced by an empty one.
    if (!l.Templates.empty() || LCC_Template->isEditable())
        l.TemplateText = LCC_Template->currentText();
    l.SinglePhase = LCC_SinglePhase->isChecked();
    l.LengthInIcon = cbLengthInIcon->isChecked();
    l.Embed = cbEmbed->isChecked();
    l.UseAs = LCC_UseAS->text();
    l.InheritFreq = cbInheritFreq->isChecked();
    l.InheritRho = cbInheritRho->isChecked();
}

// ---------------------------------------------------------------- line

TLineDataForm::TLineDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<LineDataFormLogic>(ui, std::move(services)), parent),
      LinesGroup(new QGroupBox(QStringLiteral("Lines"), AttributeSheet)),
      rgILINE("rgILINE", QStringLiteral("ILINE"), LineDataFormLogic::IlineItems(), LinesGroup),
      rgConductance("rgConductance", QStringLiteral("Conductance"), LineDataFormLogic::ConductanceItems(), LinesGroup)
{
    LinesGroup->setObjectName(QStringLiteral("LinesGroup"));
    auto* l = new QGridLayout(LinesGroup);
    eLength = edit("eLength", QString(), LinesGroup);
    lLengthUnit = new QLabel(QStringLiteral("[m]"), LinesGroup);
    lOutput = new QLabel(QStringLiteral("Output"), LinesGroup);
    cbOutput = combo("cbOutput", LineDataFormLogic::OutputItems(), LinesGroup);
    l->addWidget(new QLabel(QStringLiteral("Length"), LinesGroup), 0, 0);
    l->addWidget(eLength, 0, 1);
    l->addWidget(lLengthUnit, 0, 2);
    l->addWidget(lOutput, 1, 0);
    l->addWidget(cbOutput, 1, 1, 1, 2);
    l->addWidget(rgILINE.Box, 2, 0, 1, 3);
    l->addWidget(rgConductance.Box, 3, 0, 1, 3);
    SidePanels()->addWidget(LinesGroup);

    PIGroup = new QGroupBox(QStringLiteral("LINEPI_N"), AttributeSheet);
    PIGroup->setObjectName(QStringLiteral("PIGroup"));
    auto* p = new QHBoxLayout(PIGroup);
    ImportBtn = button("ImportBtn", QStringLiteral("&Import..."), PIGroup);
    cbLengthInIcon = box("cbLengthInIcon", QStringLiteral("Length in icon"), PIGroup);
    cbSinglePhase = box("cbSinglePhase", QStringLiteral("Single-phase layout"), PIGroup);
    p->addWidget(ImportBtn);
    p->addWidget(cbLengthInIcon);
    p->addWidget(cbSinglePhase);
    SidePanels()->addWidget(PIGroup);
    SidePanels()->addStretch();
    sgPI = new QTableWidget(0, 3, AttributeSheet);
    sgPI->setObjectName(QStringLiteral("sgPI"));
    sgPI->verticalHeader()->setDefaultSectionSize(20);
    sgPI->setMinimumWidth(330);
    LowerPanels()->addWidget(sgPI);
    // The choice can change how the data items are labelled or laid out, so the whole form is read
    // and shown again.
    rgILINE.OnClick(this, [this](int i) {
        ReadState();
        Line().IlineClick(i);
        ShowState();
    });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    // Ctrl+F1 on the length: its item number follows the layout (ShowState).
    (new RangeKeys(Logic(), this))->Watch(eLength, 0);
}

void TLineDataForm::ShowState()
{
    TCompDataForm::ShowState();
    LineDataFormLogic& l = Line();
    // Covers the direct changes to the tables below, which have no signal blocker of their own.
    UpdateGuard g(*this);
    setText(eLength, l.LengthText);
    // The length's item number differs between line types. Ctrl+F1 reads this property at the key
    // press, so the new number applies at once.
    eLength->setProperty("rzItem", l.LengthItem);
    lLengthUnit->setText(l.LengthUnit);
    lOutput->setVisible(l.OutputVisible);
    cbOutput->setVisible(l.OutputVisible);
    setCombo(cbOutput, l.OutputIndex);
    rgILINE.Box->setVisible(l.IsLineZ);
    rgConductance.Box->setVisible(l.IsLineZ);
    rgILINE.SetIndex(l.IlineIndex);
    rgConductance.SetIndex(l.ConductanceIndex);
    PIGroup->setVisible(l.PIVisible);
    sgPI->setVisible(l.PIVisible);
    // For a PI line the R, L and C table takes the place of the general data grid, so that grid is
    // hidden after the base class has shown it.
    if (l.PIVisible) {
        DataGrid->hide();
        sgPI->setHorizontalHeaderLabels(l.PIHeaders);
        sgPI->setRowCount(int(l.PIRows.size()));
        for (int r = 0; r < int(l.PIRows.size()); ++r)
            for (int c = 0; c < 3; ++c)
                sgPI->setItem(r, c, new QTableWidgetItem(l.PIRows[size_t(r)][size_t(c)]));
        // The same height rule as the harmonic table with a limit of 10 rows: 3 rows give 86
        // pixels, 10 or more give 226.
        sgPI->setFixedHeight(26 + 20 * std::clamp(int(l.PIRows.size()), 1, 10));
    }
}

void TLineDataForm::ReadState()
{
    TCompDataForm::ReadState();
    LineDataFormLogic& l = Line();
    l.LengthText = eLength->text();
    l.OutputIndex = cbOutput->currentIndex();
    // For other lines these two groups are hidden and the logic's values stay as they are. For a
    // LINEZ type an unchecked group reads as -1 and is stored as 0.
    if (l.IsLineZ) {
        l.IlineIndex = std::max(rgILINE.Index(), 0);
        l.ConductanceIndex = std::max(rgConductance.Index(), 0);
    }
    for (int r = 0; r < int(l.PIRows.size()) && r < sgPI->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* it = sgPI->item(r, c))
                l.PIRows[size_t(r)][size_t(c)] = it->text();
}

// Writes the table into the component, lets the user import into that component and then has the
// logic take over the result. ImportDone and ShowState run after a cancelled import too.
void TLineDataForm::ImportBtnClick()
{
    ReadState();
    LineDataFormLogic& l = Line();
    TRorazodComp* c = l.EditedComp;
    if (!c)
        return;
    // The grid's cells reach the component first, so the import shows them.
    for (int r = 1; r <= int(l.PIRows.size()); ++r)
        for (int k = 0; k < 3; ++k) {
            // A text that the component refuses is passed over, so one bad cell does not keep the
            // others from being written.
            try {
                // Each row fills three items in turn: row 1 goes to items 1 to 3, row 2 to items 4
                // to 6. In row 2 the last cell has k = 2, which gives 3 * 2 - 2 + 2 = 6.
                c->SetDataText(3 * r - 2 + k, l.PIRows[size_t(r - 1)][size_t(k)]);
            } catch (const std::exception&) {
            }
        }
    TImportLINEPI_NForm form(l.Ui(), this);
    // These have to be set before ShowFile, which already uses Xopt and Copt for the unit label.
    // Without a context the form keeps the values it was built with.
    if (CircuitContext* ctx = c->Context()) {
        form.Xopt = ctx->ProjectHeader().Xopt;
        form.Copt = ctx->ProjectHeader().Copt;
        form.ResultDir = ctx->ResultDir();
    }
    // Returns only when the import window is closed, so the next line sees the final data.
    form.ShowFile(*c, ImportModal);
    l.ImportDone();
    ShowState();
}

// ---------------------------------------------------------------- PI import

TImportLINEPI_NForm::TImportLINEPI_NForm(UiServices& ui, QWidget* parent) : QDialog(parent), logic_(ui)
{
    setObjectName(QStringLiteral("ImportLINEPI_NForm"));
    setWindowTitle(QStringLiteral("Import LINEPI_N"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setMinimumSize(300, 260);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    left->addWidget(Memo);
    auto* settings = new QGridLayout;
    cbFormat = combo("cbFormat", PIImportSettings::LayoutItems(), this);
    cbDelimiter = combo("cbDelimiter", PIImportSettings::DelimiterItems(), this);
    eWidth = edit("eWidth", QString(), this, 50);
    seGutter = spin("seGutter", 0, 1000, this);
    seHeader = spin("seHeader", 0, 1000, this);
    sePhases = spin("sePhases", 1, 26, this);
    seFromCol = spin("seFromCol", 1, 1000, this);
    cbImportType = combo("cbImportType", LinePIImportLogic::TypeItems(), this);
    eMultiply = edit("eMultiply", QString(), this, 80);
    lUnit = new QLabel(this);
    lUnit->setObjectName(QStringLiteral("lUnit"));
    settings->addWidget(new QLabel(QStringLiteral("Document format"), this), 0, 0);
    settings->addWidget(cbFormat, 0, 1, 1, 2);
    settings->addWidget(new QLabel(QStringLiteral("Column delimiter"), this), 1, 0);
    settings->addWidget(cbDelimiter, 1, 1);
    settings->addWidget(eWidth, 1, 2);
    settings->addWidget(new QLabel(QStringLiteral("Gutter:"), this), 2, 0);
    settings->addWidget(seGutter, 2, 1);
    settings->addWidget(new QLabel(QStringLiteral("Header:"), this), 3, 0);
    settings->addWidget(seHeader, 3, 1);
    settings->addWidget(new QLabel(QStringLiteral("#Phases:"), this), 4, 0);
    settings->addWidget(sePhases, 4, 1);
    settings->addWidget(new QLabel(QStringLiteral("From col.:"), this), 5, 0);
    settings->addWidget(seFromCol, 5, 1);
    settings->addWidget(new QLabel(QStringLiteral("Import"), this), 6, 0);
    settings->addWidget(cbImportType, 6, 1, 1, 2);
    auto* multiply = new QGroupBox(QStringLiteral("Multiply with"), this);
    auto* ml = new QHBoxLayout(multiply);
    ml->addWidget(eMultiply);
    ml->addWidget(new QLabel(QStringLiteral("Units in Zod:"), multiply));
    ml->addWidget(lUnit);
    settings->addWidget(multiply, 7, 0, 1, 3);
    left->addLayout(settings);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    sgImport = new QTableWidget(0, 3, this);
    sgImport->setObjectName(QStringLiteral("sgImport"));
    sgImport->setHorizontalHeaderLabels(
        {QStringLiteral("Resistance"), QStringLiteral("Inductance"), QStringLiteral("Capacitance")});
    sgImport->verticalHeader()->setDefaultSectionSize(20);
    sgImport->setMinimumSize(330, 300);
    right->addWidget(sgImport);
    auto* buttons = new QHBoxLayout;
    OpenBtn = button("OpenBtn", QStringLiteral("&Open file"), this);
    ImportBtn = button("ImportBtn", QStringLiteral("&Import"), this);
    OkBtn = button("OkBtn", QStringLiteral("&OK"), this);
    CancelBtn = button("CancelBtn", QStringLiteral("&Cancel"), this);
    HelpBtn = button("HelpBtn", QStringLiteral("&Help"), this);
    HelpBtn->setEnabled(false);
    for (QPushButton* b : {OpenBtn, ImportBtn, OkBtn, CancelBtn, HelpBtn})
        buttons->addWidget(b);
    right->addLayout(buttons);
    top->addLayout(right);

    connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
    // The settings and cells are read before the dialog closes, because ShowFile stores from the
    // logic and not from the widgets.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        ReadState();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the combo was filled, so filling it does not come here. Xopt and Copt are
    // members read at the time of the change, which lets the caller set them after construction.
    connect(cbImportType, &QComboBox::currentIndexChanged, this, [this](int i) {
        logic_.ImportType = i;
        lUnit->setText(logic_.UnitLabel(Xopt, Copt));
    });
}

// Runs the whole import: loads the component into the logic, shows the window and stores only if
// it was accepted. A given modal function replaces exec(), and its result counts as OK or Cancel.
// Xopt, Copt and ResultDir must be set before the call.
void TImportLINEPI_NForm::ShowFile(TRorazodComp& comp, const std::function<bool(TImportLINEPI_NForm&)>& modal)
{
    logic_.ShowFile(comp);
    ShowState();
    const bool ok = modal ? modal(*this) : exec() == QDialog::Accepted;
    if (ok)
        logic_.Store(comp);
}

void TImportLINEPI_NForm::ShowState()
{
    const PIImportSettings& s = logic_.Settings;
    setCombo(cbFormat, int(s.layout));
    setCombo(cbDelimiter, int(s.delimiter));
    setText(eWidth, s.widthText);
    seGutter->setValue(s.gutter);
    seHeader->setValue(s.header);
    sePhases->setValue(s.phases);
    seFromCol->setValue(s.fromCol);
    setCombo(cbImportType, logic_.ImportType);
    setText(eMultiply, s.multiply);
    lUnit->setText(logic_.UnitLabel(Xopt, Copt));
    // setPlainText resets the cursor and the undo history, so the text is replaced only when it
    // really differs. Pressing Import therefore leaves the user's place in the document alone.
    if (Memo->toPlainText() != logic_.Memo)
        Memo->setPlainText(logic_.Memo);
    sgImport->setRowCount(int(logic_.Rows.size()));
    for (int r = 0; r < int(logic_.Rows.size()); ++r)
        for (int c = 0; c < 3; ++c)
            sgImport->setItem(r, c, new QTableWidgetItem(logic_.Rows[size_t(r)][size_t(c)]));
}

void TImportLINEPI_NForm::ReadState()
{
    PIImportSettings& s = logic_.Settings;
    // A combo without a choice gives -1, which is no member of the enumeration; it is read as the
    // first entry.
    s.layout = PIImportSettings::Layout(std::max(cbFormat->currentIndex(), 0));
    s.delimiter = PIImportSettings::Delimiter(std::max(cbDelimiter->currentIndex(), 0));
    s.widthText = eWidth->text();
    s.gutter = seGutter->value();
    s.header = seHeader->value();
    s.phases = sePhases->value();
    s.fromCol = seFromCol->value();
    s.multiply = eMultiply->text();
    logic_.ImportType = std::max(cbImportType->currentIndex(), 0);
    // The text may have been edited by hand, so it is the widget's text that an import works on.
    logic_.Memo = Memo->toPlainText();
    for (int r = 0; r < int(logic_.Rows.size()) && r < sgImport->rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            if (QTableWidgetItem* it = sgImport->item(r, c))
                logic_.Rows[size_t(r)][size_t(c)] = it->text();
}

void TImportLINEPI_NForm::OpenBtnClick()
{
    // Takes over the settings on screen first, since ShowState afterwards writes all of them back
    // from the logic.
    ReadState();
    logic_.OpenBtnClick(ResultDir);
    ShowState();
}

void TImportLINEPI_NForm::ImportBtnClick()
{
    // The import works on the logic's copy of the text and settings, so the latest edits must be
    // read before it starts.
    ReadState();
    logic_.ImportBtnClick();
    ShowState();
}

// ---------------------------------------------------------------- statistic switch

TStatSystDataForm::TStatSystDataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<StatSystDataFormLogic>(ui, std::move(services)), parent),
      StatPanel(new QGroupBox(QStringLiteral("STATISTIC SWITCH"), AttributeSheet)),
      rgDistribution("rgDistribution", QStringLiteral("Distribution"), {}, StatPanel),
      rgOpenClose("rgOpenClose", QStringLiteral("Open/Close"), {QStringLiteral("Opening"), QStringLiteral("Closing")},
                  StatPanel)
{
    StatPanel->setObjectName(QStringLiteral("StatPanel"));
    // F1 finds the topic of these switches, not the general one.
    SetHelpContext(*this, kHelpContext);
    auto* rk = new RangeKeys(Logic(), this);
    auto* sl = new QGridLayout(StatPanel);
    cbStatType = combo("cbStatType", StatSystDataFormLogic::TypeItems(), StatPanel);
    eT = edit("eT", QString(), StatPanel);
    eDev = edit("eDev", QString(), StatPanel);
    eIe = edit("eIe", QString(), StatPanel);
    lIe = new QLabel(QStringLiteral("Ie"), StatPanel);
    // Both panels use items 2 to 4 for different quantities: item 3 is the deviation of a
    // statistic switch and INCT of a systematic one. Each edit is watched under its own item, and
    // only one panel is visible at a time.
    rk->Watch(eT, 2);
    rk->Watch(eDev, 3);
    rk->Watch(eIe, 4);
    sl->addWidget(new QLabel(QStringLiteral("Switch type:"), StatPanel), 0, 0);
    sl->addWidget(cbStatType, 0, 1);
    sl->addWidget(new QLabel(QStringLiteral("T"), StatPanel), 1, 0);
    sl->addWidget(eT, 1, 1);
    sl->addWidget(new QLabel(QStringLiteral("Dev."), StatPanel), 2, 0);
    sl->addWidget(eDev, 2, 1);
    sl->addWidget(lIe, 3, 0);
    sl->addWidget(eIe, 3, 1);
    sl->addWidget(rgDistribution.Box, 4, 0);
    sl->addWidget(rgOpenClose.Box, 4, 1);
    // The list of distributions changes with the type: three buttons, the
    // third shown for a master.
    for (int i = 0; i < 3; ++i) {
        // The group was made with an empty list, so its buttons are added here with ids 0 to 2,
        // matching the positions in the logic's distribution list. Their texts come in ShowState.
        auto* b = new QRadioButton(rgDistribution.Box);
        rgDistribution.Group->addButton(b, i);
        rgDistribution.Box->layout()->addWidget(b);
    }

    SystPanel = new QGroupBox(QStringLiteral("SYSTEMATIC SWITCH"), AttributeSheet);
    SystPanel->setObjectName(QStringLiteral("SystPanel"));
    auto* yl = new QGridLayout(SystPanel);
    cbSystType = combo("cbSystType", StatSystDataFormLogic::TypeItems(), SystPanel);
    lTime = new QLabel(QStringLiteral("Tmid"), SystPanel);
    eTime = edit("eTime", QString(), SystPanel);
    lInct = new QLabel(QStringLiteral("INCT"), SystPanel);
    eInct = edit("eInct", QString(), SystPanel);
    lNstep = new QLabel(QStringLiteral("NSTEP"), SystPanel);
    eNstep = edit("eNstep", QString(), SystPanel);
    rk->Watch(eTime, 2);
    rk->Watch(eInct, 3);
    rk->Watch(eNstep, 4);
    yl->addWidget(new QLabel(QStringLiteral("Switch type:"), SystPanel), 0, 0);
    yl->addWidget(cbSystType, 0, 1);
    yl->addWidget(lTime, 1, 0);
    yl->addWidget(eTime, 1, 1);
    yl->addWidget(lInct, 2, 0);
    yl->addWidget(eInct, 2, 1);
    yl->addWidget(lNstep, 3, 0);
    yl->addWidget(eNstep, 3, 1);

    auto* out = new QGroupBox(QStringLiteral(" Output "), AttributeSheet);
    auto* ol = new QVBoxLayout(out);
    cbOutput = combo("cbOutput", StatSystDataFormLogic::OutputItems(), out);
    ol->addWidget(cbOutput);
    SidePanels()->addWidget(StatPanel);
    SidePanels()->addWidget(SystPanel);
    SidePanels()->addWidget(out);
    SidePanels()->addStretch();

    for (QComboBox* c : {cbStatType, cbSystType})
        connect(c, &QComboBox::currentIndexChanged, this, [this](int i) {
            // currentIndexChanged also reports changes made by code. Without this test a change
            // during ShowState would read a half-filled form back into the logic and start another
            // ShowState.
            if (Updating())
                return;
            ReadState();
            Switch().SwitchTypeChange(i);
            ShowState();
        });
    rgOpenClose.OnClick(this, [this](int i) {
        // Only the Ie field depends on this choice, so it is switched directly. Texts typed in the
        // other edits need no read because nothing overwrites them.
        Switch().OpenCloseClick(i);
        lIe->setVisible(Switch().IeVisible);
        eIe->setVisible(Switch().IeVisible);
    });
}

void TStatSystDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    StatSystDataFormLogic& l = Switch();
    StatPanel->setVisible(l.StatPanelVisible);
    SystPanel->setVisible(l.SystPanelVisible);
    // Both combos show the one TypeIndex, so it does not matter which panel is visible. ReadState
    // does not read them; the index reaches the logic only through SwitchTypeChange.
    setCombo(cbStatType, l.TypeIndex);
    setCombo(cbSystType, l.TypeIndex);
    setText(eT, l.TText);
    setText(eDev, l.DevText);
    setText(eIe, l.IeText);
    lIe->setVisible(l.IeVisible);
    eIe->setVisible(l.IeVisible);
    for (int i = 0; i < 3; ++i) {
        QAbstractButton* b = rgDistribution.Group->button(i);
        // With two distributions the third button is hidden and its old text left in place. The
        // logic has already limited the index to the list, so the button checked below is a
        // visible one.
        b->setVisible(i < l.Distributions.size());
        if (i < l.Distributions.size())
            b->setText(l.Distributions[i]);
    }
    rgDistribution.SetIndex(l.DistributionIndex);
    rgDistribution.Box->setEnabled(l.DistributionEnabled);
    rgOpenClose.SetIndex(l.OpenCloseIndex);
    setText(eTime, l.TimeText);
    setText(eInct, l.InctText);
    setText(eNstep, l.NstepText);
    lTime->setText(l.TimeLabel);
    // The list type is written out because the loop mixes labels and edits, from which the
    // compiler could not deduce a common pointer type.
    for (QWidget* w : std::initializer_list<QWidget*>{lInct, eInct, lNstep, eNstep})
        w->setVisible(l.IncrementVisible);
    setCombo(cbOutput, l.OutputIndex);
}

void TStatSystDataForm::ReadState()
{
    TCompDataForm::ReadState();
    StatSystDataFormLogic& l = Switch();
    // The edits of both panels are read, the hidden ones too. That does no harm, since StoreForm
    // picks the three texts that fit the kind of switch.
    l.TText = eT->text();
    l.DevText = eDev->text();
    l.IeText = eIe->text();
    l.DistributionIndex = std::max(rgDistribution.Index(), 0);
    l.OpenCloseIndex = std::max(rgOpenClose.Index(), 0);
    l.TimeText = eTime->text();
    l.InctText = eInct->text();
    l.NstepText = eNstep->text();
    l.OutputIndex = cbOutput->currentIndex();
}

// ---------------------------------------------------------------- three-phase line

TLine3DataForm::TLine3DataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<Line3DataFormLogic>(ui, std::move(services)), parent)
{
    auto* rk = new RangeKeys(Logic(), this);
    pcLine3 = new QTabWidget(AttributeSheet);
    pcLine3->setObjectName(QStringLiteral("pcLine3"));
    auto* line = new QWidget;
    auto* ll = new QFormLayout(line);
    eLength = edit("eLength", QString(), line);
    cbType = combo("cbType", {QStringLiteral("Line"), QStringLiteral("Cable")}, line);
    cbParams = combo("cbParams", {QStringLiteral("Lumped"), QStringLiteral("Distrib.")}, line);
    eVoltage = edit("eVoltage", QString(), line);
    Swatch = swatch(line);
    auto* volt = new QHBoxLayout;
    volt->addWidget(eVoltage);
    volt->addWidget(Swatch);
    ll->addRow(QStringLiteral("Length [km]"), eLength);
    ll->addRow(QStringLiteral("Type"), cbType);
    ll->addRow(QStringLiteral("RLC parameters"), cbParams);
    ll->addRow(QStringLiteral("Voltage [kV]"), volt);
    rk->Watch(eLength, 7);
    rk->Watch(eVoltage, 9);
    pcLine3->addTab(line, QStringLiteral("Line"));

    auto* cb = new QWidget;
    auto* cbl = new QGridLayout(cb);
    auto* ct = new QWidget;
    auto* ctl = new QGridLayout(ct);
    // The output page is created here because the loop below adds controls to it for both ends,
    // but its tab is added last. The tabs appear in the order of the addTab calls: Line, CB, CT,
    // Fault, Output.
    auto* out = new QWidget;
    auto* outl = new QGridLayout(out);
    static const char* cbLabels[3] = {"Close [s]:", "Open [s]:", "Imar [A]:"};
    static const char* ctLabels[5] = {"Ratio:", "Burden:", "Lm:", "Fm:", "Linf:"};
    for (int e = 0; e < 2; ++e) {
        EndControls& end = Ends[size_t(e)];
        const int col = 2 * e;
        cbl->addWidget(new QLabel(e == 0 ? QStringLiteral("Left") : QStringLiteral("Right"), cb), 0, col, 1, 2);
        end.NoCB = box(e == 0 ? "cbNoCB_L" : "cbNoCB_R", QStringLiteral("No CB"), cb);
        cbl->addWidget(end.NoCB, 1, col, 1, 2);
        for (int k = 0; k < 3; ++k) {
            end.CB[size_t(k)] = edit("eCB", QString(), cb);
            cbl->addWidget(new QLabel(QLatin1String(cbLabels[k]), cb), 2 + k, col);
            cbl->addWidget(end.CB[size_t(k)], 2 + k, col + 1);
            // Each end has its own run of items: the left breaker uses 11 to 13, the right one 15
            // to 17. For the right end's "Open" edit this is 11 + 4 * 1 + 1 = 16. The numbers must
            // match the component's items, as Ctrl+F1 and the focus after a refused OK both rely
            // on them.
            rk->Watch(end.CB[size_t(k)], 11 + 4 * e + k);
        }
        ctl->addWidget(new QLabel(e == 0 ? QStringLiteral("Left") : QStringLiteral("Right"), ct), 0, col, 1, 2);
        end.NoCT = box(e == 0 ? "cbNoCT_L" : "cbNoCT_R", QStringLiteral("No CT"), ct);
        ctl->addWidget(end.NoCT, 1, col, 1, 2);
        for (int k = 0; k < 5; ++k) {
            end.CT[size_t(k)] =
                edit("eCT", k == 0 ? QStringLiteral("Secodary:Primary; 3000:5=600") : QString(), ct);
            ctl->addWidget(new QLabel(QLatin1String(ctLabels[k]), ct), 2 + k, col);
            ctl->addWidget(end.CT[size_t(k)], 2 + k, col + 1);
            // The left transformer uses items 19 to 23 and the right one 25 to 29; "Lm" on the
            // right is 19 + 6 * 1 + 2 = 27.
            rk->Watch(end.CT[size_t(k)], 19 + 6 * e + k);
        }
        end.Current = box("cbCurrent", QStringLiteral("I\u2220\u03B4"), out);
        end.Power = box("cbPower", QStringLiteral("P+jQ"), out);
        // The form owns the groups through seqs_, and Ends holds plain pointers to them. The
        // pointers stay valid when the vector grows, because only the unique_ptr moves and not the
        // group.
        seqs_.push_back(std::make_unique<RadioGroup>("rgSeq", QStringLiteral("Curr seq."), Line3DataFormLogic::SeqItems(), out));
        end.Seq = seqs_.back().get();
        outl->addWidget(new QLabel(e == 0 ? QStringLiteral("Left") : QStringLiteral("Right"), out), 0, col);
        outl->addWidget(end.Current, 1, col);
        outl->addWidget(end.Power, 2, col);
        outl->addWidget(end.Seq->Box, 3, col);
    }
    pcLine3->addTab(cb, QStringLiteral("CB"));
    pcLine3->addTab(ct, QStringLiteral("CT"));

    auto* fault = new QWidget;
    auto* fl = new QFormLayout(fault);
    cbFault = combo("cbFault", Line3DataFormLogic::FaultItems(), fault);
    fl->addRow(cbFault);
    static const char* faultLabels[4] = {"Pos [%]:", "Rf [ohm]:", "Onset [s]:", "Clearing [s]:"};
    for (int k = 0; k < 4; ++k) {
        eFault[size_t(k)] = edit("eFault", QString(), fault);
        fl->addRow(QLatin1String(faultLabels[k]), eFault[size_t(k)]);
        // The four fault values are items 31 to 34, in the order of the labels.
        rk->Watch(eFault[size_t(k)], 31 + k);
    }
    pcLine3->addTab(fault, QStringLiteral("Fault"));

    cbOutput = combo("cbOutput", Line3DataFormLogic::OutputItems(), out);
    eScaleI = edit("eScaleI", QString(), out);
    eScaleS = edit("eScaleS", QString(), out);
    seFontSize = spin("seFontSize", 5, 20, out);
    sePrecision = spin("sePrecision", 2, 20, out);
    outl->addWidget(cbOutput, 4, 0, 1, 3);
    outl->addWidget(new QLabel(QStringLiteral("Scale:"), out), 5, 0);
    outl->addWidget(eScaleI, 5, 1);
    outl->addWidget(eScaleS, 5, 2);
    outl->addWidget(new QLabel(QStringLiteral("Fontsize:"), out), 6, 0);
    outl->addWidget(seFontSize, 6, 1);
    outl->addWidget(new QLabel(QStringLiteral("Precision:"), out), 7, 0);
    outl->addWidget(sePrecision, 7, 1);
    pcLine3->addTab(out, QStringLiteral("Output"));
    LowerPanels()->addWidget(pcLine3);

    // Recolours the swatch at each keystroke without redrawing the form, which would disturb the
    // typing. ShowState sets the text with signals blocked and so paints the swatch itself.
    connect(eVoltage, &QLineEdit::textChanged, this, [this](const QString& t) {
        Line3().VoltageChange(t);
        Swatch->setStyleSheet(SwatchStyle(Line3().Swatch));
    });
    // Removes the connections from this button to the form made by the base class, so that one
    // click does not run both handlers. It must come before the connect below, which it would
    // otherwise remove as well.
    SupBtn->disconnect(this);
    connect(SupBtn, &QPushButton::clicked, this, [this] {
        ReadState();
        Line3().SupBtnClick();
        ShowState();
    });
}

void TLine3DataForm::OkClick()
{
    TCompDataForm::OkClick();
    // The base class runs the OK first, and that is when the logic can note a refused item. With
    // nothing refused the call returns at once.
    focusItem(*this, Line3().Refused);
}

void TLine3DataForm::ShowState()
{
    TCompDataForm::ShowState();
    const Line3DataFormLogic& l = Line3();
    // The tabs are filled even when they are hidden, so ReadState always gets back the values that
    // were put in.
    pcLine3->setVisible(l.PagesVisible);
    setText(eLength, l.LengthText);
    setCombo(cbType, l.TypeIndex);
    setCombo(cbParams, l.ParamIndex);
    setText(eVoltage, l.VoltageText);
    Swatch->setStyleSheet(SwatchStyle(l.Swatch));
    // End 0 is the left one and end 1 the right one, in the logic as in the controls; the
    // constructor builds them in that order.
    for (int e = 0; e < 2; ++e) {
        const auto& s = l.Ends[size_t(e)];
        EndControls& c = Ends[size_t(e)];
        setCheck(c.NoCB, s.NoCB);
        for (int k = 0; k < 3; ++k)
            setText(c.CB[size_t(k)], s.CB[size_t(k)]);
        setCheck(c.NoCT, s.NoCT);
        for (int k = 0; k < 5; ++k)
            setText(c.CT[size_t(k)], s.CT[size_t(k)]);
        setCheck(c.Current, s.Current);
        setCheck(c.Power, s.Power);
        c.Seq->SetIndex(s.Seq);
    }
    setCombo(cbFault, l.FaultIndex);
    for (int k = 0; k < 4; ++k)
        setText(eFault[size_t(k)], l.FaultTexts[size_t(k)]);
    setCombo(cbOutput, l.OutputIndex);
    setText(eScaleI, l.ScaleIText);
    setText(eScaleS, l.ScaleSText);
    seFontSize->setValue(l.FontSize);
    sePrecision->setValue(l.Precision);
}

void TLine3DataForm::ReadState()
{
    TCompDataForm::ReadState();
    Line3DataFormLogic& l = Line3();
    l.LengthText = eLength->text();
    // A combo or group without a choice gives -1; it is read as the first entry, so the logic is
    // not given a negative index from these controls.
    l.TypeIndex = std::max(cbType->currentIndex(), 0);
    l.ParamIndex = std::max(cbParams->currentIndex(), 0);
    l.VoltageText = eVoltage->text();
    for (int e = 0; e < 2; ++e) {
        auto& s = l.Ends[size_t(e)];
        const EndControls& c = Ends[size_t(e)];
        s.NoCB = c.NoCB->isChecked();
        for (int k = 0; k < 3; ++k)
            s.CB[size_t(k)] = c.CB[size_t(k)]->text();
        s.NoCT = c.NoCT->isChecked();
        for (int k = 0; k < 5; ++k)
            s.CT[size_t(k)] = c.CT[size_t(k)]->text();
        s.Current = c.Current->isChecked();
        s.Power = c.Power->isChecked();
        s.Seq = std::max(c.Seq->Index(), 0);
    }
    l.FaultIndex = std::max(cbFault->currentIndex(), 0);
    for (int k = 0; k < 4; ++k)
        l.FaultTexts[size_t(k)] = eFault[size_t(k)]->text();
    l.OutputIndex = std::max(cbOutput->currentIndex(), 0);
    l.ScaleIText = eScaleI->text();
    l.ScaleSText = eScaleS->text();
    l.FontSize = seFontSize->value();
    l.Precision = sePrecision->value();
}

// ---------------------------------------------------------------- bus bar

TBus3DataForm::TBus3DataForm(UiServices& ui, CompDataServices services, QWidget* parent)
    : TCompDataForm(std::make_unique<Bus3DataFormLogic>(ui, std::move(services)), parent),
      PQGroup(new QGroupBox(QStringLiteral("P+jQ"), AttributeSheet)),
      rgNodeClick("rgNodeClick", QStringLiteral("Node click add"), {QStringLiteral("Connection"), QStringLiteral("LINE3")},
                  AttributeSheet)
{
    PQGroup->setObjectName(QStringLiteral("PQGroup"));
    auto* l = new QGridLayout(PQGroup);
    cbOnScreen = box("cbOnScreen", QStringLiteral("On screen"), PQGroup);
    cbUser = box("cbUser", QStringLiteral("Specify text"), PQGroup);
    ePQ = edit("ePQ", QString(), PQGroup, 120);
    lFontSize = new QLabel(QStringLiteral("Fontsize:"), PQGroup);
    seFontSize = spin("seFontSize", 5, 20, PQGroup);
    cbPSColor = box("cbPSColor", QStringLiteral("Power System"), PQGroup);
    Swatch = swatch(PQGroup);
    l->addWidget(cbOnScreen, 0, 0, 1, 2);
    l->addWidget(cbUser, 1, 0, 1, 2);
    l->addWidget(ePQ, 2, 0, 1, 2);
    l->addWidget(lFontSize, 3, 0);
    l->addWidget(seFontSize, 3, 1);
    l->addWidget(cbPSColor, 4, 0);
    l->addWidget(Swatch, 4, 1);
    SidePanels()->addWidget(PQGroup);
    SidePanels()->addWidget(rgNodeClick.Box);
    SidePanels()->addStretch();
    // clicked comes only from the user, so setCheck in ShowState does not return here. The form is
    // redrawn because the choice decides whether the other text controls are visible.
    connect(cbOnScreen, &QCheckBox::clicked, this, [this](bool on) {
        ReadState();
        Bus().PQOnScreenClick(on);
        ShowState();
    });
    connect(cbUser, &QCheckBox::clicked, this, [this](bool on) {
        ReadState();
        Bus().PQUserClick(on);
        ShowState();
    });
    connect(DataGrid, &QTableWidget::cellChanged, this, [this](int row, int col) {
        // Cells filled by code are ignored while the form is updating, and only column 2 holds
        // values that can change the colour.
        if (Updating() || col != 2)
            return;
        if (QTableWidgetItem* it = DataGrid->item(row, col)) {
            // The grid counts its rows from 0 and the logic from 1, so grid row 0 is passed as 1.
            // Only the swatch is repainted; a full ShowState would refill the grid while the user
            // is editing it.
            Bus().DataValueChange(row + 1, it->text());
            Swatch->setStyleSheet(SwatchStyle(Bus().Swatch));
        }
    });
}

void TBus3DataForm::OkClick()
{
    TCompDataForm::OkClick();
    // Runs after the base class's OK, so a refusal found there puts the user on the item at fault,
    // here usually a cell of the data grid.
    focusItem(*this, Bus().Refused);
}

void TBus3DataForm::ShowState()
{
    TCompDataForm::ShowState();
    const Bus3DataFormLogic& l = Bus();
    setCheck(cbOnScreen, l.PQOnScreen);
    setCheck(cbUser, l.PQUser);
    setText(ePQ, l.PQText);
    // The text edit can be visible but locked, as its enabled state is set apart from its
    // visibility.
    ePQ->setEnabled(l.PQEditEnabled);
    // The "On screen" box is not in this list and stays visible, since it is the control that
    // brings the others back.
    for (QWidget* w : std::initializer_list<QWidget*>{cbUser, ePQ, lFontSize, seFontSize})
        w->setVisible(l.PQControlsVisible);
    seFontSize->setValue(l.PQFontSize);
    setCheck(cbPSColor, l.PSColor);
    Swatch->setStyleSheet(SwatchStyle(l.Swatch));
}

void TBus3DataForm::ReadState()
{
    TCompDataForm::ReadState();
    Bus3DataFormLogic& l = Bus();
    // Hidden controls are read too. They still hold what ShowState gave them, so switching the
    // text off does not lose its content or size.
    l.PQOnScreen = cbOnScreen->isChecked();
    l.PQUser = cbUser->isChecked();
    l.PQText = ePQ->text();
    l.PQFontSize = seFontSize->value();
    l.PSColor = cbPSColor->isChecked();
}

} // namespace rz
