// Clipboard text pasted into a component dialog: the data grid's "Paste
// sequence" and "Paste by name" and the characteristic's point paste. The
// data grid keeps its rows and names; the points are at most the lines.
#include "dialogs/compdata/CompDataLogic.h"
#include "services/ScriptedUiServices.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_comppaste {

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
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    rz::ScriptedUiServices ui;
    rz::CompDataFormLogic logic(ui);
    logic.DataRows = {{"R", "Ohm", "1"}, {"L", "mH", "2"}, {"C", "uF", "3"}};
    logic.DataGridVisible = true;
    logic.DataPasteSequenceClick(text);
    logic.DataPasteByNameClick(text);
    Require(logic.DataRows.size() == 3 && logic.DataRows[1].c0 == "L", "the data grid changed its rows");
    (void)rz::SplitPasteLine(text);

    rz::CharacteristicPage page;
    page.Paste(text);
    Require(page.PointCount() <= int(text.count(u'\n') + text.count(u'\r') + 1), "more points than lines");
    Require(page.GridVisible == (page.PointCount() > 0), "grid shown without points");
    (void)page.CopyText();
    return 0;
}

} // namespace fuzz_comppaste
