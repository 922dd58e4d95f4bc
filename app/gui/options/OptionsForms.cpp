/*
 * Edits the program's settings in modal dialogs: view options for one circuit or for the defaults,
 * the program options, and an about box beside them. The view dialog works on a copy, Fields,
 * which FieldsToControls shows and ControlsToFields reads back; hooks then carry it to the
 * circuits, or GlobalViewOptions writes it to the settings. The program dialog writes straight
 * into the shared TSettings, so it runs as Prepare, exec, Finish, with a snapshot to go back to.
 * Button state is part of the logic: a hidden Apply button marks the view dialog as editing
 * defaults, and an enabled one tells the program dialog that there is something to apply.
 */
#include "app/gui/options/OptionsForms.h"
#include "services/gui/HelpContext.h"

#include "model/ExprHelpers.h"
#include "services/MsgBoxes.h"
#include "services/TextFileHelpers.h"
#include "settings/Settings.h"
#include "editor/gui/UpDownArrows.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QShortcut>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace rz {

namespace optionsforms {

// Settings colours are 0x00BBGGRR, or a system colour (top byte set) that
// the circuits show as white.
QColor toQColor(uint32_t c)
{
    if (c & 0xFF000000u)
        return Qt::white;
    // Red sits in the low byte: 0x000080FF gives red 255, green 128, blue 0.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The inverse of toQColor for plain colours: red 255, green 128, blue 0 gives 0x000080FF. The top
// byte stays zero, so a picked colour cannot be taken for a system colour; alpha is dropped.
uint32_t fromQColor(QColor c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

// The parent owns the box, while `into` just places it. The text is read as Latin-1, so a caption
// outside that set would come out wrong.
QCheckBox* check(const char* text, QWidget* parent, QLayout* into)
{
    auto* c = new QCheckBox(QString::fromLatin1(text), parent);
    into->addWidget(c);
    return c;
}

// The values are suggestions: the box is editable, so its text has to be parsed when it is read
// back.
QComboBox* list(const QList<int>& values, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    for (int v : values)
        c->addItem(QString::number(v));
    return c;
}

// Sets the text without selecting an item, so values that are not in the list show too. It raises
// editTextChanged, which the view dialog answers by enabling its Apply buttons.
void setListValue(QComboBox* c, int v) { c->setEditText(QString::number(v)); }

// A label whose key letter ("&" in the text) takes the focus to `buddy`;
// without a buddy a label shows the "&" itself.
QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// Gives "C:/work/" for "C:/work" and leaves "C:\work\" as it is. An empty text would become a lone
// "/", so the caller tests for empty first.
QString folderWithDelimiter(const QString& f)
{
    return f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\')) ? f : f + QLatin1Char('/');
}

} // namespace optionsforms

// The shortcut belongs to the form and goes with it. With window context F1 works whichever
// control of the form has the focus.
void AddHelpKey(QWidget* form, std::function<void()> ask)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), form);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, form, std::move(ask));
}

QStringList SkinNames()
{
    // The names come from the styles Qt can make here, so the list differs between platforms. One
    // name is added by hand, and removeDuplicates drops it again if Qt already reports it in the
    // same spelling.
    QStringList names = QStyleFactory::keys();
    names << QStringLiteral("Iceberg Classico");
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    return names;
}

// ---------------------------------------------------------------- view options

