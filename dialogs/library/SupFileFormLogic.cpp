/*
 * Holds the state and rules of the support file editor apart from its widgets. OpenSupportFile or
 * OpenLocal fills the template sp, and StartEditor then turns it into text rows and control
 * values. Cell edits change only those rows until ReadDataGrid and ReadNodeGrid check them and
 * store them back in sp, which every save does first. With GlobalEdit set, saving writes a file or
 * library member; without it, saving only sets Closed to OK, and FinishEditor then completes the
 * page titles. SupMod records unsaved changes and decides whether CloseQuery asks.
 */
#include "dialogs/library/SupFileFormLogic.h"

#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/ProjectHeader.h"
#include "services/IconPalette.h"
#include "services/MsgBoxes.h"
#include "services/StreamHelpers.h"
#include "services/TextFileHelpers.h"
#include "services/UiServices.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace rz {

namespace {

const QString kSupFilter = QStringLiteral("Support file (*.sup)|*.sup");

// OpenLocal and ImportClick pick the model folder for these kinds, and HelpEditBtnClick edits
// their help as plain text when GlobalEdit is set.
bool isModelsKindOf(int kind) { return kind == ckModel || kind == ckType94 || kind == ckModelWrite || kind == ckComtrade; }

// Upper case lets the callers recognise the placeholder name by one comparison with "NONAME",
// however it was typed.
QString upperBaseName(const QString& fileName)
{
    return QString::fromStdString(ExtractBaseName(fileName.toStdString())).toUpper();
}

// The folder part of a name, without its last delimiter.
QString folderOf(const QString& fileName)
{
    const int cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : fileName.left(cut);
}

QString fileNamePart(const QString& fileName)
{
    // Without a delimiter both searches give -1, so mid(0) returns the whole name.
    const int cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return fileName.mid(cut + 1);
}

QString withoutTrailingDelimiter(QString dir)
{
    // The size test keeps a lone "/" as the root folder instead of reducing it to an empty string.
    while (dir.size() > 1 && (dir.endsWith(u'/') || dir.endsWith(u'\\')))
        dir.chop(1);
    return dir;
}

// Keeps the caption up to and including its first colon, so "Edit: Rorazod.scl - X.sup" gives
// "Edit:". A caption without a colon is kept whole.
QString captionHead(const QString& caption)
{
    const int colon = caption.indexOf(u':');
    return colon < 0 ? caption : caption.left(colon + 1);
}

SupValueCell emptyValueCell()
{
    SupValueCell c;
    c.edit(QString());
    return c;
}

SupDataRow emptyDataRow()
{
    SupDataRow r;
    r.Default = r.Min = r.Max = emptyValueCell();
    return r;
}

} // namespace

const std::vector<SupFileAction>& SupFileActions()
{
    static const std::vector<SupFileAction> actions{
        {"aNewStandard", true, 0, false},       {"aEditStandard", false, 0, true},
        {"aNewUserSpecified", true, 23, false}, {"aEditUserSpecified", false, 23, false},
        {"aNewModelSup", true, 22, false},      {"aEditModelSup", false, 22, false},
    };
    return actions;
}

SupFileFormLogic::SupFileFormLogic(UiServices& ui, SupFileEditors editors, SupFileFolders folders)
    : ui_(ui), editors_(std::move(editors)), folders_(std::move(folders))
{
    // The position in KindNames is the kind number itself, so these bounds must match the 0..57
    // test in KindChange.
    for (int k = 0; k <= 57; ++k)
        KindNames << ComponentKindName(k);
}

// ---- entries ----

