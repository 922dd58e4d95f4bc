/*
 * Runs the window around a VectorIconEditor: drawing area, property tables, node, frame and
 * picture grids, and menus. Pointer events are converted to icon units (-1024 to 1024) and handed
 * to the editor, after which afterPointer and refresh read its state back into the window. Edits
 * in the tables travel the other way, through StoreProperties and StoreGrids. Filling a table
 * raises the same signals as typing in it, so repaintIcon_ and setData_ block storing while values
 * are loaded. A run goes through prepare, exec and finish: SupIcon ends by writing the caller's
 * template, FileIcon by saving to disk.
 */
#include "dialogs/icons/gui/VectorForm.h"
#include "common/AtomicFile.h"
#include "services/MsgBoxes.h"
#include "services/gui/HelpContext.h"

#include "dialogs/icons/VectorIconDraw.h"
#include "dialogs/icons/VectorIconProperties.h"
#include "dialogs/library/gui/StdSupportForm.h"
#include "editor/Clipboard.h"
#include "editor/Grafix.h"
#include "services/IconPalette.h"
#include "services/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rz {

namespace vector_form {

constexpr int kSwatch = 22;
constexpr int kCell = 16;

// Colours are held as integers with red in the lowest byte, then green, then blue, the reverse of
// the usual RRGGBB order. So 0x0000FF gives pure red and 0xFF0000 pure blue; the top byte is
// ignored.
QColor fromRef(int32_t ref)
{
    const auto c = uint32_t(ref);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Inverse of fromRef. Alpha is dropped, so a colour that passes through here comes back opaque.
int32_t toRef(const QColor& c) { return int32_t(c.red() | (c.green() << 8) | (c.blue() << 16)); }

// The grid's 16 cells are the top end of the 256-entry palette: index 0 is entry 240 and index 15
// is entry 255. An index above 15 would wrap in the uint8_t cast and land at the start of the
// palette.
int32_t baseColour(int index)
{
    const IconColor c = IconIndexToColor(uint8_t(240 + index));
    return int32_t(c);
}

// The 2 x 8 base colours; the white cell carries a "T".
class VectorColorGrid : public QWidget {
public:
    // `pick` receives the cell index 0 to 15, counted row by row, and whether the right button was
    // used.
    VectorColorGrid(QWidget* parent, std::function<void(int, bool)> pick) : QWidget(parent), pick_(std::move(pick))
    {
        setObjectName(QStringLiteral("ColorGrid"));
        setFixedSize(2 * kCell, 8 * kCell);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 2; ++c) {
                // One pixel less than the cell pitch, which leaves a thin gap between neighbouring
                // colours.
                const QRect cell(c * kCell, r * kCell, kCell - 1, kCell - 1);
                p.fillRect(cell, fromRef(baseColour(2 * r + c)));
                // Index 8 is the left cell of the fifth row (2 * 4 + 0).
                if (2 * r + c == 8) {
                    p.setPen(Qt::black);
                    p.drawText(cell, Qt::AlignCenter, QStringLiteral("T"));
                }
            }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        // A press at pixel (20, 70) gives column 20 / 16 = 1 and row 70 / 16 = 4, hence index 9.
        // The bounds test below keeps the index within 0 to 15.
        const int c = at.x() / kCell, r = at.y() / kCell;
        if (c >= 0 && c < 2 && r >= 0 && r < 8)
            pick_(2 * r + c, e->button() == Qt::RightButton);
    }

private:
    std::function<void(int, bool)> pick_;
};

// Common set-up of the side panel's tables. Row numbers are hidden here; the points table turns
// them on again for its P1, P2 labels.
QTableWidget* grid(QWidget* parent, const QString& name, const QStringList& header)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(int(header.size()));
    t->setHorizontalHeaderLabels(header);
    t->verticalHeader()->setVisible(false);
    t->setColumnWidth(0, 65);
    return t;
}

// A combo box in the cell takes precedence over the item, because fillTable puts pick lists there
// without an item underneath. A cell with neither reads as an empty string.
QString cellText(const QTableWidget* t, int r, int c)
{
    if (auto* w = qobject_cast<QComboBox*>(t->cellWidget(r, c)))
        return w->currentText();
    const QTableWidgetItem* it = t->item(r, c);
    return it ? it->text() : QString();
}

// The table owns the new item and deletes the one it replaces. Setting an item raises itemChanged
// just as typing does, so callers that load data must have the matching guard flag set.
void setCell(QTableWidget* t, int r, int c, const QString& text, bool editable = true)
{
    auto* it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    t->setItem(r, c, it);
}

} // namespace vector_form

using namespace vector_form;

// ---------------------------------------------------------------- drawing area

