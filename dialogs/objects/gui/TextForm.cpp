/*
 * Runs the dialog for the font, colours, comment mark and hide name of a text. Font and colours go
 * into logic_ as soon as they are chosen and are previewed by showState; the check boxes and the
 * hide name stay in their widgets until Finish reads them and calls Accept. The colour and font
 * choosers are replaceable functions that report a cancelled choice with false.
 */
#include "dialogs/objects/gui/TextForm.h"
#include "services/gui/QtDrawTypes.h"
#include "services/gui/HelpContext.h"
#include "services/UiServices.h"

#include "dialogs/objects/PhaseColors.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rz {

namespace {

TTextFont storedFont(const QFont& f, const TTextFont& was)
{
    // Starts from the old font so that what a QFont does not carry, such as the text colour,
    // survives the change.
    TTextFont t = was;
    t.Name = f.family();
    // QFont reports -1 when its size was set in pixels; the old size is then kept.
    if (f.pointSize() > 0)
        t.Size = f.pointSize();
    // One bit each: bold 1, italic 2, underline 4, strike-out 8, so bold and underlined gives 5.
    t.Style = uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
    return t;
}

} // namespace

TTextForm::TTextForm(TRorazodText& text, UiServices& ui, QWidget* parent, ColorChooser chooseColor,
                     FontChooser chooseFont)
    : QDialog(parent), logic_(text), ui_(ui),
      chooseColor_(chooseColor ? std::move(chooseColor) : DesktopColorChooser(this)),
      chooseFont_(chooseFont ? std::move(chooseFont) : FontChooser([this](QFont& f) {
          // The default chooser writes to f only after OK, so a cancelled dialog leaves the
          // caller's font unchanged.
          bool ok = false;
          const QFont chosen = QFontDialog::getFont(&ok, f, this);
          if (ok)
              f = chosen;
          return ok;
      }))
{
    setObjectName(QStringLiteral("TextForm"));
    setWindowTitle(QStringLiteral("Text Properties"));
    leFont = new QLineEdit(this);
    leFont->setObjectName(QStringLiteral("leFont"));
    // Read-only, since the name changes only through the font chooser; a click on the edit or on
    // its label opens that.
    leFont->setReadOnly(true);
    leFont->installEventFilter(this);
    auto* fontLabel = new QLabel(QStringLiteral("Font name (click to change font)"), this);
    fontLabel->installEventFilter(this);
    fontLabel->setObjectName(QStringLiteral("lFont"));
    bBack = new QPushButton(QStringLiteral("Back"), this);
    bFrame = new QPushButton(QStringLiteral("Frame"), this);
    ShapeBck = MakeSwatch(QStringLiteral("ShapeBck"), this);
    ShapeFrm = MakeSwatch(QStringLiteral("ShapeFrm"), this);
    cbPl4Comment = new QCheckBox(QStringLiteral("PL4 comment"), this);
    cbPl4Comment->setObjectName(QStringLiteral("cbPl4Comment"));
    cbHide = new QCheckBox(QStringLiteral("Hi&de"), this);
    cbHide->setObjectName(QStringLiteral("cbHide"));
    cbHide->setToolTip(QStringLiteral("Not written to Zod-file"));
    eHide = new QLineEdit(this);
    eHide->setObjectName(QStringLiteral("eHide"));

    auto* colours = new QGroupBox(QStringLiteral("Colors"), this);
    auto* cl = new QGridLayout(colours);
    cl->addWidget(bBack, 0, 0);
    cl->addWidget(ShapeBck, 0, 1);
    cl->addWidget(bFrame, 1, 0);
    cl->addWidget(ShapeFrm, 1, 1);
    auto* hide = new QHBoxLayout;
    hide->addWidget(cbHide);
    hide->addWidget(eHide);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fontLabel);
    layout->addWidget(leFont);
    layout->addWidget(colours);
    layout->addWidget(cbPl4Comment);
    layout->addLayout(hide);
    layout->addWidget(buttons);

    cbPl4Comment->setChecked(logic_.Pl4Comment);
    cbHide->setChecked(logic_.HideChecked);
    eHide->setText(logic_.HideName);
    BindHideControls(cbHide, eHide);
    showState();

    // Takes the colour by reference to change the member of logic_ in place. The click handlers
    // keep their own copy of this lambda, which captures only the dialog pointer, so they can use
    // it after the constructor has ended.
    auto pick = [this](uint32_t& colour) {
        QColor c = ColorFromRef(colour);
        if (chooseColor_(c))
            colour = ColorToRef(c);
        showState();
    };
    connect(bBack, &QPushButton::clicked, this, [this, pick] { pick(logic_.BackColor); });
    connect(bFrame, &QPushButton::clicked, this, [this, pick] { pick(logic_.FrameColor); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    SetHelpContext(*this, 20407);
    connect(help, &QPushButton::clicked, this, [this] { ui_.showHelp(20407); });
}

bool TTextForm::eventFilter(QObject* watched, QEvent* e)
{
    // The watched object is not tested, because the filter sits only on the font edit and its
    // label. Installing it on another widget would make that one open the font chooser too.
    if (e->type() == QEvent::MouseButtonRelease)
        ChooseFont();
    return QDialog::eventFilter(watched, e);
}

void TTextForm::ChooseFont()
{
    // The chooser starts from the current font, and only an accepted one is stored.
    QFont f = ToQFont(logic_.Font.ToFontSpec());
    if (chooseFont_(f))
        logic_.Font = storedFont(f, logic_.Font);
    showState();
}

void TTextForm::showState()
{
    SetSwatch(ShapeBck, logic_.BackColor);
    SetSwatch(ShapeFrm, logic_.FrameColor);
    // A preview copy: the limit of 6 to 14 points never reaches logic_, so a 40 point font shows
    // at 14 and stays 40.
    QFont f = ToQFont(logic_.Font.ToFontSpec());
    // The edit keeps its own height: a big font shows in it at the edit's size.
    f.setPointSize(std::min(std::max(f.pointSize(), 6), 14));
    leFont->setFont(f);
    leFont->setText(logic_.Font.Name);
    // The font name appears in the text's own colour on its background colour, by changing a copy
    // of the edit's palette and setting it back.
    QPalette p = leFont->palette();
    p.setColor(QPalette::Base, ColorFromRef(logic_.BackColor));
    p.setColor(QPalette::Text, ColorFromRef(logic_.Font.Color));
    leFont->setPalette(p);
}

bool TTextForm::Finish(bool accepted)
{
    // Cancel leaves before Accept; fonts and colours picked so far stay in logic_ alone.
    if (!accepted)
        return false;
    logic_.Pl4Comment = cbPl4Comment->isChecked();
    logic_.HideChecked = cbHide->isChecked();
    logic_.HideName = eHide->text();
    logic_.Accept();
    return true;
}

bool TTextForm::InputTextData() { return Finish(exec() == QDialog::Accepted); }

} // namespace rz
