#pragma once
// File names given on the command line. The file system knows a file by the
// bytes of its name, which need not be UTF-8 (a name written in another
// 8-bit encoding): the commands open files by those bytes as given, and show
// the name decoded as UTF-8 where it is, else through the program's 8-bit
// table.
#include "common/Cp1252.h"

#include <QString>
#include <QStringDecoder>

#include <filesystem>
#include <string_view>

namespace rz {

inline std::filesystem::path ArgumentPath(const char* arg)
{
    return std::filesystem::path(std::string(arg));
}

// True when the bytes are UTF-8, so that Qt's own file functions reach the
// same file through the decoded name.
inline bool ArgumentIsUtf8(const char* arg)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArrayView(arg));
    return !decoder.hasError();
}

inline QString ArgumentText(const char* arg)
{
    if (ArgumentIsUtf8(arg))
        return QString::fromUtf8(arg);
    return QString::fromStdU16String(common::cp1252ToUtf16(std::string_view(arg)));
}

} // namespace rz