TViewOptionsForm::TViewOptionsForm(TSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    using optionsforms::check;
    setWindowTitle(QStringLiteral("View Options"));
    SetHelpContext(*this, kHelpContext);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);

    auto* circuit = new QWidget(pages);
    auto* cl = new QHBoxLayout(circuit);
    auto* show = new QGroupBox(QStringLiteral("Show"), circuit);
    auto* sl = new QVBoxLayout(show);
    NameOn = check("&Node names", show, sl);
    NameOn->setToolTip(QStringLiteral("Show all node names on screeen"));
    DragInfo = check("Drag over &info", show, sl);
    DragInfo->setToolTip(QStringLiteral("Draw icon while dragging"));
    NoDataWarning = check("Red color default", show, sl);
    NoDataWarning->setToolTip(QStringLiteral("Components in red color if not yet opened"));
    BranchOut = check("Branch output", show, sl);
    GridOn = check("Grid points", show, sl);
    Locked = check("Lock circuit", show, sl);
    cl->addWidget(show);
    auto* sizes = new QFormLayout;
    Zoom = optionsforms::list({25, 50, 75, 100, 150, 200, 250, 300, 350, 400}, circuit);
    NodeSize = optionsforms::list({0, 25, 50, 75, 100, 125, 150, 175, 200}, circuit);
    WorldScale = optionsforms::list({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 150, 200, 400}, circuit);
    sizes->addRow(QStringLiteral("Zoom [%]"), Zoom);
    sizes->addRow(QStringLiteral("Node size [%]"), NodeSize);
    sizes->addRow(QStringLiteral("Circuit size [%]"), WorldScale);
    auto* font = new QPushButton(QStringLiteral("Circuit Font"), circuit);
    font->setToolTip(QStringLiteral("Set default circuit font"));
    sizes->addRow(font);
    cl->addLayout(sizes);
    pages->addTab(circuit, QStringLiteral("Circuit"));

    // A row number is used directly as the index into pPSColors, and the loops that fill and read
    // the table also run to 6. Change these together.
    Bands = new QTableWidget(6, 3, pages);
    Bands->setHorizontalHeaderLabels({QStringLiteral("Vmin [kV]"), QStringLiteral("Vmax [kV]"), QStringLiteral("Color")});
    Bands->setColumnWidth(2, 107);
    pages->addTab(Bands, QStringLiteral("PS colors"));

    auto* objects = new QWidget(pages);
    auto* ol = new QVBoxLayout(objects);
    auto* oshow = new QGroupBox(QStringLiteral("Show"), objects);
    auto* osl = new QVBoxLayout(oshow);
    CompOn = check("&Components", oshow, osl);
    ConnOn = check("Conn&ections", oshow, osl);
    TextOn = check("&Text", oshow, osl);
    PictOn = check("&Pictures", oshow, osl);
    ShapeOn = check("&Shapes", oshow, osl);
    ProbeOn = check("&Probes", oshow, osl);
    LabelOn = check("&Labels", oshow, osl);
    ol->addWidget(oshow);
    pages->addTab(objects, QStringLiteral("Objects"));

    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    ApplyAllButton = new QPushButton(QStringLiteral("A&pply All"), this);
    for (QPushButton* b : {OkButton, help, ApplyButton, ApplyAllButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Apply must come before accept: accept hides the dialog, and Apply takes a button that is not
    // visible as the sign that the defaults are being edited, so the hooks would not be called.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(ApplyAllButton, &QPushButton::clicked, this, [this] { ApplyAll(); });
    // ShowHelp is tested when help is asked for, not here, so the owner can set it after
    // construction, as EditDefaultViewOptions does.
    auto askHelp = [this] {
        if (ShowHelp)
            ShowHelp(kHelpContext);
    };
    connect(help, &QPushButton::clicked, this, askHelp);
    AddHelpKey(this, askHelp);
    // Finds the boxes that exist by now, so this has to stay after the pages are built. The
    // clicked signal is raised by the user and not by setChecked, so filling the controls does not
    // count as an edit.
    for (QCheckBox* c : findChildren<QCheckBox*>())
        connect(c, &QCheckBox::clicked, this, [this] { changed(); });
    for (QComboBox* c : {Zoom, NodeSize, WorldScale})
        connect(c, &QComboBox::editTextChanged, this, [this] { changed(); });
    // cellChanged is also raised when code sets an item. That is wanted after a colour is picked,
    // where fillBandColour enables the buttons this way, and is blocked in FieldsToControls.
    connect(Bands, &QTableWidget::cellChanged, this, [this] { changed(); });
    connect(Bands, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Set for a click in any column, because ControlsToFields copies the voltage limits
        // without comparing them to the old ones.
        Changed = true;
        if (column != 2)
            return;
        // A cancelled colour dialog returns an invalid colour, which leaves the band as it was.
        const QColor chosen = QColorDialog::getColor(optionsforms::toQColor(Fields.pPSColors[size_t(row)].Color), this);
        if (chosen.isValid()) {
            Fields.pPSColors[size_t(row)].Color = optionsforms::fromQColor(chosen);
            fillBandColour(row);
        }
        // Moves the current cell off the colour column, so the selection does not cover the colour
        // just shown.
        Bands->setCurrentCell(row, 0);
    });
    // The font has no control that ControlsToFields could compare, so it goes straight into Fields
    // and Changed is set by hand.
    connect(font, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Fields.pFont, this);
        if (ok) {
            Fields.pFont = f;
            Changed = true;
        }
        ApplyButton->setEnabled(true);
        ApplyAllButton->setEnabled(true);
    });
}

// Enables the buttons and no more. The flag Changed, with a capital, is a separate thing: it is
// set by ControlsToFields when a value differs, or directly by the table and font handlers.
void TViewOptionsForm::changed()
{
    ApplyButton->setEnabled(true);
    ApplyAllButton->setEnabled(true);
}

// Shows the colour held in Fields, so set it there before calling. The table takes ownership of
// the new item and deletes the one it replaces.
void TViewOptionsForm::fillBandColour(int row)
{
    auto* item = new QTableWidgetItem;
    // Leaves out the editable flag, so a double click does not open a text editor in the colour
    // cell.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(optionsforms::toQColor(Fields.pPSColors[size_t(row)].Color));
    Bands->setItem(row, 2, item);
}

