#pragma once
// Card-writer tests over the card bench with data items given as texts
// (numbers or names of Variables), and whole decks compared with goldens.
#include "tests/deck/CardsFixture.h"

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rz::test {

// Sets the data items of c from texts: numbers, or Variables set before.
void SetDataTexts(TRorazodComp& c, const std::vector<std::string>& texts);
// The Variables of the bench's document, evaluated for run 1.
void SetVariables(CardBench& b, const QString& text);

template <class T = TRorazodComp>
T* AddWithTexts(CardBench& b, int kind, const char* support, const std::vector<CardNode>& nodes,
                const std::vector<std::string>& data, int phases = 1)
{
    T* c = b.Add<T>(kind, support, nodes, {}, phases);
    SetDataTexts(*c, data);
    return c;
}

// The text of the one error box a refused deck showed; empty when none.
std::string LastError(const CardBench& b);

// The bench's deck is refused with one box naming `name` and saying
// `message`, and no deck file is left.
void ExpectRefusedDeck(CardBench& b, const std::string& name, const std::string& message);

// Compares the bench's deck with a golden of tests/deck/golden, the deck's
// own folder (a fresh one each run) written "<DECKDIR>/";
// RZ_UPDATE_GOLDEN=1 rewrites the golden.
void ExpectGoldenDeck(const CardBench& b, const std::string& golden);

// One card a writer should give, as card_read.py names its fields: numbers
// (equal within the printed digits), texts (nodes, parameter names) and the
// flags of fields that hold a word or blanks.
using FieldValue = std::variant<double, std::string, bool>;
struct WantCard {
    std::string form;
    std::vector<std::pair<std::string, FieldValue>> fields;
};

// The differences between the cards of `group` read back from one deck and
// the wanted ones, one line each; empty when they agree.
std::string CompareCards(const QJsonArray& cards, const QString& group, const std::vector<WantCard>& want);

// Random data item texts for round trips: numbers of five significant
// digits, either sign, magnitudes from 1e-3 to 1e4.
class RandomItems {
public:
    explicit RandomItems(unsigned seed) : rng_(seed) {}
    std::string Number();
    // n such numbers.
    std::vector<std::string> Numbers(int n);
    // One of the given texts.
    std::string Pick(std::initializer_list<const char*> texts);

private:
    std::mt19937 rng_;
};

// The value of a data item text as the component holds it; the names of
// the Variables in `vars` (name, value) stand for their values.
double ItemValue(const std::string& text, const std::vector<std::pair<std::string, double>>& vars = {});
// Items with some of them (1-based) replaced.
std::vector<std::string> WithItems(std::vector<std::string> items,
                                   std::initializer_list<std::pair<int, std::string>> set);

// One card form of a round trip: the component with its data texts and the
// cards it must give, as a function of the item values (index = item).
struct TripRow {
    int kind;
    const char* support;
    std::vector<CardNode> nodes;
    std::vector<std::string> items;
    std::function<std::vector<WantCard>(const std::vector<double>&)> want;
    int phases = 1;
};

// Lints the decks (one a row), reads them back and compares the cards of
// `group` in each with its row's wanted cards.
void ExpectRoundTrip(const std::vector<TripRow>& rows, const std::vector<std::filesystem::path>& decks,
                     const QString& group, unsigned seed,
                     const std::vector<std::pair<std::string, double>>& vars = {});

} // namespace rz::test