bool SupFileFormLogic::OpenSupportFile(bool isNew, int kind, const QString& fileName)
{
    GlobalEdit = true;
    newSup = isNew;
    // Without a file name FName is only a folder at first: a new file gets "/Noname.sup" added to
    // it, and opening uses it as the start of the file dialog.
    FName = !fileName.isEmpty() ? fileName
                                : withoutTrailingDelimiter(kind == ckModel ? folders_.ModFileDir : folders_.UspFileDir);
    if (isNew) {
        if (fileName.isEmpty())
            FName += QStringLiteral("/Noname.sup");
        // Kind 0 stands for a standard library component here; the load below passes the same test
        // on to LoadFromFile.
        sp.Standard = kind == 0 ? 1 : 0;
        sp.SetDataCount(2);
        sp.SetNodeCount(2);
        sp.Image.EditIcon().SetVectorMode(false);
        sp.OutputEnable = 0;
        sp.HighPrecision = 0;
        sp.Kind = uint8_t(kind);
        for (SUPNode& n : sp.Nodes) {
            n.Kind = 1;
            n.Pos = 1;
            n.NumPhases = 1;
        }
        SaveAsCaption = QStringLiteral("&Import");
        SaveAsImports = true;
    } else {
        if (fileName.isEmpty()) {
            const QString chosen = ui_.openFileName(QStringLiteral("Open Object"), FName, kSupFilter);
            if (chosen.isEmpty())
                return false;
            FName = chosen;
        }
        // Loading goes into a separate template, so a failed load leaves sp as it was. GlobalEdit,
        // newSup and FName have changed by then, so the caller must heed the false result.
        TTemplate loaded;
        if (!loaded.LoadFromFile(ui_, FName, kind == 0))
            return false;
        sp.Assign(loaded, true);
        // The name at opening is kept apart from FName, which a later save under another name
        // changes; KeepOriginBeforeRename needs the old one.
        OpenedAs = FName;
        HelpStr = sp.Help;
        SaveAsCaption = QStringLiteral("Save &As");
        SaveAsImports = false;
    }
    return true;
}

// Edits a copy of one component's definitions. The kind and flag controls are locked, and FName
// holds a folder rather than a file until an export succeeds.
void SupFileFormLogic::OpenLocal(const TTemplate& t, const QString& name)
{
    GlobalEdit = false;
    Caption = QStringLiteral("Edit local definitions: ") + name;
    KindEnabled = false;
    FlagsEnabled = false;
    sp.Assign(t, true);
    OpenedAs = name;
    FName = isModelsKindOf(t.Kind) ? folders_.ModFileDir : folders_.UspFileDir;
    newSup = false;
    SaveCaption = QStringLiteral("&OK");
    SaveAsCaption = QStringLiteral("&Export");
    SaveAsImports = false;
    HelpStr = t.Help;
}

// Must run after one of the open methods, since it reads the titles and the grid rows from sp.
void SupFileFormLogic::StartEditor()
{
    SetModified(false);
    // One page title a line; a final line break ends the last line.
    QStringList lines = sp.PageTexts.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // At most four titles are kept, the same limit that SetPageCount applies.
    PageTexts = lines.mid(0, 4);
    // Until SetPageCount sets this flag, the save methods leave sp.PageTexts exactly as loaded.
    pagesTouched_ = false;
    FillControls();
}

// Every title gets a line break, the last one too. Titles "A" and "B" become "A\r\nB\r\n", which
// StartEditor splits into three pieces and cuts back to two by dropping the empty last one.
void SupFileFormLogic::writePageTexts()
{
    QString s;
    for (const QString& l : PageTexts)
        s += l + QStringLiteral("\r\n");
    sp.PageTexts = s;
}

// SaveButtonClick sets OK only for local definitions, so this is where their titles reach sp even
// when the page count was not touched.
void SupFileFormLogic::FinishEditor()
{
    if (Closed == SupCloseResult::OK)
        writePageTexts();
}

// ---- controls ----

void SupFileFormLogic::SetModified(bool v)
{
    SupMod = v;
    // The button's caption follows the flag: leaving with unsaved changes is a cancel, otherwise a
    // plain exit.
    DoneCaption = v ? QStringLiteral("&Cancel") : QStringLiteral("E&xit");
}

void SupFileFormLogic::setCaptionToFName() { Caption = captionHead(Caption) + u' ' + FName; }

