// Power-system text files read by the import: any bytes either read or fail
// with a message, and a failed read inserts nothing into the circuit.
#include "app/shell/TextFileCodec.h"
#include "editor/CircuitDocument.h"
#include "editor/commands/PowerSystemImport.h"
#include "services/ScriptedUiServices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Large networks only make the layout slow.
    if (size > 4096)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = rz::DecodeTextBytes(bytes).Text.split(QLatin1Char('\n'));
    rz::TPowerSystemImport import;
    bool read = true;
    try {
        import.Read(lines, {QLatin1Char(';'), QLatin1Char('"'), 1}, QPoint(500, 500));
    } catch (const rz::EImportError&) {
        read = false;
    }
    if (import.Busses.size() > 60)
        return 0;
    rz::ScriptedUiServices ui;
    rz::CircuitDocument doc(ui);
    QString error;
    const bool added = import.AddTo(doc, error);
    if (!read && (added || doc.RootList.Count() != 0)) {
        std::fprintf(stderr, "a failed read inserted objects\n");
        std::abort();
    }
    return 0;
}
