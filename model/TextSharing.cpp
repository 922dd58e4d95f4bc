#include "model/TextSharing.h"

#include "model/Basics.h"
#include "model/Components.h"
#include "services/StreamHelpers.h"
#include "common/Cp1252.h"

namespace rz {

namespace {

template <typename T>
void shareIn(QSet<T>& seen, T& value)
{
    if (value.isEmpty())
        return;
    const auto it = seen.constFind(value);
    if (it != seen.cend())
        value = *it;
    else
        seen.insert(value);
}

// Whether `text` is what the stored bytes read as (see AnsiToText).
bool readsAs(std::string_view raw, const QString& text)
{
    if (text.size() != qsizetype(raw.size()))
        return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        const char16_t u = b < 0x80 || b > 0x9F ? char16_t(b) : static_cast<char16_t>(common::cp1252ToUnicode(b));
        if (*t++ != u)
            return false;
    }
    return true;
}

} // namespace

void TTextSharing::Share(QString& text) { shareIn(texts_, text); }
void TTextSharing::Share(QByteArray& bytes) { shareIn(bytes_, bytes); }

void TTextSharing::Share(TSharedText& text)
{
    if (text.isEmpty())
        return;
    const auto it = shared_.constFind(text.get());
    if (it == shared_.cend())
        shared_.insert(text.get(), text);
    else if (!text.SharesWith(*it))
        text = *it;
}

TSharedText TTextSharing::Stored(std::string_view raw)
{
    if (raw.empty())
        return {};
    if (2 * (storedCount_ + 1) > stored_.size())
        growStored();
    const std::size_t hash = std::hash<std::string_view>()(raw);
    const std::size_t mask = stored_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        StoredSlot& slot = stored_[i];
        if (slot.text.isEmpty()) {
            slot.hash = hash;
            slot.text = AnsiToText(raw);
            ++storedCount_;
            return slot.text;
        }
        if (slot.hash == hash && readsAs(raw, slot.text))
            return slot.text;
    }
}

void TTextSharing::growStored()
{
    std::vector<StoredSlot> old = std::move(stored_);
    stored_ = std::vector<StoredSlot>(old.empty() ? 1024 : 2 * old.size());
    const std::size_t mask = stored_.size() - 1;
    for (StoredSlot& slot : old) {
        if (slot.text.isEmpty())
            continue;
        std::size_t i = slot.hash & mask;
        while (!stored_[i].text.isEmpty())
            i = (i + 1) & mask;
        stored_[i] = std::move(slot);
    }
}

TSharedText TTextSharing::StoredSupportName(std::string_view raw, bool standard)
{
    if (!standard)
        return Stored(raw);
    if (raw.empty())
        return {};
    if (const auto it = bareNames_.find(raw); it != bareNames_.end())
        return it->second;
    TSharedText name = TRorazodComp::BareSupportName(AnsiToText(raw));
    Share(name);
    return bareNames_.emplace(std::string(raw), std::move(name)).first->second;
}

void TTextSharing::ShareUnstored(TRorazodComp& c)
{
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