// Rebuilds all control values and rows from sp. Text typed in the grids but not yet stored by the
// read methods is lost, which is why SaveButtonClick calls this only after both grids were read
// and the file was written.
void SupFileFormLogic::FillControls()
{
    if (GlobalEdit)
        Caption = sp.Standard ? QStringLiteral("Edit: Rorazod.scl - ") + fileNamePart(FName)
                              : QStringLiteral("Edit: ") + FName;
    // While Init is set, KindChange and IconTypeClick return at once, so loading the controls is
    // not taken for a user's change.
    Init = true;
    OutputEnable = sp.OutputEnable != 0;
    Nonlinear = sp.Nonlinear != 0;
    MultiPhase = sp.MultiPhase != 0;
    HighPrecision = sp.HighPrecision != 0;
    KindIndex = sp.Kind;
    VectorIcon = sp.Image.Icon().IsVector;
    Init = false;
    if (GlobalEdit) {
        // An existing library member keeps its kind and its data and node counts; a new one may
        // still choose them.
        const bool lockedMember = sp.Standard && !newSup;
        KindEnabled = !lockedMember;
        CountsEnabled = !lockedMember;
    }
    DataRows.assign(size_t(sp.DataCount()), SupDataRow{});
    for (int r = 1; r <= sp.DataCount(); ++r)
        fillDataRow(r);
    NodeRows.assign(size_t(sp.NodeCount()), SupNodeRow{});
    for (int r = 1; r <= sp.NodeCount(); ++r)
        fillNodeRow(r);
}

// Rows count from 1 in sp and in the grid but from 0 in DataRows, hence the r - 1. The two
// open-end flags are separate bits of one value, so both may be set.
void SupFileFormLogic::fillDataRow(int r)
{
    const SUPData d = sp.GetData(r);
    SupDataRow& row = DataRows[size_t(r - 1)];
    row.Name = d.Name.text();
    row.Default = SupValueCell(d.Default);
    row.Units = d.Units.text();
    row.Min = SupValueCell(d.Min);
    row.Max = SupValueCell(d.Max);
    row.MinOpen = (d.Ends() & kLowerEndOpen) != 0;
    row.MaxOpen = (d.Ends() & kUpperEndOpen) != 0;
    row.Param = QString::number(d.Param);
    row.Page = QString::number(d.Page);
    row.Digits = QString::number(d.Digits);
    row.DigitsHigh = QString::number(d.DigitsHigh);
}

void SupFileFormLogic::fillNodeRow(int r)
{
    const SUPNode n = sp.GetNode(r);
    SupNodeRow& row = NodeRows[size_t(r - 1)];
    row.Name = n.Name.text();
    row.Kind = QString::number(n.Kind);
    row.Phases = QString::number(n.NumPhases);
    row.PosX = QString::number(n.PosX);
    row.PosY = QString::number(n.PosY);
    row.Internal = QString::number(n.Internal);
}

QStringList SupFileFormLogic::DataHeaders() const
{
    QStringList h{QStringLiteral("Name"), QStringLiteral("Default"), QStringLiteral("Units"), QStringLiteral("Min"),
                  QStringLiteral("Max"),  QStringLiteral("Param"),   QStringLiteral("Page")};
    // The precision setting decides between eight and nine columns, and PasteCells takes its last
    // column from this list.
    if (HighPrecision)
        h << QStringLiteral("Dig lo") << QStringLiteral("Dig hi");
    else
        h << QStringLiteral("Digits");
    return h;
}

QStringList SupFileFormLogic::NodeHeaders() const
{
    return {QStringLiteral("Name"),  SupNodeKindHeader(KindIndex), QStringLiteral("#Phases"),
            QStringLiteral("Pos.x"), QStringLiteral("Pos.y"),      QStringLiteral("Internal")};
}

// The row counts from 1. A row or column outside the table gives an empty string, so callers such
// as CopyCells need no range check.
QString SupFileFormLogic::DataCell(int row, int col) const
{
    if (row < 1 || row > int(DataRows.size()))
        return QString();
    const SupDataRow& r = DataRows[size_t(row - 1)];
    switch (col) {
    case 0: return r.Name;
    case 1: return r.Default.text();
    case 2: return r.Units;
    case 3: return r.MinText();
    case 4: return r.MaxText();
    case 5: return r.Param;
    case 6: return r.Page;
    case 7: return r.Digits;
    case 8: return r.DigitsHigh;
    default: return QString();
    }
}

QString SupFileFormLogic::NodeCell(int row, int col) const
{
    if (row < 1 || row > int(NodeRows.size()))
        return QString();
    const SupNodeRow& r = NodeRows[size_t(row - 1)];
    switch (col) {
    case 0: return r.Name;
    case 1: return r.Kind;
    case 2: return r.Phases;
    case 3: return r.PosX;
    case 4: return r.PosY;
    case 5: return r.Internal;
    default: return QString();
    }
}

