#pragma once
// The help book's window: the contents tree, the index and the full-text
// search on the left, the page on the right, with Back, Forward and the
// front page. One window serves the whole program; it is shown again at
// each topic asked for.
#include <QMainWindow>
#include <QSize>
#include <QTextBrowser>
#include <QUrl>

class QHelpSearchEngine;
class QLineEdit;
class QTabWidget;

namespace rz {

class HelpBook;

// Shows the book's pages: its links and pictures are read from the book.
class HelpPageView : public QTextBrowser {
public:
    HelpPageView(const HelpBook& book, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const HelpBook& book_;
};

class HelpBookWindow : public QMainWindow {
public:
    // `book` must be open and outlive the window.
    explicit HelpBookWindow(HelpBook& book, QWidget* parent = nullptr);

    // Shows the window at the topic (raised and active). Over a modal
    // dialog the window is modal too, so that it can be used and closed
    // before the dialog goes on.
    void showTopic(const QUrl& url);
    // The contents tab and the front page.
    void showContents();
    // The search tab, filled with the words and searched (as typed there).
    void search(const QString& words);

    HelpPageView* page() const { return page_; }
    QHelpSearchEngine* searchEngine() const;
    QTabWidget* tabs() const { return tabs_; }
    QLineEdit* indexFilter() const { return indexFilter_; }

private:
    // Sized and placed wholly on the screen of the window that asked.
    void fitOnScreen();
    void present();
    void open(const QUrl& url, const QString& highlight = QString());
    // The page scrolled to the url's anchor, once the window is laid out.
    void landOn(const QUrl& url);

    HelpBook& book_;
    HelpPageView* page_;
    QTabWidget* tabs_;
    QLineEdit* indexFilter_;
    QString lastSearch_;
    // The frame the window manager last gave the window.
    QSize frameExtra_{16, 48};
};

} // namespace rz
