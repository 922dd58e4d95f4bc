#pragma once
// One support file in memory: the definition of a component kind with its
// flags, data and node tables, help text, dialog page titles and icon. Support
// files live on disk or in the component library archive; both hold the same
// bytes. The current layout is read and written byte for byte; the older
// layouts (major versions 2 to 5) are read only.
#include "model/Icon.h"
#include "model/RangeEnds.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rz {

class TRorazodObject;

class UiServices;

// A length byte and up to 12 8-bit characters. The bytes after the text are
// kept as stored, so a file read and written again keeps them too.
struct ShortName12 {
    std::array<uint8_t, 13> raw{};
    QString text() const;
    void setText(const QString& s);  // cut to 12 characters, rest zeroed
    bool operator==(const ShortName12&) const = default;
};

struct SUPData {
    static constexpr int kSize = 61;
    ShortName12 Name;
    uint8_t Param = 0;
    double Default = 0;
    double Min = 0;
    double Max = 0;  // equal limits mean no range check
    ShortName12 Units;
    uint8_t Digits = 0;
    uint8_t DigitsHigh = 0;
    int8_t Page = 0;  // 0 data grid, > 0 data page, < 0 handled by the dialog
    std::array<uint8_t, 7> Reserved{};  // byte 0: the range's open ends

    uint8_t Ends() const { return Reserved[0] & kOpenEnds; }
    void SetEnds(uint8_t ends) { Reserved[0] = uint8_t((Reserved[0] & ~kOpenEnds) | (ends & kOpenEnds)); }

    static SUPData FromBytes(const uint8_t* b);
    void ToBytes(uint8_t* b) const;
};

struct SUPNode {
    static constexpr int kSize = 32;
    ShortName12 Name;
    uint8_t Kind = 0;
    uint8_t Pos = 0;  // 1..12 into NodePositions, 0 placed freely
    uint8_t NumPhases = 0;
    int32_t PosX = 0;
    int32_t PosY = 0;  // positive downwards
    uint8_t Internal = 0;
    std::array<uint8_t, 7> Reserved{};

    static SUPNode FromBytes(const uint8_t* b);
    void ToBytes(uint8_t* b) const;
};

class TTemplate {
public:
    static constexpr uint16_t kCurrentVersion = 0x0700;

    TTemplate();
    // Creates and loads; the template is returned whether or not loading worked.
    static std::unique_ptr<TTemplate> CreateFromFile(UiServices& ui, const QString& fileName, bool fromLibrary,
                                                     bool& success);

    TRorazodImage Image;
    std::vector<SUPData> Data;
    std::vector<SUPNode> Nodes;
    std::array<char, 4> Magic{{'Z', 'E', 'B', 'S'}};
    uint16_t Version = kCurrentVersion;
    uint8_t Kind = 0;
    uint8_t Standard = 0;
    uint8_t OutputEnable = 0;
    uint8_t HighPrecision = 0;
    uint8_t Nonlinear = 0;
    uint8_t MultiPhase = 0;
    QByteArray Help;   // 8-bit text, lines ended by CR LF
    QString PageTexts;
    // The library member a copy saved under another name came from (bare,
    // upper case); empty for a member under its own name and for files of
    // no such origin. A copy is the member it came from: its cards and its
    // model are that member's.
    QString Origin;

    int DataCount() const { return int(Data.size()); }
    int NodeCount() const { return int(Nodes.size()); }
    void SetDataCount(int n);
    void SetNodeCount(int n);
    SUPData GetData(int i) const;  // 1-based; all zero outside the table
    SUPNode GetNode(int i) const;
    void SetData(int i, const SUPData& d);  // i < 1 ignored; beyond the count grows the table
    void SetNode(int i, const SUPNode& n);

    void Assign(const TTemplate& source, bool withImage);

    // The major version of an image: byte 5 after the magic "ZEBS", else 0.
    static int SupportFileVersion(const QByteArray& bytes);
    // Parses a whole support-file image of any readable layout; on failure
    // why (when given) says what is wrong.
    bool ReadFromData(const QByteArray& bytes, QString* why = nullptr);
    // The image in the current layout.
    QByteArray SaveToData() const;

    bool LoadFromFile(UiServices& ui, const QString& fileName, bool fromLibrary);
    // False when the file (or the library) could not be written; why, when
    // given, then says what the system answered.
    bool SaveToFile(const QString& fileName, bool toLibrary, QString* why = nullptr) const;

    void PlaceNodes();
    void MakeDefaultIcon(bool placeNodes);

    // Fills the template from a drawn component (kind, flags, icon holder,
    // data and node tables, help); anything but a component leaves it as it is.
    void AssignFromComp(const TRorazodObject* object);

    // Before a Save As under `newName`: a template that came from a library
    // member keeps that member as its origin.
    void KeepOriginBeforeRename(const QString& oldName, const QString& newName);

private:
    // Each throws EStreamError saying what is wrong.
    void readCurrent(const QByteArray& bytes);
    void readV2(const QByteArray& bytes);
    void readV3(const QByteArray& bytes);
    void readV4(const QByteArray& bytes);
    void readV5(const QByteArray& bytes);
};

// The mark before a copy's origin at the end of a support file.
inline constexpr char kOriginMark[4] = {'O', 'R', 'I', 'G'};
// A member name a copy's origin may hold: the letters, digits and
// underscores of the library's names, at most 15 of them (as the component
// record keeps it).
inline constexpr int kMaxOriginLength = 15;
bool IsMemberOriginName(const QString& name);

// The value of the 6-byte real of the oldest support-file layout.
double Real48ToDouble(const uint8_t* b);

// Finds a support file on disk: under its own name, else by its bare name
// (folders split on '\' and '/') in its own folder, the current folder, the
// program folder and the other folders given, letter case ignored. Returns
// the full path, or an empty text.
QString LocateSupportFile(const QString& fileName, const QString& progDir, const QStringList& pathFolders);

} // namespace rz
