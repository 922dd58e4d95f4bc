/*
 * Builds the group dialog's widgets and keeps them in step with a CompressFormLogic, which holds
 * the state and makes the decisions. Most user actions run through one wrapper: the typed fields
 * are copied into the logic, a logic method is called, and ShowState writes the result back into
 * the widgets. Since filling widgets can emit their signals again, ShowState raises a counter that
 * makes the wrapper ignore them. OK, Cancel, Escape and the window's close button bypass the
 * wrapper, because they may end the session. The remaining code paints the numbered border picture
 * and finds a screen place that covers the group's members as little as possible.
 */
#include "dialogs/groups/gui/CompressForm.h"
#include "services/gui/HelpContext.h"
#include "model/DrawColors.h"
#include "services/gui/QtDrawTypes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rz {

namespace {

// Set on the items by fillGroupList and read by GroupLineDelegate. It lies above Qt::UserRole, so
// it cannot clash with the roles Qt uses itself.
constexpr int kLimeRole = Qt::UserRole + 1;

// Lines of the current component in lime, fuchsia on the highlight; other
// lines on white.
class GroupLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws background and text without calling the base class, so an icon or check box given to
    // an item would not show. Text and colour flag both come from the item's roles, so painting
    // needs no access to the logic.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const bool lime = index.data(kLimeRole).toBool();
        p->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(Qt::white));
        QColor c = selected ? option.palette.highlightedText().color() : QColor(Qt::black);
        if (lime)
            c = ToQColor(selected ? kFuchsia : kLime);
        p->setPen(c);
        p->setFont(option.font);
        p->drawText(option.rect.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }
};

QListWidget* listBox(const char* name, const QString& hint, QWidget* parent)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setToolTip(hint);
    l->setMinimumSize(170, 180);
    return l;
}

QPushButton* small(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedWidth(36);
    return b;
}

// Replaces the rows, then restores the current one; an index outside the list, such as -1, leaves
// no row current. Both clear() and setCurrentRow() can emit currentRowChanged, so the caller must
// have raised updating_ first.
void setRows(QListWidget* box, const QStringList& lines, int current)
{
    box->clear();
    box->addItems(lines);
    if (current >= 0 && current < box->count())
        box->setCurrentRow(current);
}

} // namespace

QPixmap NodeMapPicture()
{
    constexpr int side = 124, mid = side / 2;
    QPixmap pm(side, side);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(mid - 40, mid - 40, 80, 80);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    for (int i = 0; i < 12; ++i) {
        const QPoint b = kBorderPositions[size_t(i)];
        // Offsets are doubled: one of 20 lands 40 pixels from the middle, which is on the edge of
        // the square drawn above.
        const QPoint at(mid + b.x() * 2, mid + b.y() * 2);
        p.fillRect(QRect(at - QPoint(2, 2), QSize(5, 5)), Qt::red);
        // The number stands outside its marker. With b.x() = -20 the marker is centred at 62 - 40
        // = 22 and the label covers x 2 to 17; with +20 it is centred at 102 and the label covers
        // 106 to 121, still inside the 124 pixels. An offset of 0 centres the label on that axis.
        const QRect box(at.x() + (b.x() < 0 ? -20 : b.x() > 0 ? 4 : -8), at.y() + (b.y() < 0 ? -16 : b.y() > 0 ? 3 : -6),
                        16, 12);
        // Array index 0 is place 1, which matches the numbers in PosBox, where 0 is kept for
        // custom positions.
        p.drawText(box, Qt::AlignCenter, QString::number(i + 1));
    }
    return pm;
}

