/*
 * Shows and edits a picture's settings, with PictDataFormLogic holding the state and the widgets
 * mirroring it. ShowState copies the logic's fields to the widgets and ReadState copies the user's
 * input back. Loading, pasting and clearing run as ReadState, logic call, ShowState, so typed text
 * is not lost on the redraw. Both LoadBitmap overloads hand the logic a callable from runner that
 * shows the form and tells whether it was accepted; OK reads the widgets before it closes the
 * dialog.
 */
#include "dialogs/objects/gui/PictDataForm.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/objects/gui/FormParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rz {

namespace {

// The arrow of the caption direction.
QString arrow(int angle)
{
    // The logic names a direction by an image number; numbers without a case of their own show the
    // right arrow.
    switch (PictDataFormLogic::ArrowImage(angle)) {
    case 30: return QStringLiteral("\u2191");
    case 115: return QStringLiteral("\u2190");
    case 29: return QStringLiteral("\u2193");
    default: return QStringLiteral("\u2192");
    }
}

QPushButton* button(const char* name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Enter. With this off, Enter goes to OkBtn, the default button.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* edit(const char* name, const QString& hint, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->setMaximumWidth(70);
    return e;
}

QCheckBox* box(const char* name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
}

} // namespace

// An empty clipboardImage is stored as it is; PasteBtnClick tests for it and turns to the desktop
// clipboard.
TPictDataForm::TPictDataForm(UiServices& ui, QWidget* parent, std::function<QImage()> clipboardImage)
    : QDialog(parent), logic_(ui), clipboard_(std::move(clipboardImage))
{
    setObjectName(QStringLiteral("PictDataForm"));
    setWindowTitle(logic_.Caption);
    auto* top = new QHBoxLayout(this);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setFixedSize(160, 160);
    Image->setAlignment(Qt::AlignCenter);
    Image->setFrameShape(QFrame::Box);
    top->addWidget(Image);

    auto* right = new QVBoxLayout;
    auto* sources = new QHBoxLayout;
    LoadBtn = button("LoadBtn", QStringLiteral("Open"), this);
    ClearBtn = button("ClearBtn", QStringLiteral("Clear"), this);
    PasteBtn = button("PasteBtn", QStringLiteral("Paste"), this);
    sources->addWidget(LoadBtn);
    sources->addWidget(ClearBtn);
    sources->addWidget(PasteBtn);
    right->addLayout(sources);

    // The position edits and their row labels share this panel, so ShowState can hide them
    // together. Width sits outside it and stays visible. CaptionPanel below works the same way.
    PosPanel = new QWidget(this);
    auto* pl = new QFormLayout(PosPanel);
    pl->setContentsMargins(0, 0, 0, 0);
    ePosX = edit("ePosX", QStringLiteral("Relative x-distance from component centre"), PosPanel);
    ePosY = edit("ePosY", QStringLiteral("Relative y-distance from component centre; positive downwards"), PosPanel);
    pl->addRow(QStringLiteral("Pos.x"), ePosX);
    pl->addRow(QStringLiteral("Pos.y"), ePosY);
    right->addWidget(PosPanel);
    auto* wl = new QFormLayout;
    eWidth = edit("eWidth", QStringLiteral("Width in pixels 100 % zoom, zero to keep original"), this);
    wl->addRow(QStringLiteral("Width"), eWidth);
    right->addLayout(wl);
    cbTransparent = box("cbTransparent", QStringLiteral("Transparent"),
                        QStringLiteral("Lower-left color used as transparent"), this);
    cbRotate = box("cbRotate", QStringLiteral("Rotate"), QStringLiteral("Rotate the bitmap with the component"), this);
    cbStoreAsBmp = box("cbStoreAsBmp", QStringLiteral("Store as bmp"), QString(), this);
    right->addWidget(cbTransparent);
    right->addWidget(cbRotate);
    right->addWidget(cbStoreAsBmp);

    CaptionPanel = new QWidget(this);
    auto* cl = new QHBoxLayout(CaptionPanel);
    cl->setContentsMargins(0, 0, 0, 0);
    eCaption = new QLineEdit(CaptionPanel);
    eCaption->setObjectName(QStringLiteral("eCaption"));
    CapAngleBtn = button("CapAngleBtn", QString(), CaptionPanel);
    CapAngleBtn->setFixedWidth(28);
    cl->addWidget(new QLabel(QStringLiteral("Caption:"), CaptionPanel));
    cl->addWidget(eCaption);
    cl->addWidget(CapAngleBtn);
    right->addWidget(CaptionPanel);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    OkBtn = button("OkBtn", QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = button("CancelBtn", QStringLiteral("Cancel"), this);
    HelpBtn = button("HelpBtn", QStringLiteral("Help"), this);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    right->addLayout(buttons);
    top->addLayout(right);

    // ReadState has to come before accept: once the dialog ends, the logic goes on with its own
    // fields and would miss the last edits.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        ReadState();
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    SetHelpContext(*this, 20410);
    // The lambda refers to the caller's UiServices object, which therefore has to outlive the
    // form.
    connect(HelpBtn, &QPushButton::clicked, this, [&ui] { ui.showHelp(20410); });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
    connect(PasteBtn, &QPushButton::clicked, this, [this] { PasteBtnClick(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
    connect(CapAngleBtn, &QPushButton::clicked, this, [this] { CapAngleBtnClick(); });
    // clicked is not emitted by setChecked, so ShowState does not trigger this handler. Only the
    // Rotate box is refreshed here; a full ShowState would overwrite edits that have not been read
    // yet.
    connect(cbStoreAsBmp, &QCheckBox::clicked, this, [this](bool on) {
        logic_.cbStoreAsBmpClick(on);
        cbRotate->setEnabled(logic_.RotateEnabled);
    });
}

// Wraps one showing of the form as a callable for the logic. ShowState runs inside it, so the
// widgets get the fields as they stand when the logic calls it, not when it is made. The modal
// function is copied in, but the form is held by pointer, so the callable must not outlive the
// form.
std::function<bool()> TPictDataForm::runner(const Modal& modal)
{
    return [this, modal] {
        ShowState();
        // Showing or hiding the panels changes the space needed, so the size is fitted after
        // ShowState.
        adjustSize();
        return modal ? modal(*this) : exec() == QDialog::Accepted;
    };
}

bool TPictDataForm::LoadBitmap(TTemplate* t, bool setTemplate, const Modal& modal)
{
    return logic_.LoadBitmap(t, setTemplate, runner(modal));
}

bool TPictDataForm::LoadBitmap(TRorazodPict& pict, const Modal& modal)
{
    return logic_.LoadBitmap(pict, runner(modal));
}

void TPictDataForm::ShowState()
{
    const PictDataFormLogic& l = logic_;
    PosPanel->setVisible(l.PosVisible);
    CaptionPanel->setVisible(l.CaptionVisible);
    ePosX->setText(l.PosXText);
    ePosY->setText(l.PosYText);
    eWidth->setText(l.WidthText);
    cbRotate->setChecked(l.RotateChecked);
    cbRotate->setEnabled(l.RotateEnabled);
    cbTransparent->setChecked(l.TransparentChecked);
    cbStoreAsBmp->setChecked(l.StoreAsBmpChecked);
    cbStoreAsBmp->setEnabled(l.StoreAsBmpEnabled);
    eCaption->setText(l.CaptionText);
    CapAngleBtn->setText(arrow(l.FCapAngle));
    Image->setVisible(true);
    // With no picture to view, the frame stays in place but empty, which keeps the layout steady.
    if (!l.ViewVisible) {
        Image->setPixmap(QPixmap());
        Image->setText(QString());
        return;
    }
    const QImage img = l.ViewImage();
    if (img.isNull()) {
        // A metafile: kept, not drawn here.
        Image->setPixmap(QPixmap());
        // A QLabel holds either text or a pixmap, and setting one drops the other, so the content
        // to be shown is set last in both branches.
        Image->setText(QStringLiteral("(metafile)"));
    } else {
        Image->setText(QString());
        // The scaled picture fits into 156 x 156, the 160 x 160 label less 4 for the frame. A 400
        // x 200 image becomes 156 x 78, and smaller ones are enlarged. This affects the view, not
        // the stored picture.
        Image->setPixmap(QPixmap::fromImage(img.scaled(Image->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation)));
    }
}

// Takes back what the user can type or tick, as raw text without conversion or checks. The caption
// angle, the picture and the visible and enabled flags are not read, since the widgets do not
// change them.
void TPictDataForm::ReadState()
{
    PictDataFormLogic& l = logic_;
    l.PosXText = ePosX->text();
    l.PosYText = ePosY->text();
    l.WidthText = eWidth->text();
    l.RotateChecked = cbRotate->isChecked();
    l.TransparentChecked = cbTransparent->isChecked();
    l.StoreAsBmpChecked = cbStoreAsBmp->isChecked();
    l.CaptionText = eCaption->text();
}

// A width typed just before Open is still in the edit alone; reading it first lets the logic keep
// it, and ShowState then writes back what the logic holds.
void TPictDataForm::LoadBtnClick()
{
    ReadState();
    logic_.LoadBtnClick();
    ShowState();
}

void TPictDataForm::PasteBtnClick()
{
    ReadState();
    // The clipboard gives a null image when it holds no picture, and that is passed on to the
    // logic as it is.
    logic_.PasteBtnClick(clipboard_ ? clipboard_() : QApplication::clipboard()->image());
    ShowState();
}

void TPictDataForm::ClearBtnClick()
{
    ReadState();
    logic_.ClearBtnClick();
    ShowState();
}

// Only the angle changes here, so just the button face is redrawn and unread input in the other
// widgets stays untouched.
void TPictDataForm::CapAngleBtnClick()
{
    logic_.CapAngleBtnClick();
    CapAngleBtn->setText(arrow(logic_.FCapAngle));
}

} // namespace rz
