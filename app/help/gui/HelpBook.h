#pragma once
// The program's help book: the Qt help file built from app/help/book, opened
// through a help collection of the user's own (the search index is written
// there, so the book itself may stay read-only beside the program). A topic
// is found by help context number through the identifiers the book's table
// gives its keywords.
#include <QString>
#include <QUrl>

#include <memory>

class QHelpEngine;

namespace rz {

class HelpBook {
public:
    // `book`: the .qch file; `collection`: the .qhc file to keep the user's
    // registration and search index in (made, with its folder, on first use).
    HelpBook(QString book, QString collection);
    ~HelpBook();
    HelpBook(const HelpBook&) = delete;
    HelpBook& operator=(const HelpBook&) = delete;

    // Opens the book once; false when it is missing or unreadable (nothing
    // is kept open then, and the next call tries again).
    bool open();
    bool isOpen() const { return engine_ != nullptr; }
    const QString& bookFile() const { return book_; }

    // The topic of a help context number, or an empty URL when the book has
    // none. Needs an open book.
    QUrl topic(int context) const;
    // The front page: the first page of the contents.
    QUrl frontPage() const;
    // The page's bytes as the book holds them (empty when there is no such page).
    QByteArray pageData(const QUrl& url) const;

    QHelpEngine* engine() const { return engine_.get(); }

    // The identifier that the book's table gives help context n.
    static QString contextId(int n) { return QStringLiteral("context-%1").arg(n); }

private:
    QString book_, collection_, namespace_;
    std::unique_ptr<QHelpEngine> engine_;
};

} // namespace rz
