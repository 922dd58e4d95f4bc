/*
 * A dialog for drawing icons of 41 x 41 palette cells. Its widgets pass mouse, colour and menu
 * input to one shared BitmapIconEditor, ed_, and repaint from it; strokes update the preview
 * through the grid's `changed` callback, other edits go through refresh. It runs in two modes, set
 * up by a prepare function before exec: CompIcon edits an icon passed in and writes it back only
 * when accepted, while OpenIcon works on support files, with fn_ naming the one that is saved.
 * Leaving by Cancel or the window frame passes through askClose, which decides between saving,
 * discarding and staying open.
 */
#include "dialogs/icons/gui/IconForm.h"
#include "services/gui/HelpContext.h"

#include "model/ComponentLibrary.h"
#include "model/Icon.h"
#include "services/MsgBoxes.h"
#include "services/IconPalette.h"
#include "services/gui/ProgramCursors.h"
#include "services/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>

namespace rz {

namespace icon_form {

// IconColor keeps red in the low byte and blue in the third, so 0x0000FF is pure red. PasteClick
// packs its pixels in the same order.
QColor paletteColor(uint8_t index)
{
    const IconColor c = IconIndexToColor(index);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Distance from one colour cell to the next in pixels; the painted part is one pixel smaller,
// which leaves a gap.
constexpr int kPanelCell = 18;

} // namespace icon_form

using icon_form::paletteColor;

// --- the cells ---

IconCellGrid::IconCellGrid(BitmapIconEditor& ed, QWidget* parent) : QWidget(parent), ed_(ed)
{
    setObjectName(QStringLiteral("IconGrid"));
    // Five pixels per cell, 205 in all, which is above the 163 at which lineWidth begins to leave
    // room for lines.
    setMinimumSize(41 * 5, 41 * 5);
    // Lets a click give the grid the keyboard focus, which keyPressEvent needs to receive Esc
    // during a stroke.
    setFocusPolicy(Qt::StrongFocus);
}

// From 164 pixels on, each of the 41 cells has at least 4 pixels, enough for 3 of colour and 1 of
// line. Both sides must be large enough, so lines appear in both directions or in neither.
int IconCellGrid::lineWidth() const { return width() > 163 && height() > 163 ? 1 : 0; }

QSize IconCellGrid::cellSize() const
{
    const int lw = lineWidth();
    // A width of 369 gives 9 pixels per column, 8 of colour and 1 of line. The lower bound of 1
    // keeps the divisions in cellAt from dividing by zero in a tiny widget.
    return QSize(std::max(1, width() / 41 - lw), std::max(1, height() / 41 - lw));
}

QPoint IconCellGrid::cellAt(QPoint pixel) const
{
    const QSize cs = cellSize();
    const int lw = lineWidth();
    // Tested before dividing, because integer division rounds toward zero and would turn pixel -3
    // into cell 0.
    if (pixel.x() < 0 || pixel.y() < 0)
        return QPoint(-1, -1);
    // There is no upper limit here: a point right of or below the last cell gives 41 or more and
    // is handed on to the editor like that.
    return QPoint(pixel.x() / (cs.width() + lw), pixel.y() / (cs.height() + lw));
}

// The reverse of cellAt: with 8 + 1 pixels per cell, column 2 has its centre at 2 * 9 + 4 = 22,
// and 22 / 9 leads back to 2.
QPoint IconCellGrid::cellCentre(QPoint cell) const
{
    const QSize cs = cellSize();
    const int lw = lineWidth();
    return QPoint(cell.x() * (cs.width() + lw) + cs.width() / 2, cell.y() * (cs.height() + lw) + cs.height() / 2);
}

void IconCellGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QSize cs = cellSize();
    const int lw = lineWidth();
    const QColor maroon(0x80, 0, 0);
    for (int c = 0; c < 41; ++c)
        for (int r = 0; r < 41; ++r) {
            const QRect cell(c * (cs.width() + lw), r * (cs.height() + lw), cs.width(), cs.height());
            p.fillRect(cell, paletteColor(ed_.cell(c, r)));
            p.setPen(maroon);
            // Together with the range test this selects columns 9, 10, 19, 20, 29 and 30. Each
            // line lies on the right side of its cell, so the pairs enclose columns 10, 20 and 30;
            // 20 is the middle of 0 to 40. The rows below work the same way.
            if (c % 10 == 9 || c % 10 == 0) {
                if (c >= 9 && c <= 30)
                    p.drawLine(cell.right() + lw, cell.top() - 1, cell.right() + lw, cell.bottom() + lw);
            }
            if (r % 10 == 9 || r % 10 == 0) {
                if (r >= 9 && r <= 30)
                    p.drawLine(cell.left() - 1, cell.bottom() + lw, cell.right() + lw, cell.bottom() + lw);
            }
        }
}

void IconCellGrid::mousePressEvent(QMouseEvent* e)
{
    ed_.press(cellAt(e->position().toPoint()), e->button() == Qt::RightButton);
    update();
    if (changed)
        changed();
}

void IconCellGrid::mouseMoveEvent(QMouseEvent* e)
{
    // Movement without a pressed button is no stroke and must not reach the editor.
    if (e->buttons() == Qt::NoButton)
        return;
    ed_.move(cellAt(e->position().toPoint()));
    update();
    if (changed)
        changed();
}

void IconCellGrid::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt keeps sending events to the pressed widget when the pointer leaves it, so the cell can be
    // (-1, -1) or beyond 40 here.
    ed_.release(cellAt(e->position().toPoint()));
    update();
    if (changed)
        changed();
}

