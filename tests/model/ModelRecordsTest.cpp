/*
 * Checks the small value holders that the object records are built from: an owning list, a compact
 * vector, a text shared between copies and a value that defaults to the number zero. What they
 * have in common is value behaviour: a copy can be changed without touching its source, even where
 * storage is shared. Most tests therefore take a copy, change one side and look at both.
 */
#include "model/Basics.h"
#include "model/Objects.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace model_records_test {

using namespace rz;

// The texts a list holds, in order.
std::vector<std::string> texts(const TOwningList<TNode>& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.GetItem(i)->DeckName.toStdString());
    return out;
}

// Builds a list with one node for each name, in the order given. The node is moved into the list,
// which holds it from then on.
TOwningList<TNode> nodes(std::initializer_list<const char*> names)
{
    TOwningList<TNode> list;
    for (const char* n : names) {
        TNode node;
        node.DeckName = QString::fromLatin1(n);
        list.Add(std::move(node));
    }
    return list;
}

TEST(OwningList, GrowsShrinksRemovesAndCopiesByValue)
{
    using V = std::vector<std::string>;
    // Each row runs one operation on a fresh list of A, B and C and gives the names expected
    // afterwards. Growing adds blank nodes, a negative size acts like 0, and removing outside the
    // list changes nothing. Assigning a list to itself must keep the contents, which would be lost
    // if the old nodes were cleared before copying.
    const struct {
        const char* what;
        void (*op)(TOwningList<TNode>&);
        V want;
    } rows[] = {
        {"grow", [](TOwningList<TNode>& l) { l.Resize(5); }, {"A", "B", "C", "", ""}},
        {"shrink", [](TOwningList<TNode>& l) { l.Resize(1); }, {"A"}},
        {"to nothing", [](TOwningList<TNode>& l) { l.Resize(0); }, {}},
        {"negative", [](TOwningList<TNode>& l) { l.Resize(-2); }, {}},
        {"remove first", [](TOwningList<TNode>& l) { l.RemoveAt(0); }, {"B", "C"}},
        {"remove middle", [](TOwningList<TNode>& l) { l.RemoveAt(1); }, {"A", "C"}},
        {"remove last", [](TOwningList<TNode>& l) { l.RemoveAt(2); }, {"A", "B"}},
        {"remove outside", [](TOwningList<TNode>& l) { l.RemoveAt(3); l.RemoveAt(-1); }, {"A", "B", "C"}},
        {"add", [](TOwningList<TNode>& l) { l.Add(std::make_unique<TNode>()); }, {"A", "B", "C", ""}},
        {"clear", [](TOwningList<TNode>& l) { l.Clear(); }, {}},
        {"assign itself", [](TOwningList<TNode>& l) { l.AssignFrom(l); }, {"A", "B", "C"}},
        {"assign other", [](TOwningList<TNode>& l) { l.AssignFrom(nodes({"X"})); }, {"X"}},
    };
    for (const auto& r : rows) {
        TOwningList<TNode> list = nodes({"A", "B", "C"});
        // Taken before the operation, so that a copy sharing nodes with the list would show the
        // change too.
        const TOwningList<TNode> before = list;
        r.op(list);
        EXPECT_EQ(texts(list), r.want) << r.what;
        EXPECT_EQ(list.IsEmpty(), r.want.empty()) << r.what;
        // One past the end gives a null pointer, also when the list is empty, so a caller can test
        // the result instead of the index.
        EXPECT_EQ(list.GetItem(list.Count()), nullptr) << r.what;
        // A copy taken before is a list of its own.
        EXPECT_EQ(texts(before), (V{"A", "B", "C"})) << r.what;
    }
    TOwningList<TNode> moved = nodes({"A"});
    TOwningList<TNode> target = std::move(moved);
    EXPECT_EQ(texts(target), V{"A"});
    // Assigning to a list that already holds A replaces its contents; nothing is appended.
    target = nodes({"B", "C"});
    EXPECT_EQ(texts(target), (V{"B", "C"}));
}

