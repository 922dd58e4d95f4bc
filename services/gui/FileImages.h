#pragma once
// The small pictures of the main window's file-image list, which attached
// files show as their icon: one per family of file, chosen by extension.
#include <QImage>
#include <QString>

namespace rz {

inline constexpr int kFileImageCount = 10;
inline constexpr int kFileImageSize = 28;

// 0 no extension, 1 text, 2 engine files, 3 plot files, 4 PDF, 5 documents,
// 6 spreadsheets, 7 rich text, 8 web pages, 9 any other file. Outside that
// range: a null image.
QImage FileImage(int index);

// The image of an extension given with its dot (".txt"); any case. A ZIP
// archive takes image 0 and is marked on top by the caller.
int FileImageIndexOfExtension(const QString& ext);

} // namespace rz
