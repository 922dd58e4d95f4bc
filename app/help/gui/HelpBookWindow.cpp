#include "app/help/gui/HelpBookWindow.h"

#include "app/help/gui/HelpBook.h"

#include <QAction>
#include <QApplication>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace rz {

HelpPageView::HelpPageView(const HelpBook& book, QWidget* parent) : QTextBrowser(parent), book_(book)
{
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

QVariant HelpPageView::loadResource(int type, const QUrl& name)
{
    if (name.scheme() == QLatin1String("qthelp"))
        return book_.pageData(name);
    return QTextBrowser::loadResource(type, name);
}

HelpBookWindow::HelpBookWindow(HelpBook& book, QWidget* parent) : QMainWindow(parent), book_(book)
{
    setObjectName(QStringLiteral("HelpBookWindow"));
    setWindowTitle(QStringLiteral("Rorazod Help"));
    QHelpEngine* engine = book_.engine();

    page_ = new HelpPageView(book_, this);
    page_->setObjectName(QStringLiteral("HelpPage"));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("HelpTabs"));
    QHelpContentWidget* contents = engine->contentWidget();
    tabs_->addTab(contents, QStringLiteral("&Contents"));
    connect(engine->contentModel(), &QHelpContentModel::contentsCreated, contents, [contents] { contents->expandToDepth(0); });

    auto* indexPage = new QWidget(tabs_);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(new QLabel(QStringLiteral("&Look for:"), indexPage));
    indexFilter_ = new QLineEdit(indexPage);
    indexFilter_->setObjectName(QStringLiteral("IndexFilter"));
    qobject_cast<QLabel*>(indexLayout->itemAt(0)->widget())->setBuddy(indexFilter_);
    indexLayout->addWidget(indexFilter_);
    QHelpIndexWidget* index = engine->indexWidget();
    indexLayout->addWidget(index);
    tabs_->addTab(indexPage, QStringLiteral("&Index"));
    connect(indexFilter_, &QLineEdit::textChanged, index, [index](const QString& t) { index->filterIndices(t); });
    connect(indexFilter_, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { open(link.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, this, [this](const QList<QHelpLink>& links, const QString&) {
        if (!links.isEmpty())
            open(links.first().url);
    });

    QHelpSearchEngine* searchEngine = engine->searchEngine();
    auto* searchPage = new QWidget(tabs_);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(searchEngine->queryWidget());
    searchLayout->addWidget(searchEngine->resultWidget(), 1);
    tabs_->addTab(searchPage, QStringLiteral("&Search"));
    connect(searchEngine->queryWidget(), &QHelpSearchQueryWidget::search, this, [this, searchEngine] {
        lastSearch_ = searchEngine->queryWidget()->searchInput();
        searchEngine->search(lastSearch_);
    });
    connect(searchEngine->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
            [this](const QUrl& url) { open(url, lastSearch_); });
    connect(contents, &QHelpContentWidget::linkActivated, this, [this](const QUrl& url) { open(url); });
    // The index of the words is made in the background the first time the
    // book is opened (and again when it changes).
    searchEngine->scheduleIndexDocumentation();

    auto* split = new QSplitter(this);
    split->addWidget(tabs_);
    split->addWidget(page_);
    split->setStretchFactor(1, 3);
    setCentralWidget(split);

    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setObjectName(QStringLiteral("HelpNavigation"));
    bar->setMovable(false);
    QAction* back = bar->addAction(QStringLiteral("&Back"), page_, &QTextBrowser::backward);
    back->setShortcut(QKeySequence::Back);
    QAction* forward = bar->addAction(QStringLiteral("&Forward"), page_, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence::Forward);
    bar->addAction(QStringLiteral("&Front page"), this, [this] { open(book_.frontPage()); });
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(page_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(page_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(page_, &QTextBrowser::sourceChanged, this, [this, contents](const QUrl& url) {
        const QModelIndex at = contents->indexOf(url);
        if (at.isValid())
            contents->setCurrentIndex(at);
    });

    resize(980, 680);
    // Escape closes the book, as it closes the program's other windows.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void HelpBookWindow::fitOnScreen()
{
    // On the screen of the window that asked, wholly inside what that
    // screen offers (no part under a panel or past an edge).
    const QWidget* asking = QApplication::activeWindow();
    QScreen* screen = asking && asking != this ? asking->screen() : this->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // Before the manager has framed the window its frame is unknown: the
    // last one seen is reserved (else a generous one), or the title bar
    // would come to lie past the screen's edge.
    QSize frameExtra = frameGeometry().size() - size();
    if (frameExtra.width() <= 0 && frameExtra.height() <= 0)
        frameExtra = frameExtra_;
    else
        frameExtra_ = frameExtra;
    const QSize most = room.size() - frameExtra;
    if (width() > most.width() || height() > most.height())
        resize(size().boundedTo(most));
    QRect frame(frameGeometry().topLeft(), size() + frameExtra);
    if (isVisible() && room.contains(frame))
        return;
    if (!isVisible())
        frame.moveCenter(asking && asking != this ? asking->frameGeometry().center() : room.center());
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

QHelpSearchEngine* HelpBookWindow::searchEngine() const { return book_.engine()->searchEngine(); }

void HelpBookWindow::open(const QUrl& url, const QString& highlight)
{
    if (url.isEmpty())
        return;
    page_->setSource(url);
    if (highlight.isEmpty())
        return;
    // The first place the searched words stand on the page, selected.
    for (const QString& word : highlight.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString w = word;
        w.remove(QLatin1Char('"'));
        w.remove(QLatin1Char('*'));
        if (w.isEmpty())
            continue;
        page_->moveCursor(QTextCursor::Start);
        if (page_->find(w))
            break;
    }
}

void HelpBookWindow::present()
{
    // A window shown beside an application-modal dialog could not take
    // input; made modal itself it can, and the dialog waits for it.
    const bool overModal = QApplication::activeModalWidget() && QApplication::activeModalWidget() != this;
    const Qt::WindowModality want = overModal ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != want) {
        const bool wasVisible = isVisible();
        if (wasVisible)
            hide();
        setWindowModality(want);
    }
    // Beside a window kept above the others (the Optimizer, the map) the
    // book would open behind it: it is kept above as well while one shows.
    bool onTop = false;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            onTop = true;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    fitOnScreen();
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Once framed, the window is held on the screen with its real frame,
    // and the page, laid out anew at the size the manager gave, is brought
    // back to the anchor asked for.
    QTimer::singleShot(500, this, [this] {
        if (!isVisible())
            return;
        fitOnScreen();
        if (page_->source().hasFragment())
            page_->scrollToAnchor(page_->source().fragment());
    });
}

void HelpBookWindow::showTopic(const QUrl& url)
{
    open(url);
    present();
    landOn(url);
}

void HelpBookWindow::landOn(const QUrl& url)
{
    if (!url.hasFragment())
        return;
    // The page is laid out to the window's width once the window shows and
    // its manager has sized it: the anchor is sought then, and again after.
    const QString anchor = url.fragment();
    page_->scrollToAnchor(anchor);
    QTimer::singleShot(0, page_, [page = page_, anchor] { page->scrollToAnchor(anchor); });
}

void HelpBookWindow::showContents()
{
    tabs_->setCurrentIndex(0);
    open(book_.frontPage());
    present();
}

void HelpBookWindow::search(const QString& words)
{
    tabs_->setCurrentIndex(2);
    QHelpSearchEngine* searchEngine = book_.engine()->searchEngine();
    searchEngine->queryWidget()->setSearchInput(words);
    lastSearch_ = words;
    searchEngine->search(words);
    present();
}

} // namespace rz