// Call this after Fields is filled and before exec. It also starts a new round of editing by
// resetting the flags and buttons, so marks left from an earlier use of the dialog do not carry
// over.
void TViewOptionsForm::FieldsToControls()
{
    const ViewOptionFields& f = Fields;
    NameOn->setChecked(f.pNameOn);
    LabelOn->setChecked(f.pLabelOn);
    CompOn->setChecked(f.pCompOn);
    ConnOn->setChecked(f.pConnOn);
    ShapeOn->setChecked(f.pShapeOn);
    TextOn->setChecked(f.pTextOn);
    PictOn->setChecked(f.pPictOn);
    ProbeOn->setChecked(f.pProbeOn);
    GridOn->setChecked(f.pGridOn);
    DragInfo->setChecked(f.pDragInfo);
    NoDataWarning->setChecked(f.pNoData_Warning);
    BranchOut->setChecked(f.pBranchOutOn);
    Locked->setChecked(f.pCircuitLocked);
    optionsforms::setListValue(Zoom, f.pZoomSize);
    optionsforms::setListValue(NodeSize, f.pNodeSize);
    optionsforms::setListValue(WorldScale, f.pWorldScale);
    // Keeps the 18 cells set below from being reported as edits through cellChanged. Just the
    // table's own signals are blocked; its model still updates the view.
    const QSignalBlocker quiet(Bands);
    for (int r = 0; r < 6; ++r) {
        // Fifteen significant digits show a limit such as 0.1 as "0.1"; seventeen would show
        // 0.10000000000000001.
        Bands->setItem(r, 0, new QTableWidgetItem(QString::number(f.pPSColors[size_t(r)].Vmin, 'g', 15)));
        Bands->setItem(r, 1, new QTableWidgetItem(QString::number(f.pPSColors[size_t(r)].Vmax, 'g', 15)));
        fillBandColour(r);
    }
    // These resets have to come last, since setting the three number lists above has already
    // enabled both buttons through editTextChanged. Apply All stays enabled because it makes sense
    // without an edit: it gives this circuit's options to the others.
    Updated = false;
    Changed = false;
    ApplyButton->setEnabled(false);
    ApplyAllButton->setEnabled(true);
    OkButton->setFocus();
}

// Reads the controls into Fields and raises Changed where a box or number differs. It does not
// lower Changed, so marks set earlier by the table or the font button are kept. Colours and font
// are already in Fields and are not read here.
void TViewOptionsForm::ControlsToFields()
{
    ViewOptionFields& f = Fields;
    auto take = [this](QCheckBox* box, bool& field) {
        if (box->isChecked() != field)
            Changed = true;
        field = box->isChecked();
    };
    take(NameOn, f.pNameOn);
    take(LabelOn, f.pLabelOn);
    take(CompOn, f.pCompOn);
    take(ConnOn, f.pConnOn);
    take(ShapeOn, f.pShapeOn);
    take(TextOn, f.pTextOn);
    take(PictOn, f.pPictOn);
    take(ProbeOn, f.pProbeOn);
    take(GridOn, f.pGridOn);
    // The position of this line matters: Updated takes in the nine boxes above and any earlier
    // mark, but not what follows. Starting from no changes, switching Grid points gives Updated
    // and Changed both true, while switching Drag over info gives Changed alone.
    Updated = Changed;
    take(DragInfo, f.pDragInfo);
    take(NoDataWarning, f.pNoData_Warning);
    take(BranchOut, f.pBranchOutOn);
    take(Locked, f.pCircuitLocked);
    auto number = [this](QComboBox* box, int& field) {
        // The old value is passed as the fallback for text that is not a number. With 100 in the
        // field, "150" gives 150 and sets Changed; "100" leaves both alone.
        const int v = StrToIntDefault(QStringView(box->currentText()), field);
        if (v != field)
            Changed = true;
        field = v;
    };
    number(Zoom, f.pZoomSize);
    number(NodeSize, f.pNodeSize);
    number(WorldScale, f.pWorldScale);
    for (int r = 0; r < 6; ++r) {
        // item() returns null for a cell that has no item; such a cell is read as an empty text
        // with 0 as the fallback.
        const QTableWidgetItem* lo = Bands->item(r, 0);
        const QTableWidgetItem* hi = Bands->item(r, 1);
        f.pPSColors[size_t(r)].Vmin = EvaluateDefault(lo ? lo->text() : QString(), 0);
        f.pPSColors[size_t(r)].Vmax = EvaluateDefault(hi ? hi->text() : QString(), 0);
    }
}

// Hands the edits to the active circuit through the hook, and does so just when something changed.
// Updated goes along so that the receiver can tell the two groups of changes apart.
void TViewOptionsForm::Apply()
{
    ControlsToFields();
    // With the button hidden the defaults are being edited. Returning here leaves Changed
    // standing, and GlobalViewOptions needs it after exec to decide whether to store the fields.
    if (!ApplyButton->isVisible())
        return;
    if (Changed && hooks_.ApplyToActive)
        hooks_.ApplyToActive(Fields, Updated);
    ApplyButton->setEnabled(false);
    Changed = false;
}

// Does not ask whether anything changed: the whole set goes to the circuits through the hook and
// is then stored as the defaults in the settings. Both buttons go off until the next edit.
void TViewOptionsForm::ApplyAll()
{
    ControlsToFields();
    Updated = true;
    if (hooks_.ApplyToAll)
        hooks_.ApplyToAll(Fields);
    TSettings& s = settings_;
    const ViewOptionFields& f = Fields;
    s.NameOn = f.pNameOn;
    s.LabelOn = f.pLabelOn;
    s.CompOn = f.pCompOn;
    s.ConnOn = f.pConnOn;
    s.ShapeOn = f.pShapeOn;
    s.TextOn = f.pTextOn;
    s.PictOn = f.pPictOn;
    s.ProbeOn = f.pProbeOn;
    s.GridOn = f.pGridOn;
    s.DragInfo = f.pDragInfo;
    s.NoData_Warning = f.pNoData_Warning;
    s.BranchOutOn = f.pBranchOutOn;
    s.CircuitLocked = f.pCircuitLocked;
    s.ZoomSize = f.pZoomSize;
    s.NodeSize = f.pNodeSize;
    s.WorldScale = f.pWorldScale;
    s.CircuitFont.Name = f.pFont.family();
    s.CircuitFont.Size = f.pFont.pointSize();
    ApplyButton->setEnabled(false);
    ApplyAllButton->setEnabled(false);
    Changed = false;
}