TCompressForm::TCompressForm(UiServices& ui, TextInput& input, QWidget* owner)
    : QDialog(owner), logic_(ui, input)
{
    setObjectName(QStringLiteral("CompressForm"));
    setWindowTitle(QStringLiteral("Compress Group"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    auto* top = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    top->addWidget(Pages);

    // --- page "Data" ---
    auto* data = new QWidget;
    auto* dl = new QGridLayout(data);
    CmpDataBox = listBox("CmpDataBox", QStringLiteral("Shows available data names. Select compoent in the back."), data);
    GrpDataBox = listBox("GrpDataBox", QStringLiteral("List of selected group data. Double-click to rename."), data);
    // A view does not take ownership of its delegate, so the box is made the parent and deletes
    // it.
    GrpDataBox->setItemDelegate(new GroupLineDelegate(GrpDataBox));
    DataAddBtn = small("DataAddBtn", QStringLiteral(">>"), data);
    DataDelBtn = small("DataDelBtn", QStringLiteral("<<"), data);
    auto* dataButtons = new QVBoxLayout;
    dataButtons->addStretch();
    dataButtons->addWidget(DataAddBtn);
    dataButtons->addWidget(DataDelBtn);
    dataButtons->addStretch();
    dl->addWidget(new QLabel(QStringLiteral("Component data"), data), 0, 0);
    dl->addWidget(new QLabel(QStringLiteral("Group data"), data), 0, 2);
    dl->addWidget(CmpDataBox, 1, 0);
    dl->addLayout(dataButtons, 1, 1);
    dl->addWidget(GrpDataBox, 1, 2);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(QStringLiteral("Page:"), data));
    lePage = new QLineEdit(data);
    lePage->setObjectName(QStringLiteral("lePage"));
    lePage->setMaximumWidth(40);
    udPageUp = new QToolButton(data);
    udPageUp->setArrowType(Qt::UpArrow);
    udPageDown = new QToolButton(data);
    udPageDown->setArrowType(Qt::DownArrow);
    pageRow->addWidget(lePage);
    pageRow->addWidget(udPageUp);
    pageRow->addWidget(udPageDown);
    pageRow->addStretch();
    dl->addLayout(pageRow, 2, 2);
    mPageTexts = new QPlainTextEdit(data);
    mPageTexts->setObjectName(QStringLiteral("mPageTexts"));
    mPageTexts->setMaximumHeight(56);
    mPageTexts->setToolTip(QStringLiteral("Page texts, one line per data page"));
    dl->addWidget(mPageTexts, 3, 0, 1, 3);
    cbNonlinAvail = new QCheckBox(QStringLiteral("Enable nonlinear"), data);
    cbNonlinAvail->setObjectName(QStringLiteral("cbNonlinAvail"));
    cbAddNonlin = new QCheckBox(QStringLiteral("Add nonlinear"), data);
    cbAddNonlin->setObjectName(QStringLiteral("cbAddNonlin"));
    dl->addWidget(cbNonlinAvail, 4, 0);
    dl->addWidget(cbAddNonlin, 4, 2);
    // The page was created without a parent; addTab hands it to the tab widget, which deletes it
    // along with its children.
    Pages->addTab(data, QStringLiteral("Data"));

    // --- page "Nodes" ---
    auto* nodes = new QWidget;
    auto* nl = new QGridLayout(nodes);
    CmpNodeBox = listBox("CmpNodeBox", QString(), nodes);
    GrpNodeBox = listBox("GrpNodeBox", QStringLiteral("List of selected group nodes. Double-click to rename."), nodes);
    GrpNodeBox->setItemDelegate(new GroupLineDelegate(GrpNodeBox));
    NodeAddBtn = small("NodeAddBtn", QStringLiteral(">>"), nodes);
    NodeDelBtn = small("NodeDelBtn", QStringLiteral("<<"), nodes);
    auto* nodeButtons = new QVBoxLayout;
    nodeButtons->addStretch();
    nodeButtons->addWidget(NodeAddBtn);
    nodeButtons->addWidget(NodeDelBtn);
    nodeButtons->addStretch();
    nl->addWidget(new QLabel(QStringLiteral("Component nodes"), nodes), 0, 0);
    nl->addWidget(new QLabel(QStringLiteral("Group nodes"), nodes), 0, 2);
    nl->addWidget(CmpNodeBox, 1, 0);
    nl->addLayout(nodeButtons, 1, 1);
    nl->addWidget(GrpNodeBox, 1, 2);
    auto* posRow = new QHBoxLayout;
    NodeMap = new QLabel(nodes);
    NodeMap->setObjectName(QStringLiteral("NodeMap"));
    NodeMap->setPixmap(NodeMapPicture());
    NodeMap->setToolTip(QStringLiteral("Shows available node positions"));
    posRow->addWidget(NodeMap);
    auto* posForm = new QGridLayout;
    PosLabel = new QLabel(QStringLiteral("&Position:"), nodes);
    PosBox = new QComboBox(nodes);
    PosBox->setObjectName(QStringLiteral("PosBox"));
    // Item index and position number are the same, so PosBoxChange and ShowState pass the index
    // straight through. Inserting or reordering entries would break that.
    for (int i = 0; i <= 12; ++i)
        PosBox->addItem(QString::number(i));
    PosBox->setToolTip(QStringLiteral("Default node position 1-12 on border. 0 for custom positions"));
    PosLabel->setBuddy(PosBox);
    lePosX = new QLineEdit(nodes);
    lePosX->setObjectName(QStringLiteral("lePosX"));
    lePosX->setToolTip(QStringLiteral("x-coordinate, rounded off to nearest 10"));
    lePosX->setMaximumWidth(50);
    lePosY = new QLineEdit(nodes);
    lePosY->setObjectName(QStringLiteral("lePosY"));
    lePosY->setToolTip(QStringLiteral("y-coordinate, rounded off to nearest 10"));
    lePosY->setMaximumWidth(50);
    posForm->addWidget(PosLabel, 0, 0);
    posForm->addWidget(PosBox, 0, 1);
    posForm->addWidget(new QLabel(QStringLiteral("x:"), nodes), 1, 0);
    posForm->addWidget(lePosX, 1, 1);
    posForm->addWidget(new QLabel(QStringLiteral("y:"), nodes), 2, 0);
    posForm->addWidget(lePosY, 2, 1);
    posRow->addLayout(posForm);
    posRow->addStretch();
    nl->addLayout(posRow, 2, 0, 1, 3);
    cbAutoPos = new QCheckBox(QStringLiteral("Auto pos"), nodes);
    cbAutoPos->setObjectName(QStringLiteral("cbAutoPos"));
    nl->addWidget(cbAutoPos, 3, 0);
    Pages->addTab(nodes, QStringLiteral("Nodes"));

    // --- below both ---
    auto* below = new QHBoxLayout;
    below->addWidget(new QLabel(QStringLiteral("Group name:"), this));
    leName = new QLineEdit(this);
    leName->setObjectName(QStringLiteral("leName"));
    below->addWidget(leName);
    cbKeepIcon = new QCheckBox(QStringLiteral("Keep icon"), this);
    cbKeepIcon->setObjectName(QStringLiteral("cbKeepIcon"));
    below->addWidget(cbKeepIcon);
    auto* icon = new QGroupBox(QStringLiteral("Icon"), this);
    icon->setObjectName(QStringLiteral("rgIcon"));
    auto* il = new QHBoxLayout(icon);
    rbBitmap = new QRadioButton(QStringLiteral("Bitmap"), icon);
    rbVector = new QRadioButton(QStringLiteral("Vector"), icon);
    il->addWidget(rbBitmap);
    il->addWidget(rbVector);
    below->addWidget(icon);
    top->addLayout(below);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    // Enter is OK; it never takes Cancel or Help for having had the focus.
    CancelBtn->setAutoDefault(false);
    HelpBtn->setAutoDefault(false);
    SetHelpContext(*this, 21101);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { AskHelp(*this); });
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    top->addLayout(buttons);
    // The dialog keeps to the layout's size hint: the user cannot resize it, and it shrinks or
    // grows when ShowState hides or shows fields.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // Turns a logic call into a slot that also synchronises the widgets before and after it. The
    // signal's arguments are passed on to fn, so a lambda given here must accept what its signal
    // sends, even if it ignores it, as the button handlers do with their bool.
    auto act = [this](auto fn) {
        return [this, fn](auto&&... args) {
            // ShowState is filling the widgets, so the signal does not come from the user. Without
            // this return the slot would call the logic again and start another ShowState in the
            // middle of the first.
            if (updating_ > 0)
                return;
            // Must come before fn: ShowState overwrites the edits with the logic's values, so a
            // name typed but not yet copied would be lost.
            readEdits();
            fn(args...);
            ShowState();
        };
    };
    // currentRowChanged, like the combo box's currentIndexChanged below, is also emitted when code
    // changes the row, so these connections depend on the updating_ check. The clicked and
    // textEdited signals come from user actions and not from setChecked or setText.
    connect(CmpDataBox, &QListWidget::currentRowChanged, this, act([this](int r) { logic_.CmpDataClick(r); }));
    connect(CmpNodeBox, &QListWidget::currentRowChanged, this, act([this](int r) { logic_.CmpNodeClick(r); }));
    connect(CmpDataBox, &QListWidget::itemDoubleClicked, this, act([this](QListWidgetItem*) { logic_.AddData(); }));
    connect(CmpNodeBox, &QListWidget::itemDoubleClicked, this, act([this](QListWidgetItem*) { logic_.AddNode(); }));
    connect(DataAddBtn, &QPushButton::clicked, this, act([this](bool) { logic_.AddData(); }));
    connect(NodeAddBtn, &QPushButton::clicked, this, act([this](bool) { logic_.AddNode(); }));
    connect(DataDelBtn, &QPushButton::clicked, this, act([this](bool) { logic_.RemoveData(); }));
    connect(NodeDelBtn, &QPushButton::clicked, this, act([this](bool) { logic_.RemoveNode(); }));
    connect(GrpDataBox, &QListWidget::currentRowChanged, this, act([this](int r) { logic_.ChooseGroupData(r); }));
    connect(GrpNodeBox, &QListWidget::currentRowChanged, this, act([this](int r) { logic_.ChooseGroupNode(r); }));
    connect(GrpDataBox, &QListWidget::itemDoubleClicked, this,
            act([this](QListWidgetItem*) { logic_.RenameData(GrpDataBox->currentRow()); }));
    connect(GrpNodeBox, &QListWidget::itemDoubleClicked, this,
            act([this](QListWidgetItem*) { logic_.RenameNode(GrpNodeBox->currentRow()); }));
    // The step starts from the text in the field, not from a stored page number. Text that is no
    // number reads as 0, so up then asks for page 1 and down for page -1; PageStep has to deal
    // with the range.
    connect(udPageUp, &QToolButton::clicked, this, act([this](bool) { logic_.PageStep(lePage->text().toInt() + 1); }));
    connect(udPageDown, &QToolButton::clicked, this,
            act([this](bool) { logic_.PageStep(lePage->text().toInt() - 1); }));
    connect(PosBox, &QComboBox::currentIndexChanged, this, act([this](int i) { logic_.PosBoxChange(i); }));
    connect(lePosX, &QLineEdit::textEdited, this, act([this](const QString& t) { logic_.PosXChange(t); }));
    connect(lePosY, &QLineEdit::textEdited, this, act([this](const QString& t) { logic_.PosYChange(t); }));
    connect(cbNonlinAvail, &QCheckBox::clicked, this, act([this](bool on) { logic_.NonlinAvailClick(on); }));
    connect(cbAddNonlin, &QCheckBox::clicked, this, act([this](bool on) { logic_.AddNonlinClick(on); }));
    connect(cbAutoPos, &QCheckBox::clicked, this, act([this](bool on) { logic_.AutoPosClick(on); }));
    connect(rbVector, &QRadioButton::clicked, this, act([this](bool) { logic_.IconClick(true); }));
    connect(rbBitmap, &QRadioButton::clicked, this, act([this](bool) { logic_.IconClick(false); }));
    // OK and Cancel do not use act, since its closing ShowState would also run after the dialog
    // has been hidden. They call readEdits and ShowState themselves where needed.
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelClick(); });
}

