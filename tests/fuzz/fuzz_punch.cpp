// Punch files of line/cable models: the kind reader over the input, the
// library text of what it recognised, and the PI averaging over the same
// text. Every input is recognised or refused; nothing else may happen.
#include "linecable/engine/Punch.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    int phases = 0, sections = 0, kind = 0;
    double length = 0;
    bool lengthParam = false;
    rz::DiagType modes;
    if (rz::ReadPunchText(text, phases, sections, modes, length, lengthParam, kind))
        (void)rz::LibraryText(text, phases, modes, lengthParam, kind, sections);
    QByteArray out;
    rz::ReblockPiPunch(text, size % 2 == 0, phases, out);
    return 0;
}
