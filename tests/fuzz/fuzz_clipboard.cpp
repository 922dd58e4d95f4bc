// Clipboard contents under the program's own format, pasted into a circuit
// that has a selection: a paste that fails leaves the circuit, the selection
// and the history as they were; one that succeeds leaves the pasted objects
// selected and files one Insert entry.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "editor/Clipboard.h"
#include "model/decorations/Text.h"
#include "tests/fuzz/FuzzCircuit.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz_clipboard {

namespace {

QByteArray StreamOf(rz::CircuitDocument& doc)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    doc.WriteProjectStream(out, false);
    return bytes;
}

void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<QGuiApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_clipboard";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    fuzz::openSmallLibrary();
    rz::StreamToClipboard(rz::kCircuitMime, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    rz::ScriptedUiServices ui;
    rz::CircuitDocument doc(ui);
    auto* kept = new rz::TRorazodText(doc.ActiveList);
    kept->Text = QStringLiteral("kept");
    kept->Position = QPoint(10, 10);
    doc.ActiveList->AddObject(kept);
    doc.SelectList.Add(kept);
    const QByteArray before = StreamOf(doc);
    if (doc.PasteClipboard(false)) {
        Require(doc.SelectList.Count() == doc.ActiveList->Count() - 1, "the pasted objects are not the selection");
        Require(doc.UndoRedo->UndoCaption() == QStringLiteral("Undo Insert"), "no Insert entry");
        doc.Undo();
        doc.SelectList.Clear();
        Require(doc.ActiveList->Count() == 1, "undo of the paste left objects behind");
    } else {
        Require(StreamOf(doc) == before, "a failed paste changed the circuit");
        Require(doc.SelectList.Count() == 1 && !doc.UndoRedo->CanUndo(), "a failed paste changed the selection");
    }
    return 0;
}

} // namespace fuzz_clipboard