TCompressForm::~TCompressForm() = default;

// These four fields have no change signal connected, so the logic learns of edits to them here.
// Any path that calls the logic and then ShowState has to run this first.
void TCompressForm::readEdits()
{
    logic_.Name = leName->text();
    logic_.PageTexts = mPageTexts->toPlainText();
    logic_.PageEdit = lePage->text();
    logic_.KeepIcon = cbKeepIcon->isChecked();
}

void TCompressForm::fillGroupList(QListWidget* box, const std::vector<GroupLine>& lines, int current)
{
    box->clear();
    for (const GroupLine& line : lines) {
        // Passing the box to the constructor appends the item and makes the box its owner.
        auto* it = new QListWidgetItem(line.Text, box);
        it->setData(kLimeRole, logic_.IsCurrentLine(line));
    }
    if (current >= 0 && current < box->count())
        box->setCurrentRow(current);
}

// Copies the logic's state into the widgets and never the other way. Call it after any change to
// the logic; edits not yet taken over by readEdits are replaced.
void TCompressForm::ShowState()
{
    // A counter rather than a flag, so that a nested call would not lift the block early. Each
    // increment needs its matching decrement, so an early return in between would leave the dialog
    // deaf to the user.
    ++updating_;
    const CompressFormLogic& l = logic_;
    setRows(CmpDataBox, l.CmpData, l.CmpDataIndex);
    setRows(CmpNodeBox, l.CmpNodes, l.CmpNodeIndex);
    fillGroupList(GrpDataBox, l.GrpData, l.GrpDataIndex);
    fillGroupList(GrpNodeBox, l.GrpNodes, l.GrpNodeIndex);
    DataAddBtn->setEnabled(l.DataAddEnabled);
    DataDelBtn->setEnabled(l.DataDelEnabled);
    NodeAddBtn->setEnabled(l.NodeAddEnabled);
    NodeDelBtn->setEnabled(l.NodeDelEnabled);
    lePage->setText(l.PageEdit);
    // Written only when different, because setPlainText resets the cursor and the undo history
    // while the user may be typing. The group name below is treated the same way.
    if (mPageTexts->toPlainText() != l.PageTexts)
        mPageTexts->setPlainText(l.PageTexts);
    cbNonlinAvail->setChecked(l.NonlinAvail);
    cbAddNonlin->setVisible(l.AddNonlinVisible);
    cbAddNonlin->setChecked(l.AddNonlinChecked);
    PosBox->setCurrentIndex(l.PosBox);
    lePosX->setText(l.PosX);
    lePosY->setText(l.PosY);
    lePosX->setEnabled(l.PosEditsEnabled);
    lePosY->setEnabled(l.PosEditsEnabled);
    // The tick counts only while the box is enabled. With AutoPos true and AutoPosEnabled false
    // the box still shows its tick, but the position fields stay visible.
    const bool autoPos = l.AutoPos && l.AutoPosEnabled;
    for (QWidget* w : {static_cast<QWidget*>(lePosX), static_cast<QWidget*>(lePosY),
                       static_cast<QWidget*>(PosBox), static_cast<QWidget*>(PosLabel),
                       static_cast<QWidget*>(NodeMap)})
        w->setVisible(!autoPos);
    cbAutoPos->setEnabled(l.AutoPosEnabled);
    cbAutoPos->setChecked(l.AutoPos);
    if (leName->text() != l.Name)
        leName->setText(l.Name);
    cbKeepIcon->setVisible(l.KeepIconVisible);
    cbKeepIcon->setChecked(l.KeepIcon);
    // The two buttons exclude each other, and Qt refuses to uncheck the checked one of such a
    // pair. For a bitmap icon this line may therefore do nothing, and checking rbBitmap next is
    // what clears rbVector.
    rbVector->setChecked(l.VectorIcon);
    rbBitmap->setChecked(!l.VectorIcon);
    --updating_;
}

