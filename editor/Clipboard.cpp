/*
 * Carries circuit parts between a document and the system clipboard. Copying writes the selection
 * as a project stream, wraps it as one archive entry and stores the archive image under the
 * circuit format; inserting reverses those steps and picks a reader by the version word in the
 * stream. Pasting is the insertion followed by an undo entry, which is filed from the selection,
 * so the inserted parts must be selected by then.
 */
#include "editor/Clipboard.h"
#include "services/StreamBuffer.h"

#include "services/MsgBoxes.h"
#include "editor/CircuitDocument.h"
#include "editor/OldProject.h"
#include "editor/UndoRedo.h"
#include "services/StreamReader.h"
#include "model/ComponentLibrary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>

namespace rz {

namespace {

constexpr int kStreamHead = 6;  // "ZEBP" and the version word
const QString kClipLabel = QStringLiteral("Clipboard");

// Null when the application object is not a QGuiApplication, as in a console run; the callers test
// for it before they touch the clipboard.
QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

void StreamToClipboard(const QString& format, const QByteArray& bytes)
{
    QClipboard* cb = Clipboard();
    if (!cb)
        return;
    // Not deleted here, because setMimeData takes ownership of the object.
    auto* data = new QMimeData;
    data->setData(format, bytes);
    cb->setMimeData(data);
}

QByteArray ClipboardToStream(const QString& format)
{
    QClipboard* cb = Clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    return data && data->hasFormat(format) ? data->data(format) : QByteArray();
}

bool ClipboardHasFormat(const QString& format)
{
    QClipboard* cb = Clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    return data && data->hasFormat(format);
}

bool PutSelectionOnClipboard(CircuitDocument& doc)
{
    if (doc.SelectList.Count() == 0 || !Clipboard())
        return false;
    TStreamBuffer out;
    doc.WriteProjectStream(out, true);
    const QByteArray stream = out.Take();
    auto zip = ZipArchive::createEmpty(kClipboardEntryName, kClipLabel);
    zip->setData(zip->add(kClipboardEntryName.toLatin1()), stream);
    StreamToClipboard(kCircuitMime, zip->image());
    return true;
}

bool InsertFromClipboard(CircuitDocument& doc, bool keepNames)
{
    if (!ClipboardHasFormat(kCircuitMime))
        return false;
    const QByteArray image = ClipboardToStream(kCircuitMime);
    bool ok = false;
    try {
        // Clipboard bytes come from outside: the archive reader checks sizes
        // and CRCs, and the insertion reads into a scratch list first.
        auto zip = ZipArchive::loadFromImage(image, kClipboardEntryName, kClipLabel);
        QByteArray stream = zip->count() > 0 ? zip->data(0) : QByteArray();
        if (stream.size() >= kStreamHead) {
            // The word is stored low byte first: bytes 0x00 and 0x05 at offsets 4 and 5 give
            // 0x0500, which is 1280, the last version sent to the old reader. The length test
            // above keeps both offsets inside the stream.
            const uint16_t version = uint16_t(uint8_t(stream[4]) | (uint8_t(stream[5]) << 8));
            // The selection goes only once the archive is known to be good,
            // so a clipboard that cannot be read changes nothing.
            if (version <= 1280) {
                ok = ReadOldProjectStream(doc, stream, false, keepNames, nullptr);
            } else {
                // Unselecting can ask the user about overlapping parts; a No ends the insertion
                // quietly, without the error message below.
                if (!doc.UnselectAll())
                    return false;
                TStreamReader in(stream);
                ok = doc.ReadProjectStream(in, false, keepNames);
            }
        }
    } catch (const std::exception&) {
        ok = false;
    }
    doc.UpdateAllComponents();
    if (!ok)
        ShowError(doc.Ui(), QStringLiteral("Error pasting from clipboard."));
    return ok;
}

bool PasteFromClipboard(CircuitDocument& doc, TUndoRedo& undo, bool keepNames)
{
    if (!InsertFromClipboard(doc, keepNames))
        return false;
    undo.RecordAndCommit(ukInsert, &doc.SelectList, nullptr);
    doc.SetModified(true);
    return true;
}

} // namespace rz
