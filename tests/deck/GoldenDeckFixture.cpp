/*
 * Helpers that fill components with item texts, write decks and check the result in three ways:
 * against a stored golden deck, against an expected refusal, or by reading the cards back and
 * comparing their fields. For a round trip, random items are made as text, turned into numbers by
 * ItemValue, and handed to each row's want function, whose cards CompareCards then sets against
 * those read back. Item numbers count from 1 throughout, while the vectors of texts count from 0.
 * Variables must be set before cards that use them are written.
 */
#include "tests/deck/GoldenDeckFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace rz::test {

void SetDataTexts(TRorazodComp& c, const std::vector<std::string>& texts)
{
    c.SetDataCount(int(texts.size()));
    for (int i = 1; i <= int(texts.size()); ++i) {
        // Variables are allowed on the item before its text is set, so the text may be a variable
        // name as well as a number.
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

// Gives the newest question put to the user, or an empty string if there was none. Nothing is
// cleared here, so on a bench used twice it may still be the message of an earlier write.
std::string LastError(const CardBench& b)
{
    const auto& q = b.ui.questions();
    return q.isEmpty() ? std::string() : q.back().text.toStdString();
}

void ExpectRefusedDeck(CardBench& b, const std::string& name, const std::string& message)
{
    EXPECT_FALSE(b.WriteDeck());
    const std::string error = LastError(b);
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(b.DeckPath()));
}

void ExpectGoldenDeck(const CardBench& b, const std::string& golden)
{
    std::string text = testsupport::readFile(b.DeckPath());
    const std::string folder = b.dir.path().string() + "/";
    // The bench's folder differs from run to run, so its path is replaced by a fixed mark before
    // the text is compared or stored.
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<DECKDIR>/");
    const auto path = testsupport::sourceDir() / "tests" / "deck" / "golden" / golden;
    // Only the presence of the variable counts, not its value. The golden file is then overwritten
    // first, so the comparison below passes by design and the change has to be judged from the
    // file.
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(path, text);
    EXPECT_EQ(text, testsupport::readFile(path)) << golden;
}

// Collects every difference as text, and an empty result means a match. A wrong number of cards is
// noted but the cards both sides have are still compared, which shows where they drift apart.
std::string CompareCards(const QJsonArray& cards, const QString& group, const std::vector<WantCard>& want)
{
    std::ostringstream diff;
    const QJsonArray got = CardsOfGroup(cards, group);
    if (got.size() != qsizetype(want.size()))
        diff << got.size() << " cards of " << group.toStdString() << ", wanted " << want.size() << "\n";
    for (qsizetype i = 0; i < std::min(got.size(), qsizetype(want.size())); ++i) {
        const QJsonObject card = got[i].toObject();
        const WantCard& w = want[size_t(i)];
        const std::string text = card.value("text").toString().toStdString();
        if (card.value("form").toString().toStdString() != w.form) {
            diff << "card " << i + 1 << " \"" << text << "\" reads as " << card.value("form").toString().toStdString()
                 << ", wanted " << w.form << "\n";
            // Another form has other fields, so comparing them would only add noise.
            continue;
        }
        const QJsonObject fields = card.value("fields").toObject();
        const QJsonObject steps = card.value("steps").toObject();
        for (const auto& [name, value] : w.fields) {
            const QString key = QString::fromStdString(name);
            // A field that was not read back gives an undefined value, which fails each of the
            // type checks below and so counts as a difference.
            const QJsonValue v = fields.value(key);
            bool same = false;
            std::string shown = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
            if (const double* x = std::get_if<double>(&value)) {
                // A number may be off by one step of its printed field: with a step of 0.01, 1.234
                // matches 1.23. The factor absorbs rounding in the subtraction; a field without a
                // step must match practically exactly.
                const double tolerance = steps.value(key).toDouble() * (1 + 1e-9) + 1e-300;
                same = v.isDouble() && std::fabs(v.toDouble() - *x) <= tolerance;
                shown += " want " + std::to_string(*x);
            } else if (const std::string* t = std::get_if<std::string>(&value)) {
                same = v.isString() && v.toString().toStdString() == *t;
                shown += " want \"" + *t + "\"";
            } else {
                same = v.isBool() && v.toBool() == std::get<bool>(value);
                shown += std::get<bool>(value) ? " want true" : " want false";
            }
            if (!same)
                diff << "card " << i + 1 << " \"" << text << "\" field " << name << ": " << shown << "\n";
        }
    }
    return diff.str();
}

std::string RandomItems::Number()
{
    std::uniform_real_distribution<double> exponent(-3, 4);
    std::uniform_int_distribution<int> sign(0, 1);
    // The exponent is drawn evenly, so small and large magnitudes from 0.001 to 10000 are equally
    // likely and zero can't occur.
    const double x = std::pow(10.0, exponent(rng_)) * (sign(rng_) ? -1 : 1);
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", x);
    return text;
}

std::vector<std::string> RandomItems::Numbers(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Number());
    return out;
}

// Needs at least one text: with an empty list, size() - 1 wraps around.
std::string RandomItems::Pick(std::initializer_list<const char*> texts)
{
    std::uniform_int_distribution<size_t> pick(0, texts.size() - 1);
    return *(texts.begin() + pick(rng_));
}

// The whole text must equal a variable's name; anything else is parsed as a number, and std::stod
// throws if it can't be.
double ItemValue(const std::string& text, const std::vector<std::pair<std::string, double>>& vars)
{
    for (const auto& [name, value] : vars)
        if (name == text)
            return value;
    return std::stod(text);
}

// Works on its own copy, so a shared base list stays as it was. Numbers must lie between 1 and the
// item count, as they are not checked.
std::vector<std::string> WithItems(std::vector<std::string> items,
                                   std::initializer_list<std::pair<int, std::string>> set)
{
    for (const auto& [i, v] : set)
        items[size_t(i - 1)] = v;
    return items;
}

void ExpectRoundTrip(const std::vector<TripRow>& rows, const std::vector<std::filesystem::path>& decks,
                     const QString& group, unsigned seed, const std::vector<std::pair<std::string, double>>& vars)
{
    EXPECT_EQ(LintDecks(decks), "");
    const std::vector<QJsonArray> back = ReadDecksBack(decks);
    // Row i belongs to deck i, so the sizes must agree before the loop indexes both.
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The leading 0 is a filler that lets want use d[n] for item n.
        std::vector<double> d = {0};
        for (const std::string& t : rows[i].items)
            d.push_back(ItemValue(t, vars));
        EXPECT_EQ(CompareCards(back[i], group, rows[i].want(d)), "") << rows[i].support << " (seed " << seed << ")";
    }
}

} // namespace rz::test