QPoint PlaceClearOf(QSize size, const QRect& keepClear, const QRect& area, const QRect& owner)
{
    const int w = size.width(), h = size.height();
    const auto fits = [&](QPoint at) { return area.contains(QRect(at, size)); };
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A window of height 900 in an area of height 800 from 0 gets the bounds 0 and 0, so
    // its top edge stays in view.
    const auto clampY = [&](int y) { return std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - h)); };
    const auto clampX = [&](int x) { return std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - w)); };
    const int midY = clampY(owner.center().y() - h / 2);
    const int midX = clampX(owner.center().x() - w / 2);
    // Nothing to avoid: centre over the owner, as far as the area allows.
    if (keepClear.isEmpty())
        return {clampX(owner.center().x() - w / 2), midY};
    constexpr int gap = 8;
    // QRect's right() and bottom() are the last pixels inside, hence the + 1. For keepClear from x
    // 100 with width 200, right() is 299 and the window starts at 308; with w = 300 the left place
    // would be 100 - 8 - 300 = -208, which an area starting at 0 rejects.
    const QPoint sides[] = {{keepClear.right() + 1 + gap, midY},
                            {keepClear.left() - gap - w, midY},
                            {midX, keepClear.bottom() + 1 + gap},
                            {midX, keepClear.top() - gap - h}};
    for (const QPoint& at : sides)
        if (fits(at) && !QRect(at, size).intersects(keepClear))
            return at;
    // No side has room: the place, the sides pushed into the area or a
    // corner, that covers the least of them.
    const QPoint candidates[] = {{clampX(sides[0].x()), midY},
                                 {clampX(sides[1].x()), midY},
                                 {midX, clampY(sides[2].y())},
                                 {midX, clampY(sides[3].y())},
                                 area.topLeft(),
                                 {area.right() + 1 - w, area.top()},
                                 {area.left(), area.bottom() + 1 - h},
                                 {area.right() + 1 - w, area.bottom() + 1 - h}};
    QPoint best = candidates[0];
    // -1 means that no candidate has been measured yet, so the first one is always taken.
    int bestOverlap = -1;
    for (const QPoint& at : candidates) {
        const QRect cover = QRect(at, size).intersected(keepClear);
        const int overlap = cover.isEmpty() ? 0 : cover.width() * cover.height();
        // The strict comparison keeps the earlier candidate on a tie, so places beside the members
        // win over corners that cover just as much.
        if (bestOverlap < 0 || overlap < bestOverlap) {
            best = at;
            bestOverlap = overlap;
        }
    }
    return best;
}

