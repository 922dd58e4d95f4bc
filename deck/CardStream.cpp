/*
 * Encodes text in code page 1252 and puts it on the device, with WriteBytes as the one step that
 * touches it. SwitchVintage sends its card through WriteLine before it records the new state, so a
 * failed write leaves NowHighPr as it was.
 */
#include "deck/CardStream.h"

#include "common/Cp1252.h"

namespace rz {

void TCardStream::Write(const QString& text)
{
    if (text.isEmpty())
        return;
    // The whole text is converted before a byte goes out, so a character the code page lacks
    // leaves the stream unchanged.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        unsigned char b = 0;
        if (!common::unicodeToCp1252(c.unicode(), b))
            throw EDeckError(("The character '" + QString(c) + "' cannot be written to the deck").toStdString());
        bytes.push_back(static_cast<char>(b));
    }
    WriteBytes(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TCardStream::WriteBytes(const char* data, qint64 size)
{
    if (size > 0 && device_.write(data, size) != size)
        throw EDeckError(("Writing the deck failed: " + device_.errorString()).toStdString());
}

void TCardStream::WriteLine(const QString& text)
{
    Write(text + QStringLiteral("\r\n"));
}

void TCardStream::SwitchVintage(bool high)
{
    if (high == NowHighPr)
        return;
    WriteLine(high ? QStringLiteral("$VINTAGE,1") : QStringLiteral("$VINTAGE,0"));
    NowHighPr = high;
}

void TCardStream::SwitchVintage(bool high, const QString& card)
{
    if (high == NowHighPr)
        return;
    WriteLine(card);
    NowHighPr = high;
}

} // namespace rz