namespace {

void setDataCellText(SupDataRow& r, int col, const QString& text)
{
    switch (col) {
    case 0: r.Name = text; break;
    case 1: r.Default.edit(text); break;
    case 2: r.Units = text; break;
    case 3: r.EditMin(text); break;
    case 4: r.EditMax(text); break;
    case 5: r.Param = text; break;
    case 6: r.Page = text; break;
    case 7: r.Digits = text; break;
    case 8: r.DigitsHigh = text; break;
    default: break;
    }
}

void setNodeCellText(SupNodeRow& r, int col, const QString& text)
{
    switch (col) {
    case 0: r.Name = text; break;
    case 1: r.Kind = text; break;
    case 2: r.Phases = text; break;
    case 3: r.PosX = text; break;
    case 4: r.PosY = text; break;
    case 5: r.Internal = text; break;
    default: break;
    }
}

} // namespace

void SupFileFormLogic::DataCellEdited(int row, int col, const QString& text)
{
    // A cell that is left with its old text returns here and does not mark the file as modified.
    if (!EditMode || row < 1 || row > int(DataRows.size()) || DataCell(row, col) == text)
        return;
    setDataCellText(DataRows[size_t(row - 1)], col, text);
    SetModified(true);
}

void SupFileFormLogic::NodeCellEdited(int row, int col, const QString& text)
{
    if (row < 1 || row > int(NodeRows.size()) || NodeCell(row, col) == text)
        return;
    setNodeCellText(NodeRows[size_t(row - 1)], col, text);
}

void SupFileFormLogic::KindChange(int index)
{
    if (Init)
        return;
    KindIndex = index;
    // An index outside the known kinds, such as -1 for no choice, is kept in KindIndex but leaves
    // sp.Kind unchanged.
    if (index >= 0 && index <= 57)
        sp.Kind = uint8_t(index);
    SetModified(true);
}

void SupFileFormLogic::KindTextChange(const QString& text) { KindChange(SupKindOfText(KindNames, text, KindIndex)); }

void SupFileFormLogic::HighPrecisionClick(bool checked)
{
    HighPrecision = checked;
    SetModified(true);
}

// One handler serves several check boxes: the caller passes the flag to change. The value reaches
// sp only in ReadDataGrid.
void SupFileFormLogic::FlagClick(bool& flag, bool checked)
{
    flag = checked;
    SetModified(true);
}

void SupFileFormLogic::IconTypeClick(bool vector)
{
    if (Init || vector == VectorIcon)
        return;
    const ModalResult answer =
        ShowMessageBox2(ui_, QStringLiteral("Are you sure you want to reformat icon?"),
                        QStringLiteral("You may loose your artwork (cancel possible)."), DlgType::Confirmation, mbYesNo);
    if (answer == ModalResult::Yes) {
        TRorazodIcon& icon = sp.Image.EditIcon();
        if (vector) {
            icon.SetVectorMode(true);
            sp.MakeDefaultIcon(false);
            icon.BRect = IconRect{-20, -20, 20, 20};
        } else {
            IconBitmap cells;
            // Cells that the rendered picture does not cover, or all of them when no renderer is
            // set, stay transparent.
            cells.fill(kTransparentIndex);
            if (editors_.RenderVectorIcon) {
                // The picture is drawn from sp while its icon is still a vector one, so this has
                // to come before SetVectorMode(false) below.
                const QImage img = editors_.RenderVectorIcon(sp);
                const int w = std::min(img.width(), 41), h = std::min(img.height(), 41);
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < h; ++y) {
                        const QRgb c = img.pixel(x, y);
                        // Red goes in the lowest byte, the reverse of QRgb: red 0x12, green 0x34,
                        // blue 0x56 give 0x563412.
                        const IconColor value = IconColor(qRed(c)) | IconColor(qGreen(c)) << 8 |
                                                IconColor(qBlue(c)) << 16;
                        // The cells are stored column by column, 41 to a column: x = 2, y = 3 is
                        // cell 2 * 41 + 3 = 85.
                        cells[size_t(x * 41 + y)] = ColorToIconIndex(value);
                    }
            }
            icon.SetVectorMode(false);
            icon.SetBitmap(cells);
        }
        VectorIcon = vector;
    }
    SetModified(true);
}