void IconCellGrid::keyPressEvent(QKeyEvent* e)
{
    // Esc drops only the stroke in progress. Returning here keeps the key from the dialog, where
    // Esc would start closing the window; without a stroke it goes on there as usual.
    if (e->key() == Qt::Key_Escape && ed_.tracking()) {
        ed_.cancelStroke();
        update();
        if (changed)
            changed();
        return;
    }
    QWidget::keyPressEvent(e);
}

// --- the colour grid: 8 x 2 base colours ---

class IconColorGrid : public QWidget {
public:
    IconColorGrid(QWidget* parent, std::function<void(int c, int r, bool right)> pick)
        : QWidget(parent), pick_(std::move(pick))
    {
        setObjectName(QStringLiteral("ColorGrid"));
        setFixedSize(8 * icon_form::kPanelCell, 2 * icon_form::kPanelCell);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 8; ++c) {
                const QRect cell(c * icon_form::kPanelCell, r * icon_form::kPanelCell, icon_form::kPanelCell - 1,
                                 icon_form::kPanelCell - 1);
                // The two rows show palette indexes 240 to 247 and 248 to 255.
                p.fillRect(cell, paletteColor(uint8_t(240 + 8 * r + c)));
                // The first cell of the second row, index 248, carries the letter T.
                if (8 * r + c == 8) {
                    p.setPen(Qt::black);
                    p.drawText(cell, Qt::AlignCenter, QStringLiteral("T"));
                }
            }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        const int c = at.x() / icon_form::kPanelCell, r = at.y() / icon_form::kPanelCell;
        // The callback receives the grid position, not the palette index; pickColor of the editor
        // takes it in that form.
        if (c >= 0 && c < 8 && r >= 0 && r < 2)
            pick_(c, r, e->button() == Qt::RightButton);
    }

private:
    std::function<void(int, int, bool)> pick_;
};

// --- the preview: the bitmap at 1:1 inside a black frame ---

class IconPreview : public QWidget {
public:
    IconPreview(const BitmapIconEditor& ed, QWidget* parent) : QWidget(parent), ed_(ed)
    {
        setObjectName(QStringLiteral("IconMap"));
        // 41 pixels for the cells and one on each side for the frame.
        setFixedSize(43, 43);
    }
    // Stands in for transparent cells. TIconForm::refresh sets it before asking for a repaint.
    QColor background = Qt::white;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        for (int c = 0; c < 41; ++c)
            for (int r = 0; r < 41; ++r) {
                const uint8_t v = ed_.cell(c, r);
                p.setPen(v == kTransparentIndex ? background : paletteColor(v));
                // Shifted by one so that the black fill stays visible as the frame.
                p.drawPoint(c + 1, r + 1);
            }
    }

private:
    const BitmapIconEditor& ed_;
};

// --- the form ---

