#pragma once
// Decks of card-writer tests: components made with named nodes and data
// texts (no compile needed), one writer called on one component, whole decks
// written through the frame, and the independent Python checks run on them.
#include "deck/ZodFile.h"

#include "app/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "tests/support/TestFiles.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace rz::test {

// A terminal: its deck name (empty: ground) and phase count; a node of more
// than one phase gets the phase letters A, B, C...
struct NodeSpec {
    const char* name = "";
    int phases = 1;
};

class CardDeck {
public:
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    testsupport::TempDir dir;
    TZodFile zod{doc};

    CardDeck();

    // A component of class T (TRorazodComp or a component class) in the
    // top-level list, with the data items given as texts (numbers or names
    // of Variables set beforehand).
    template <class T = TRorazodComp>
    T* add(int kind, const char* support, const std::vector<NodeSpec>& nodes,
           const std::vector<std::string>& data)
    {
        auto* c = new T(&doc.RootList);
        setUp(*c, kind, support, nodes, data);
        return c;
    }
    void setData(TRorazodComp& c, const std::vector<std::string>& data);
    void setVariables(const QString& text);

    // The cards one writer gives for c, with the header as the document
    // holds it. Fills the writer's state (Sour1Data...) as a deck would.
    using Writer = std::function<void(TZodFile&, TCardStream&)>;
    std::string cardsOf(TRorazodComp& c, const Writer& write);

    // The whole deck; false when the frame refused it (see ui.questions()).
    bool write();
    std::filesystem::path deckPath() const { return dir / "cards.zod"; }
    std::string deck() const { return testsupport::readFile(deckPath()); }
    // The deck with its own folder (a fresh one each run) as "<DECKDIR>/".
    std::string deckForGolden() const;
    // The message of the one error box a refused deck showed.
    std::string error() const;

private:
    void setUp(TRorazodComp& c, int kind, const char* support, const std::vector<NodeSpec>& nodes,
               const std::vector<std::string>& data);
};

// Card lines of a text with CR LF line ends.
std::vector<std::string> CardLines(const std::string& text);

// Runs a Python tool of tests/tools with arguments; its exit status, and its
// output in out.
int RunTool(const std::string& tool, const std::vector<std::string>& args, std::string* out);

// The independent card check on a deck: its findings, empty when clean.
std::string LintDeck(const std::filesystem::path& deck);

// Compares text with a golden file of tests/deck/golden (RZ_UPDATE_GOLDEN=1
// rewrites it).
void ExpectGoldenText(const std::string& text, const std::string& name);

} // namespace rz::test