void SupFileFormLogic::IconBtnClick()
{
    if (!VectorIcon) {
        if (editors_.EditBitmapIcon && editors_.EditBitmapIcon(sp.Image.EditIcon())) {
            if (sp.Image.Icon().IsVector)
                sp.Image.EditIcon().SetVectorMode(false);
            SetModified(true);
        }
        return;
    }
    // The node rows are stored first so that the vector editor gets the names and positions as
    // typed. A faulty row shows its error and the editor does not open.
    if (!ReadNodeGrid() || !editors_.EditVectorIcon)
        return;
    if (editors_.EditVectorIcon(sp)) {
        // Only names and positions are taken back from the editor's result; kind, phases and the
        // internal column keep their text.
        for (int r = 1; r <= int(NodeRows.size()); ++r) {
            const SUPNode n = sp.GetNode(r);
            SupNodeRow& row = NodeRows[size_t(r - 1)];
            row.Name = n.Name.text();
            row.PosX = QString::number(n.PosX);
            row.PosY = QString::number(n.PosY);
        }
        if (!sp.Image.Icon().IsVector)
            sp.Image.EditIcon().SetVectorMode(true);
        SetModified(true);
    }
}

void SupFileFormLogic::HelpEditBtnClick()
{
    if (GlobalEdit && isModelsKindOf(KindIndex)) {
        // The stored help is reduced to plain ANSI text for the model editor, so any RTF
        // formatting is gone once the user accepts. HelpStr stays untouched on cancel.
        QByteArray text =
            QByteArray::fromStdString(TextToAnsi(RtfToPlainText(std::string_view(HelpStr.constData(), size_t(HelpStr.size())))));
        int top = 0;
        if (editors_.EditModelText && editors_.EditModelText(text, top)) {
            HelpStr = text;
            SetModified(true);
        }
        return;
    }
    if (editors_.EditRichHelp && editors_.EditRichHelp(HelpStr))
        SetModified(true);
}

void SupFileFormLogic::BitmapBtnClick()
{
    if (editors_.EditBackground)
        editors_.EditBackground(sp);
}

int SupFileFormLogic::HelpContext() const
{
    return ActivePage == SupPage::Data ? 20601 : ActivePage == SupPage::Nodes ? 20602 : 206;
}

void SupFileFormLogic::HelpButtonClick() const
{
    if (editors_.ShowHelp)
        editors_.ShowHelp(HelpContext());
}

// Resizes sp and the rows together, since the two must have the same length. Text that is no
// number, or a number out of range, shows an error and changes nothing.
bool SupFileFormLogic::NumDataChanged(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 65536) {
        ShowError(ui_, QStringLiteral("\"Num. data\" value out of range (0..65536)."));
        return false;
    }
    if (n != sp.DataCount()) {
        const int before = int(DataRows.size());
        sp.SetDataCount(n);
        DataRows.resize(size_t(n));
        // Only added rows are read from sp, so text typed in the older ones survives. Going from 2
        // to 4 fills rows 3 and 4; going down cuts rows off the end.
        for (int r = before + 1; r <= n; ++r)
            fillDataRow(r);
    }
    return true;
}

bool SupFileFormLogic::NumNodeChanged(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0) {
        ShowError(ui_, QStringLiteral("\"Num. nodes\" value out of range >0"));
        return false;
    }
    if (n != sp.NodeCount()) {
        const int before = int(NodeRows.size());
        sp.SetNodeCount(n);
        NodeRows.resize(size_t(n));
        for (int r = before + 1; r <= n; ++r) {
            // A node comes with one phase: the grid refuses a row of none,
            // and the user would have to mend every row added.
            SUPNode node = sp.GetNode(r);
            node.NumPhases = std::max<uint8_t>(node.NumPhases, 1);
            sp.SetNode(r, node);
            fillNodeRow(r);
        }
    }
    return true;
}

void SupFileFormLogic::SetPageCount(int n)
{
    // A count outside 0..4 is brought to the nearer limit. Raising the count adds empty titles,
    // and lowering it drops titles from the end.
    n = std::clamp(n, 0, 4);
    while (PageTexts.size() < n)
        PageTexts << QString();
    while (PageTexts.size() > n)
        PageTexts.removeLast();
    pagesTouched_ = true;
}

