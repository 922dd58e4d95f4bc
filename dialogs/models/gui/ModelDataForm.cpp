/*
 * Builds three dialogs and carries values between their widgets and their logic classes: the
 * MODELS component form, the model record form and the relay zones form. In all three ShowState
 * writes the logic's values into the widgets and ReadState takes them back, and handlers that edit
 * this data read, act and show in that order; leaving out the read would lose typing at the next
 * show. The record and zones forms load a component, run modally, and store after acceptance. The
 * MODELS form extends the base component form, and a derived form can hand in its own logic.
 */
#include "dialogs/models/gui/ModelDataForm.h"
#include "services/gui/HelpContext.h"

#include "dialogs/compdata/gui/FormKit.h"
#include "model/Components.h"
#include "model/components/Model.h"
#include "services/MsgBoxes.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

namespace rz {

namespace fk = formkit;

// ---------------------------------------------------------------- MODELS component

TModelDataForm::TModelDataForm(UiServices& ui, CompDataServices services, ModelDataServices models,
                               PasswordPrompt& prompt, TMasterPassword master, QWidget* parent)
    : TCompDataForm(std::make_unique<ModelDataFormLogic>(ui, std::move(services), std::move(models), prompt,
                                                         std::move(master)),
                    parent)
{
    buildModelControls();
}

// For a derived form such as the recorder's, whose logic extends ModelDataFormLogic; the controls
// are the same, so both constructors end in buildModelControls.
TModelDataForm::TModelDataForm(std::unique_ptr<ModelDataFormLogic> logic, QWidget* parent)
    : TCompDataForm(std::move(logic), parent)
{
    buildModelControls();
}

// Adds the Models and Library tabs and the Protect box to the side panels of the base form. It
// runs after the base constructor, as it builds on AttributeSheet and those panels, and it sets no
// values: those come with ShowState.
void TModelDataForm::buildModelControls()
{
    setObjectName(QStringLiteral("ModelDataForm"));
    // Its own topic, not the base dialog's: F1 tells of models.
    SetHelpContext(*this, ModelDataFormLogic::kHelpContext);
    ModelsGroup = new QTabWidget(AttributeSheet);
    ModelsGroup->setObjectName(QStringLiteral("ModelsGroup"));

    auto* modelsPage = new QWidget(ModelsGroup);
    auto* g = new QGridLayout(modelsPage);
    eModelName = fk::Edit("eModelName", modelsPage, {}, 160);
    eModelName->setReadOnly(true);
    eModelName->setMaxLength(ModelDataFormLogic::kNameLength);
    auto* nameLabel = new QLabel(QStringLiteral("M&odel:"), modelsPage);
    nameLabel->setBuddy(eModelName);
    EditModel = fk::Button("EditModel", QStringLiteral("&Edit"), modelsPage, QStringLiteral("Edit the Model text"));
    UseAsEdit = fk::Edit("UseAsEdit", modelsPage, {}, 160);
    UseAsEdit->setMaxLength(ModelDataFormLogic::kUseAsLength);
    auto* useLabel = new QLabel(QStringLiteral("&Use As:"), modelsPage);
    useLabel->setBuddy(UseAsEdit);
    RecordModelBtn = fk::Button("RecordModelBtn", QStringLiteral("&Record"), modelsPage);
    ModelWritePanel = new QWidget(modelsPage);
    ModelWritePanel->setObjectName(QStringLiteral("ModelWritePanel"));
    auto* w = new QHBoxLayout(ModelWritePanel);
    w->setContentsMargins(0, 0, 0, 0);
    ModelWriteViewBtn = fk::Button("ModelWriteViewBtn", QStringLiteral("&View"), ModelWritePanel);
    ModelWriteCopyBtn = fk::Button("ModelWriteCopyBtn", QStringLiteral("&Copy"), ModelWritePanel);
    w->addWidget(new QLabel(QStringLiteral("ModelWrite"), ModelWritePanel));
    w->addWidget(ModelWriteViewBtn);
    w->addWidget(ModelWriteCopyBtn);
    SetZoneBtn = fk::Button("SetZoneBtn", QStringLiteral("Set &zones"), modelsPage);
    g->addWidget(nameLabel, 0, 0);
    g->addWidget(eModelName, 0, 1);
    g->addWidget(EditModel, 0, 2);
    g->addWidget(useLabel, 1, 0);
    g->addWidget(UseAsEdit, 1, 1);
    g->addWidget(RecordModelBtn, 1, 2);
    g->addWidget(ModelWritePanel, 2, 0, 1, 3);
    g->addWidget(SetZoneBtn, 3, 0, 1, 2);
    g->setRowStretch(4, 1);
    ModelsGroup->addTab(modelsPage, QStringLiteral("Models"));

    auto* libraryPage = new QWidget(ModelsGroup);
    auto* lg = new QGridLayout(libraryPage);
    eModelSource = fk::Edit("eModelSource", libraryPage, {}, 220);
    eModelSource->setReadOnly(true);
    eModelSource->setMaxLength(ModelDataFormLogic::kNameLength);
    ProButton = new QToolButton(libraryPage);
    ProButton->setObjectName(QStringLiteral("ProButton"));
    ProButton->setText(QStringLiteral("..."));
    ReloadModel = fk::Button("ReloadModel", QStringLiteral("&Reload"), libraryPage, QStringLiteral("Reload mod-file from library"));
    lg->addWidget(new QLabel(QStringLiteral("Source:"), libraryPage), 0, 0);
    lg->addWidget(eModelSource, 0, 1);
    lg->addWidget(ProButton, 0, 2);
    lg->addWidget(ReloadModel, 1, 1);
    lg->setRowStretch(2, 1);
    ModelsGroup->addTab(libraryPage, QStringLiteral("Library"));

    ProtectBox = fk::Box("ProtectBox", QStringLiteral("Protect"), AttributeSheet);
    // The form sees the box's mouse events first, because a click asks the logic and does not
    // toggle the box directly.
    ProtectBox->installEventFilter(this);
    SidePanels()->addWidget(ModelsGroup);
    SidePanels()->addWidget(ProtectBox);
    SidePanels()->addStretch();

    connect(EditModel, &QPushButton::clicked, this, [this] { EditModelClick(); });
    connect(ReloadModel, &QPushButton::clicked, this, [this] { ReloadModelClick(); });
    connect(ProButton, &QToolButton::clicked, this, [this] { ProButtonClick(); });
    connect(RecordModelBtn, &QPushButton::clicked, this, [this] { RecordModelBtnClick(); });
    connect(SetZoneBtn, &QPushButton::clicked, this, [this] { SetZoneBtnClick(); });
    // The handler is virtual: with the recorder's form this click runs its override, which reads
    // the form first.
    connect(ModelWriteViewBtn, &QPushButton::clicked, this, [this] { ModelWriteViewBtnClick(); });
    connect(ModelWriteCopyBtn, &QPushButton::clicked, this, [this] { ModelWriteCopyBtnClick(); });
}

// Takes the mouse away from the Protect box. A press goes to the logic, which decides on the new
// state; were it passed on, the box would toggle by itself as well. Events of other objects go to
// the base form.
bool TModelDataForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ProtectBox) {
        if (e->type() == QEvent::MouseButtonPress) {
            ProtectBoxMouseDown();
            return true;
        }
        // The second press of a double click arrives as its own event type and is swallowed, so
        // two quick clicks ask once.
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return TCompDataForm::eventFilter(watched, e);
}

