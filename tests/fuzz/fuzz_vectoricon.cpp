// Vector icon elements from outside: the clipboard's element bytes (first
// byte even) and icon text files (first byte odd). A paste that fails
// leaves the icon and its selection as they were; what is pasted copies
// and pastes again; an imported text exports and imports to the same text.
#include "dialogs/icons/VectorIconEditor.h"
#include "dialogs/icons/VectorIconProperties.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_vectoricon {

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
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if ((data[0] & 1) == 0) {
        rz::VectorIconEditor ed;
        auto kept = std::make_unique<rz::TIconShape>();
        kept->Points = {QPoint(0, 0), QPoint(1, 1)};
        rz::TIconElement* k = kept.get();
        ed.elements().Add(std::move(kept));
        ed.select(k, false);
        if (!ed.paste(bytes)) {
            Require(ed.elements().Count() == 1 && ed.selection().size() == 1, "a failed paste changed the icon");
            return 0;
        }
        const int pasted = ed.elements().Count() - 1;
        Require(int(ed.selection().size()) == pasted, "the pasted elements are not the selection");
        const QByteArray again = ed.copySelection();
        if (pasted > 0) {
            Require(ed.paste(again), "pasted elements do not paste again");
            Require(ed.elements().Count() == 1 + 2 * pasted, "a second paste gave another count");
        }
        return 0;
    }
    rz::TRorazodIcon icon(true);
    if (!rz::VectorIconFromText(bytes, icon))
        return 0;
    const QByteArray text = rz::VectorIconToText(icon);
    rz::TRorazodIcon back(true);
    Require(rz::VectorIconFromText(text, back), "an exported icon text does not import");
    Require(rz::VectorIconToText(back) == text, "an icon text changes on a second import");
    return 0;
}

} // namespace fuzz_vectoricon