// ---- data-grid menu ----

void SupFileFormLogic::InsertRow(int row)
{
    const int n = int(DataRows.size());
    if (row < 1 || row > n)
        return;
    // The number of rows stays the same, so the last row's content drops out. With four rows and
    // row = 2, row 4 takes row 3, row 3 takes row 2, and row 2 is emptied; going upwards from the
    // end keeps a row from being overwritten before it is copied.
    for (int r = n; r > row; --r)
        DataRows[size_t(r - 1)] = DataRows[size_t(r - 2)];
    DataRows[size_t(row - 1)] = emptyDataRow();
}

void SupFileFormLogic::DeleteRow(int row)
{
    const int n = int(DataRows.size());
    if (row < 1 || row > n)
        return;
    // The later rows move up by one and the last becomes empty, so the count stays the same. This
    // loop must run downwards, the opposite way to InsertRow.
    for (int r = row; r < n; ++r)
        DataRows[size_t(r - 1)] = DataRows[size_t(r)];
    DataRows[size_t(n - 1)] = emptyDataRow();
}

QString SupFileFormLogic::CopyCells(int r1, int c1, int r2, int c2) const
{
    QString s;
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            const QString t = DataCell(r, c);
            // An empty cell is copied as one space; cells are separated by tabs and each row ends
            // with a line break.
            s += t.isEmpty() ? QStringLiteral(" ") : t;
            if (c < c2)
                s += u'\t';
        }
        s += QStringLiteral("\r\n");
    }
    return s;
}

// Fills cells from the given one to the right and down, and ignores what goes past the last row or
// column. The row must be at least 1, because r - 1 indexes DataRows directly.
void SupFileFormLogic::PasteCells(int row, int col, const QString& text)
{
    const int lastCol = int(DataHeaders().size()) - 1;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int k = 0; k < int(lines.size()); ++k) {
        const int r = row + k;
        if (r > int(DataRows.size()))
            break;
        // The line break that ends copied text leaves one empty piece behind it; without this test
        // that piece would clear a cell in the row below the pasted block.
        if (k == int(lines.size()) - 1 && lines[k].isEmpty())
            break;
        const QStringList items = lines[k].split(u'\t');
        for (int j = 0; j < int(items.size()) && col + j <= lastCol; ++j)
            setDataCellText(DataRows[size_t(r - 1)], col + j, items[j]);
    }
}

// Places a node on one of twelve preset positions: key 3 takes NodePositions[2]. Only the row's
// text changes here, and ReadNodeGrid stores it in sp later. False means that the key or the row
// is out of range.
bool SupFileFormLogic::NodeBorderKey(int row, int fkey)
{
    if (row < 1 || row > int(NodeRows.size()) || fkey < 1 || fkey > 12)
        return false;
    const NodePoint p = NodePositions[size_t(fkey - 1)];
    NodeRows[size_t(row - 1)].PosX = QString::number(p.x);
    NodeRows[size_t(row - 1)].PosY = QString::number(p.y);
    return true;
}

// ---- checks and saving ----

void SupFileFormLogic::showFault(SupPage page, int row, int col, const QString& message)
{
    ActivePage = page;
    FocusRow = row;
    FocusCol = col;
    ShowError(ui_, message);
}

// Stores the controls and data rows in sp and stops at the first faulty row, with the rows before
// it already stored. It runs before ReadNodeGrid in both save methods, as that one checks nodes
// against the sp.Kind set here.
bool SupFileFormLogic::ReadDataGrid()
{
    if (KindIndex >= 0 && KindIndex <= kLastComponentKind)
        sp.Kind = uint8_t(KindIndex);
    sp.OutputEnable = OutputEnable;
    sp.HighPrecision = HighPrecision;
    sp.Nonlinear = Nonlinear;
    sp.MultiPhase = MultiPhase;
    if (sp.Image.Icon().IsVector != VectorIcon)
        sp.Image.EditIcon().SetVectorMode(VectorIcon);
    for (int r = 1; r <= int(DataRows.size()); ++r) {
        // Starting from the stored record keeps whatever the grid row does not set.
        SUPData d = sp.GetData(r);
        SupCellFault fault;
        if (!ReadSupDataRow(DataRows[size_t(r - 1)], HighPrecision, d, fault)) {
            showFault(SupPage::Data, r, fault.Column, fault.Message);
            return false;
        }
        sp.SetData(r, d);
    }
    return true;
}