// Runs one logic action between a read and a show. The read gives the action what was typed, and
// the show brings its result to the widgets; without the read, ShowState would put the old texts
// back over the typing.
void TModelDataForm::act(const std::function<void()>& action)
{
    ReadState();
    action();
    ShowState();
}

void TModelDataForm::EditModelClick() { act([this] { Model().EditModelClick(); }); }
void TModelDataForm::ReloadModelClick() { act([this] { Model().ReloadModelClick(); }); }
void TModelDataForm::ProButtonClick() { act([this] { Model().ProButtonClick(); }); }
void TModelDataForm::RecordModelBtnClick() { act([this] { Model().RecordModelBtnClick(); }); }
void TModelDataForm::SetZoneBtnClick() { act([this] { Model().SetZoneBtnClick(); }); }
void TModelDataForm::ModelWriteCopyBtnClick() { Model().ModelWriteCopyBtnClick(); }
void TModelDataForm::ModelWriteViewBtnClick() { Model().ModelWriteViewBtnClick(); }

// Shows just what protection governs: the box, the Edit button and the support button. A full
// ShowState without a read would overwrite typed fields.
void TModelDataForm::ProtectBoxMouseDown()
{
    Model().ProtectBoxMouseDown();
    fk::SetCheck(ProtectBox, Model().ProtectChecked);
    EditModel->setEnabled(Model().EditEnabled());
    SupBtn->setEnabled(Logic().SupEnabled() && Model().EditEnabled());
}

