// PI-line data files as the line dialog's import reads them: the first six
// bytes choose the layout, the delimiter or field width, gutter, header,
// phase count, first field and factor; the rest is the file.
#include "dialogs/network/LinePIImport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    rz::PIImportSettings s;
    s.layout = rz::PIImportSettings::Layout(data[0] % 3);
    s.delimiter = rz::PIImportSettings::Delimiter(data[1] % 5);
    s.widthText = QString::number(int(data[1] / 5) - 2);
    s.gutter = data[2] % 8;
    s.header = data[3] % 4;
    s.phases = data[4] % 27;
    s.fromCol = data[5] % 5;
    s.multiply = data[5] & 0x80 ? QStringLiteral("1000") : QStringLiteral("x");
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));
    try {
        const rz::Matrix m = rz::ImportPIMatrix(rz::ImportLines(text), s);
        (void)rz::LowerTriangleTexts(m);
    } catch (const rz::EPIImportError&) {
    }
    return 0;
}