bool SupFileFormLogic::ReadNodeGrid()
{
    for (int r = 1; r <= int(NodeRows.size()); ++r) {
        SUPNode n = sp.GetNode(r);
        SupCellFault fault;
        if (!ReadSupNodeRow(NodeRows[size_t(r - 1)], sp.Kind, n, fault)) {
            showFault(SupPage::Nodes, r, fault.Column, fault.Message);
            return false;
        }
        sp.SetNode(r, n);
    }
    return true;
}

bool SupFileFormLogic::saveTo(const QString& fileName, bool toLibrary)
{
    QString why;
    if (sp.SaveToFile(fileName, toLibrary, &why))
        return true;
    // The editor stays open with everything typed: the user can choose
    // another place.
    ShowError2(ui_, QStringLiteral("The support file %1 was not saved.").arg(fileName), why);
    return false;
}

void SupFileFormLogic::SaveButtonClick()
{
    if (GlobalEdit) {
        const QString base = upperBaseName(FName);
        // A file that still has no real name goes through Save As, which does its own reading of
        // the grids.
        if (base.isEmpty() || base == QStringLiteral("NONAME")) {
            SaveAsButtonClick();
            return;
        }
    }
    if (!ReadDataGrid() || !ReadNodeGrid())
        return;
    if (pagesTouched_)
        writePageTexts();
    if (GlobalEdit) {
        sp.Help = HelpStr;
        // The Standard flag decides whether FName names a library member or a file on disk.
        if (saveTo(FName, sp.Standard != 0)) {
            // Refilling shows the values as sp now holds them. After a failed save both calls are
            // skipped, so SupMod stays set if it was, and CloseQuery relies on that.
            FillControls();
            SetModified(false);
        }
        return;
    }
    // Local definitions are not written to a file here; the result in Closed tells the caller that
    // sp was accepted.
    SetModified(false);
    Closed = SupCloseResult::OK;
}

QString SupFileFormLogic::dialogFileName() const
{
    const QString part = fileNamePart(FName);
    if (part.endsWith(QStringLiteral(".sup"), Qt::CaseInsensitive))
        return part;
    return QString::fromStdString(ExtractBaseName(FName.toStdString()));
}

QString SupFileFormLogic::dialogFolder() const { return folderOf(FName); }

void SupFileFormLogic::SaveAsButtonClick()
{
    if (!ReadDataGrid() || !ReadNodeGrid())
        return;
    if (pagesTouched_)
        writePageTexts();
    if (GlobalEdit && sp.Standard) {
        QString answer = upperBaseName(FName);
        if (!ui_.inputQuery(QStringLiteral("Standard library"), QStringLiteral("Component name:"), answer))
            return;
        // The library has no folders: a name with one would be saved under
        // its last part, another member than the one asked for.
        if (answer.contains(u'/') || answer.contains(u'\\')) {
            ShowError(ui_, QStringLiteral("A library component's name cannot hold \"/\" or \"\\\": \"%1\" "
                                          "was not saved.")
                               .arg(answer));
            return;
        }
        const QString base = upperBaseName(answer);
        // An empty name or the placeholder ends the command without a message and without saving.
        if (base.isEmpty() || base == QStringLiteral("NONAME"))
            return;
        const QString member = base + QStringLiteral(".sup");
        sp.Help = HelpStr;
        sp.KeepOriginBeforeRename(OpenedAs, member);
        if (saveTo(member, true)) {
            FName = member;
            setCaptionToFName();
            SetModified(false);
        }
        return;
    }
    QString start = dialogFolder();
    const QString name = dialogFileName();
    if (!name.isEmpty())
        start = start.isEmpty() ? name : start + u'/' + name;
    QString chosen = ui_.saveFileName(QStringLiteral("Save Object"), start, kSupFilter);
    if (chosen.isEmpty())
        return;
    // A typed name such as "motor" becomes "motor.sup", while a name that already has a suffix is
    // left as it is.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".sup");
    // With GlobalEdit set, a standard component has already returned above, so this value is
    // nonzero only for local definitions. They are exported as a user's file and get their flag
    // back at the end, whether or not the save succeeded.
    const uint8_t standard = sp.Standard;
    // A library member's definitions written to a file of the user's own
    // are still that member.
    if (standard)
        sp.KeepOriginBeforeRename(OpenedAs, chosen);
    sp.Standard = 0;
    sp.Help = HelpStr;
    if (saveTo(chosen, false)) {
        FName = chosen;
        setCaptionToFName();
        SetModified(false);
    }
    if (!GlobalEdit)
        sp.Standard = standard;
}