TEST(TightVector, AssignResizeAndCopies)
{
    TTightVector<TValue> v;
    EXPECT_TRUE(v.empty());
    // An empty vector must still give a valid empty range, so that loops over it do nothing.
    EXPECT_EQ(v.begin(), v.end());
    v.assign(3, TValue::Number(2.5));
    ASSERT_EQ(v.size(), 3u);
    for (const TValue& x : v)
        EXPECT_EQ(x.Text, "2.5");
    TTightVector<TValue> copy = v;
    v[1].Text = QStringLiteral("x");
    // Resizing from 3 to 4 keeps the changed middle element and adds a blank one at the end. The
    // copy made earlier keeps its 3 elements and the old text.
    v.resize(4);
    EXPECT_EQ(v[1].Text, "x");
    EXPECT_TRUE(v[3].Text.isEmpty());
    EXPECT_EQ(copy[1].Text, "2.5");
    EXPECT_EQ(copy.size(), 3u);
    v.assign(0, TValue{});
    EXPECT_TRUE(v.empty());
}

TEST(SharedText, CopiesShareUntilOneIsReplaced)
{
    TSharedText a = QStringLiteral("Ohm");
    // Copying a text takes no second string: both holders refer to the same one until either gets
    // a different text.
    TSharedText b = a;
    EXPECT_TRUE(a.SharesWith(b));
    // An equal text leaves the shared copy alone.
    b = QStringLiteral("Ohm");
    EXPECT_TRUE(a.SharesWith(b));
    b = QStringLiteral("mH");
    EXPECT_FALSE(a.SharesWith(b));
    EXPECT_EQ(a.get(), "Ohm");
    EXPECT_EQ(b, QStringLiteral("mH"));
    // A text held once is replaced where it stands.
    const QString& held = b;
    b = QStringLiteral("uF");
    EXPECT_EQ(held, "uF");
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_TRUE(b.get().isEmpty());
    b = QString();
    EXPECT_FALSE(a.SharesWith(b));
    EXPECT_EQ(a.get(), "Ohm");
}

// True when a shared text can be compared with a T by ==. It turns a comparison that must not
// compile into a value the static_assert can test.
template <class T>
constexpr bool comparesWith = requires(const TSharedText& s, const T& t) { s == t; };

TEST(SharedText, ReadsAndComparesAsItsText)
{
    const TSharedText t = QStringLiteral("From");
    EXPECT_TRUE(t.get() == QLatin1String("From"));
    EXPECT_TRUE(QStringLiteral("From") == t);
    EXPECT_TRUE(t == TSharedText("From"));
    EXPECT_FALSE(t == TSharedText("To"));
    // A default holder and one made from a null string are both empty and compare equal.
    EXPECT_TRUE(TSharedText() == TSharedText(QString()));
    // A text of another kind is compared through get(): no holder is made
    // behind the comparison's back.
    static_assert(!comparesWith<const char*> && !comparesWith<QLatin1String> && comparesWith<TSharedText>);
}

TEST(ZeroDefaultValue, TheNumberZeroIsTheDefaultAndOthersAreKept)
{
    TZeroDefaultValue h;
    EXPECT_EQ(h.get(), TValue::Number(0));
    EXPECT_EQ(h.get().Text, "0");
    TValue named;
    named.Kind = TValue::vkVariable;
    named.Text = QStringLiteral("HIDE");
    // The copy is made while h holds the variable, and the later edit of h must not reach it.
    h = named;
    TZeroDefaultValue copy = h;
    EXPECT_EQ(copy.get().Text, "HIDE");
    // edit gives write access to the value in place; Settle is called once the change is complete,
    // before the value is read again.
    h.edit().Text = QStringLiteral("SHOW");
    h.Settle();
    EXPECT_EQ(h.get().Text, "SHOW");
    EXPECT_EQ(copy.get().Text, "HIDE");
    h = TValue::Number(0);
    EXPECT_EQ(h.get(), TValue::Number(0));
    EXPECT_FALSE(h == copy);
    // A value of another text or kind is not the default, even at zero.
    TValue blank;
    h = blank;
    EXPECT_EQ(h.get(), blank);
    EXPECT_NE(h.get(), TValue::Number(0));
}

} // namespace model_records_test
