// A picture file opened in the picture dialog: either the view shows a
// picture of one of the four kinds afterwards, or the reader said why it
// could not and the view is as it was.
#include "dialogs/objects/PictDataLogic.h"
#include "services/ScriptedUiServices.h"
#include "tests/fuzz/MemoryFile.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_pictfile {

namespace {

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
    static fuzz::MemoryFile file;
    file.set(data, size);
    rz::ScriptedUiServices ui;
    rz::PictDataFormLogic logic(ui);
    const bool read = logic.LoadFile(QString::fromStdString(file.path()));
    if (read) {
        Require(logic.ViewVisible && logic.View.hasGraphic(), "a read picture is shown");
        Require(int(logic.View.kind) >= 0 && int(logic.View.kind) <= 3, "a picture of a known kind");
        Require(ui.messages().isEmpty(), "no message for a read picture");
    } else {
        Require(!logic.ViewVisible && !logic.View.hasGraphic(), "a refused file leaves the view");
        Require(ui.messages().size() == 1, "a refused file is named once");
    }
    return 0;
}

} // namespace fuzz_pictfile
