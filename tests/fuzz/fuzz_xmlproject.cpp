// XML project files: what reads must write and read again.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "tests/fuzz/FuzzCircuit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Reads the input into one document, writes it out and aborts unless a fresh document accepts the
// result; the contents of the two are not compared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openSmallLibrary();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    rz::ScriptedUiServices ui;
    rz::CircuitDocument doc(ui);
    if (!doc.ReadXmlProjectText(bytes, QStringLiteral("fuzz.xml"), true))
        return 0;
    const QByteArray written = doc.XmlProjectText(false);
    rz::CircuitDocument again(ui);
    if (!again.ReadXmlProjectText(written, QStringLiteral("again.xml"), true)) {
        std::fprintf(stderr, "the written XML project does not read again\n");
        std::abort();
    }
    // Input that was accepted above is read once more with the last flag false; the result is
    // ignored, so a crash or an escaping exception is what would show.
    rz::CircuitDocument host(ui);
    host.ReadXmlProjectText(bytes, QStringLiteral("fuzz.xml"), false);
    return 0;
}
