/*
 * Answers the program's requests for messages, choices, input and file names with modal Qt
 * dialogs, and turns the outcome into the program's own values. Each request looks up its owner
 * window through dialogParent() at the moment it is made. The file and folder requests set up
 * their mode and then share runFileDialog(), which fits the columns, shows the dialog and
 * remembers a size the user changed, in memory and, when a state file is set, on disk.
 * setStateFile() has to come before the first file dialog if that one is to open at the stored
 * size.
 */
#include "app/gui/QtUiServices.h"

#include "settings/IniFile.h"
#include "model/RoundEven.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <cmath>

namespace rz {

namespace {

// The program's state file keeps the file dialogs' size in this section.
const QString kFileDialogSection = QStringLiteral("FileDialog");

// The widths that show what the columns of a file list hold: a name of
// some forty characters, a size, a type and a date with its time, each with
// room for the cell's margins and the sort mark.
struct FileColumns {
    int name, size, type, date;
};

// All widths are in pixels of the given font. With an average character of 7 and a height of 16
// the pad is 2 * 7 + 16 = 30, the name column 280 and the type column 12 * 7 + 30 = 114. Size and
// date are measured on long samples; the date has two digits in day, month, hour and minute, so
// that real dates fit in the user's locale.
FileColumns fileColumnsFor(const QFontMetrics& fm)
{
    const int pad = 2 * fm.averageCharWidth() + fm.height();
    const QString date =
        QLocale::system().toString(QDateTime(QDate(2024, 12, 28), QTime(23, 58, 59)), QLocale::ShortFormat);
    return {40 * fm.averageCharWidth(), fm.horizontalAdvance(QStringLiteral("1023.9 KiB")) + pad,
            12 * fm.averageCharWidth() + pad, fm.horizontalAdvance(date) + pad};
}

// The list of files of a file dialog made of Qt's own widgets; none for a
// dialog of the platform's.
QTreeView* fileList(const QFileDialog& dlg) { return dlg.findChild<QTreeView*>(); }

// Nearest integer, halves to the even neighbour.

QString dialogCaption(DlgType type)
{
    // Custom has no caption of its own and leaves the switch, taking the application's display
    // name.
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

// One row ties a request bit to Qt's button and to the result. messageBox() reads the table both
// ways: from bits to buttons before the box is shown, and from the clicked button to the result
// after it.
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
    // The sample has 52 letters, and the division drops the fraction: 375 pixels give a width of
    // 7.
    w = fm.horizontalAdvance(sample) / 52;
    h = fm.height();
}

// The controls are placed by hand from top to bottom, each from the bottom of the one above, so
// the order of the steps matters. Widths scale with the font: for w = 7 the left margin is 14, the
// list 287 wide and the dialog 315.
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
    // Wrapping has to be on before heightForWidth() is asked below, or a long prompt would get the
    // height of a single line.
    label_->setWordWrap(true);
    const int oneLine = label_->fontMetrics().horizontalAdvance(prompt);
    // A short prompt gets a label of its own width, a long one wraps at the list's width. The
    // lower bounds here and in the height keep an empty prompt from giving a label of no size.
    const int labelWidth = std::max(1, std::min(oneLine, maxLabelWidth));
    const int labelHeight = std::max(label_->heightForWidth(labelWidth), label_->fontMetrics().height());
    label_->setGeometry(left, roundEven(8.0 * h / 8), labelWidth, labelHeight);

    combo_->setEditable(false);
    combo_->addItems(items);
    combo_->setCurrentIndex(items.isEmpty() ? -1 : 0);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap: a label
    // at 10 with height 20 has bottom 29, so the list starts at 35.
    combo_->setGeometry(left, label_->geometry().bottom() + 1 + 5, maxLabelWidth, combo_->sizeHint().height());

