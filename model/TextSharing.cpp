/*
 * Replaces equal texts by one shared value, so that a text repeated among many components is held
 * once. A sharing call hands find() a kind and the text's bytes; find() probes the hash slots and
 * gives the index of an entry, either one filled earlier or a new empty one with `made` set, which
 * the caller then fills. Entries are only ever added, so an index stays good, while a reference to
 * an entry may not outlast the next find(). ShareComp and ShareUnstored apply this to a
 * component's texts.
 */
#include "model/TextSharing.h"

#include "model/Basics.h"
#include "model/Components.h"
#include "services/StreamHelpers.h"
#include "common/Cp1252.h"

namespace rz {

namespace {

std::string_view unitsOf(const QString& text)
{
    // The view points into the text's own UTF-16 units, two bytes each, so it must not outlive the
    // text or a change to it.
    return {reinterpret_cast<const char*>(text.utf16()), std::size_t(text.size()) * 2};
}

std::string_view bytesOf(const QByteArray& b) { return {b.constData(), std::size_t(b.size())}; }

// Whether `text` is what the stored bytes read as (see AnsiToText).
bool readsAs(std::string_view raw, const QString& text)
{
    // A stored byte reads as exactly one UTF-16 unit, so different lengths cannot match.
    if (text.size() != qsizetype(raw.size()))
        return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table: 0xE9 is U+00E9 as it stands, but 0x80 is U+20AC.
        const char16_t u = b < 0x80 || b > 0x9F ? char16_t(b) : static_cast<char16_t>(common::cp1252ToUnicode(b));
        if (*t++ != u)
            return false;
    }
    return true;
}

} // namespace

bool TTextSharing::matches(const Entry& e, Kind kind, std::string_view bytes) const
{
    if (e.kind != kind)
        return false;
    switch (kind) {
    case Kind::Stored: return readsAs(bytes, e.text.get());
    case Kind::Text: return unitsOf(e.text.get()) == bytes;
    // A bare name's text no longer tells its stored bytes, so the bytes kept beside it are
    // compared.
    case Kind::BareName:
    case Kind::Bytes: return bytesOf(e.bytes) == bytes;
    }
    return false;
}

std::size_t TTextSharing::find(Kind kind, std::string_view bytes, bool& made)
{
    // Growing first keeps at least half the slots free, so the probe below must meet a free one:
    // with 1024 slots and 512 entries, 2 * 513 exceeds 1024 and the table doubles.
    if (2 * (entries_.size() + 1) > slots_.size())
        grow();
    const std::size_t hash = std::hash<std::string_view>()(bytes) ^ std::size_t(kind);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        // No slot is ever emptied, so a free one on the probe's way proves the bytes new.
        if (slot.entry == 0) {
            entries_.push_back(Entry{kind, {}, {}});
            slot = Slot{hash, std::uint32_t(entries_.size())};
            made = true;
            return entries_.size() - 1;
        }
        if (slot.hash == hash && matches(entries_[slot.entry - 1], kind, bytes)) {
            made = false;
            return slot.entry - 1;
        }
    }
}

void TTextSharing::grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(old.empty() ? 1024 : 2 * old.size());
    const std::size_t mask = slots_.size() - 1;
    // The kept hashes place the slots anew without reading a text; entries stay where they are,
    // and being all different they need no comparison.
    for (const Slot& slot : old) {
        if (slot.entry == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].entry != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void TTextSharing::Share(QString& text)
{
    if (text.isEmpty())
        return;
    bool made = false;
    Entry& e = entries_[find(Kind::Text, unitsOf(text), made)];
    if (made)
        e.text = text;
    else
        text = e.text.get();
}

void TTextSharing::Share(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    bool made = false;
    Entry& e = entries_[find(Kind::Bytes, bytesOf(bytes), made)];
    if (made)
        e.bytes = bytes;
    else
        bytes = e.bytes;
}

void TTextSharing::Share(TSharedText& text)
{
    if (text.isEmpty())
        return;
    bool made = false;
    // The same kind as for a QString, so equal texts of either type meet in one entry.
    Entry& e = entries_[find(Kind::Text, unitsOf(text.get()), made)];
    if (made)
        e.text = text;
    else if (!text.SharesWith(e.text))
        text = e.text;
}

TSharedText TTextSharing::Stored(std::string_view raw)
{
    if (raw.empty())
        return {};
    bool made = false;
    Entry& e = entries_[find(Kind::Stored, raw, made)];
    if (made)
        e.text = AnsiToText(raw);
    return e.text;
}

TSharedText TTextSharing::StoredSupportName(std::string_view raw, bool standard)
{
    if (!standard)
        return Stored(raw);
    if (raw.empty())
        return {};
    bool made = false;
    const std::size_t at = find(Kind::BareName, raw, made);
    if (made) {
        // Copied, since `raw` belongs to the caller and later look-ups compare with these bytes.
        entries_[at].bytes = QByteArray(raw.data(), qsizetype(raw.size()));
        TSharedText name = TRorazodComp::BareSupportName(AnsiToText(raw));
        // Sharing the name may move the entries: the index holds.
        Share(name);
        entries_[at].text = name;
    }
    return entries_[at].text;
}

void TTextSharing::ShareUnstored(TRorazodComp& c)
{
    // The support name, comment and table texts, which ShareComp covers too, are left out here.
    Share(c.Caption);
    if (!c.Help.isEmpty())
        Share(c.Help.edit());
    if (!c.DataString.isEmpty())
        Share(c.DataString.edit());
}

void TTextSharing::ShareComp(TRorazodComp& c)
{
    Share(c.SupportName);
    Share(c.Caption);
    if (!c.Comment.isEmpty())
        Share(c.Comment.edit());
    if (!c.Help.isEmpty())
        Share(c.Help.edit());
    if (!c.DataString.isEmpty())
        Share(c.DataString.edit());
    for (int i = 0; i < c.DataCount(); ++i) {
        TData& d = *c.Data.GetItem(i);
        Share(d.Name);
        Share(d.Unit);
        Share(d.Value.Text);
    }
    for (int i = 0; i < c.NodeCount(); ++i) {
        TNode& n = *c.Nodes.GetItem(i);
        Share(n.DeckName);
        Share(n.Name);
    }
    for (TValue& v : c.Nonlin.Values)
        Share(v.Text);
}

} // namespace rz
