/*
 * Opens a compiled Qt help book through a writable collection and serves topic addresses and page
 * bytes from it. open must succeed first: it registers the book and sets the engine and namespace
 * the lookups use. Until then the lookups return empty results.
 */
#include "app/help/gui/HelpBook.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpLink>

namespace rz {

namespace {
// What the collection remembers of the book it registered, so that a book
// rebuilt or moved beside the program is registered afresh.
QString stamp(const QFileInfo& f)
{
    // Joins path, size and modification time, so a change in any one gives a different stamp.
    return f.absoluteFilePath() + QLatin1Char('|') + QString::number(f.size()) + QLatin1Char('|') +
           QString::number(f.lastModified().toMSecsSinceEpoch());
}
constexpr char kStampKey[] = "rorazodBook";
} // namespace

HelpBook::HelpBook(QString book, QString collection) : book_(std::move(book)), collection_(std::move(collection)) {}

// Defined here, where QHelpEngine is complete, as unique_ptr needs to delete it.
HelpBook::~HelpBook() = default;

bool HelpBook::open()
{
    if (engine_)
        return true;
    const QFileInfo bookInfo(book_);
    if (!bookInfo.isFile() || !bookInfo.isReadable())
        return false;
    const QString ns = QHelpEngineCore::namespaceName(book_);
    if (ns.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(collection_).absolutePath());
    auto engine = std::make_unique<QHelpEngine>(collection_);
    // Registration and the stamp are written to the collection.
    engine->setReadOnly(false);
    if (!engine->setupData())
        return false;
    const QString want = stamp(bookInfo);
    // Registered under the same namespace but with another stamp, the book is dropped here and
    // registered again below.
    if (engine->registeredDocumentations().contains(ns) &&
        engine->customValue(QString::fromLatin1(kStampKey)).toString() != want)
        engine->unregisterDocumentation(ns);
    if (!engine->registeredDocumentations().contains(ns) && !engine->registerDocumentation(book_))
        return false;
    engine->setCustomValue(QString::fromLatin1(kStampKey), want);
    namespace_ = ns;
    engine_ = std::move(engine);
    return true;
}

QUrl HelpBook::topic(int context) const
{
    if (!engine_)
        return {};
    const QList<QHelpLink> links = engine_->documentsForIdentifier(contextId(context));
    return links.isEmpty() ? QUrl() : links.first().url;
}

QUrl HelpBook::frontPage() const
{
    if (!engine_)
        return {};
    return QUrl(QStringLiteral("qthelp://%1/doc/index.html").arg(namespace_));
}

QByteArray HelpBook::pageData(const QUrl& url) const
{
    if (!engine_)
        return {};
    QUrl page = url;
    // The fragment names a place within the page, not a separate file.
    page.setFragment(QString());
    return engine_->fileData(page);
}

} // namespace rz
