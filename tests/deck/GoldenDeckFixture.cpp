#include "tests/deck/GoldenDeckFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace rz::test {

void SetDataTexts(TRorazodComp& c, const std::vector<std::string>& texts)
{
    c.SetDataCount(int(texts.size()));
    for (int i = 1; i <= int(texts.size()); ++i) {
        c.SetDataVarAllowed(i, true, 0);
        c.SetDataText(i, QString::fromStdString(texts[size_t(i - 1)]));
    }
}

void SetVariables(CardBench& b, const QString& text)
{
    b.doc.Vars.SetText(text);
    b.doc.Vars.SetNumSim(1);
    b.doc.Vars.Evaluate(1, false, -1, -1);
}

std::string LastError(const CardBench& b)
{
    const auto& q = b.ui.questions();
    return q.isEmpty() ? std::string() : q.back().text.toStdString();
}

void ExpectGoldenDeck(const CardBench& b, const std::string& golden)
{
    std::string text = testsupport::readFile(b.DeckPath());
    const std::string folder = b.dir.path().string() + "/";
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<DECKDIR>/");
    const auto path = testsupport::sourceDir() / "tests" / "deck" / "golden" / golden;
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, text);
    EXPECT_EQ(text, testsupport::readFile(path)) << golden;
}

} // namespace rz::test