// Edits a copy, so `current` is not altered and results leave through the hooks. The result of
// exec is not needed: OK has already applied by then, and closing the dialog another way drops
// whatever was not applied.
void TViewOptionsForm::EditViewOptions(const ViewOptionFields* current, ViewOptionsHooks hooks)
{
    // Null means there is no circuit to edit, and no dialog opens.
    if (!current)
        return;
    hooks_ = std::move(hooks);
    Fields = *current;
    // The voltage bands are taken from the settings, replacing those that came with `current`.
    Fields.pPSColors = settings_.PSColors;
    // Shown explicitly because GlobalViewOptions hides the buttons on the same form, and Apply
    // goes by their visibility.
    ApplyButton->setVisible(true);
    ApplyAllButton->setVisible(true);
    FieldsToControls();
    exec();
}

// Edits the defaults in the settings instead of a circuit. No hook is called: the fields are
// filled from the settings, shown, and written back after OK.
bool TViewOptionsForm::GlobalViewOptions()
{
    const TSettings& s = settings_;
    // A reference, not a copy: after exec it holds what the user entered, because ControlsToFields
    // writes to the same Fields.
    ViewOptionFields& f = Fields;
    f.pNameOn = s.NameOn;
    f.pLabelOn = s.LabelOn;
    f.pCompOn = s.CompOn;
    f.pConnOn = s.ConnOn;
    f.pShapeOn = s.ShapeOn;
    f.pTextOn = s.TextOn;
    f.pPictOn = s.PictOn;
    f.pProbeOn = s.ProbeOn;
    f.pGridOn = s.GridOn;
    f.pDragInfo = s.DragInfo;
    f.pNoData_Warning = s.NoData_Warning;
    f.pBranchOutOn = s.BranchOutOn;
    f.pCircuitLocked = s.CircuitLocked;
    f.pZoomSize = s.ZoomSize;
    f.pNodeSize = s.NodeSize;
    f.pWorldScale = s.WorldScale;
    f.pFont = QFont(s.CircuitFont.Name, s.CircuitFont.Size);
    f.pPSColors = s.PSColors;
    // Must happen before exec, as this is what makes Apply stop after reading the controls.
    ApplyButton->setVisible(false);
    ApplyAllButton->setVisible(false);
    FieldsToControls();
    // On OK the click handler has already run Apply, so Fields is up to date and Changed tells
    // whether anything differs. Without a change the settings are not touched.
    if (exec() == QDialog::Accepted && Changed) {
        TSettings& w = settings_;
        w.NameOn = f.pNameOn;
        w.LabelOn = f.pLabelOn;
        w.CompOn = f.pCompOn;
        w.ConnOn = f.pConnOn;
        w.ShapeOn = f.pShapeOn;
        w.TextOn = f.pTextOn;
        w.PictOn = f.pPictOn;
        w.ProbeOn = f.pProbeOn;
        w.GridOn = f.pGridOn;
        w.DragInfo = f.pDragInfo;
        w.NoData_Warning = f.pNoData_Warning;
        w.BranchOutOn = f.pBranchOutOn;
        w.CircuitLocked = f.pCircuitLocked;
        w.ZoomSize = f.pZoomSize;
        w.NodeSize = f.pNodeSize;
        w.WorldScale = f.pWorldScale;
        w.CircuitFont.Name = f.pFont.family();
        w.CircuitFont.Size = f.pFont.pointSize();
        w.PSColors = f.pPSColors;
    }
    return Changed;
}

// ---------------------------------------------------------------- program options