// The base form's fields come first, then those of MODELS. The order matters for SupBtn, a control
// of the base form: the condition set here, which also asks EditEnabled(), has to be the last one
// written.
void TModelDataForm::ShowState()
{
    TCompDataForm::ShowState();
    UpdateGuard g(*this);
    ModelDataFormLogic& l = Model();
    ModelsGroup->setVisible(l.ModelsVisible);
    fk::SetText(eModelName, l.ModelName);
    fk::SetText(UseAsEdit, l.UseAsText);
    fk::SetText(eModelSource, l.SourceText);
    fk::SetCheck(ProtectBox, l.ProtectChecked);
    EditModel->setEnabled(l.EditEnabled());
    SupBtn->setEnabled(l.SupEnabled() && l.EditEnabled());
    ModelWritePanel->setVisible(l.WritePanelVisible);
    ModelWriteViewBtn->setEnabled(l.WriteEnabled);
    ModelWriteCopyBtn->setEnabled(l.WriteEnabled);
    SetZoneBtn->setVisible(l.ZonesVisible);
}

// ProtectChecked is not read back. The logic owns it and the box merely shows it, so a read cannot
// lift or set protection.
void TModelDataForm::ReadState()
{
    TCompDataForm::ReadState();
    ModelDataFormLogic& l = Model();
    l.ModelName = eModelName->text();
    l.UseAsText = UseAsEdit->text();
    l.SourceText = eModelSource->text();
}

// ---------------------------------------------------------------- model record

