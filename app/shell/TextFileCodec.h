#pragma once
// Text files as the text editor and the import read them: UTF-8 when the
// bytes are valid UTF-8, else the 8-bit text of the original platform
// (Windows-1252). A text is written back in the form it was read, through a
// temporary file, so a failed write leaves the old file whole.
#include <QString>

namespace rz {

enum class TextFileForm { Utf8, Cp1252 };

struct LoadedText {
    QString Text;
    TextFileForm Form = TextFileForm::Utf8;
    // Lines ended in CR LF (the first line break decides).
    bool Crlf = false;
};

// The text of the bytes and the form they were in.
LoadedText DecodeTextBytes(const QByteArray& bytes);
// With `crlf`, each line feed is written as CR LF (one already after a CR
// stays one).
QByteArray EncodeText(const QString& text, TextFileForm form, bool crlf = false);

// False when the file cannot be read.
bool LoadTextFile(const QString& fileName, LoadedText& out);
// False, with the reason in `error`, when the file cannot be written.
bool SaveTextFile(const QString& fileName, const QString& text, TextFileForm form, QString& error,
                  bool crlf = false);

} // namespace rz
