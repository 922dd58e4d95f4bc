#pragma once
// A bench for the card writers of the component kinds: a document whose
// components get their deck node names directly (no compile), a deck writer
// over it, writers run on their own into in-memory streams, whole decks
// written into a scratch folder, and the two independent deck tools:
// card_lint.py and card_read.py.
#include "services/ScriptedUiServices.h"
#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rz::test {

// A terminal: its deck name (empty: ground) and phase count; several phases
// get the phase letters A, B, C ... after the name.
struct CardNode {
    const char* name = "";
    int phases = 1;
};

// Up to four output streams that a writer is handed, in memory.
class CardStreams {
public:
    // high: the streams start in the high-precision state.
    explicit CardStreams(bool high = false);
    TCardStream& operator[](size_t i) { return *out_[i]; }
    // The card lines written into stream i, without line ends.
    QStringList Lines(size_t i) const;
    // The bytes written into stream i.
    QByteArray Bytes(size_t i) const { return buffers_[i]->data(); }

private:
    std::array<std::unique_ptr<QBuffer>, 4> buffers_;
    std::array<std::unique_ptr<TCardStream>, 4> out_;
};

class CardBench {
public:
    CardBench();
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    TZodFile zod{doc};
    testsupport::TempDir dir;

    // A component of class T (TRorazodComp or a component class) with the
    // given support name, nodes and plain number data items; NumPhases is
    // `phases`.
    template <class T = TRorazodComp>
    T* Add(int kind, const char* support, const std::vector<CardNode>& nodes, const std::vector<double>& data,
           int phases = 1, TRorazodObjectList* list = nullptr)
    {
        auto* c = new T(list ? list : &doc.RootList);
        setUp(*c, kind, support, nodes, data, phases, list);
        return c;
    }

    // Makes zod ready to run a writer on c outside a deck: the header, the
    // circuit, the result folder and the current component.
    void Prepare(TRorazodComp* c);

    // The whole deck of the document into the scratch folder; false when the
    // writer failed (its message is then in ui's questions).
    bool WriteDeck(const std::string& name = "cards.zod");
    std::filesystem::path DeckPath(const std::string& name = "cards.zod") const { return dir / name; }

private:
    void setUp(TRorazodComp& c, int kind, const char* support, const std::vector<CardNode>& nodes,
               const std::vector<double>& data, int phases, TRorazodObjectList* list);
    int x_ = 0;
};

// card_lint.py on a deck: its findings, empty when clean.
std::string LintDeck(const std::filesystem::path& deck);

// card_read.py on a deck: one object a card (line, text, section, group,
// form, fields, steps, rows). Fails the test when the tool fails.
QJsonArray ReadDeckBack(const std::filesystem::path& deck);
// The same for several decks in one run of the tool: one card list a deck.
std::vector<QJsonArray> ReadDecksBack(const std::vector<std::filesystem::path>& decks);
// card_lint.py on several decks in one run.
std::string LintDecks(const std::vector<std::filesystem::path>& decks);

// The cards of that list read as forms of `group`, in order.
QJsonArray CardsOfGroup(const QJsonArray& cards, const QString& group);

// Runs a stdlib Python tool of tests/tools with the arguments; its exit
// status, its output into `out`.
int RunPythonTool(const std::string& tool, const std::vector<std::string>& args, std::string* out);

} // namespace rz::test
