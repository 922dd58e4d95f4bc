#include "model/TextSharing.h"

#include "model/Basics.h"
#include "model/Components.h"
#include "services/StreamHelpers.h"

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
    if (const auto it = stored_.find(raw); it != stored_.end())
        return it->second;
    return stored_.emplace(std::string(raw), TSharedText(AnsiToText(raw))).first->second;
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
