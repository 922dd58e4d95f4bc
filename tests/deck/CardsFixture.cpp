/*
 * Sets up components with ready-made node names and catches the deck cards written for them, in
 * memory or in a scratch folder. setUp fills a component that has been put into the document's
 * object list. A test then either calls Prepare and runs one writer into a CardStreams, or calls
 * WriteDeck for the whole document. Finished decks go to Python scripts run as separate processes,
 * whose text or JSON output the helpers turn into values that a test can compare.
 */
#include "tests/deck/CardsFixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace rz::test {

CardStreams::CardStreams(bool high)
{
    for (size_t i = 0; i < out_.size(); ++i) {
        // The stream is built on the open buffer, so the buffer comes first. buffers_ is also
        // declared before out_, so the streams are destroyed before the buffers they refer to.
        buffers_[i] = std::make_unique<QBuffer>();
        buffers_[i]->open(QIODevice::WriteOnly);
        out_[i] = std::make_unique<TCardStream>(*buffers_[i]);
        out_[i]->NowHighPr = high;
    }
}

QStringList CardStreams::Lines(size_t i) const
{
    QString text = QString::fromLatin1(buffers_[i]->data());
    // Without this chop, "A\r\nB\r\n" would split into three entries, the last one empty. A stream
    // holding a single blank line reads as no lines at all.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
}

CardBench::CardBench()
{
    doc.Settings.ResultDir = QString::fromStdString(dir.path().string()) + "/";
    doc.FileName = QStringLiteral("/projects/cards.qcp");
    doc.Header.IntegerDT = false;
    // A fixed date keeps the decks the same on whatever day the tests run.
    zod.Today = [] { return QDate(2026, 12, 14); };
}

void CardBench::setUp(TRorazodComp& c, int kind, const char* support, const std::vector<CardNode>& nodes,
                      const std::vector<double>& data, int phases, TRorazodObjectList* list)
{
    (list ? list : &doc.RootList)->AddObject(&c);
    c.Kind = uint8_t(kind);
    c.SupportName = QString::fromLatin1(support);
    c.NumPhases = uint8_t(phases);
    c.SetNodeCount(int(nodes.size()));
    int n = 0;
    x_ += 100;
    for (const CardNode& want : nodes) {
        TNode& node = *c.Nodes.GetItem(n++);
        // n has already been advanced here, so the first node lies at y 10 and the second at 20.
        node.Position = QPoint(x_, 10 * n);
        node.Enabled = true;
        node.Kind = 1;
        node.NumPhases = uint8_t(want.phases);
        node.DeckName = QString::fromLatin1(want.name);
        node.UserNamed = !node.DeckName.isEmpty();
        node.PhaseIndex = want.phases > 1 ? 1 : 0;
    }
    c.SetDataCount(int(data.size()));
    int i = 0;
    for (double v : data)
        c.SetDataValue(++i, v);
}

void CardBench::Prepare(TRorazodComp* c)
{
    zod.Header = doc.Header;
    zod.ObjectList = &doc.RootList;
    zod.ActiveList = &doc.RootList;
    zod.aResultDir = doc.Settings.ResultDir;
    zod.aUseParser = doc.Vars.UseParser();
    zod.Cmp = c;
}

bool CardBench::WriteDeck(const std::string& name)
{
    return zod.WriteZodFile(QString::fromStdString(DeckPath(name).string()), false, false, 0);
}

int RunPythonTool(const std::string& tool, const std::vector<std::string>& args, std::string* out)
{
    std::vector<std::string> argv = {testsupport::python(),
                                     (testsupport::sourceDir() / "tests" / "tools" / tool).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runCommand(argv, out);
}

std::string LintDecks(const std::vector<std::filesystem::path>& decks)
{
    std::vector<std::string> args;
    for (const auto& d : decks)
        args.push_back(d.string());
    std::string out;
    const int rc = RunPythonTool("card_lint.py", args, &out);
    // The exit status decides, not the text. A failure without output still gets a message, so it
    // cannot pass for an empty list of findings.
    return rc == 0 ? std::string() : out.empty() ? "card_lint failed" : out;
}

std::string LintDeck(const std::filesystem::path& deck) { return LintDecks({deck}); }

std::vector<QJsonArray> ReadDecksBack(const std::vector<std::filesystem::path>& decks)
{
    std::vector<std::string> argv = {testsupport::python(),
                                     (testsupport::sourceDir() / "tests" / "tools" / "card_read.py").string(), "--json"};
    for (const auto& d : decks)
        argv.push_back(d.string());
    std::string out;
    const int rc = testsupport::runCommand(argv, &out, false);
    EXPECT_EQ(rc, 0) << out;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    std::vector<QJsonArray> result;
    // For one deck the top-level array is itself the card list. Pushing it even after a failed
    // parse is what lets ReadDeckBack call front().
    if (decks.size() == 1) {
        result.push_back(json.array());
    } else {
        for (const auto& v : json.array())
            result.push_back(v.toArray());
    }
    return result;
}

QJsonArray ReadDeckBack(const std::filesystem::path& deck) { return ReadDecksBack({deck}).front(); }

QJsonArray CardsOfGroup(const QJsonArray& cards, const QString& group)
{
    QJsonArray out;
    for (const auto& v : cards)
        if (v.toObject().value(QStringLiteral("group")).toString() == group)
            out.append(v);
    return out;
}

} // namespace rz::test
