/*
 * Turns the bytes of a text file into a QString and back, remembering encoding and line ending so
 * that a saved text can keep both. LoadTextFile and SaveTextFile only add the file access around
 * DecodeTextBytes and EncodeText.
 */
#include "app/shell/TextFileCodec.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"

#include <QFile>
#include <QStringDecoder>

#include <exception>

namespace rz {

LoadedText DecodeTextBytes(const QByteArray& bytes)
{
    LoadedText out;
    // Without a line feed, or with one as the very first byte, there is no byte before it to look
    // at and Crlf stays false.
    const qsizetype lf = bytes.indexOf('\n');
    out.Crlf = lf > 0 && bytes[lf - 1] == '\r';
    // Stateless makes a multi-byte sequence cut off at the end of the bytes count as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stored as a QString because decode converts lazily: hasError means something only once the
    // conversion has run.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        out.Text = std::move(text);
        out.Form = TextFileForm::Utf8;
        return out;
    }
    const std::u16string wide = common::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size())));
    out.Text = QString::fromStdU16String(wide);
    out.Form = TextFileForm::Cp1252;
    return out;
}

QByteArray EncodeText(const QString& text, TextFileForm form, bool crlf)
{
    QString lines = text;
    if (crlf) {
        // Existing pairs are reduced first, or "a\r\n" would become "a\r\r\n".
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    if (form == TextFileForm::Utf8)
        return lines.toUtf8();
    const std::string bytes = common::utf16ToCp1252(lines.toStdU16String());
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool LoadTextFile(const QString& fileName, LoadedText& out)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    out = DecodeTextBytes(f.readAll());
    return true;
}

bool SaveTextFile(const QString& fileName, const QString& text, TextFileForm form, QString& error, bool crlf)
{
    const QByteArray bytes = EncodeText(text, form, crlf);
    try {
        common::writeFileAtomically(fileName.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}

} // namespace rz