TIconForm::TIconForm(QWidget* owner, UiServices& ui, const QString& userFolder)
    : QDialog(owner), ui_(ui), fn_(userFolder)
{
    setObjectName(QStringLiteral("IconForm"));
    setWindowTitle(QStringLiteral("Icon Editor"));
    SetHelpContext(*this, 20605);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new IconCellGrid(ed_, this);
    // preview_ is created further down, which works because the callback runs only on input
    // events, after the constructor. The grid repaints itself, so only the preview is left to
    // update.
    grid_->changed = [this] { preview_->update(); };
    layout->addWidget(grid_, 1);
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    forColor_ = new QLabel(panel);
    forColor_->setObjectName(QStringLiteral("ForColor"));
    bckColor_ = new QLabel(panel);
    bckColor_->setObjectName(QStringLiteral("BckColor"));
    for (QLabel* swatch : {forColor_, bckColor_}) {
        swatch->setFixedSize(24, 24);
        // Without this a label would not paint the Window colour that refresh puts into its
        // palette.
        swatch->setAutoFillBackground(true);
        swatch->setFrameShape(QFrame::Box);
    }
    colors_ = new IconColorGrid(panel, [this](int c, int r, bool right) {
        ed_.pickColor(c, r, right);
        refresh();
    });
    preview_ = new IconPreview(ed_, panel);
    row->addWidget(forColor_);
    row->addWidget(bckColor_);
    row->addWidget(colors_);
    row->addStretch(1);
    row->addWidget(preview_);
    layout->addWidget(panel);
    // Must come before any prepare function, since those look up the menu actions by name.
    buildMenus();
    // Starts with 9 pixels per cell and 60 more in height for the colour panel.
    resize(41 * 9, 41 * 9 + 60);
}

TIconForm::~TIconForm() = default;