    const int buttonTop = combo_->geometry().bottom() + 1 + 10;
    const int buttonWidth = roundEven(60.0 * w / 5);
    const int buttonHeight = roundEven(20.0 * h / 10);
    ok_->setGeometry(left, buttonTop, buttonWidth, buttonHeight);
    ok_->setDefault(true);
    cancel_->setGeometry(roundEven(58.0 * w / 4), buttonTop, buttonWidth, buttonHeight);
    // The result is set before accept(), because accept() ends in done(), which leaves it alone
    // only for an accepted dialog.
    connect(ok_, &QPushButton::clicked, this, [this] {
        result_ = ModalResult::Yes;
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The height follows from the button row, so the size can be fixed only after everything is
    // placed.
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
    // The list keeps its current entry when the dialog is cancelled, so the result has to be asked
    // first. After OK on an empty list the index is -1 as well.
    if (result_ == ModalResult::Cancel)
        return -1;
    return combo_->currentIndex();
}

// ---- QtUiServices ----

QWidget* QtUiServices::dialogParent() const
{
    const auto onTop = [](const QWidget* w) {
        return w && w->isVisible() && w->isWindow() && (w->windowFlags() & Qt::WindowStaysOnTopHint);
    };
    // The active window may itself be a dialog that stays on top. The search below passes over
    // dialogs, so one that is not active is never chosen as owner.
    if (QWidget* active = QApplication::activeWindow(); onTop(active))
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (onTop(w) && !qobject_cast<QDialog*>(w))
            return w;
    return parent_;
}

ModalResult QtUiServices::messageBox(const QString& msg, DlgType type, Buttons buttons)
{
    // A long list (what a save could not keep, one line an object) would
    // reach past the screen: its head is shown, the whole behind Details.
    constexpr int kShownLines = 15;
    const QStringList lines = msg.split(QLatin1Char('\n'));
    // The margin of five avoids folding away just a few lines: 20 lines are shown whole, while 21
    // give the first 15 and a note of 6 more.
    const bool folded = lines.size() > kShownLines + 5;
    const QString shown = folded ? lines.mid(0, kShownLines).join(QLatin1Char('\n')) +
                                       QStringLiteral("\n... and %1 more lines (Show Details)").arg(lines.size() - kShownLines)
                                 : msg;
    QMessageBox box(dialogIcon(type), dialogCaption(type), shown, QMessageBox::NoButton, dialogParent());
    if (folded)
        box.setDetailedText(msg);
    QAbstractButton* allButton = nullptr;
    for (const ButtonMap& m : buttonMap)
        if (buttons & m.button)
            box.addButton(m.qt);
    if (buttons & mbAll)
        allButton = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
    // mbDefaultNo is a wish, not a button; it counts only when No is among the buttons shown.
    if ((buttons & mbDefaultNo) && (buttons & mbNo))
        box.setDefaultButton(QMessageBox::No);
    // A request that names no known button still gets OK, so the user has a way to answer.
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The All button is known only by its pointer, as Qt has no standard value for it; it must be
    // tested before the table is searched.
    if (clicked && clicked == allButton)
        return ModalResult::All;
    const QMessageBox::StandardButton sb = box.standardButton(clicked);
    // No row holds Qt's NoButton, so a box left without a standard button being clicked falls
    // through to Cancel.
    for (const ButtonMap& m : buttonMap)
        if (m.qt == sb)
            return m.result;
    return ModalResult::Cancel;
}

int QtUiServices::chooseFromList(const QString& caption, const QString& prompt, const QStringList& items,
                                 ModalResult& result)
{
    ChoiceDialog dlg(caption, prompt, items, dialogParent());
    dlg.exec();
    // Both answers are read while the dialog still exists. An index of -1 alone does not mean
    // cancelled, since OK on an empty list gives it too; the result tells them apart.
    result = dlg.modalResult();
    return dlg.chosenIndex();
}

bool QtUiServices::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(dialogParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    // Only OK changes the caller's value, and an emptied field confirmed with OK counts as an
    // answer.
    if (ok)
        value = text;
    return ok;
}

// For example "Decks (*.dat)|*.dat;*.lis|All files|*.*" becomes "Decks (*.dat *.lis);;All files
// (*)". Patterns already in the description are cut off first, so that they do not appear twice.
QString QtUiServices::toQtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // The parts go in pairs of description and patterns; a last part without a partner, as after a
    // closing '|', is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        desc.remove(trailingPatterns);
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // As a wildcard "*.*" asks for a dot in the name, while "*" also takes files without
            // an extension.
            patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        out << desc.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

void QtUiServices::setStateFile(const QString& path)
{
    // The path is kept even when nothing can be read from it, so that a later change of size can
    // still be written there.
    stateFile_ = path;
    TRorazodINI state;
    if (path.isEmpty() || !state.Load(path))
        return;
    // A missing entry reads as an empty string, which fails the conversion, so both numbers must
    // be present for the stored size to count.
    bool wOk = false, hOk = false;
    const int w = state.ReadString(kFileDialogSection, QStringLiteral("Width"), QString()).toInt(&wOk);
    const int h = state.ReadString(kFileDialogSection, QStringLiteral("Height"), QString()).toInt(&hOk);
    // A size no screen could show is a damaged file: the default is used.
    if (wOk && hOk && w > 0 && h > 0 && w <= 32767 && h <= 32767)
        fileDialogSize_ = QSize(w, h);
}

QSize QtUiServices::fileDialogSize(const QFileDialog& dlg) const
{
    if (fileDialogSize_.isValid())
        return fileDialogSize_;
    // A platform dialog has no Qt list to measure, so the dialog's own font stands in.
    const QTreeView* list = fileList(dlg);
    const QFontMetrics fm(list ? list->font() : dlg.font());
    const FileColumns c = fileColumnsFor(fm);
    // The list of places beside the files takes about a fifth of the width.
    const int files = c.name + c.size + c.type + c.date + dlg.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The files get four fifths of the width: 800 pixels of columns make 1000, plus two text
    // heights. The screen limit is applied last, so it wins over the dialog's own size hint.
    QSize size = QSize(files * 5 / 4 + 2 * fm.height(), 30 * fm.height()).expandedTo(dlg.sizeHint());
    if (const QScreen* screen = dlg.screen() ? dlg.screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return size;
}

QString QtUiServices::runFileDialog(QFileDialog& dlg)
{
    // The list's own column widths cut the dates and sizes short; the name
    // column takes what the others leave, so a wider dialog shows longer
    // names.
    if (QTreeView* list = fileList(dlg); list && list->header()->count() >= 4) {
        const FileColumns c = fileColumnsFor(list->fontMetrics());
        QHeaderView* header = list->header();
        // By default the last column would stretch as well; with that off, the name column alone
        // takes up the spare width.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->resizeSection(1, c.size);
        header->resizeSection(2, c.type);
        header->resizeSection(3, c.date);
    }
    const QSize opened = fileDialogSize(dlg);
    dlg.resize(opened);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    // Only a size the user gave is kept: the default follows the font.
    const QSize left = dlg.size();
    // The size is kept after Cancel too, since resizing is a choice apart from the file.
    if (left != opened) {
        fileDialogSize_ = left;
        if (!stateFile_.isEmpty()) {
            TRorazodINI state;
            // The file is read again before writing, so that its other entries are still there
            // when it is saved. A failed read is no obstacle: on a first run there is no file yet.
            state.Load(stateFile_);
            state.WriteString(kFileDialogSection, QStringLiteral("Width"), QString::number(left.width()));
            state.WriteString(kFileDialogSection, QStringLiteral("Height"), QString::number(left.height()));
            // The size is a convenience: when it cannot be kept the next run
            // starts from the default, which is no reason to trouble the user.
            try {
                // The folder may not exist yet, so it is made before the save.
                QDir().mkpath(QFileInfo(stateFile_).absolutePath());
                state.Save(stateFile_);
            } catch (const std::exception&) {
            }
        }
    }
    // value(0) gives an empty string for an empty selection, so the caller sees the same answer as
    // for Cancel.
    return accepted ? dlg.selectedFiles().value(0) : QString();
}

QString QtUiServices::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dlg(dialogParent(), caption, folder, toQtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets only a file that is there be accepted; saveFileName() uses AnyFile so that
    // a new name can be typed.
    dlg.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dlg);
}

QString QtUiServices::saveFileName(const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dlg(dialogParent(), caption, folder, toQtFilter(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    return runFileDialog(dlg);
}

QString QtUiServices::chooseFolder(const QString& caption, const QString& folder)
{
    QFileDialog dlg(dialogParent(), caption, folder);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dlg);
}

// Qt keeps override cursors on a stack, so each call with true needs one with false; after two
// calls with true a single false leaves the wait cursor showing.
void QtUiServices::setBusyCursor(bool on)
{
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace rz
