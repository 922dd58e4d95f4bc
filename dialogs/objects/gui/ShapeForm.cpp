/*
 * Builds the shape dialog, fills it from logic_ and carries the user's choices back there.
 * Colours, brush style and caption direction change logic_ the moment they are clicked, after
 * which showState redraws what depends on them; the other widgets are read only in Finish. Finish
 * then calls logic_.Accept, a step that a cancelled dialog never reaches. The arrow lists show
 * small pictures painted here instead of text, and the position of a list entry is the value that
 * is stored.
 */
#include "dialogs/objects/gui/ShapeForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/objects/PhaseColors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace rz {

namespace {

// Used for the pixmap and for the icon size of the lists alike, so the pictures are shown
// unscaled.
constexpr int kPicW = 48, kPicH = 16;

// The head of an arrow pointing left at (x, y), as the circuit draws its
// eight styles: none, open, filled, stealth, circle, square, diamond, bar.
void drawHead(QPainter& p, int style, double x, double y, double s)
{
    // Line styles draw with the current pen and return at once; solid ones collect a shape in
    // path, which is filled at the end. Style 0 and unknown numbers draw nothing.
    QPainterPath path;
    switch (style) {
    case 1:
        p.drawLine(QPointF(x, y), QPointF(x + s, y - s / 2));
        p.drawLine(QPointF(x, y), QPointF(x + s, y + s / 2));
        return;
    case 2: path.addPolygon(QPolygonF({{x, y}, {x + s, y - s / 2}, {x + s, y + s / 2}})); break;
    // The inner point at 0.6 of the length makes the notch in the back: with x = 3 and s = 11 the
    // tip is at 3, the wings end at 14 and the notch is at 9.6.
    case 3: path.addPolygon(QPolygonF({{x, y}, {x + s, y - s / 2}, {x + s * 0.6, y}, {x + s, y + s / 2}})); break;
    case 4: path.addEllipse(QPointF(x + s / 3, y), s / 3, s / 3); break;
    case 5: path.addRect(QRectF(x, y - s / 3, s * 2 / 3, s * 2 / 3)); break;
    case 6: path.addPolygon(QPolygonF({{x, y}, {x + s / 2, y - s / 3}, {x + s, y}, {x + s / 2, y + s / 3}})); break;
    case 7: p.drawLine(QPointF(x, y - s / 2), QPointF(x, y + s / 2)); return;
    default: return;
    }
    p.fillPath(path, Qt::black);
}

QIcon arrowPicture(int style, int size, bool left)
{
    QPixmap pm(kPicW, kPicH);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(3, kPicH / 2.0), QPointF(kPicW - 3, kPicH / 2.0));
    // Heads are drawn pointing left; for the right end the painter is mirrored, x becoming 48 - x,
    // so a tip at 3 lands at 45. The shaft runs from 3 to 45 and looks the same either way, which
    // is why it may be drawn before this.
    if (!left) {
        p.translate(kPicW, 0);
        p.scale(-1, 1);
    }
    // Size 6 gives 2 + 9 = 11 pixels of length; a triangular head is as high as it is long, here
    // from 2.5 to 13.5 within the 16 pixels.
    drawHead(p, style, 3, kPicH / 2.0, 2 + size * 1.5);
    return QIcon(pm);
}

QComboBox* pictureBox(const QString& name, int items, bool sizes, bool left, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setIconSize(QSize(kPicW, kPicH));
    // A size list shows the filled head at growing sizes, a style list shows each style at size 6.
    // Entry 0 of a size list is drawn at size 3, so positions and drawn sizes differ by three.
    for (int i = 0; i < items; ++i)
        box->addItem(sizes ? arrowPicture(2, i + 3, left) : arrowPicture(i, 6, left), QString());
    return box;
}

} // namespace

