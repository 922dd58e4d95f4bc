#pragma once
// Card-writer tests over the card bench with data items given as texts
// (numbers or names of Variables), and whole decks compared with goldens.
#include "tests/deck/CardsFixture.h"

#include <string>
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

// Compares the bench's deck with a golden of tests/deck/golden, the deck's
// own folder (a fresh one each run) written "<DECKDIR>/";
// RZ_UPDATE_GOLDEN=1 rewrites the golden.
void ExpectGoldenDeck(const CardBench& b, const std::string& golden);

} // namespace rz::test