void SupFileFormLogic::ImportClick()
{
    const QString folder = withoutTrailingDelimiter(isModelsKindOf(KindIndex) ? folders_.ModFileDir : folders_.UspFileDir);
    const QString name = dialogFileName();
    const QString start = name.isEmpty() ? folder : folder + u'/' + name;
    const QString chosen = ui_.openFileName(QStringLiteral("Import Object"), start, kSupFilter);
    if (chosen.isEmpty())
        return;
    TTemplate loaded;
    if (!loaded.LoadFromFile(ui_, chosen, false))
        return;
    // The imported file replaces the definitions but not where they belong: Standard is put back,
    // and FName is not changed, so a later save still goes to the file being edited.
    const uint8_t standard = sp.Standard;
    sp.Assign(loaded, true);
    sp.Standard = standard;
    HelpStr = sp.Help;
    FillControls();
    // This has to follow FillControls, which writes a caption of its own when GlobalEdit is set.
    setCaptionToFName();
    SetModified(true);
}

void SupFileFormLogic::DoneButtonClick()
{
    // With SupMod cleared first, a following CloseQuery lets the window close without asking about
    // changes.
    SupMod = false;
    Closed = SupCloseResult::Cancel;
}

// Returns true when the window may close. With unsaved changes, No discards them and Cancel keeps
// the window open.
bool SupFileFormLogic::CloseQuery()
{
    if (!SupMod) {
        if (Closed == SupCloseResult::Open)
            Closed = SupCloseResult::Cancel;
        return true;
    }
    const ModalResult answer = ShowMessageBox2(ui_, QStringLiteral("Support file has been modified."),
                                               QStringLiteral("Save changes?"), DlgType::Confirmation, mbYesNoCancel);
    if (answer == ModalResult::Cancel)
        return false;
    if (answer == ModalResult::Yes) {
        SaveButtonClick();
        // The flag is still set when a grid check failed, a dialog was cancelled or the file could
        // not be written, so the window stays open with the user's input.
        if (SupMod)
            return false;
        // A file save leaves Closed at Open, which becomes Cancel here; the OK set for local
        // definitions is kept.
        if (Closed == SupCloseResult::Open)
            Closed = SupCloseResult::Cancel;
        return true;
    }
    Closed = SupCloseResult::Cancel;
    return true;
}

// Works out where a key moves the cell when the grid wraps round. With five rows, Enter goes from
// row 5 to row 1 and always to column 0, while Up acts only in row 1 and Down only in row 5. False
// means the key was not handled, as with fewer than two rows.
bool SupGridNavigate(SupNavKey key, int row, int col, int dataRows, int& newRow, int& newCol)
{
    if (dataRows < 2)
        return false;
    newCol = col;
    newRow = row;
    switch (key) {
    case SupNavKey::Enter:
        newCol = 0;
        newRow = row >= dataRows ? 1 : row + 1;
        return true;
    case SupNavKey::Up:
        if (row != 1)
            return false;
        newRow = dataRows;
        return true;
    case SupNavKey::Down:
        if (row != dataRows)
            return false;
        newRow = 1;
        return true;
    }
    return false;
}

// The edit runs on a template copied from the component, so cancelling, or having no editor
// callback, leaves the component unchanged and returns false.
bool EditCompDefinitions(TRorazodComp& comp, const std::function<bool(TTemplate&, const QString&)>& editLocal)
{
    TTemplate t;
    t.AssignFromComp(&comp);
    if (!editLocal || !editLocal(t, comp.SupportName))
        return false;
    comp.ApplyTemplate(t, false, true, true, false);
    return true;
}

} // namespace rz
