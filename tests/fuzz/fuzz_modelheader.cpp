// A model text's header and an engine listing read by the MODELS tools.
#include "dialogs/models/ModelReader.h"
#include "dialogs/models/ModelTester.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const rz::TModelReader reader;
    QStringList list;
    reader.ReadModHeader(text, list);
    for (rz::tSection s : {rz::tSection::INPUT, rz::tSection::OUTPUT, rz::tSection::DATAVAR, rz::tSection::VARIA})
        reader.GetSectionList(text, s, list);
    (void)reader.GetModelName(text);
    const QStringList lines = rz::ModelLines(text);
    bool inComment = false;
    for (const QString& l : lines)
        (void)reader.TrimLine(l, inComment);
    // The same bytes as a listing scanned against themselves as the model.
    (void)rz::ScanListing(lines, lines);
    const rz::TesterSetup setup = rz::PrepareTester(text);
    (void)rz::WriteDebugCase(text, setup);
    return 0;
}