TModelRecordForm::TModelRecordForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ModelRecordForm"));
    setWindowTitle(QStringLiteral("Model Record"));
    SetHelpContext(*this, ModelRecordFormLogic::kHelpContext);
    // Default help for the form, which ignores the number and asks by the form's own context. A
    // caller can put its own function here before EditModelRecord, which enables the button by
    // whether one is set.
    Help = [this](int) { AskHelp(*this); };
    auto* g = new QGridLayout(this);
    sVarList = new QListWidget(this);
    sVarList->setObjectName(QStringLiteral("sVarList"));
    sgRecordList = new QTableWidget(0, 1, this);
    sgRecordList->setObjectName(QStringLiteral("sgRecordList"));
    sgRecordList->horizontalHeader()->hide();
    sgRecordList->verticalHeader()->hide();
    sgRecordList->horizontalHeader()->setStretchLastSection(true);
    // An empty list keeps its room: the buttons do not move under the mouse
    // when the first variable goes over.
    QSizePolicy keep = sgRecordList->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    sgRecordList->setSizePolicy(keep);
    AddBtn = fk::Button("AddBtn", QStringLiteral(">>"), this, QStringLiteral("Add node to list"));
    DelBtn = fk::Button("DelBtn", QStringLiteral("<<"), this, QStringLiteral("Remove node from list"));
    OkBtn = fk::Button("OkBtn", QStringLiteral("&OK"), this);
    HelpBtn = fk::Button("HelpBtn", QStringLiteral("&Help"), this);
    auto* mid = new QVBoxLayout;
    mid->addStretch();
    mid->addWidget(AddBtn);
    mid->addWidget(DelBtn);
    mid->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(HelpBtn);
    g->addWidget(new QLabel(QStringLiteral("Variables"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Record"), this), 0, 2);
    g->addWidget(sVarList, 1, 0);
    g->addLayout(mid, 1, 1);
    g->addWidget(sgRecordList, 1, 2);
    g->addLayout(buttons, 2, 0, 1, 3);
    connect(sVarList, &QListWidget::itemDoubleClicked, this, [this] { sVarListDblClick(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

// Edits the record list of `model` and tells whether it was accepted. Store is reached after
// acceptance alone, so closing in another way returns false with the edits left behind in the
// form. `modal` stands in for exec() when given.
bool TModelRecordForm::EditModelRecord(TRorazodModel& model, const std::function<bool(TModelRecordForm&)>& modal)
{
    logic_.Load(model);
    // A form used twice would otherwise list the variables of both models.
    sVarList->clear();
    sVarList->addItems(logic_.Variables);
    ShowState();
    HelpBtn->setEnabled(bool(Help));
    const bool ok = modal ? modal(*this) : exec() == QDialog::Accepted;
    if (!ok)
        return false;
    ReadState();
    logic_.Store(model);
    return true;
}

// Rebuilds the list from logic_.Rows. setItem deletes the item it replaces, so cells are made
// afresh on each call, and a text has to be read beforehand to survive.
void TModelRecordForm::ShowState()
{
    const QSignalBlocker block(sgRecordList);
    sgRecordList->setRowCount(int(logic_.Rows.size()));
    for (int r = 0; r < int(logic_.Rows.size()); ++r)
        sgRecordList->setItem(r, 0, new QTableWidgetItem(logic_.Rows[size_t(r)]));
    sgRecordList->setVisible(logic_.GridVisible);
    // The clamp needs at least one row, as an empty list would give the range 0 to -1. With 3 rows
    // a CurrentRow of 5 selects row 2.
    if (logic_.GridVisible && !logic_.Rows.empty())
        sgRecordList->setCurrentCell(std::clamp(logic_.CurrentRow, 0, int(logic_.Rows.size()) - 1), 0);
}

// Takes the edited texts and the selected row. The number of rows stays the logic's, and with no
// selection currentRow() is -1 and becomes 0.
void TModelRecordForm::ReadState()
{
    for (int r = 0; r < int(logic_.Rows.size()) && r < sgRecordList->rowCount(); ++r)
        if (QTableWidgetItem* it = sgRecordList->item(r, 0))
            logic_.Rows[size_t(r)] = it->text();
    logic_.CurrentRow = std::max(sgRecordList->currentRow(), 0);
}

// Reading first saves typed rows from the rebuild in ShowState. With no variable selected the
// logic gets -1.
void TModelRecordForm::sVarListDblClick()
{
    ReadState();
    logic_.AddVariable(sVarList->currentRow());
    ShowState();
}

void TModelRecordForm::DelBtnClick()
{
    ReadState();
    logic_.DelBtnClick();
    ShowState();
}

void TModelRecordForm::HelpBtnClick()
{
    if (Help)
        Help(ModelRecordFormLogic::kHelpContext);
}

// ---------------------------------------------------------------- relay zones

TRelayZonesForm::TRelayZonesForm(UiServices& ui, ChartWindow* chart, QWidget* parent)
    : QDialog(parent), ui_(ui), chart_(chart), logic_(ui)
{
    setObjectName(QStringLiteral("RelayZonesForm"));
    setWindowTitle(QStringLiteral("Set Zones"));
    SetHelpContext(*this, 2040413);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Distance relays polygones"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("Direction"), group), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Reach X [ohm]"), group), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Reach R [ohm]"), group), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Angle \u03f4\u2080 [deg]"), group), 0, 4);
    static const char* const names[3][8] = {
        {"cbDirZ1", "eZ1X", "eZ1R", "eZ1Th0", "lZ1D4", "eZ1D4", "lZ1D5", "eZ1D5"},
        {"cbDirZ2", "eZ2X", "eZ2R", "eZ2Th0", "lZ2D4", "eZ2D4", "lZ2D5", "eZ2D5"},
        {"cbDirZ3", "eZ3X", "eZ3R", "eZ3Th0", "lZ3D4", "eZ3D4", "lZ3D5", "eZ3D5"}};
    for (int z = 0; z < 3; ++z) {
        ZoneRow& row = Rows[size_t(z)];
        const char* const* n = names[z];
        row.cbDir = fk::Combo(n[0], RelayZonesFormLogic::DirectionItems(), group);
        row.eX = fk::Edit(n[1], group);
        row.eR = fk::Edit(n[2], group);
        row.eTh0 = fk::Edit(n[3], group);
        row.lD4 = new QLabel(logic_.Zones[size_t(z)].D4Label, group);
        row.lD4->setObjectName(QLatin1String(n[4]));
        row.eD4 = fk::Edit(n[5], group);
        row.lD5 = new QLabel(logic_.Zones[size_t(z)].D5Label, group);
        row.lD5->setObjectName(QLatin1String(n[6]));
        row.eD5 = fk::Edit(n[7], group);
        // Row 0 of the grid holds the headings, so zone index 0 goes to row 1, is titled "Zone 1"
        // and reports its changes as cbDirChange(1).
        const int r = z + 1;
        g->addWidget(new QLabel(QStringLiteral("Zone %1").arg(r), group), r, 0);
        g->addWidget(row.cbDir, r, 1);
        g->addWidget(row.eX, r, 2);
        g->addWidget(row.eR, r, 3);
        g->addWidget(row.eTh0, r, 4);
        g->addWidget(row.lD4, r, 5);
        g->addWidget(row.eD4, r, 6);
        g->addWidget(row.lD5, r, 7);
        g->addWidget(row.eD5, r, 8);
        // activated fires for a choice by the user and not when the program sets the index, so
        // ShowState does not set off this handler; r is copied because the loop has ended before
        // the handler runs.
        connect(row.cbDir, &QComboBox::activated, this, [this, r] { cbDirChange(r); });
    }
    top->addWidget(group);
    lDefaultReach = new QLabel(this);
    lDefaultReach->setObjectName(QStringLiteral("lDefaultReach"));
    top->addWidget(lDefaultReach);
    auto* buttons = new QHBoxLayout;
    OKBtn = fk::Button("OKBtn", QStringLiteral("OK"), this);
    SetDefaultBtn = fk::Button("SetDefaultBtn", QStringLiteral("Default"), this);
    Button2 = fk::Button("Button2", QStringLiteral("Definitions"), this);
    ViewBtn = fk::Button("ViewBtn", QStringLiteral("View"), this);
    buttons->addWidget(SetDefaultBtn);
    buttons->addWidget(Button2);
    buttons->addWidget(ViewBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    top->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(SetDefaultBtn, &QPushButton::clicked, this, [this] { SetDefaultBtnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtnClick(); });
}

// Opens the zones of `comp`, runs the dialog and returns true when it was accepted and Confirm
// agreed. Accepting is therefore not enough: Confirm's answer is the result.
bool TRelayZonesForm::EditRelay21PZones(TRorazodComp& comp, const std::function<bool(TRelayZonesForm&)>& modal)
{
    logic_.Open(comp);
    ShowState();
    Button2->setEnabled(bool(ShowDiagram));
    ViewBtn->setEnabled(chart_ != nullptr);
    const bool ok = modal ? modal(*this) : exec() == QDialog::Accepted;
    // exec() ends through done() by itself, whereas a replacement may not, so it is called here to
    // hide the diagram and set the result.
    if (modal)
        done(ok ? QDialog::Accepted : QDialog::Rejected);
    if (!ok)
        return false;
    ReadState();
    return logic_.Confirm(comp);
}

// accept() and reject() both end here, so the diagram window is told to hide whichever of them
// closes the dialog.
void TRelayZonesForm::done(int r)
{
    if (HideDiagram)
        HideDiagram();
    QDialog::done(r);
}

void TRelayZonesForm::ShowState()
{
    for (int z = 0; z < 3; ++z) {
        const RelayZonesFormLogic::Zone& zone = logic_.Zones[size_t(z)];
        ZoneRow& row = Rows[size_t(z)];
        fk::SetCombo(row.cbDir, zone.Dir);
        fk::SetText(row.eX, zone.X);
        fk::SetText(row.eR, zone.R);
        fk::SetText(row.eTh0, zone.Th0);
        fk::SetText(row.eD4, zone.D4);
        fk::SetText(row.eD5, zone.D5);
        row.lD4->setText(zone.D4Label);
        row.lD5->setText(zone.D5Label);
    }
    lDefaultReach->setText(logic_.DefaultReach);
}

void TRelayZonesForm::ReadState()
{
    for (int z = 0; z < 3; ++z) {
        RelayZonesFormLogic::Zone& zone = logic_.Zones[size_t(z)];
        const ZoneRow& row = Rows[size_t(z)];
        zone.Dir = std::max(row.cbDir->currentIndex(), 0);
        zone.X = row.eX->text();
        zone.R = row.eR->text();
        zone.Th0 = row.eTh0->text();
        zone.D4 = row.eD4->text();
        zone.D5 = row.eD5->text();
    }
}

// ReadState hands over the whole form first, so typed values that the logic leaves alone survive
// the following ShowState.
void TRelayZonesForm::SetDefaultBtnClick()
{
    ReadState();
    logic_.SetDefaultBtnClick();
    ShowState();
}

// `zone` counts from 1 to 3, as the constructor binds it, while logic_.Zones and Rows count from
// 0.
void TRelayZonesForm::cbDirChange(int zone)
{
    ReadState();
    logic_.cbDirChange(zone);
    ShowState();
}

// Plots the zones from the fields as they stand, before any Confirm.
void TRelayZonesForm::ViewBtnClick()
{
    if (!chart_)
        return;
    ReadState();
    // The chart is emptied before the plot is worked out, so after an error no earlier plot is
    // left in it.
    chart_->Clear();
    ViewerPlot plot;
    // ViewPlot can throw on the values it is given; the message is shown and the dialog stays open
    // for a correction.
    try {
        plot = logic_.ViewPlot();
    } catch (const EModelError& e) {
        ShowError(ui_, e.message());
        return;
    }
    ShowViewerPlot(*chart_, plot);
    chart_->ShowModal();
}

// The diagram opened here is hidden again by done().
void TRelayZonesForm::Button2Click()
{
    if (ShowDiagram)
        ShowDiagram(QStringLiteral("Distance relay zones"), 5);
}

} // namespace rz
