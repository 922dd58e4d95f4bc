// A help text read as rich text (from a support file or a file the help
// editor opens), written back and read again; and a model file's bytes
// through the model editor's colouring.
#include "dialogs/help/RichText.h"
#include "dialogs/models/ModelsStyler.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const rz::RichDocument doc = rz::ReadRichText(bytes);
    // What was read survives a write and a second read.
    const rz::RichDocument again = rz::ReadRichText(rz::WriteRichText(doc));
    QString first, second;
    for (const rz::RichParagraph& p : doc)
        first += p.PlainText() + QLatin1Char('\n');
    for (const rz::RichParagraph& p : again)
        second += p.PlainText() + QLatin1Char('\n');
    // Empty paragraphs at the end are not kept by a second read.
    while (first.endsWith(QLatin1Char('\n')))
        first.chop(1);
    while (second.endsWith(QLatin1Char('\n')))
        second.chop(1);
    if (first != second)
        std::abort();
    const rz::ModelsStyling s = rz::StyleModelsText(bytes);
    if (s.Styles.size() != size_t(size))
        std::abort();
    return 0;
}
