#pragma once
// Equal texts of the components one read brings in, handed out as one
// shared copy instead of a copy each.
#include "model/Objects.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rz {

class TRorazodComp;

class TTextSharing {
public:
    void Share(QString& text);
    void Share(QByteArray& bytes);
    void Share(TSharedText& text);
    // The texts of a component that other components repeat; its name is
    // its own and is left alone.
    void ShareComp(TRorazodComp& c);

    // The text of the stored 8-bit (Windows-1252) bytes `raw`, made the
    // first time they are met: a repeated text then costs a look-up, not a
    // conversion and a copy to be dropped again.
    TSharedText Stored(std::string_view raw);
    // A component's support name stored as `raw`; a standard component's
    // is bared of folder and extension (TRorazodComp::BareSupportName).
    TSharedText StoredSupportName(std::string_view raw, bool standard);
    // The texts of a component a stream read does not take through
    // Stored(): its caption, help and data string.
    void ShareUnstored(TRorazodComp& c);

private:
    // The stored texts, looked up by the bytes where they lie: a table of
    // one block, open addressed by the hash of the bytes, that holds the
    // texts alone and compares the bytes with them.
    struct StoredSlot {
        std::size_t hash = 0;
        TSharedText text;  // empty: a free slot
    };
    std::vector<StoredSlot> stored_;
    std::size_t storedCount_ = 0;
    void growStored();

    // Support names bared of folder and extension, by their stored bytes.
    struct BytesHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view b) const { return std::hash<std::string_view>()(b); }
    };
    using StoredTable = std::unordered_map<std::string, TSharedText, BytesHash, std::equal_to<>>;

    QSet<QString> texts_;
    QSet<QByteArray> bytes_;
    QHash<QString, TSharedText> shared_;
    StoredTable bareNames_;
};

} // namespace rz