// Gives null for an unknown name, and the callers use the result unchecked, so their names must
// match those set in buildMenus.
QAction* TIconForm::action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void TIconForm::buildMenus()
{
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    auto add = [this](QMenu* m, const char* name, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    add(file, "OpenItem", QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O")), &TIconForm::OpenClick);
    add(file, "SaveItem", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")), [this] { SaveClick(); });
    file->addSeparator()->setObjectName(QStringLiteral("FileSeparator"));
    add(file, "ImportItem", QStringLiteral("&Import..."), QKeySequence(QStringLiteral("Ctrl+I")),
        &TIconForm::ImportClick);
    add(file, "MergeItem", QStringLiteral("Merge..."), QKeySequence(QStringLiteral("Ctrl+M")), &TIconForm::MergeClick);
    add(file, "CancelItem", QStringLiteral("&Cancel"), QKeySequence(), &TIconForm::CancelClick);
    editMenu_ = bar->addMenu(QStringLiteral("&Edit"));
    editMenu_->setObjectName(QStringLiteral("EditMenu"));
    // The edit commands avoid Ctrl+C, which selects the Circle tool below; Qt treats a shortcut
    // shared by two active actions as ambiguous and triggers neither.
    add(editMenu_, "UndoItem", QStringLiteral("&Undo"), QKeySequence(QStringLiteral("Alt+Backspace")),
        &TIconForm::UndoClick);
    add(editMenu_, "RedoItem", QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Shift+Alt+Backspace")),
        &TIconForm::RedoClick);
    add(editMenu_, "CutItem", QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Shift+Del")), &TIconForm::CutClick);
    add(editMenu_, "CopyItem", QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+Ins")),
        &TIconForm::CopyClick);
    add(editMenu_, "PasteItem", QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Shift+Ins")),
        &TIconForm::PasteClick);
    add(editMenu_, "DeleteItem", QStringLiteral("&Delete"), QKeySequence(QStringLiteral("Ctrl+D")),
        &TIconForm::DeleteClick);
    // Undo, redo and paste are enabled according to the state at the moment the menu opens.
    connect(editMenu_, &QMenu::aboutToShow, this, &TIconForm::updateEditMenu);
    toolsMenu_ = bar->addMenu(QStringLiteral("&Tools"));
    toolsMenu_->setObjectName(QStringLiteral("ToolsMenu"));
    const struct {
        const char* name;
        const char* text;
        const char* key;
        IconTool tool;
    } tools[] = {{"PenItem", "&Pen", "Ctrl+P", IconTool::Pen},
                 {"FillItem", "&Fill", "Ctrl+F", IconTool::Fill},
                 {"LineItem", "&Line", "Ctrl+L", IconTool::Line},
                 {"CircleItem", "&Circle", "Ctrl+C", IconTool::Circ},
                 {"RectItem", "Rectangle", "Ctrl+R", IconTool::Rect}};
    for (const auto& t : tools) {
        // The tool is captured by value, because the array and the loop variable are gone by the
        // time the action is triggered.
        QAction* a = add(toolsMenu_, t.name, QString::fromLatin1(t.text), QKeySequence(QString::fromLatin1(t.key)),
                         [this, tool = t.tool] { SetTool(tool); });
        // Qt flips a checkable action before it reports the click. SetTool then sets all five
        // marks, so choosing the active tool again leaves it checked.
        a->setCheckable(true);
    }
    QAction* done = bar->addAction(QStringLiteral("&Done"));
    done->setObjectName(QStringLiteral("DoneItem"));
    connect(done, &QAction::triggered, this, &TIconForm::DoneClick);
}

// Keeps the editor, the cursor and the menu marks in step. IconTool::None matches no item and
// clears all the marks.
void TIconForm::SetTool(IconTool t)
{
    ed_.setTool(t);
    grid_->setCursor(ProgramCursor(t == IconTool::Pen ? 104 : t == IconTool::Fill ? 105 : 101));
    action(QStringLiteral("PenItem"))->setChecked(t == IconTool::Pen);
    action(QStringLiteral("FillItem"))->setChecked(t == IconTool::Fill);
    action(QStringLiteral("LineItem"))->setChecked(t == IconTool::Line);
    action(QStringLiteral("CircleItem"))->setChecked(t == IconTool::Circ);
    action(QStringLiteral("RectItem"))->setChecked(t == IconTool::Rect);
}

void TIconForm::prepareCompIcon(const TRorazodIcon& icon)
{
    compMode_ = true;
    action(QStringLiteral("OpenItem"))->setVisible(false);
    action(QStringLiteral("SaveItem"))->setVisible(false);
    action(QStringLiteral("FileSeparator"))->setVisible(false);
    action(QStringLiteral("ImportItem"))->setEnabled(true);
    editMenu_->setEnabled(true);
    toolsMenu_->setEnabled(true);
    action(QStringLiteral("DoneItem"))->setVisible(true);
    action(QStringLiteral("CancelItem"))->setText(QStringLiteral("&Cancel"));
    grid_->setVisible(true);
    SetTool(IconTool::Pen);
    // Zeroed, so an icon without Pixels starts with index 0 in every cell.
    IconBitmap cells{};
    if (icon.Pixels)
        cells = *icon.Pixels;
    ed_.load(cells);
    // Set after loading, so that the flag reports only the user's own changes; DoneClick decides
    // by it whether the result is accepted.
    ed_.setModified(false);
    refresh();
}

bool TIconForm::CompIcon(TRorazodIcon& icon)
{
    prepareCompIcon(icon);
    // Any outcome but Accepted leaves the caller's icon untouched, including Done without a
    // change.
    if (exec() != QDialog::Accepted)
        return false;
    icon.SetBitmap(ed_.bitmap());
    return true;
}

void TIconForm::prepareOpenIcon()
{
    compMode_ = false;
    action(QStringLiteral("OpenItem"))->setVisible(true);
    action(QStringLiteral("SaveItem"))->setVisible(true);
    action(QStringLiteral("SaveItem"))->setEnabled(false);
    action(QStringLiteral("FileSeparator"))->setVisible(true);
    action(QStringLiteral("ImportItem"))->setEnabled(false);
    editMenu_->setEnabled(false);
    toolsMenu_->setEnabled(false);
    action(QStringLiteral("DoneItem"))->setVisible(false);
    action(QStringLiteral("CancelItem"))->setText(QStringLiteral("E&xit"));
    grid_->setVisible(false);
    // Besides having no active tool, None marks that no file has been opened yet. OpenClick tests
    // it to unlock the menus and the grid.
    SetTool(IconTool::None);
    ed_.clear();
    ed_.setModified(false);
    refresh();
}

void TIconForm::OpenIcon()
{
    prepareOpenIcon();
    // The result is not needed, since this mode writes its changes to the file through SaveClick.
    exec();
}

void TIconForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    refresh();
}

void TIconForm::refresh()
{
    // Copies the label's palette and replaces only the Window role, so its other colours stay as
    // they are.
    auto paint = [](QLabel* l, uint8_t index) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, paletteColor(index));
        l->setPalette(pal);
    };
    paint(forColor_, ed_.penColor());
    paint(bckColor_, ed_.backColor());
    // The callback is optional and is asked again on each refresh, so a changed background shows
    // up in the preview; without one it is white.
    preview_->background = Background ? Background() : QColor(Qt::white);
    grid_->update();
    preview_->update();
}

void TIconForm::updateEditMenu()
{
    action(QStringLiteral("UndoItem"))->setEnabled(ed_.canUndo());
    action(QStringLiteral("RedoItem"))->setEnabled(ed_.canRedo());
    // The clipboard may have no data object at all, hence the null test before hasImage.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    action(QStringLiteral("PasteItem"))->setEnabled(data && data->hasImage());
}

QString TIconForm::chooseSupportFile(const QString& title)
{
    // fn_ starts as the user's folder and becomes a file name once an icon is opened, in which
    // case the dialog starts in the folder of that file.
    const QString folder = QFileInfo(fn_).isDir() ? fn_ : QFileInfo(fn_).absolutePath();
    return ui_.openFileName(title, folder, QStringLiteral("Support file (*.sup)|*.sup"));
}

void TIconForm::OpenClick()
{
    if (ed_.modified()) {
        const ModalResult r = ui_.messageBox(QStringLiteral("Icon buffer has been modified.\nSave changes?"),
                                             DlgType::Confirmation, mbYesNoCancel);
        // None is treated like Cancel, so the icon being edited stays loaded.
        if (r == ModalResult::Cancel || r == ModalResult::None)
            return;
        // If saving fails, opening stops too; otherwise the changes would be replaced by the new
        // icon.
        if (r == ModalResult::Yes && !SaveClick())
            return;
    }
    const QString name = chooseSupportFile(QStringLiteral("Open Icon"));
    if (name.isEmpty())
        return;
    IconRecord cells{};
    // A file that cannot be read leaves the bitmap and the file as they were:
    // saving the loader's empty bitmap would overwrite the other file's icon.
    if (!bitmapIconOf(name, cells))
        return;
    fn_ = name;
    setWindowTitle(QStringLiteral("Icon Editor: ") + QFileInfo(name).fileName());
    ed_.load(cells);
    // True only for the first file opened in this mode. Later files keep the tool that the user
    // has chosen.
    if (ed_.tool() == IconTool::None) {
        action(QStringLiteral("SaveItem"))->setEnabled(true);
        action(QStringLiteral("ImportItem"))->setEnabled(true);
        editMenu_->setEnabled(true);
        toolsMenu_->setEnabled(true);
        grid_->setVisible(true);
        SetTool(IconTool::Pen);
    }
    refresh();
}

// The common way in for opening, importing and merging. `cells` is written only when true is
// returned, and the user has already been told when a vector drawing is refused.
bool TIconForm::bitmapIconOf(const QString& name, IconRecord& cells)
{
    TRorazodIcon icon;
    if (!LoadLibraryIcon(ui_, icon, name))
        return false;
    // A vector drawing has no cells: shown here it would be a black grid,
    // and saved it would replace the drawing.
    if (icon.IsVector) {
        ShowInformation2(ui_, QStringLiteral("The icon of ") + QFileInfo(name).fileName() + QStringLiteral(" is a vector drawing."),
                  QStringLiteral("Edit it with Tools > Vector Editor; the bitmap editor would replace the drawing."));
        return false;
    }
    cells = icon.GetBitmap();
    return true;
}

bool TIconForm::SaveClick()
{
    bool ok = false;
    try {
        ok = StoreLibraryIcon(ui_, ed_.bitmap(), fn_);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        ui_.messageBox(QStringLiteral("Could not save the icon into ") + fn_ + QStringLiteral("."), DlgType::Error,
                       mbOK);
        return false;
    }
    // Reached only after a successful write, so after a failure the icon still counts as modified
    // and closing asks again.
    ed_.markSaved();
    return true;
}

// Changes the cells but not fn_ or the title, so a later save still goes to the file that was
// opened.
void TIconForm::importOrMerge(bool merge)
{
    const QString name = chooseSupportFile(QStringLiteral("Import Icon"));
    if (name.isEmpty())
        return;
    IconRecord cells{};
    if (!bitmapIconOf(name, cells))
        return;
    if (merge)
        ed_.mergeBitmap(cells);
    else
        ed_.importBitmap(cells);
    refresh();
}

void TIconForm::UndoClick()
{
    ed_.undo();
    refresh();
}

void TIconForm::RedoClick()
{
    ed_.redo();
    refresh();
}

void TIconForm::CopyClick()
{
    // The format has no transparency: a transparent cell is copied in its palette colour.
    QImage clip(41, 41, QImage::Format_RGB32);
    for (int c = 0; c < 41; ++c)
        for (int r = 0; r < 41; ++r)
            clip.setPixelColor(c, r, paletteColor(ed_.cell(c, r)));
    QApplication::clipboard()->setImage(clip);
}

void TIconForm::PasteClick()
{
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return;
    std::vector<uint32_t> pixels;
    // The sides are widened before multiplying, so the product is not limited to int.
    pixels.reserve(size_t(image.width()) * size_t(image.height()));
    for (int r = 0; r < image.height(); ++r)
        for (int c = 0; c < image.width(); ++c) {
            const QColor q = image.pixelColor(c, r);
            // Row by row with red in the low byte, so pure blue becomes 0xFF0000; alpha is
            // dropped. The size is passed along because the image need not be 41 x 41.
            pixels.push_back(uint32_t(q.red()) | (uint32_t(q.green()) << 8) | (uint32_t(q.blue()) << 16));
        }
    ed_.pasteColors(image.width(), image.height(), pixels);
    refresh();
}

void TIconForm::DeleteClick()
{
    ed_.deleteAll();
    refresh();
}

void TIconForm::CutClick()
{
    // Copying must come first, as it reads the cells that deleting clears.
    CopyClick();
    DeleteClick();
}

void TIconForm::CancelClick()
{
    // When editing a component's icon, Cancel discards without a question: with the flag cleared,
    // askClose agrees at once with Rejected. With a file open the flag stays and the user is
    // asked.
    if (compMode_)
        ed_.setModified(false);
    int outcome = QDialog::Rejected;
    if (askClose(outcome))
        done(outcome);
}

void TIconForm::DoneClick()
{
    // An unchanged icon ends as Rejected, so CompIcon returns false and the caller does not store
    // the same bitmap again.
    if (ed_.modified()) {
        ed_.setModified(false);
        done(QDialog::Accepted);
    } else {
        done(QDialog::Rejected);
    }
}

// Returns false when the dialog must stay open. Otherwise `outcome` is the result for done():
// Accepted after Yes, Rejected after No or when nothing was changed.
bool TIconForm::askClose(int& outcome)
{
    outcome = QDialog::Rejected;
    if (!ed_.modified())
        return true;
    const ModalResult r = ui_.messageBox(QStringLiteral("Icon buffer has been modified.\nSave changes?"),
                                         DlgType::Confirmation, mbYesNoCancel);
    if (r == ModalResult::Cancel || r == ModalResult::None)
        return false;
    if (r == ModalResult::Yes) {
        // For a component's icon Yes writes no file; Accepted makes CompIcon hand the bitmap back.
        // For a file, a failed save keeps the dialog open with the changes still marked.
        if (!compMode_ && !SaveClick())
            return false;
        outcome = QDialog::Accepted;
    }
    // Also cleared after No, so a further close does not ask a second time.
    ed_.setModified(false);
    return true;
}

void TIconForm::closeEvent(QCloseEvent* e)
{
    int outcome = QDialog::Rejected;
    if (!askClose(outcome)) {
        e->ignore();
        return;
    }
    e->accept();
    // Ends the dialog with the chosen outcome. The default handling of a close would reject and
    // lose an answer of Yes.
    done(outcome);
}

} // namespace rz