// An empty chooseColor falls back to the desktop chooser; the rest of the dialog calls whichever
// one is set in the same way.
TShapeForm::TShapeForm(TRorazodShape& shape, UiServices& ui, QWidget* parent, ColorChooser chooseColor)
    : QDialog(parent), logic_(shape), ui_(ui),
      chooseColor_(chooseColor ? std::move(chooseColor) : DesktopColorChooser(this))
{
    setObjectName(QStringLiteral("ShapeForm"));
    setWindowTitle(QStringLiteral("Edit Shapes"));
    ForColor = MakeSwatch(QStringLiteral("ForColor"), this);
    // A swatch is a QFrame and has no clicked signal, so its mouse release is caught through the
    // event filter.
    ForColor->installEventFilter(this);
    cbPenStyle = new QComboBox(this);
    cbPenStyle->setObjectName(QStringLiteral("cbPenStyle"));
    // The position in this list is the pen style that Finish stores, so the entries must keep
    // their order.
    cbPenStyle->addItems({"__Solid", "_ _Dash", ".....Dot", "_ . Dashdot", "_..DashDotDot"});
    gArrows = new QGroupBox(QStringLiteral("Arrow styles"), this);
    cbArrowStyleLeft = pictureBox(QStringLiteral("cbArrowStyleLeft"), ShapeFormLogic::kArrowStyleItems, false, true, gArrows);
    cbArrowStyleRight = pictureBox(QStringLiteral("cbArrowStyleRight"), ShapeFormLogic::kArrowStyleItems, false, false, gArrows);
    cbArrowSizeLeft = pictureBox(QStringLiteral("cbArrowSizeLeft"), ShapeFormLogic::kArrowSizeItems, true, true, gArrows);
    cbArrowSizeRight = pictureBox(QStringLiteral("cbArrowSizeRight"), ShapeFormLogic::kArrowSizeItems, true, false, gArrows);
    auto* al = new QGridLayout(gArrows);
    al->addWidget(cbArrowStyleLeft, 0, 0);
    al->addWidget(cbArrowStyleRight, 0, 1);
    al->addWidget(cbArrowSizeLeft, 1, 0);
    al->addWidget(cbArrowSizeRight, 1, 1);
    gBrush = new QGroupBox(QStringLiteral("Brush styles"), this);
    cbBrushStyle = new QComboBox(gBrush);
    cbBrushStyle->setObjectName(QStringLiteral("cbBrushStyle"));
    cbBrushStyle->addItems({"Solid", "Clear", "Horizontal", "Vertical", "BDiagonal", "FDiagonal", "Cross",
                            "Diag cross", "Gradient Horiz", "Gradient Vert"});
    BckColor = MakeSwatch(QStringLiteral("BckColor"), gBrush);
    BckColor->installEventFilter(this);
    Brush2Panel = new QWidget(gBrush);
    Brush2Panel->setObjectName(QStringLiteral("Brush2Panel"));
    Bck2Color = MakeSwatch(QStringLiteral("Bck2Color"), Brush2Panel);
    Bck2Color->installEventFilter(this);
    auto* b2 = new QHBoxLayout(Brush2Panel);
    b2->setContentsMargins(0, 0, 0, 0);
    b2->addWidget(new QLabel(QStringLiteral("Brush 2:"), Brush2Panel));
    b2->addWidget(Bck2Color);
    tbTransparency = new QSlider(Qt::Horizontal, gBrush);
    tbTransparency->setObjectName(QStringLiteral("tbTransparency"));
    // QSlider clamps to this range, so a value outside 0 to 255 in logic_ would come back from
    // Finish as the nearer end.
    tbTransparency->setRange(0, 255);
    auto* bl = new QGridLayout(gBrush);
    bl->addWidget(cbBrushStyle, 0, 0, 1, 2);
    bl->addWidget(new QLabel(QStringLiteral("Brush 1:"), gBrush), 1, 0);
    bl->addWidget(BckColor, 1, 1);
    bl->addWidget(Brush2Panel, 2, 0, 1, 2);
    bl->addWidget(new QLabel(QStringLiteral("Transparency:"), gBrush), 3, 0);
    bl->addWidget(tbTransparency, 3, 1);
    leCaption = new QLineEdit(this);
    leCaption->setObjectName(QStringLiteral("leCaption"));
    bDirection = new QPushButton(this);
    bDirection->setObjectName(QStringLiteral("bDirection"));

    auto* pen = new QGridLayout;
    pen->addWidget(new QLabel(QStringLiteral("Pen:"), this), 0, 0);
    pen->addWidget(ForColor, 0, 1);
    pen->addWidget(new QLabel(QStringLiteral("Pen style:"), this), 1, 0);
    pen->addWidget(cbPenStyle, 1, 1);
    auto* caption = new QHBoxLayout;
    caption->addWidget(new QLabel(QStringLiteral("Label:"), this));
    caption->addWidget(leCaption);
    caption->addWidget(bDirection);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pen);
    layout->addWidget(gArrows);
    layout->addWidget(gBrush);
    layout->addLayout(caption);
    layout->addWidget(buttons);

    // The widgets are filled before the signals are connected, so loading a value does not run the
    // handlers; showState is called directly instead.
    cbArrowStyleLeft->setCurrentIndex(logic_.ArrowStyleLeft);
    cbArrowStyleRight->setCurrentIndex(logic_.ArrowStyleRight);
    cbArrowSizeLeft->setCurrentIndex(logic_.ArrowSizeLeft);
    cbArrowSizeRight->setCurrentIndex(logic_.ArrowSizeRight);
    cbBrushStyle->setCurrentIndex(logic_.BrushStyle);
    cbPenStyle->setCurrentIndex(logic_.PenStyle);
    tbTransparency->setValue(logic_.Transparency);
    leCaption->setText(logic_.Label);
    // Either the arrow group or the brush group shows, never both. Finish still reads the lists of
    // the hidden group.
    gArrows->setVisible(logic_.ArrowsShown());
    gBrush->setVisible(!logic_.ArrowsShown());
    showState();

    connect(cbBrushStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Stored before showState, which asks logic_ whether the second brush colour is shown.
        logic_.BrushStyle = i;
        showState();
    });
    connect(bDirection, &QPushButton::clicked, this, [this] {
        logic_.TurnCaption();
        showState();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The help context and the Help button use the same number and have to be changed together.
    SetHelpContext(*this, 20409);
    connect(help, &QPushButton::clicked, this, [this] { ui_.showHelp(20409); });
}

bool TShapeForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        // Points straight into logic_, so one path serves all three swatches; for another watched
        // object it is null and nothing is chosen.
        uint32_t* target = watched == ForColor ? &logic_.PenColor
                           : watched == BckColor ? &logic_.Brush1
                           : watched == Bck2Color ? &logic_.Brush2
                                                  : nullptr;
        if (target) {
            QColor c = ColorFromRef(*target);
            // A cancelled choice leaves the colour as it was. The event is not swallowed: it goes
            // on to QDialog afterwards.
            if (chooseColor_(c))
                *target = ColorToRef(c);
            showState();
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Leaves out the arrow, pen, transparency and label widgets: logic_ holds their old values until
// Finish, and copying those back would undo what the user has entered.
void TShapeForm::showState()
{
    SetSwatch(ForColor, logic_.PenColor);
    SetSwatch(BckColor, logic_.Brush1);
    SetSwatch(Bck2Color, logic_.Brush2);
    Brush2Panel->setVisible(logic_.Brush2Shown());
    bDirection->setText(DirectionText(logic_.CaptionAngle()));
}

// Takes the outcome as a parameter, so it can be called without exec. When it is false, colours
// already picked remain in logic_ but are not accepted.
bool TShapeForm::Finish(bool accepted)
{
    if (!accepted)
        return false;
    logic_.ArrowStyleLeft = cbArrowStyleLeft->currentIndex();
    logic_.ArrowStyleRight = cbArrowStyleRight->currentIndex();
    logic_.ArrowSizeLeft = cbArrowSizeLeft->currentIndex();
    logic_.ArrowSizeRight = cbArrowSizeRight->currentIndex();
    logic_.BrushStyle = cbBrushStyle->currentIndex();
    logic_.PenStyle = cbPenStyle->currentIndex();
    logic_.Transparency = tbTransparency->value();
    logic_.Label = leCaption->text();
    // Has to come last, once all the values above have been gathered.
    logic_.Accept();
    return true;
}

bool TShapeForm::InputShapeData() { return Finish(exec() == QDialog::Accepted); }

} // namespace rz
