/*
 * Builds components inside a document, has the card writers turn them into text, and compares or
 * lints the result. A test sets up variables and components first, then either runs one writer
 * into memory or writes a whole deck to the temporary folder and reads it back. Both routes share
 * one document and one TZodFile, so state set by earlier calls carries over to later ones.
 */
#include "tests/deck/CardDeckFixture.h"

#include <QBuffer>
#include <QDate>

#include <gtest/gtest.h>

#include <cstdlib>

namespace rz::test {

CardDeck::CardDeck()
{
    doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    doc.FileName = QStringLiteral("/projects/cards.qcp");
    // A fixed day keeps whatever is derived from Today the same on every run.
    zod.Today = [] { return QDate(2026, 3, 5); };
}

void CardDeck::setUp(TRorazodComp& c, int kind, const char* support, const std::vector<NodeSpec>& nodes,
                     const std::vector<std::string>& data)
{
    doc.RootList.AddObject(&c);
    c.Kind = uint8_t(kind);
    c.SupportName = QString::fromLatin1(support);
    c.SetNodeCount(int(nodes.size()));
    int n = 0;
    for (const NodeSpec& s : nodes) {
        // GetItem counts from 0, but n is already incremented when Kind is set below: the first
        // node is item 0 with Kind 1.
        TNode& node = *c.Nodes.GetItem(n++);
        node.Enabled = true;
        node.Kind = uint8_t(n);
        node.NumPhases = uint8_t(s.phases);
        node.DeckName = QString::fromLatin1(s.name);
        node.UserNamed = !node.DeckName.isEmpty();
        node.PhaseIndex = s.phases > 1 ? 1 : 0;
    }
    setData(c, data);
}

void CardDeck::setData(TRorazodComp& c, const std::vector<std::string>& data)
{
    c.SetDataCount(int(data.size()));
    for (int i = 1; i <= int(data.size()); ++i) {
        // Data items count from 1, the vector from 0. Variables are allowed on each item because
        // its text may be a name rather than a number.
        c.SetDataVarAllowed(i, true, 0);
        c.SetDataText(i, QString::fromStdString(data[size_t(i - 1)]));
    }
}

void CardDeck::setVariables(const QString& text)
{
    doc.Vars.SetText(text);
    doc.Vars.SetNumSim(1);
    doc.Vars.Evaluate(1, false, -1, -1);
}

std::string CardDeck::cardsOf(TRorazodComp& c, const Writer& write)
{
    zod.Header = doc.Header;
    zod.aUseParser = doc.Vars.UseParser();
    zod.Cmp = &c;
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    TCardStream out(bytes);
    write(zod, out);
    zod.Cmp = nullptr;
    return bytes.data().toStdString();
}

bool CardDeck::write() { return zod.WriteZodFile(QString::fromStdString(deckPath().string()), false, false, 0); }

std::string CardDeck::deckForGolden() const
{
    std::string text = deck();
    const std::string folder = dir.path().string() + "/";
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<DECKDIR>/");
    return text;
}

std::string CardDeck::error() const
{
    const auto q = ui.questions();
    return q.isEmpty() ? std::string() : q.back().text.toStdString();
}

std::vector<std::string> CardLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        // Without a final CR LF, end is npos and substr stops at the end of the text. "A\r\n\r\nB"
        // gives "A", "" and "B"; a closing CR LF adds no empty line.
        const size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
}

int RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* out)
{
    std::vector<std::string> argv{testsupport::python(),
                                  (testsupport::sourceDir() / "tests" / "tools" / tool).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runCommand(argv, out);
}

std::string LintDeck(const std::filesystem::path& deck)
{
    std::string out;
    const int rc = RunTool("card_lint.py", {deck.string()}, &out);
    // A failing run with no output still returns text, since an empty result means success.
    return rc == 0 ? std::string() : out.empty() ? "card_lint failed" : out;
}

void ExpectGoldenText(const std::string& text, const std::string& name)
{
    const auto golden = testsupport::sourceDir() / "tests" / "deck" / "golden" / name;
    // Any value of the variable, even an empty one, triggers the rewrite; the comparison then
    // reads the new file.
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(golden, text);
    EXPECT_EQ(text, testsupport::readFile(golden)) << name;
}

} // namespace rz::test
