#pragma once
// A file attached to the circuit: the whole file kept compressed inside the
// project, shown as a small icon chosen by its extension.
#include "model/decorations/Pict.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace rz {

// The icon of an attached file by its extension (with its dot, any case;
// empty for none), which the drawing side makes.
using FileIconMaker = std::function<rz::Picture(const QString& extension)>;
// The icons' width and height.
inline constexpr int kFileIconSize = 28;

class TRorazodFile : public TRorazodPict {
public:
    explicit TRorazodFile(TRorazodCustomList* ownerList) : TRorazodPict(ObjClass::File, ownerList) {}

    QString FileName;
    int32_t SizeKB = 0;
    // The zlib stream of the file, one character per byte through the
    // Windows-1252 table.
    QString Content;

    // Throws EModelError when the file cannot be read; the object is then
    // unchanged.
    void ImportFile(const QString& name, const FileIconMaker& icons);
    // Throws EModelError when the content is damaged or the file cannot be
    // written; an existing file is then left as it was.
    void ExportFile(const QString& name) const;
    // The file's bytes, and the same as 8-bit text.
    QByteArray GetBytes() const;
    QString GetContent() const;
    void SetBytes(const QByteArray& bytes);
    // Redraws the icon when the extension changes or there is none yet.
    void SetFileName(const QString& name, const FileIconMaker& icons);

    // The extension with its dot, or empty; folders are not looked into.
    static QString ExtensionOf(const QString& name);

    void Assign(const TRorazodObject& source, bool deep = false) override;
    int HandleCount() const override { return 0; }
    Rect GetHandleRect(int) const override { return {}; }
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
};

class TRorazodObjectList;

// The content (GetContent) of the first shown attached file of the circuit,
// in the circuit's ordered walk, whose file name without folder is `name`
// without regard to case; false when none matches. A damaged content
// throws EModelError.
bool FindAttachedFileContent(TRorazodObjectList& root, const QString& name, QString& content);

// Zlib stream bytes and the text units they are kept as, both ways.
QString ZlibBytesToText(const QByteArray& bytes);
QByteArray TextToZlibBytes(const QString& text);

} // namespace rz