void TCompressForm::OpenGroup(TRorazodGroup& group, bool recompress, const QRect& keepClear)
{
    logic_.OpenGroup(group, recompress);
    // The widgets must be filled before the placing below, since hidden or shown fields change the
    // size that adjustSize computes.
    ShowState();
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        adjustSize();
        QRect area = main->geometry();
        // Uniting with the main window's own rectangle also allows places over a part of it that
        // reaches beyond this screen's available area.
        if (const QScreen* screen = main->screen())
            area = screen->availableGeometry().united(main->geometry());
        // The frame adds to the client size the layout gives.
        const QSize outer = frameGeometry().size().expandedTo(size());
        const QPoint at = PlaceClearOf(outer, keepClear, area, main->geometry());
        // The computed place is for the frame's corner, while move() works with pos(); the added
        // difference accounts for any gap between the two.
        move(at + (pos() - frameGeometry().topLeft()));
    }
    show();
    raise();
    // The keyboard comes with it: a user without the mouse works it at once.
    activateWindow();
    CmpDataBox->setFocus(Qt::ActiveWindowFocusReason);
}

void TCompressForm::PickComponent(TRorazodComp& comp)
{
    // Picking happens in the circuit window and bypasses act, so the typed fields have to be saved
    // here before ShowState rewrites them.
    readEdits();
    logic_.PickComponent(comp);
    ShowState();
}

void TCompressForm::OkClick()
{
    readEdits();
    // Three outcomes: true hides the dialog; false with the logic still Visible keeps it open and
    // shows what the logic changed; false with Visible cleared leaves the widgets alone.
    if (logic_.OkClick())
        hide();
    else if (logic_.Visible)
        ShowState();
}

void TCompressForm::CancelClick()
{
    // The logic is closed before the window hides, so that the session ends together with the
    // dialog instead of staying open behind it.
    logic_.Close();
    hide();
}

// QDialog calls this for Escape. Without the override the window would vanish while the logic
// still had its group open.
void TCompressForm::reject() { CancelClick(); }

void TCompressForm::closeEvent(QCloseEvent* e)
{
    // The base class calls reject() while the dialog is visible, which leads to CancelClick and a
    // second Close(). Close() must therefore accept being called again on a finished session.
    logic_.Close();
    QDialog::closeEvent(e);
}

} // namespace rz
