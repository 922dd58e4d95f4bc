#pragma once
// Free helpers many parts of the program share: quoting and searching 8-bit
// texts, cutting long deck lines, telling automatic node names from the
// user's, bit and buffer tests, rich text to plain text, and folder and file
// tests. None of them reports to the user; failures come back as results.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace rz {

// ---- Texts (8-bit texts are std::string holding Windows-1252 bytes) ----

// S in double quotes, inner quotes doubled, when S holds a blank; else S.
std::string QuoteIfBlank(std::string_view s);

// 1-based position of the last occurrence of sub in s, 0 when none. Without
// caseSensitive the letters A-Z compare equal to a-z.
int LastPos(std::string_view sub, std::string_view s, bool caseSensitive);

// Cuts every line whose code part (before the first "--") is longer than
// width once, after the last blank, '*', '+', '-' or '/' within the width.
// Lines are joined with '\n', each followed by one.
std::string SplitLongLines(std::string_view text, int width);

// False for the names the node compiler makes ("X0001", "XX0012..."), true for
// every other name.
bool IsUserNodeName(std::string_view name);

// The whole text as a signed 32-bit decimal integer (optional sign), else
// def; an empty text, blanks or anything after the digits give def.
int StrToIntDefault(std::string_view text, int def);
int StrToIntDefault(QStringView text, int def);

// The plain text of a rich-text document; a text that is not rich text comes
// back as it is. Paragraph and line breaks become '\n'.
QString RtfToPlainText(std::string_view rtf);

// The file name without its folder ('\' or '/') and without its last
// extension: "C:\a.b\c.d.e" gives "c.d".
std::string ExtractBaseName(std::string_view fileName);

// Bit n - 1 of bits, n counted from 1 and taken modulo 32.
bool BitIsSet(int n, uint32_t bits);

// True when the buffers differ in any of their first count bytes; false for
// count <= 0.
bool BuffersDiffer(const void* a, const void* b, int count);

// ---- Folders and files ----

// A path from a file or a setting, where '\' and '/' both separate folders.
std::filesystem::path PathFromFileName(std::string_view name);

// True only for an existing folder (a plain file of that name gives false).
bool FolderExists(const std::filesystem::path& path);

// Whether a file can be made and removed in folder; false for an empty name.
bool FolderWritable(const std::filesystem::path& folder);

// Makes the folder and any missing parents. False for an empty path or one
// ending in any of " * / : < > ? \ |, and when a folder cannot be made.
bool CreateFolderPath(std::string_view path);

// Finds fileName as given, else its bare name in the current folder, then in
// progDir, then in the folders of searchPath (':'-separated, as PATH). On
// success fileName becomes the full path found; on failure it is unchanged.
bool LocateFile(std::string& fileName, const std::filesystem::path& progDir, std::string_view searchPath);

// Deletes the files of folder whose names match the wildcard mask ('*', '?',
// letter case ignored). Folders and read-only files stay; failures are
// ignored. Only entries directly in folder are touched.
void DeleteFilesByMask(const std::filesystem::path& folder, std::string_view mask);

// True for an existing file with data. An empty file gives false and is
// deleted; a file that cannot be opened gives false and is left alone.
bool FileHasData(const std::filesystem::path& fileName);

// Wildcard match of a file name ('*' any run, '?' one character), letter case
// of A-Z ignored; "*.*" matches every name.
bool MatchesMask(std::string_view name, std::string_view mask);

} // namespace rz
