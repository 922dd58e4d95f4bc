#include "app/gui/QtUiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

namespace rz {

namespace {

// Nearest integer, halves to the even neighbour.
int roundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

QString dialogCaption(DlgType type)
{
    switch (type) {
    case DlgType::Warning: return QStringLiteral("Warning");
    case DlgType::Error: return QStringLiteral("Error");
    case DlgType::Information: return QStringLiteral("Information");
    case DlgType::Confirmation: return QStringLiteral("Confirm");
    case DlgType::Custom: break;
    }
    return QGuiApplication::applicationDisplayName();
}

QMessageBox::Icon dialogIcon(DlgType type)
{
    switch (type) {
    case DlgType::Warning: return QMessageBox::Warning;
    case DlgType::Error: return QMessageBox::Critical;
    case DlgType::Information: return QMessageBox::Information;
    case DlgType::Confirmation: return QMessageBox::Question;
    case DlgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    Button button;
    QMessageBox::StandardButton qt;
    ModalResult result;
};

// "All" has no standard Qt button; it is added by hand below.
constexpr ButtonMap buttonMap[] = {
    {mbYes, QMessageBox::Yes, ModalResult::Yes},
    {mbNo, QMessageBox::No, ModalResult::No},
    {mbOK, QMessageBox::Ok, ModalResult::OK},
    {mbCancel, QMessageBox::Cancel, ModalResult::Cancel},
    {mbAbort, QMessageBox::Abort, ModalResult::Abort},
    {mbRetry, QMessageBox::Retry, ModalResult::Retry},
    {mbIgnore, QMessageBox::Ignore, ModalResult::Ignore},
    {mbNoToAll, QMessageBox::NoToAll, ModalResult::NoToAll},
    {mbYesToAll, QMessageBox::YesToAll, ModalResult::YesToAll},
    {mbHelp, QMessageBox::Help, ModalResult::Help},
    {mbClose, QMessageBox::Close, ModalResult::Close},
};

} // namespace

// ---- ChoiceDialog ----

void ChoiceDialog::dialogUnits(const QFont& font, int& w, int& h)
{
    const QFontMetrics fm(font);
    const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    w = fm.horizontalAdvance(sample) / 52;
    h = fm.height();
}

ChoiceDialog::ChoiceDialog(const QString& caption, const QString& prompt, const QStringList& items, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      label_(new QLabel(prompt, this)),
      combo_(new QComboBox(this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(caption);
    setModal(true);
    int w = 0, h = 0;
    dialogUnits(font(), w, h);

    const int left = roundEven(8.0 * w / 4);
    const int maxLabelWidth = roundEven(164.0 * w / 4);
    label_->setWordWrap(true);
    const int oneLine = label_->fontMetrics().horizontalAdvance(prompt);
    const int labelWidth = std::max(1, std::min(oneLine, maxLabelWidth));
    const int labelHeight = std::max(label_->heightForWidth(labelWidth), label_->fontMetrics().height());
    label_->setGeometry(left, roundEven(8.0 * h / 8), labelWidth, labelHeight);

    combo_->setEditable(false);
    combo_->addItems(items);
    combo_->setCurrentIndex(items.isEmpty() ? -1 : 0);
    combo_->setGeometry(left, label_->geometry().bottom() + 1 + 5, maxLabelWidth, combo_->sizeHint().height());

    const int buttonTop = combo_->geometry().bottom() + 1 + 10;
    const int buttonWidth = roundEven(60.0 * w / 5);
    const int buttonHeight = roundEven(20.0 * h / 10);
    ok_->setGeometry(left, buttonTop, buttonWidth, buttonHeight);
    ok_->setDefault(true);
    cancel_->setGeometry(roundEven(58.0 * w / 4), buttonTop, buttonWidth, buttonHeight);
    connect(ok_, &QPushButton::clicked, this, [this] {
        result_ = ModalResult::Yes;
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(roundEven(180.0 * w / 4), cancel_->geometry().bottom() + 1 + 13);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(width() / 2, height() / 2));
    }
}

void ChoiceDialog::done(int r)
{
    // Escape and the close box end here as a rejection; only OK sets Yes.
    if (r != QDialog::Accepted)
        result_ = ModalResult::Cancel;
    QDialog::done(r);
}

int ChoiceDialog::chosenIndex() const
{
    if (result_ == ModalResult::Cancel)
        return -1;
    return combo_->currentIndex();
}

// ---- QtUiServices ----

ModalResult QtUiServices::messageBox(const QString& msg, DlgType type, Buttons buttons)
{
    QMessageBox box(dialogIcon(type), dialogCaption(type), msg, QMessageBox::NoButton, parent_);
    QAbstractButton* allButton = nullptr;
    for (const ButtonMap& m : buttonMap)
        if (buttons & m.button)
            box.addButton(m.qt);
    if (buttons & mbAll)
        allButton = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked && clicked == allButton)
        return ModalResult::All;
    const QMessageBox::StandardButton sb = box.standardButton(clicked);
    for (const ButtonMap& m : buttonMap)
        if (m.qt == sb)
            return m.result;
    return ModalResult::Cancel;
}

int QtUiServices::chooseFromList(const QString& caption, const QString& prompt, const QStringList& items,
                                 ModalResult& result)
{
    ChoiceDialog dlg(caption, prompt, items, parent_);
    dlg.exec();
    result = dlg.modalResult();
    return dlg.chosenIndex();
}

bool QtUiServices::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

QString QtUiServices::toQtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        desc.remove(trailingPatterns);
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        out << desc.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString QtUiServices::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, caption, folder, toQtFilter(filter));
}

QString QtUiServices::saveFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent_, caption, folder, toQtFilter(filter));
}

QString QtUiServices::chooseFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent_, caption, folder);
}

} // namespace rz