TToolsOptionsForm::TToolsOptionsForm(UiServices& ui, TSettings& settings, ToolsOptionsHooks hooks, QWidget* parent)
    : QDialog(parent), ui_(ui), settings_(settings), hooks_(std::move(hooks)), snapshot_(ui)
{
    using optionsforms::check;
    using optionsforms::labelFor;
    setWindowTitle(QStringLiteral("Rorazod Options"));
    SetHelpContext(*this, kHelpContext);
    if (parent) {
        const QRect m = parent->geometry();
        // Places the dialog an eighth of the parent's size in from its corner: a parent at 100,100
        // of 800 by 600 puts it at 200,175.
        move(m.left() + m.width() / 8, m.top() + m.height() / 8);
    }
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    auto* general = new QWidget(Pages);
    auto* gl = new QVBoxLayout(general);
    auto* files = new QGroupBox(QStringLiteral(" Circuit files "), general);
    auto* fl = new QGridLayout(files);
    AutoSave = new QCheckBox(QStringLiteral("A&utosave every"), files);
    AutoSaveTime = new QLineEdit(files);
    AutoSaveTime->setMaxLength(2);
    AutoSaveTime->setMaximumWidth(40);
    AutoSaveUpDown = new QSpinBox(files);
    // The bounds 1 and 60 are repeated in the textEdited handler below, and the text box holds two
    // digits. A wider range needs all three changed.
    AutoSaveUpDown->setRange(1, 60);
    fl->addWidget(AutoSave, 0, 0);
    fl->addWidget(AttachUpDown(AutoSaveTime, AutoSaveUpDown, files), 0, 1);
    fl->addWidget(labelFor(QStringLiteral("&minutes"), AutoSaveTime, files), 0, 2);
    fl->setColumnStretch(3, 1);
    BackupFile = new QCheckBox(QStringLiteral("&Create backup files"), files);
    fl->addWidget(BackupFile, 1, 0, 1, 4);
    gl->addWidget(files);
    auto* state = new QGroupBox(QStringLiteral("Save state"), general);
    auto* stl = new QHBoxLayout(state);
    SaveToolbar = check("&Tool bar", state, stl);
    SaveSidebar = check("&Side bar", state, stl);
    SaveStatusBar = check("S&tatus bar", state, stl);
    gl->addWidget(state);
    auto* program = new QGroupBox(QStringLiteral(" Program "), general);
    auto* pl = new QVBoxLayout(program);
    SaveOnExit = check("Save options on e&xit", program, pl);
    gl->addWidget(program);
    Pages->addTab(general, QStringLiteral("General"));

    auto* prefs = new QWidget(Pages);
    auto* prl = new QFormLayout(prefs);
    Buffers = new QLineEdit(prefs);
    Buffers->setMaxLength(3);
    Buffers->setMaximumWidth(48);
    BuffersUpDown = new QSpinBox(prefs);
    // The bounds are repeated in the handler for typed text, and the three characters allowed
    // above just fit the upper one.
    BuffersUpDown->setRange(1, 100);
    prl->addRow(labelFor(QStringLiteral("Bu&ffers:"), Buffers, prefs), AttachUpDown(Buffers, BuffersUpDown, prefs));
    BackColour = new QPushButton(prefs);
    prl->addRow(QStringLiteral("Bac&kground:"), BackColour);
    Skin = new QComboBox(prefs);
    Skin->setToolTip(QStringLiteral("Restart to activate"));
    Skin->addItems(SkinNames());
    prl->addRow(QStringLiteral("Skin:"), Skin);
    auto programRow = [this, prefs, prl](const char* label, QLineEdit*& edit) {
        edit = new QLineEdit(prefs);
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        auto* browse = new QPushButton(QStringLiteral("&Browse..."), prefs);
        row->addWidget(browse);
        // The click handler runs long after this call, so it captures a copy of the pointer and
        // not the reference `edit`.
        QLineEdit* e = edit;
        connect(browse, &QPushButton::clicked, this, [this, e] { browseProgram(e); });
        prl->addRow(labelFor(QString::fromLatin1(label), edit, prefs), row);
    };
    programRow("&Text editor:", EditorProg);
    programRow("&Zod:", ZodCmd);
    programRow("P&lot program:", PlotCmd);
    programRow("Kels&mor:", KelsmorCmd);
    Zebhidden = new QCheckBox(QStringLiteral("Run Zod window hidden"), prefs);
    ULMFMAvail = new QCheckBox(QStringLiteral("ULM Foreign Model"), prefs);
    prl->addRow(Zebhidden);
    prl->addRow(ULMFMAvail);
    Pages->addTab(prefs, QStringLiteral("Preferences"));

    auto* folders = new QWidget(Pages);
    auto* fol = new QFormLayout(folders);
    // Labels, captions, hints, Folders and folderSetting all share one index from 0 to 9. Index 1,
    // for example, is "Result folder:" here and ZodFileDir there, so an entry that is added or
    // moved has to be changed in all of them.
    const char* labels[] = {"Pr&oject folder:", "Result folder:", "&Web folder:", "&Model folder:", "&Help folder:",
                            "&User spec. folder:", "&Line/Cable folder:", "&Transformer folder:", "Group folder:",
                            "Plugins folder:"};
    const char* captions[] = {"Project folder", "ResultDir folder", "Web-download folder", "Models folder",
                              "Local help folder", "User-specified folder", "Line/Cable-constants folder",
                              "Transformer folder", "Group folder", "Plugins folder"};
    const char* hints[] = {"Initial folder for the File|Save/Open dialogs",
                           "Default Result folder if 'Results in project folder' is unchecked", "", "",
                           "Place ComponentName.TXT files in this folder for user specified global help", "",
                           "Line and cable library", "BCTRAN and Hybrid Transformer library", "Group projects",
                           "Plugin projects"};
    for (int i = 0; i < 10; ++i) {
        Folders[i] = new QLineEdit(folders);
        Folders[i]->setToolTip(QString::fromLatin1(hints[i]));
        auto* row = new QHBoxLayout;
        row->addWidget(Folders[i], 1);
        auto* b = new QPushButton(QStringLiteral("..."), folders);
        row->addWidget(b);
        const QString caption = QString::fromLatin1(captions[i]);
        QLineEdit* e = Folders[i];
        connect(b, &QPushButton::clicked, this, [this, e, caption] {
            // Trailing delimiters are cut before the chooser opens: "/work//" becomes "/work". A
            // lone "/" is kept, as cutting it would lose the root folder.
            QString start = e->text();
            while (start.size() > 1 && (start.endsWith(QLatin1Char('/')) || start.endsWith(QLatin1Char('\\'))))
                start.chop(1);
            const QString chosen = ui_.chooseFolder(caption, start);
            if (!chosen.isEmpty())
                e->setText(optionsforms::folderWithDelimiter(chosen));
        });
        fol->addRow(labelFor(QString::fromLatin1(labels[i]), Folders[i], folders), row);
        // Puts the box directly under the result folder, the setting it bears on.
        if (i == 1) {
            ResInPrj = new QCheckBox(QStringLiteral("Results in current project folder"), folders);
            ResInPrj->setToolTip(QStringLiteral("Suggest the project folder as default result folder"));
            fol->addRow(ResInPrj);
        }
    }
    Pages->addTab(folders, QStringLiteral("&Files&&Folders"));

    auto* viewZod = new QWidget(Pages);
    auto* vl = new QVBoxLayout(viewZod);
    auto* defaults = new QGroupBox(QStringLiteral(" Default view options "), viewZod);
    auto* dl = new QVBoxLayout(defaults);
    auto* editView = new QPushButton(QStringLiteral("&Edit options..."), defaults);
    dl->addWidget(editView);
    vl->addWidget(defaults);
    auto* zod = new QGroupBox(QStringLiteral(" Default Zod settings "), viewZod);
    auto* zl = new QFormLayout(zod);
    auto* editSettings = new QPushButton(QStringLiteral("Edit &settings..."), zod);
    zl->addRow(editSettings);
    USPPrefix = new QLineEdit(zod);
    USPPrefix->setToolTip(QStringLiteral("Prefix to $Include files for User Specified components"));
    LCCPrefix = new QLineEdit(zod);
    LCCPrefix->setToolTip(QStringLiteral("Prefix to $Include files for LCC (lines&cables)"));
    zl->addRow(QStringLiteral("&USP $include prefix:"), USPPrefix);
    zl->addRow(QStringLiteral("&LCC $include prefix:"), LCCPrefix);
    vl->addWidget(zod);
    auto* house = new QGroupBox(QStringLiteral("House keeping options:"), viewZod);
    auto* hl = new QVBoxLayout(house);
    DelTempZod = check("Delete temp-files after simulation", house, hl);
    DelTempZod->setToolTip(QStringLiteral("Delete temporary files (dat/pch/lis/bin/gnu) after Zod simulation"));
    DelResExit = check("Delete result files on exit", house, hl);
    DelResExit->setToolTip(QStringLiteral("Delete result files (zod/lib/lis/pl4/dat/pch/gnu) from ResultDir on Exit"));
    vl->addWidget(house);
    Pages->addTab(viewZod, QStringLiteral("View/Zod"));
    // Page i gets 21001 + i, the same sum PageHelpContext makes, so the four pages have 21001 to
    // 21004. Moving a page changes the help section it opens.
    for (int i = 0; i < Pages->count(); ++i)
        SetHelpContext(*Pages->widget(i), 21001 + i);

    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setDefault(true);
    auto* save = new QPushButton(QStringLiteral("Sa&ve"), this);
    auto* load = new QPushButton(QStringLiteral("&Load"), this);
    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* b : {OkButton, save, load, ApplyButton, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // OK does no work of its own here; the settings are applied in Finish once exec has returned.
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(load, &QPushButton::clicked, this, [this] { Load(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { Apply(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (ShowHelp)
            ShowHelp(PageHelpContext());
    });
    // F1 opens the section of the page in front, as Help does.
    AddHelpKey(this, [this] {
        if (ShowHelp)
            ShowHelp(PageHelpContext());
    });
    connect(editView, &QPushButton::clicked, this, [this] { EditDefaultViewOptions(); });
    connect(editSettings, &QPushButton::clicked, this, [this] {
        // The hook's result says whether something was edited; without a hook the button does
        // nothing.
        if (hooks_.EditGlobalSettings && hooks_.EditGlobalSettings())
            enableApply();
    });
    connect(BackColour, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(optionsforms::toQColor(back_), this);
        if (chosen.isValid()) {
            SetBackground(optionsforms::fromQColor(chosen));
            enableApply();
        }
    });
    // The number boxes: the text as a number within its bounds.
    connect(AutoSaveTime, &QLineEdit::textEdited, this, [this](const QString& t) {
        AutoSaveTime->setText(QString::number(ClampedBoxValue(t, AutoSaveUpDown->value(), 1, 60)));
        enableApply();
    });
    // valueChanged also comes when code sets the value, which is why SettingsToDialog blocks it
    // while filling in.
    connect(AutoSaveUpDown, &QSpinBox::valueChanged, this, [this](int v) {
        AutoSaveTime->setText(QString::number(v));
        enableApply();
    });
    connect(Buffers, &QLineEdit::textEdited, this, [this](const QString& t) {
        Buffers->setText(QString::number(ClampedBoxValue(t, BuffersUpDown->value(), 1, 100)));
        enableApply();
    });
    connect(BuffersUpDown, &QSpinBox::valueChanged, this, [this](int v) {
        Buffers->setText(QString::number(v));
        enableApply();
    });
    // These loops reach the controls created so far, so a box or text field built after them would
    // not enable Apply.
    for (QCheckBox* c : findChildren<QCheckBox*>())
        connect(c, &QCheckBox::clicked, this, [this] { enableApply(); });
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, [this] { enableApply(); });
    connect(Skin, &QComboBox::currentIndexChanged, this, [this] { enableApply(); });
}

// The enabled state of this button doubles as the mark that there is something to apply: Finish
// reads it on OK. A control that does not lead here leaves its change out of that decision.
void TToolsOptionsForm::enableApply() { ApplyButton->setEnabled(true); }

// Gives a pointer into the live settings, for reading and for writing. The index must be 0 to 9,
// as it is not checked, and the order has to match the rows of the folders page.
QString* TToolsOptionsForm::folderSetting(int i)
{
    TSettings& s = settings_;
    QString* all[] = {&s.ProFileDir, &s.ZodFileDir, &s.WebFileDir,  &s.ModFileDir, &s.HlpFileDir,
                      &s.UspFileDir, &s.LccFileDir, &s.BctFileDir, &s.GrpFileDir, &s.PluginsDir};
    return all[i];
}

void TToolsOptionsForm::SetBackground(uint32_t colour)
{
    // The raw value is kept apart from what the button shows. A system colour appears as white,
    // "#ffffff", yet DialogToSettings writes back_ and so returns it unchanged unless a new colour
    // is picked.
    back_ = colour;
    BackColour->setText(optionsforms::toQColor(colour).name());
    QPalette p = BackColour->palette();
    p.setColor(QPalette::Button, optionsforms::toQColor(colour));
    BackColour->setPalette(p);
}

void TToolsOptionsForm::browseProgram(QLineEdit* edit)
{
    const QString text = edit->text();
    // Finds where the file name starts. In "C:\zod\run.bat" the last delimiter is at 6, giving the
    // folder "C:\zod\" and the name "run.bat". With no delimiter cut is -1, so the folder is empty
    // and the whole text is the name.
    const qsizetype cut = std::max({text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')),
                                    text.lastIndexOf(QLatin1Char(':'))});
    QString folder = text.left(cut + 1);
    if (folder.isEmpty())
        folder = settings_.ProgDir;
    const QString chosen = ui_.openFileName(QStringLiteral("Open"), folder + text.mid(cut + 1),
                                            QStringLiteral("Batch files (*.bat);;Executable files (*.exe);;Any file (*)"));
    if (!chosen.isEmpty()) {
        edit->setText(chosen);
        // Needed because setText does not raise textEdited, the signal that enables Apply for
        // typed text.
        enableApply();
    }
}

void TToolsOptionsForm::SettingsToDialog()
{
    const TSettings& s = settings_;
    // Without these, filling in the number boxes and the skin would run the change handlers and
    // enable Apply with nothing edited. With the signals blocked the text boxes no longer follow
    // the spin boxes, so both are set below.
    const QSignalBlocker b1(AutoSaveUpDown), b2(BuffersUpDown), b3(Skin);
    AutoSave->setChecked(s.AutoSave);
    AutoSaveTime->setText(QString::number(s.AutoSaveTime));
    AutoSaveUpDown->setValue(s.AutoSaveTime);
    BackupFile->setChecked(s.BackupFile);
    SaveToolbar->setChecked(s.SaveToolbar);
    SaveSidebar->setChecked(s.SaveSidebar);
    SaveStatusBar->setChecked(s.SaveStatusBar);
    SaveOnExit->setChecked(s.SaveOnExit);
    Buffers->setText(QString::number(s.UndoRedoSize));
    BuffersUpDown->setValue(s.UndoRedoSize);
    SetBackground(s.Back);
    // The match ignores case. A skin that is not in the list gives -1, which max turns into 0, the
    // first entry.
    Skin->setCurrentIndex(std::max(0, Skin->findText(s.StyleName, Qt::MatchFixedString)));
    EditorProg->setText(s.EditorProg);
    ZodCmd->setText(s.Zod_Cmd);
    PlotCmd->setText(s.Plot_Cmd);
    KelsmorCmd->setText(s.Kelsmor_Cmd);
    Zebhidden->setChecked(s.Zebhidden);
    ULMFMAvail->setChecked(s.ULMFMAvail);
    for (int i = 0; i < 10; ++i)
        Folders[i]->setText(*folderSetting(i));
    ResInPrj->setChecked(s.ResInPrj);
    USPPrefix->setText(s.USPPrefix);
    LCCPrefix->setText(s.LCCPrefix);
    DelTempZod->setChecked(s.DelTempZod);
    DelResExit->setChecked(s.DelResExit);
}

// Writes into the settings the whole program shares, not into a copy; undoing that is the job of
// the snapshot. Call it before anything that compares, saves or uses the new values.
void TToolsOptionsForm::DialogToSettings()
{
    TSettings& s = settings_;
    s.AutoSave = AutoSave->isChecked();
    // The present setting is the fallback when the text is not a number, here and for the buffers.
    s.AutoSaveTime = uint16_t(StrToIntDefault(QStringView(AutoSaveTime->text()), s.AutoSaveTime));
    s.BackupFile = BackupFile->isChecked();
    s.SaveToolbar = SaveToolbar->isChecked();
    s.SaveSidebar = SaveSidebar->isChecked();
    s.SaveStatusBar = SaveStatusBar->isChecked();
    s.SaveOnExit = SaveOnExit->isChecked();
    s.UndoRedoSize = StrToIntDefault(QStringView(Buffers->text()), s.UndoRedoSize);
    s.Back = back_;
    s.StyleName = Skin->currentText();
    s.EditorProg = EditorProg->text();
    s.Zod_Cmd = ZodCmd->text();
    s.Plot_Cmd = PlotCmd->text();
    s.Kelsmor_Cmd = KelsmorCmd->text();
    s.Zebhidden = Zebhidden->isChecked();
    s.ULMFMAvail = ULMFMAvail->isChecked();
    for (int i = 0; i < 10; ++i)
        *folderSetting(i) = Folders[i]->text();
    s.ResInPrj = ResInPrj->isChecked();
    s.USPPrefix = USPPrefix->text();
    s.LCCPrefix = LCCPrefix->text();
    s.DelTempZod = DelTempZod->isChecked();
    s.DelResExit = DelResExit->isChecked();
}

// Makes the present settings the state that Cancel returns to and that Apply compares with. Both
// marks of pending work are cleared with it, so call it when dialog and settings agree.
void TToolsOptionsForm::TakeSnapshot()
{
    snapshot_.Take(settings_);
    ViewChanged = false;
    ApplyButton->setEnabled(false);
}

// Goes back to the last snapshot, which is the state at opening or, if Apply was used since, the
// state at that Apply.
void TToolsOptionsForm::RestoreSnapshot() { snapshot_.Restore(settings_); }

// Puts the dialog's values to use while it may stay open. The order matters: the settings are
// written first, and the old snapshot must last until the comparisons are done.
void TToolsOptionsForm::Apply()
{
    DialogToSettings();
    UseSupportFolders(settings_);
    if (settings_.Back != snapshot_.Back || ViewChanged) {
        if (hooks_.RecolourCircuits)
            hooks_.RecolourCircuits(snapshot_.NoData_Warning && !settings_.NoData_Warning);
    }
    if (hooks_.ApplyAutoSaveTimer)
        hooks_.ApplyAutoSaveTimer();
    // From here on Cancel keeps what was just applied.
    TakeSnapshot();
}

// Takes no snapshot, so a later Cancel still puts the settings in memory back, and Apply stays as
// it was.
void TToolsOptionsForm::Save()
{
    DialogToSettings();
    SaveAllSettings(settings_, ui_);
}

// Replaces the settings at once, before OK, and then shows them. Apply is enabled so that OK
// carries them out; Cancel goes back to the snapshot. When loading fails the dialog keeps its
// contents.
void TToolsOptionsForm::Load()
{
    if (LoadAllSettings(settings_)) {
        UseSupportFolders(settings_);
        SettingsToDialog();
        enableApply();
    }
}

void TToolsOptionsForm::EditDefaultViewOptions()
{
    // The inner dialog works on the same settings object, so its OK changes the defaults at once.
    // ViewChanged remembers this for Apply, which then recolours the circuits even if the
    // background is the same.
    TViewOptionsForm view(settings_, this);
    view.ShowHelp = ShowHelp;
    ViewChanged = view.GlobalViewOptions();
    if (ViewChanged)
        enableApply();
}

// Has to run before the dialog is shown. The snapshot comes after filling the controls, so Apply
// ends up disabled whatever the filling set off.
void TToolsOptionsForm::Prepare()
{
    SettingsToDialog();
    TakeSnapshot();
    OkButton->setFocus();
}

// The counterpart of Prepare, to be called once the dialog has closed. An OK with Apply disabled
// does nothing, which avoids a needless recolouring and timer restart.
void TToolsOptionsForm::Finish(bool ok)
{
    if (ok) {
        if (ApplyButton->isEnabled())
            Apply();
    } else {
        // Needed even if Apply was not pressed, because Save, Load and the default view options
        // write to the settings directly.
        RestoreSnapshot();
    }
}

void TToolsOptionsForm::EditIniOptions()
{
    Prepare();
    // Escape and the window's close button end exec with Rejected, so they restore the snapshot
    // just as a cancel does.
    Finish(exec() == QDialog::Accepted);
}

// currentIndex is -1 when no page is current; max turns that into the first page. The last page,
// index 3, gives 21004.
int TToolsOptionsForm::PageHelpContext() const { return 21001 + std::max(Pages->currentIndex(), 0); }

// ---------------------------------------------------------------- about

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Rorazod"));
    SetHelpContext(*this, kHelpContext);
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    // The icon is read once, at construction; a window icon set later does not show here.
    icon->setPixmap(windowIcon().pixmap(32, 32));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(QStringLiteral("Rorazod"), this));
    // Left empty here and filled in by showEvent.
    version_ = new QLabel(this);
    layout->addWidget(version_);
    layout->addWidget(new QLabel(QStringLiteral("Graphical pre-processor to Zod"), this));
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bevel);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    AddHelpKey(this, [this] {
        if (ShowHelp)
            ShowHelp(kHelpContext);
    });
}

// Empty until the box has been shown for the first time, since showEvent writes the text.
QString TAboutBox::VersionText() const { return version_->text(); }

// Sets the text before passing the event on, so it is in place when the box appears. The platform
// name is fixed at build time: anything but Windows reads as Linux.
void TAboutBox::showEvent(QShowEvent* e)
{
#ifdef Q_OS_WIN
    version_->setText(QStringLiteral("Windows version 7.7p4"));
#else
    version_->setText(QStringLiteral("Linux version 7.7p4"));
#endif
    QDialog::showEvent(e);
}

} // namespace rz