VectorPaintBox::VectorPaintBox(TVectorForm& form, VectorIconEditor& ed, QWidget* parent)
    : QWidget(parent), form_(form), ed_(ed)
{
    setObjectName(QStringLiteral("vPaintBox"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Maps the square widget onto the icon's 2048 x 2048 units with the origin in the middle. At a
// width of 512, pixel 256 becomes 256 * 2048 / 512 - 1024 = 0 and pixel 0 becomes -1024. The width
// serves for both axes, which holds because ApplyZoom keeps the widget square; the minimum of 1
// avoids dividing by zero.
QPoint VectorPaintBox::toIcon(QPoint px) const
{
    const double s = std::max(1, width());
    return QPoint(int(std::lrint(px.x() * 2048.0 / s)) - 1024, int(std::lrint(px.y() * 2048.0 / s)) - 1024);
}

// Inverse of toIcon, up to rounding: at a width of 512, icon coordinate 512 lands on (512 + 1024)
// * 512 / 2048 = pixel 384.
QPoint VectorPaintBox::toPixel(QPoint icon) const
{
    const double s = std::max(1, width());
    return QPoint(int(std::lrint((icon.x() + 1024) * s / 2048.0)), int(std::lrint((icon.y() + 1024) * s / 2048.0)));
}

void VectorPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor back = form_.background();
    p.fillRect(rect(), back);
    TGrafix g(&p, std::max(1, width()), std::max(1, height()));
    // Gives the drawing code the same -1024 to 1024 range that toIcon uses, so what is drawn and
    // what is hit by the pointer agree at each zoom.
    g.SetVirtualRect(Rect{-1024, -1024, 1024, 1024});
    g.SetBackground(back);
    VectorDrawElements(g, ed_, VectorShownOptions(ed_));
    if (ed_.rubberBandShown()) {
        const Rect r = ed_.rubberBand();
        // XOR with pure green flips the green channel of what lies beneath, so the band stands out
        // on light and dark ground alike; on white it shows as magenta. It has to come after the
        // elements, since it combines with the pixels already painted.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(QColor(0, 0xFF, 0), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(toPixel(QPoint(r.Left, r.Top)), toPixel(QPoint(r.Right, r.Bottom))));
    }
}

void VectorPaintBox::mousePressEvent(QMouseEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const QPoint at = toIcon(e->position().toPoint());
    // The editor is told of the position before the press itself, so a press that no mouse move
    // preceded still arrives with the pointer known.
    ed_.hover(at, shift);
    const bool menu = ed_.press(at, e->button() == Qt::LeftButton, shift);
    // Tables and drawing are brought up to date before the menu opens, so they already show what
    // the press selected.
    form_.afterPointer(true);
    if (menu)
        form_.openPointMenu(e->globalPosition().toPoint());
}

void VectorPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const QPoint at = toIcon(e->position().toPoint());
    // With mouse tracking on, moves arrive without a button held as well. That is needed while an
    // element is being built from placed points, when the next point has to follow the free
    // pointer. The cursor is left alone during both kinds of move.
    if (ed_.dragging() || ed_.placed() > 0) {
        ed_.move(at, shift);
        form_.afterPointer(false);
        return;
    }
    switch (ed_.hover(at, shift)) {
    case VectorCursor::SizeNWSE: setCursor(Qt::SizeFDiagCursor); break;
    case VectorCursor::SizeNESW: setCursor(Qt::SizeBDiagCursor); break;
    case VectorCursor::SizeNS: setCursor(Qt::SizeVerCursor); break;
    case VectorCursor::SizeWE: setCursor(Qt::SizeHorCursor); break;
    case VectorCursor::Drag: setCursor(Qt::ClosedHandCursor); break;
    default: unsetCursor(); break;
    }
}

void VectorPaintBox::mouseReleaseEvent(QMouseEvent* e)
{
    // buttons() holds what is still pressed after this release. With two buttons down, the first
    // release is ignored and the stroke ends when the last one comes up.
    if (e->buttons() != Qt::NoButton)
        return;
    ed_.release(toIcon(e->position().toPoint()), e->modifiers().testFlag(Qt::ShiftModifier));
    form_.afterPointer(true);
}

void VectorPaintBox::keyPressEvent(QKeyEvent* e)
{
    // Escape is taken here only to end a drag. Otherwise the base class lets the key pass on to
    // the dialog, where it means closing the window.
    if (e->key() == Qt::Key_Escape && ed_.dragging()) {
        ed_.escape();
        form_.afterPointer(true);
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- the window

TVectorForm::TVectorForm(QWidget* owner, UiServices& ui) : QDialog(owner), ui_(ui)
{
    setObjectName(QStringLiteral("VectorForm"));
    setWindowTitle(QStringLiteral("Vector graphic editor"));
    SetHelpContext(*this, 20604);
    setMinimumSize(400, 200);
    // Text extents are needed outside paint events too, so a painter is kept open on a small
    // private surface for as long as the window lives. The Grafix wraps that painter and must be
    // created after it.
    measurePainter_ = std::make_unique<QPainter>(&measureSurface_);
    measureGrafix_ = std::make_unique<TGrafix>(measurePainter_.get(), 4, 4);
    // The callback refers to this window's measuring objects, which is why the destructor removes
    // it before they go.
    ed_.setTextExtent([this](const TIconText& t) { return VectorTextExtent(*measureGrafix_, t); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    auto* mid = new QHBoxLayout;
    scroll_ = new QScrollArea(this);
    box_ = new VectorPaintBox(*this, ed_, scroll_);
    scroll_->setWidget(box_);
    mid->addWidget(scroll_, 1);
    mid->addWidget(buildSidePanel());
    outer->addLayout(mid, 1);
    auto* statusRow = new QHBoxLayout;
    // Panel 0 shows the tool, 1 the modified mark, 2 the element count and 3 the zoom. The first
    // gets twice the stretch because the tool hints are text.
    for (int i = 0; i < 4; ++i) {
        status_[size_t(i)] = new QLabel(this);
        status_[size_t(i)]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        status_[size_t(i)]->setFrameShape(QFrame::Panel);
        statusRow->addWidget(status_[size_t(i)], i == 0 ? 2 : 1);
    }
    outer->addLayout(statusRow);
    // The order matters from here on: SetEditMode walks the tool menu and ends in refresh, which
    // writes to the status panels, so menus and panels must both exist by then.
    buildMenus();
    ed_.gridsChanged = [this] { LoadGrids(); };
    SetEditMode(VectorTool::Select);
    ApplyZoom();
    resize(900, 640);
}

// Taken down in reverse order of use: first the callback that measures, then the Grafix that draws
// through the painter, then the painter, which has to be ended before its surface is destroyed.
TVectorForm::~TVectorForm()
{
    ed_.setTextExtent(nullptr);
    measureGrafix_.reset();
    measurePainter_->end();
}

// Finds an action by the object name given in buildMenus; an unknown name yields null. Callers in
// this class use the result without a test, so renaming an action there means changing its lookups
// too.
QAction* TVectorForm::action(const QString& objectName) const { return findChild<QAction*>(objectName); }

QString TVectorForm::statusText(int panel) const { return status_.at(size_t(panel))->text(); }

// Builds the right-hand column from top to bottom. Starting values are set before the signals are
// connected, because the handlers end in refresh, and the status panels it writes to are created
// only after this method has returned.
QWidget* TVectorForm::buildSidePanel()
{
    auto* side = new QWidget(this);
    side->setFixedWidth(260);
    auto* v = new QVBoxLayout(side);
    auto* row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("Show layer:"), side));
    showLayer_ = new QComboBox(side);
    showLayer_->setObjectName(QStringLiteral("ShowLayer"));
    // With "All" at index 0, each following entry's index equals its layer number, so the combo
    // index goes to the editor unchanged.
    showLayer_->addItem(QStringLiteral("All"));
    for (int i = 1; i <= 32; ++i)
        showLayer_->addItem(QString::number(i));
    row1->addWidget(showLayer_);
    v->addLayout(row1);
    connect(showLayer_, &QComboBox::currentIndexChanged, this, [this](int i) {
        ed_.setShownLayer(i);
        refresh();
    });

    auto* row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("Edit element"), side));
    editElement_ = new QSpinBox(side);
    editElement_->setObjectName(QStringLiteral("EditElement"));
    // Zero stands for no particular element. updateCounts raises the upper end to the number of
    // elements.
    editElement_->setRange(0, 0);
    row2->addWidget(editElement_);
    v->addLayout(row2);
    // Ignores changes that come from the program: updateCounts sets setData_ while it adjusts the
    // box, and a value equal to the editor's own needs no action.
    connect(editElement_, &QSpinBox::valueChanged, this, [this](int p) {
        if (setData_ || p == ed_.editElement())
            return;
        ed_.setEditElement(p);
        ShowProperties();
        refresh();
    });

    auto* row3 = new QHBoxLayout;
    cbNodes_ = new QCheckBox(QStringLiteral("Nodes"), side);
    cbNodes_->setObjectName(QStringLiteral("cbNodes"));
    cbFrame_ = new QCheckBox(QStringLiteral("Frame"), side);
    cbFrame_->setObjectName(QStringLiteral("cbFrame"));
    cbBack_ = new QCheckBox(QStringLiteral("Pict"), side);
    cbBack_->setObjectName(QStringLiteral("cbBack"));
    // The boxes are checked before they are connected, so this does not reach the editor; its
    // three flags have to start out true as well for the display to match.
    for (QCheckBox* b : {cbNodes_, cbFrame_, cbBack_}) {
        b->setChecked(true);
        row3->addWidget(b);
        connect(b, &QCheckBox::toggled, this, [this] {
            ed_.showNodes = cbNodes_->isChecked();
            ed_.showFrame = cbFrame_->isChecked();
            ed_.showPicture = cbBack_->isChecked();
            refresh();
        });
    }
    v->addLayout(row3);

    auto* row4 = new QHBoxLayout;
    row4->addWidget(new QLabel(QStringLiteral("Pen:"), side));
    forColor_ = new QLabel(side);
    forColor_->setObjectName(QStringLiteral("ForColor"));
    row4->addWidget(forColor_);
    row4->addWidget(new QLabel(QStringLiteral("Brush:"), side));
    bckColor_ = new QLabel(side);
    bckColor_->setObjectName(QStringLiteral("BckColor"));
    row4->addWidget(bckColor_);
    // A label has no click signal, so presses on the swatches are picked up in eventFilter.
    for (QLabel* s : {forColor_, bckColor_}) {
        s->setFixedSize(kSwatch, kSwatch);
        s->setAutoFillBackground(true);
        s->installEventFilter(this);
    }
    setSwatch(forColor_, ed_.penColor);
    setSwatch(bckColor_, ed_.brushColor);
    row4->addWidget(new VectorColorGrid(side, [this](int i, bool right) { colorGridClicked(i, right); }));
    v->addLayout(row4);

    shapeTabs_ = new QTabWidget(side);
    shapeProps_ = grid(shapeTabs_, QStringLiteral("ShapeProperties"), {QStringLiteral("Properties"), QStringLiteral("Value")});
    points_ = grid(shapeTabs_, QStringLiteral("sgPoints"), {QStringLiteral("x"), QStringLiteral("y")});
    points_->verticalHeader()->setVisible(true);
    shapeTabs_->addTab(shapeProps_, QStringLiteral("Properties"));
    shapeTabs_->addTab(points_, QStringLiteral("Points"));
    v->addWidget(shapeTabs_, 1);
    textProps_ = grid(side, QStringLiteral("TextProperties"), {QStringLiteral("Properties"), QStringLiteral("Value")});
    v->addWidget(textProps_, 1);
    shapeTabs_->hide();
    textProps_->hide();
    // Also fires while fillTable writes the cells; StoreProperties then returns at once because
    // repaintIcon_ is false.
    connect(shapeProps_, &QTableWidget::itemChanged, this, [this] { StoreProperties(); });
    connect(textProps_, &QTableWidget::itemChanged, this, [this] { StoreProperties(); });
    // A point typed in shows in the drawing at once, not only once the
    // cell is left.
    connect(points_, &QTableWidget::itemChanged, this, [this] {
        if (ed_.singleShape())
            StoreProperties();
    });
    // Moving to another cell stores too, and so does leaving the table, through the event filter
    // installed below.
    connect(points_, &QTableWidget::currentCellChanged, this, [this] {
        if (ed_.singleShape())
            StoreProperties();
    });
    points_->installEventFilter(this);

    gridTabs_ = new QTabWidget(side);
    nodes_ = grid(gridTabs_, QStringLiteral("sgNodes"), {QStringLiteral("Nodes"), QStringLiteral("P.x"), QStringLiteral("P.y")});
    frame_ = grid(gridTabs_, QStringLiteral("sgFrame"), {QStringLiteral("Frame"), QStringLiteral("P.x"), QStringLiteral("P.y")});
    frame_->setRowCount(3);
    const QStringList frameRows{QStringLiteral("TopLeft"), QStringLiteral("BottomRight"), QStringLiteral("External")};
    // Rows keep this order in LoadGrids and StoreGrids, which address them by number. The captions
    // are read-only; columns 1 and 2 hold x and y.
    for (int r = 0; r < 3; ++r)
        setCell(frame_, r, 0, frameRows.at(r), false);
    auto* pict = new QWidget(gridTabs_);
    auto* pv = new QVBoxLayout(pict);
    // Makes one labelled input of the Picture tab. The reference captures are used only while the
    // panel is being built; the connected handler captures just `this` and so can outlive the
    // call.
    auto edit = [&](const QString& name, const QString& label, const QString& hint) {
        auto* l = new QHBoxLayout;
        l->addWidget(new QLabel(label, pict));
        auto* e = new QLineEdit(pict);
        e->setObjectName(name);
        e->setToolTip(hint);
        l->addWidget(e);
        pv->addLayout(l);
        // setText in LoadGrids triggers this as well. StoreGrids is then blocked by setData_, but
        // refresh still runs, nested inside the load.
        connect(e, &QLineEdit::textChanged, this, [this] {
            StoreGrids();
            refresh();
        });
        return e;
    };
    lePx_ = edit(QStringLiteral("lePx"), QStringLiteral("Pos.x"), QStringLiteral("Relative x-distance from component centre"));
    lePy_ = edit(QStringLiteral("lePy"), QStringLiteral("Pos.y"),
                 QStringLiteral("Relative y-distance from component centre; positive downwards"));
    leWidth_ = edit(QStringLiteral("leWidth"), QStringLiteral("Width"),
                    QStringLiteral("Width in pixels 100 % zoom, zero to keep original"));
    gridTabs_->addTab(nodes_, QStringLiteral("Nodes"));
    gridTabs_->addTab(frame_, QStringLiteral("Frame"));
    gridTabs_->addTab(pict, QStringLiteral("Picture"));
    v->addWidget(gridTabs_, 1);
    // These two grids are not connected to itemChanged: typed values are gathered when the current
    // cell changes or the table loses focus.
    for (QTableWidget* t : {nodes_, frame_}) {
        t->installEventFilter(this);
        connect(t, &QTableWidget::currentCellChanged, this, [this] {
            StoreGrids();
            refresh();
        });
    }
    return side;
}

void TVectorForm::buildMenus()
{
    // Relies on the constructor having set a QMenuBar on the layout beforehand.
    auto* bar = static_cast<QMenuBar*>(layout()->menuBar());
    // Adds one command. The object name is the key that action() searches for later, so it must be
    // unique within the window; an empty key sequence leaves the command without a shortcut.
    auto add = [this](QMenu* m, const QString& name, const QString& caption, const QKeySequence& key,
                      std::function<void()> f) {
        auto* a = m->addAction(caption);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, std::move(f));
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("OpenSup"), QStringLiteral("Open sup"), {}, [this] { OpenSupClick(); });
    add(file, QStringLiteral("SaveAsSup"), QStringLiteral("Save As sup"), {}, [this] { SaveAsSupClick(); });
    add(file, QStringLiteral("AppendStd"), QStringLiteral("Append std"), {}, [this] { AppendStdClick(); });
    add(file, QStringLiteral("AppendSup"), QStringLiteral("Append sup"), {}, [this] { AppendSupClick(); });
    file->addSeparator();
    add(file, QStringLiteral("ImportTxt"), QStringLiteral("Import (txt)"), {}, [this] { ImportTxtClick(); });
    add(file, QStringLiteral("ExportTxt"), QStringLiteral("Export (txt)"), {}, [this] { ExportTxtClick(); });
    file->addSeparator();
    add(file, QStringLiteral("Done"), QStringLiteral("Done"), {}, [this] { DoneClick(); });

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    add(edit, QStringLiteral("UndoCut"), QStringLiteral("Undo Cut"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] { UndoCutClick(); })
        ->setEnabled(false);
    add(edit, QStringLiteral("Cut"), QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { CutClick(); });
    add(edit, QStringLiteral("Copy"), QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyClick(); });
    add(edit, QStringLiteral("Paste"), QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
        [this] { PasteClick(); });
    add(edit, QStringLiteral("Duplicate"), QStringLiteral("Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D),
        [this] { DuplicateClick(); });
    add(edit, QStringLiteral("CopyToMetafile"), QStringLiteral("Copy to Metafile"), QKeySequence(Qt::CTRL | Qt::Key_W),
        [this] { CopyToMetafileClick(); });
    add(edit, QStringLiteral("SelectAll"), QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
        [this] { SelectAllClick(); });
    add(edit, QStringLiteral("DeleteAll"), QStringLiteral("Delete All"), {}, [this] { DeleteAllClick(); });
    edit->addSeparator();
    add(edit, QStringLiteral("ZoomIn"), QStringLiteral("Zoom In"), QKeySequence(Qt::CTRL | Qt::Key_I),
        [this] { ZoomInClick(); });
    add(edit, QStringLiteral("ZoomOut"), QStringLiteral("Zoom Out"), QKeySequence(Qt::CTRL | Qt::Key_O),
        [this] { ZoomOutClick(); });
    // A checkable action has already switched when triggered arrives, so isChecked gives the new
    // state. The action is looked up by name because `ng` has no value yet when the lambda is
    // made.
    auto* ng = add(edit, QStringLiteral("NodeGrid"), QStringLiteral("Node grid"), {}, [this] {
        ed_.nodeGrid = action(QStringLiteral("NodeGrid"))->isChecked();
        refresh();
    });
    ng->setCheckable(true);
    auto* sym = add(edit, QStringLiteral("SymmetryLines"), QStringLiteral("Symmetry lines"), {}, [this] {
        ed_.symmetryLines = action(QStringLiteral("SymmetryLines"))->isChecked();
        refresh();
    });
    sym->setCheckable(true);
    // setChecked does not raise triggered, so only the tick is set here; the editor's
    // symmetryLines has to start out true for the two to agree.
    sym->setChecked(true);
    QMenu* arrange = edit->addMenu(QStringLiteral("Arrange"));
    // Returns a handler bound to one arrangement. The element's position in the list may change,
    // so the spin box is moved to the new number; its own handler sees that the editor already has
    // that value and does nothing.
    auto arr = [this](VectorArrange a) {
        return [this, a] {
            ed_.arrange(a);
            editElement_->setValue(ed_.editElement());
            refresh();
        };
    };
    add(arrange, QStringLiteral("BringUp"), QStringLiteral("Bring up"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
        arr(VectorArrange::BringUp));
    add(arrange, QStringLiteral("SendDown"), QStringLiteral("Send down"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
        arr(VectorArrange::SendDown));
    add(arrange, QStringLiteral("BringToFront"), QStringLiteral("Bring to front"),
        QKeySequence(Qt::SHIFT | Qt::Key_PageUp), arr(VectorArrange::BringToFront));
    add(arrange, QStringLiteral("SendToBack"), QStringLiteral("Send to back"), QKeySequence(Qt::SHIFT | Qt::Key_PageDown),
        arr(VectorArrange::SendToBack));
    QMenu* flip = edit->addMenu(QStringLiteral("Flip && Rotate"));
    // Flipping and rotating alter coordinates, so the tables are read again from the element.
    auto fl = [this](VectorFlip f) {
        return [this, f] {
            ed_.flip(f);
            ShowProperties();
            refresh();
        };
    };
    add(flip, QStringLiteral("FlipVert"), QStringLiteral("Flip vert"), {}, fl(VectorFlip::Vert));
    add(flip, QStringLiteral("FlipHoriz"), QStringLiteral("Flip horiz"), {}, fl(VectorFlip::Horiz));
    add(flip, QStringLiteral("RotateR"), QStringLiteral("Rotate R"), {}, fl(VectorFlip::RotateR));
    add(flip, QStringLiteral("RotateL"), QStringLiteral("Rotate L"), {}, fl(VectorFlip::RotateL));

    toolMenu_ = bar->addMenu(QStringLiteral("&Tool"));
    for (int i = 0; i < kVectorToolCount; ++i) {
        const auto t = VectorTool(i);
        // The tool's number is kept in the action's data, where SetEditMode and refresh compare it
        // to find the entry to tick.
        auto* a = add(toolMenu_, QStringLiteral("Tool%1").arg(i), VectorToolCaption(t), {}, [this, t] { SetEditMode(t); });
        a->setCheckable(true);
        a->setData(i);
    }

    // Popup for the drawing area. Both commands work on menuPress_, which openPointMenu sets
    // before the menu appears.
    pointMenu_ = new QMenu(this);
    add(pointMenu_, QStringLiteral("AddPoint"), QStringLiteral("Add point"), {}, [this] {
        ed_.addPoint(menuPress_);
        ShowProperties();
        refresh();
    });
    add(pointMenu_, QStringLiteral("DeletePoint"), QStringLiteral("Delete point"), {}, [this] {
        ed_.deletePoint(menuPress_);
        ShowProperties();
        refresh();
    });
}

// Switches the tool and brings menu, status text and cursor in line with it.
void TVectorForm::SetEditMode(VectorTool t)
{
    ed_.setTool(t);
    // The actions are not in an exclusive group, and Qt toggles a checkable action when it is
    // clicked. Setting all ticks here clears the previous tool and restores the tick when the
    // active tool is chosen again.
    for (QAction* a : toolMenu_->actions())
        a->setChecked(a->data().toInt() == int(t));
    status_[0]->setText(VectorToolStatus(t));
    if (t == VectorTool::Select)
        box_->unsetCursor();
    if (t == VectorTool::MoveAll) {
        box_->setCursor(Qt::ClosedHandCursor);
        // Moving everything goes with no single element being edited, so the number returns to 0;
        // the spin box's handler passes that on to the editor.
        editElement_->setValue(0);
    }
    refresh();
}

// The fixed square size set here is what toIcon and toPixel derive their scale from, so a zoom
// change needs no other adjustment of coordinates.
void TVectorForm::ApplyZoom()
{
    const int s = VectorAreaSize(ed_.zoom());
    box_->setFixedSize(s, s);
    status_[3]->setText(VectorZoomText(ed_.zoom()));
    centreView();
    refresh();
}

// Half of each bar's maximum puts the icon's origin in the middle of the view: a range of 0 to 600
// scrolls to 300.
void TVectorForm::centreView()
{
    scroll_->horizontalScrollBar()->setValue((scroll_->horizontalScrollBar()->maximum()) / 2);
    scroll_->verticalScrollBar()->setValue((scroll_->verticalScrollBar()->maximum()) / 2);
}

void TVectorForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The scroll ranges are known only once the window has its size.
    centreView();
}

// Brings the window in line with the editor after a change. It does not reload the tables; callers
// that altered an element or the selection call ShowProperties first.
void TVectorForm::refresh()
{
    // A finished element or a command may have returned the editor to Select.
    if (toolMenu_ && status_[0] && status_[0]->text() != VectorToolStatus(ed_.tool())) {
        // The status text serves as the record of the tool last shown: if it differs from the
        // editor's current tool, the ticks, the text and, for Select, the cursor are caught up.
        if (ed_.tool() == VectorTool::Select)
            box_->unsetCursor();
        for (QAction* a : toolMenu_->actions())
            a->setChecked(a->data().toInt() == int(ed_.tool()));
        status_[0]->setText(VectorToolStatus(ed_.tool()));
    }
    updateCounts();
    // update() only schedules a repaint, so several refreshes in a row cost one painting.
    box_->update();
}

void TVectorForm::updateCounts()
{
    // The old value is restored instead of clearing the flag, because this can run inside
    // LoadGrids: setting the first picture field there leads here through refresh. Clearing it
    // would let the next setText store half-loaded fields.
    const bool old = setData_;
    setData_ = true;
    // The maximum goes first, since a spin box clamps its value: going from 3 to 4 elements with
    // number 4 being edited, the reverse order would leave it at 3. Lowering the maximum can
    // change the value by itself, which setData_ keeps away from the editor.
    editElement_->setMaximum(ed_.elements().Count());
    editElement_->setValue(ed_.editElement());
    setData_ = old;
    status_[2]->setText(QString::number(ed_.elements().Count()) + QStringLiteral(" elements"));
    showModified();
}

void TVectorForm::showModified()
{
    status_[1]->setText(ed_.modified ? QStringLiteral("Modified") : QString());
}

// Called after each pointer action passed to the editor; press, release and Escape pass true,
// moves pass false. During an ordinary drag the tables therefore stay as they are until the
// release, while an element under construction updates them with each move.
void TVectorForm::afterPointer(bool selectionMayHaveChanged)
{
    if (selectionMayHaveChanged || ed_.placed() > 0)
        ShowProperties();
    // The grids wait until no drag is in progress, so they are filled with the final values.
    if (!ed_.dragging() && selectionMayHaveChanged)
        LoadGrids();
    refresh();
}

void TVectorForm::openPointMenu(QPoint globalPos)
{
    menuPress_ = QPoint();
    // The press that opened the menu, in icon units.
    menuPress_ = box_->toIcon(box_->mapFromGlobal(globalPos));
    // popup returns at once, before a command is chosen; the position has to be kept in a member
    // for the handlers to use.
    pointMenu_->popup(globalPos);
}

void TVectorForm::keyPressEvent(QKeyEvent* e)
{
    // Shift with an arrow key moves the selection by one step, with y growing downwards. If the
    // editor reports that nothing moved, the key takes the normal route.
    if ((e->modifiers() & Qt::ShiftModifier) && !ed_.selection().empty()) {
        int dx = 0, dy = 0;
        switch (e->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Down: dy = 1; break;
        default: break;
        }
        if ((dx || dy) && ed_.nudge(dx, dy)) {
            ShowProperties();
            refresh();
            e->accept();
            return;
        }
    }
    // Covers a drag while the focus is outside the drawing area. Without it, QDialog would treat
    // Escape as a request to close.
    if (e->key() == Qt::Key_Escape && ed_.dragging()) {
        ed_.escape();
        afterPointer(true);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TVectorForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here; the label itself has no use for it.
    if (event->type() == QEvent::MouseButtonPress && (watched == forColor_ || watched == bckColor_)) {
        swatchClicked(static_cast<QLabel*>(watched));
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == nodes_) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int col = nodes_->currentColumn(), row = nodes_->currentRow();
        // Alt and F1 to F12 fill in standard position 1 to 12, so Alt+F3 asks for position 3. It
        // applies when the current cell is a coordinate of an existing row, and sets x and y
        // together whichever of the two is current.
        if (k->modifiers() == Qt::AltModifier && k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F12
            && (col == 1 || col == 2) && row >= 0) {
            const QPoint p = VectorStandardNodePosition(k->key() - Qt::Key_F1 + 1);
            setCell(nodes_, row, 1, QString::number(p.x()));
            setCell(nodes_, row, 2, QString::number(p.y()));
            return true;
        }
    }
    // Leaving a table stores what was typed in it. The event is not consumed, so the table still
    // does its own focus handling.
    if (event->type() == QEvent::FocusOut) {
        if (watched == nodes_ || watched == frame_) {
            StoreGrids();
            refresh();
        } else if (watched == points_) {
            StoreProperties();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- properties

void TVectorForm::fillTable(QTableWidget* table, const std::vector<VectorPropRow>& rows)
{
    // Emptying the table first deletes the old cells together with their combo boxes. A combo left
    // over from another element would otherwise hide the new item, since cellText reads the widget
    // first.
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        setCell(table, r, 0, rows[size_t(r)].key, false);
        if (rows[size_t(r)].picks.isEmpty()) {
            setCell(table, r, 1, rows[size_t(r)].value);
            continue;
        }
        auto* combo = new QComboBox(table);
        // Editable, so a value outside the pick list can be shown and typed as well.
        combo->setEditable(true);
        combo->addItems(rows[size_t(r)].picks);
        combo->setCurrentText(rows[size_t(r)].value);
        table->setCellWidget(r, 1, combo);
        // Connected after the value is set, so filling in the combo does not count as an edit.
        connect(combo, &QComboBox::currentTextChanged, this, [this] { StoreProperties(); });
    }
}

// Values are identified by row alone, so the order in which fillTable received the rows must be
// the order the storing functions expect.
QStringList TVectorForm::tableValues(QTableWidget* table) const
{
    QStringList v;
    for (int r = 0; r < table->rowCount(); ++r)
        v << cellText(table, r, 1);
    return v;
}

// isHidden reports the widget's own state, so this answers correctly even when the window has not
// been shown.
bool TVectorForm::shapeEditorShown() const { return !shapeTabs_->isHidden(); }
bool TVectorForm::textEditorShown() const { return !textProps_->isHidden(); }

// Loads the tables for the one selected element, or hides them if there is none. repaintIcon_ is
// false during the load, so the signals raised by filling do not write half a table back. It stays
// false when nothing is loaded, which keeps StoreProperties from using old contents.
void TVectorForm::ShowProperties()
{
    repaintIcon_ = false;
    TIconElement* e = ed_.single();
    if (!e) {
        shapeTabs_->hide();
        textProps_->hide();
        return;
    }
    if (auto* s = dynamic_cast<TIconShape*>(e)) {
        textProps_->hide();
        shapeTabs_->show();
        LoadShapeProperties(*s);
    } else {
        shapeTabs_->hide();
        textProps_->show();
        // The cast relies on the editor holding two kinds of element: what is not a shape is taken
        // to be a text.
        LoadTextProperties(static_cast<TIconText&>(*e));
    }
    repaintIcon_ = true;
}

void TVectorForm::LoadShapeProperties(TIconShape& s)
{
    fillTable(shapeProps_, VectorShapeRows(s));
    // setSwatch also sets the editor's current colours. StoreProperties writes those into the
    // element, so they must be the element's own before the first edit, or it would take over the
    // colours used last.
    setSwatch(forColor_, s.Color);
    setSwatch(bckColor_, s.BrushColor);
    const auto pts = VectorPointRows(s);
    points_->setRowCount(int(pts.size()));
    QStringList labels;
    for (int i = 0; i < int(pts.size()); ++i) {
        labels << QStringLiteral("P%1").arg(i + 1);
        setCell(points_, i, 0, pts[size_t(i)].first);
        setCell(points_, i, 1, pts[size_t(i)].second);
    }
    points_->setVerticalHeaderLabels(labels);
}

void TVectorForm::LoadTextProperties(TIconText& t)
{
    fillTable(textProps_, VectorTextRows(t));
    setSwatch(forColor_, t.Color);
    // Texts store only a pen colour, so the brush swatch and the editor's brush colour are reset
    // to white.
    setSwatch(bckColor_, 0xFFFFFF);
}

// Writes the tables and current colours into the selected element. It does not reload the tables,
// which would delete the combo box whose signal may have led here and disturb the typing.
void TVectorForm::StoreProperties()
{
    if (!repaintIcon_)
        return;
    TIconElement* e = ed_.single();
    if (auto* s = dynamic_cast<TIconShape*>(e)) {
        std::vector<std::pair<QString, QString>> pts;
        for (int r = 0; r < points_->rowCount(); ++r)
            pts.emplace_back(cellText(points_, r, 0), cellText(points_, r, 1));
        VectorStoreShape(*s, tableValues(shapeProps_), ed_.penColor, ed_.brushColor, pts);
        // Runs after VectorStoreShape, so it works on the points just typed in.
        if (s->Kind == 8)
            VectorSnapNodeConn(*s);
        ed_.modified = true;
    } else if (auto* t = dynamic_cast<TIconText*>(e)) {
        VectorStoreText(*t, tableValues(textProps_), ed_.penColor);
        ed_.modified = true;
    }
    // The stored values may have changed the element's extent, so the frame is worked out again
    // before the repaint.
    ed_.updateFrame();
    showModified();
    box_->update();
}

// Changes both the label and the editor's pen or brush colour, so the two cannot drift apart. A
// swatch other than forColor_ counts as the brush.
void TVectorForm::setSwatch(QLabel* swatch, int32_t colour)
{
    (swatch == forColor_ ? ed_.penColor : ed_.brushColor) = colour;
    QPalette pal = swatch->palette();
    pal.setColor(QPalette::Window, fromRef(colour));
    swatch->setPalette(pal);
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %1").arg(fromRef(colour).name()));
}

// The right button sets the brush, others the pen. A single selected element takes the colour at
// once; otherwise it stays as the editor's current colour.
void TVectorForm::colorGridClicked(int index, bool right)
{
    setSwatch(right ? bckColor_ : forColor_, baseColour(index));
    if (ed_.single())
        StoreProperties();
    refresh();
}

QColor TVectorForm::background() const
{
    return Background ? Background() : QColor(Qt::white);
}

void TVectorForm::swatchClicked(QLabel* swatch)
{
    // The dialog starts from the pen colour whichever swatch was clicked.
    QColor c = fromRef(ed_.penColor);
    // ChooseColor, when set, stands in for the colour dialog. Both take the starting colour in `c`
    // and leave the choice there; cancelling the dialog gives an invalid colour, so `c` keeps its
    // value and the result is false.
    const bool chosen = ChooseColor ? ChooseColor(c) : [&c, this] {
        const QColor picked = QColorDialog::getColor(c, this);
        if (picked.isValid())
            c = picked;
        return picked.isValid();
    }();
    if (chosen && c.isValid()) {
        setSwatch(swatch, toRef(c));
        if (ed_.single())
            StoreProperties();
    }
    refresh();
}

// ---------------------------------------------------------------- grids

void TVectorForm::LoadGrids()
{
    // Held until the last field is in. Without it the first setText would call StoreGrids and
    // write the other fields' old contents into the template.
    setData_ = true;
    const VectorGridFields f = VectorLoadGrids(ed_.tmpl());
    nodes_->setVisible(!f.nodes.empty());
    nodes_->setRowCount(int(f.nodes.size()));
    for (int r = 0; r < int(f.nodes.size()); ++r)
        for (int c = 0; c < 3; ++c)
            setCell(nodes_, r, c, f.nodes[size_t(r)][size_t(c)]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            setCell(frame_, r, c + 1, f.frame[size_t(r)][size_t(c)]);
    lePx_->setText(f.picture[0]);
    lePy_->setText(f.picture[1]);
    leWidth_->setText(f.picture[2]);
    setData_ = false;
}

// Collects all grid and picture fields as text and stores them together, whichever one was edited.
// The picture entries are in the order x, y, width, the same as in LoadGrids.
void TVectorForm::StoreGrids()
{
    if (setData_)
        return;
    VectorGridFields f;
    for (int r = 0; r < nodes_->rowCount(); ++r)
        f.nodes.push_back({cellText(nodes_, r, 0), cellText(nodes_, r, 1), cellText(nodes_, r, 2)});
    for (int r = 0; r < 3; ++r)
        f.frame[size_t(r)] = {cellText(frame_, r, 1), cellText(frame_, r, 2)};
    f.picture = {lePx_->text(), lePy_->text(), leWidth_->text()};
    VectorStoreGrids(ed_.tmpl(), f);
}

// ---------------------------------------------------------------- entry points

void TVectorForm::resetForRun()
{
    ShowProperties();
    const bool pict = ed_.tmpl().Image.Picture && ed_.tmpl().Image.Picture->hasGraphic();
    gridTabs_->setTabVisible(2, pict);
    cbBack_->setVisible(pict);
    action(QStringLiteral("UndoCut"))->setEnabled(false);
    LoadGrids();
    refresh();
}

// Edits take place in the editor's template; `t` gets the result only through finishSupIcon.
// Opening another file is disabled, as the icon belongs to the caller's template.
void TVectorForm::prepareSupIcon(const TTemplate& t)
{
    fileMode_ = false;
    ed_.loadTemplate(t);
    action(QStringLiteral("OpenSup"))->setEnabled(false);
    resetForRun();
}

// The file is not read here. The editor starts with a new template, and the name is kept as the
// target for finishFileIcon unless OpenSupClick replaces it.
void TVectorForm::prepareFileIcon(const QString& fileName)
{
    fileMode_ = true;
    vFileName_ = fileName;
    ed_.newTemplate();
    action(QStringLiteral("OpenSup"))->setEnabled(true);
    resetForRun();
}

void TVectorForm::finishSupIcon(TTemplate& t)
{
    // Has to come before Assign, so the caller receives the completed template.
    ed_.finishForOk();
    t.Assign(ed_.tmpl(), true);
}

void TVectorForm::finishFileIcon()
{
    ed_.finishForOk();
    // With a name known the icon is saved there directly; without one the user is asked for it.
    // The window has already closed at this point, so a failure is reported in a message box.
    if (!vFileName_.isEmpty()) {
        QString why;
        if (!ed_.tmpl().SaveToFile(vFileName_, ed_.tmpl().Standard != 0, &why))
            ui_.messageBox(QStringLiteral("Could not save the icon into %1.\n%2").arg(vFileName_, why),
                           DlgType::Error, mbOK);
    } else {
        SaveAsSupClick();
    }
}

// On anything but Done the caller's template is left untouched. "Open sup" is enabled again
// afterwards, since the same window can also be used for files.
bool TVectorForm::SupIcon(TTemplate& t)
{
    prepareSupIcon(t);
    const bool ok = exec() == QDialog::Accepted;
    if (ok)
        finishSupIcon(t);
    action(QStringLiteral("OpenSup"))->setEnabled(true);
    return ok;
}

// True means the window was closed with Done, false that it was dismissed.
bool TVectorForm::FileIcon(const QString& fileName)
{
    prepareFileIcon(fileName);
    if (exec() != QDialog::Accepted)
        return false;
    finishFileIcon();
    return true;
}

// Closes through done(), not reject(), so the question about unsaved changes is not asked.
void TVectorForm::DoneClick() { done(QDialog::Accepted); }

// Qt calls this for Escape and for the window's close button. With unsaved changes, Yes closes as
// Done does, No closes without saving, and any other answer keeps the window open.
void TVectorForm::reject()
{
    if (ed_.modified) {
        const ModalResult r =
            ShowMessageBox2(ui_, QStringLiteral("Icon has been modified."), QStringLiteral("Save changes?"),
                            DlgType::Confirmation, mbYesNoCancel);
        if (r == ModalResult::Yes) {
            DoneClick();
            return;
        }
        if (r != ModalResult::No)
            return;
    }
    QDialog::reject();
}

QImage TVectorForm::CreateExternalBitmap(TTemplate& t, const Rect& r)
{
    return VectorExternalBitmap(ed_, t, r);
}

// ---------------------------------------------------------------- commands

void TVectorForm::CutClick()
{
    const QByteArray bytes = ed_.cut();
    // An empty result means nothing was cut; the clipboard then keeps its contents.
    if (!bytes.isEmpty()) {
        StreamToClipboard(kIconMime, bytes);
        action(QStringLiteral("UndoCut"))->setEnabled(true);
    }
    ShowProperties();
    refresh();
}

// The cut elements come back by way of the clipboard, in one step; the command is then disabled
// until the next cut.
void TVectorForm::UndoCutClick()
{
    PasteClick();
    action(QStringLiteral("UndoCut"))->setEnabled(false);
}

void TVectorForm::CopyClick()
{
    const QByteArray bytes = ed_.copySelection();
    if (!bytes.isEmpty())
        StreamToClipboard(kIconMime, bytes);
}

void TVectorForm::PasteClick()
{
    if (ed_.paste(ClipboardToStream(kIconMime))) {
        ShowProperties();
        refresh();
    }
}

// Goes through the clipboard, so the selection replaces what was there.
void TVectorForm::DuplicateClick()
{
    CopyClick();
    PasteClick();
}

void TVectorForm::CopyToMetafileClick()
{
    if (ed_.selection().empty())
        return;
    const Rect r = ed_.frame();
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("image/svg+xml"), VectorSvg(ed_, r, windowTitle()));
    // One pixel per unit of the frame, and at least one each way: a horizontal line has a frame of
    // height 0, and an image without height could not be painted on.
    QImage img(std::max(r.Width(), 1), std::max(r.Height(), 1), QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The painter's scope ends before the image is handed on, so drawing is complete and the
        // painter no longer holds it.
        QPainter p(&img);
        VectorDrawToCanvas(p, ed_, r, VectorShownOptions(ed_));
    }
    mime->setImageData(img);
    // The clipboard takes ownership of the mime data. Receiving programs can choose between the
    // SVG and the bitmap.
    QGuiApplication::clipboard()->setMimeData(mime);
}

void TVectorForm::SelectAllClick()
{
    ed_.selectAll();
    ShowProperties();
    refresh();
}

void TVectorForm::DeleteAllClick()
{
    if (ui_.messageBox(QStringLiteral("Delete entire icon?"), DlgType::Warning, mbYesNo) != ModalResult::Yes)
        return;
    ed_.deleteAll();
    ShowProperties();
    refresh();
}

void TVectorForm::ZoomInClick()
{
    ed_.zoomIn();
    ApplyZoom();
}

void TVectorForm::ZoomOutClick()
{
    ed_.zoomOut();
    ApplyZoom();
}

// Adds the vector icon of a support file to the drawing. `takeTemplate` is true for opening a file
// and false for the two append commands. The selection is cleared first, which is why the failing
// paths refresh too.
bool TVectorForm::AppendSupportFile(const QString& fileName, bool fromLibrary, bool takeTemplate)
{
    ed_.clearSelection();
    bool ok = false;
    auto tmp = TTemplate::CreateFromFile(ui_, fileName, fromLibrary, ok);
    if (!ok || !tmp) {
        ui_.messageBox(QStringLiteral("Error reading sup-file"), DlgType::Error, mbOK);
        refresh();
        return false;
    }
    if (!tmp->Image.Icon().IsVector) {
        ui_.messageBox(QStringLiteral("No vector content"), DlgType::Error, mbOK);
        refresh();
        return false;
    }
    ed_.appendTemplate(*tmp, takeTemplate);
    action(QStringLiteral("SaveAsSup"))->setEnabled(true);
    ShowProperties();
    refresh();
    return true;
}

namespace vector_form {
const QString kSupFilter = QStringLiteral("Support files (*.sup)");
const QString kTxtFilter = QStringLiteral("Text files (*.txt)");
} // namespace vector_form

void TVectorForm::OpenSupClick()
{
    // An existing drawing is cut, not deleted, so Undo Cut can bring it back. This happens before
    // the file is chosen, and therefore also when the file dialog is cancelled.
    if (ed_.elements().Count() > 0) {
        ed_.selectAll();
        CutClick();
    }
    const QString name = ui_.openFileName(QStringLiteral("Select sup file"), QString(), kSupFilter);
    if (name.isEmpty())
        return;
    if (AppendSupportFile(name, false, true)) {
        vFileName_ = name;
        // The template now comes from the file, so the picture controls and grids are set up again
        // as in resetForRun.
        const bool pict = ed_.tmpl().Image.Picture && ed_.tmpl().Image.Picture->hasGraphic();
        gridTabs_->setTabVisible(2, pict);
        cbBack_->setVisible(pict);
        LoadGrids();
    }
}

void TVectorForm::SaveAsSupClick()
{
    QString name = ui_.saveFileName(QStringLiteral("Specify sup file"), QString(), kSupFilter);
    if (name.isEmpty())
        return;
    // Only a name without a suffix is completed: "fan" becomes "fan.sup", while "fan.old" stays as
    // typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".sup");
    QString why;
    if (!ed_.tmpl().SaveToFile(name, ed_.tmpl().Standard != 0, &why))
        ui_.messageBox(QStringLiteral("Could not save the icon into %1.\n%2").arg(name, why), DlgType::Error, mbOK);
}

void TVectorForm::AppendStdClick()
{
    QString name;
    if (SelectStandardSupport(this, name))
        AppendSupportFile(name, true, false);
}

void TVectorForm::AppendSupClick()
{
    const QString name = ui_.openFileName(QStringLiteral("Select sup file"), QString(), kSupFilter);
    if (!name.isEmpty())
        AppendSupportFile(name, false, false);
}

void TVectorForm::ExportTxtClick()
{
    QString name = ui_.saveFileName(QStringLiteral("Save vector graphics file"), QString(), kTxtFilter);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    const QByteArray text = VectorIconToText(ed_.icon());
    try {
        // The string_view points into `text`, which must stay alive until the call returns. Errors
        // arrive as exceptions and end in the message below.
        common::writeFileAtomically(QFile::encodeName(name).toStdString(),
                                    std::string_view(text.constData(), size_t(text.size())));
    } catch (const std::exception&) {
        ui_.messageBox(QStringLiteral("Incompatible file format"), DlgType::Error, mbOK);
    }
}

void TVectorForm::ImportTxtClick()
{
    const QString name = ui_.openFileName(QStringLiteral("Open vector graphics file"), QString(), kTxtFilter);
    if (name.isEmpty())
        return;
    QFile f(name);
    ed_.setTool(VectorTool::Select);  // finishes an element under construction
    ed_.clearSelection();
    bool ok = f.open(QIODevice::ReadOnly);
    const QByteArray text = ok ? f.readAll() : QByteArray();
    // A file that cannot be opened is parsed as empty text and reported in the same way. The steps
    // below run in either case, so the window shows whatever the icon then holds.
    if (!VectorIconFromText(text, ed_.icon()) || !ok)
        ui_.messageBox(QStringLiteral("Incompatible file format"), DlgType::Error, mbOK);
    ed_.modified = true;
    // Selecting the first element gives ShowProperties something to display; GetItem(0) needs a
    // list that is not empty.
    if (ed_.elements().Count() > 0)
        ed_.select(ed_.elements().GetItem(0), false);
    LoadGrids();
    ShowProperties();
    refresh();
}

} // namespace rz
