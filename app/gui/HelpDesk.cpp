/*
 * Opens the help book on demand and routes F1 to it. The HelpDesk methods first pass through
 * ready(), which opens the book and creates its window once, then choose the page. HelpKeyFilter
 * walks from the focused widget up to its window in search of a context number and hands the
 * result to UiServices::showHelp.
 */
#include "app/gui/HelpDesk.h"

#include "app/help/gui/HelpBook.h"
#include "app/help/gui/HelpBookWindow.h"
#include "services/gui/HelpContext.h"
#include "services/MsgBoxes.h"
#include "services/UiServices.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace rz {

HelpDesk::HelpDesk(UiServices& ui, QString book, QString collection)
    : ui_(ui), book_(std::make_unique<HelpBook>(std::move(book), std::move(collection)))
{
}

// Defined here, where HelpBook and HelpBookWindow are complete types, as unique_ptr needs to
// delete them.
HelpDesk::~HelpDesk() = default;

const QString& HelpDesk::bookFile() const { return book_->bookFile(); }

bool HelpDesk::ready()
{
    if (!book_->open()) {
        ShowInformation2(ui_, QStringLiteral("Unable to find the %1 file.").arg(QDir::toNativeSeparators(bookFile())),
                         QStringLiteral("Make sure the file exists or reinstall it from the distribution disk."));
        return false;
    }
    // The window refers to *book_. It is declared after book_ in the class and is therefore
    // destroyed first.
    if (!window_)
        window_ = std::make_unique<HelpBookWindow>(*book_);
    return true;
}

void HelpDesk::ShowTopic(int context)
{
    if (!ready())
        return;
    // Zero and negative numbers are not looked up; they take the same path as an unknown topic.
    const QUrl url = context > 0 ? book_->topic(context) : QUrl();
    if (url.isEmpty())
        window_->showContents();
    else
        window_->showTopic(url);
}

void HelpDesk::ShowContents()
{
    if (ready())
        window_->showContents();
}

void HelpDesk::ShowFrontPage()
{
    if (ready())
        window_->showTopic(book_->frontPage());
}

namespace {

// The page a tab bar or a stack of pages shows: its tab was just clicked, so
// the focus sits on the bar, outside the page whose number F1 should find.
QWidget* currentPage(QWidget* w)
{
    if (auto* bar = qobject_cast<QTabBar*>(w))
        if (auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget()))
            return tabs->currentWidget();
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
        return tabs->currentWidget();
    if (auto* stack = qobject_cast<QStackedWidget*>(w))
        return stack->currentWidget();
    return nullptr;
}

} // namespace

// At each level Extra is asked first, then the widget's own number, then the page it currently
// shows. With the focus on a tab bar, the visible page's number is thus found before the dialog's.
int HelpKeyFilter::ContextFor(QWidget* focus) const
{
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (Extra) {
            if (const int n = Extra(w); n > 0)
                return n;
        }
        if (const int n = HelpContextOf(*w); n > 0)
            return n;
        if (QWidget* page = currentPage(w))
            if (const int n = HelpContextOf(*page); n > 0)
                return n;
        // Checked last, so the window's own number still counts, but a dialog does not go on to
        // its parent window.
        if (w->isWindow())
            break;
    }
    return 0;
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored; Shift+F1 and other combinations pass through.
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    ui_.showHelp(ContextFor(widget));
    // Consumes the key; otherwise an unaccepted F1 would travel on to the parent widgets and could
    // ask again.
    return true;
}

} // namespace rz
