// Project files as opened and inserted: the container, the project stream
// and its Variables part. What opens must save and open again.
#include "services/ScriptedUiServices.h"
#include "services/StreamReader.h"
#include "editor/CircuitDocument.h"
#include "tests/fuzz/FuzzCircuit.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::openSmallLibrary();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    rz::ScriptedUiServices ui;
    rz::CircuitDocument doc(ui);
    if (doc.ReadProjectImage(true, true, bytes, QStringLiteral("fuzz.qcp"))) {
        QByteArray stream;
        QBuffer out(&stream);
        out.open(QIODevice::WriteOnly);
        doc.WriteProjectStream(out, false);
        out.close();
        rz::CircuitDocument again(ui);
        rz::TStreamReader in(stream);
        try {
            again.ReadProjectStream(in, true, true);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the written project stream does not read again: %s\n", e.what());
            std::abort();
        }
    }
    // The same file inserted into a circuit of other units, every value rescaled.
    rz::CircuitDocument host(ui);
    host.Header.Xopt = 50;
    host.Header.Copt = 60;
    ui.queueResult(rz::ModalResult::YesToAll);
    host.ReadProjectImage(false, false, bytes, QStringLiteral("fuzz.qcp"));
    return 0;
}
