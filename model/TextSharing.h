#pragma once
// Equal texts of the components one read brings in, handed out as one
// shared copy instead of a copy each.
#include "model/SharedText.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>
#include <cstdint>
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
    // Every text handed out, in one table looked up by bytes: the 8-bit
    // bytes of a stored text, the stored bytes of a standard component's
    // support name (whose text is bared of folder and extension), a text's
    // UTF-16 units, a byte string's bytes. The table keeps the values alone
    // and compares the bytes with them (a support name keeps its stored
    // bytes): a read of a large circuit meets tens of thousands of texts,
    // and keys of their own would leave holes all over the heap the circuit
    // is read into.
    enum class Kind : char { Stored, BareName, Text, Bytes };
    struct Entry {
        Kind kind = Kind::Stored;
        TSharedText text;
        QByteArray bytes;  // a byte string's value, a support name's stored bytes
    };
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t entry = 0;  // 1 + the entry's index; 0: free
    };
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;  // open addressed, at most half full
    // The index of the entry of these bytes, made empty (with `made` set)
    // when there is none.
    std::size_t find(Kind kind, std::string_view bytes, bool& made);
    bool matches(const Entry& e, Kind kind, std::string_view bytes) const;
    void grow();
};

} // namespace rz
