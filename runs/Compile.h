#pragma once
// The circuit compiler: turns the drawing of one circuit into electrical
// nodes before a deck is written. It finds which terminals, connections,
// bus bars and splitters meet, names every node (the user's name, a name
// inherited from the enclosing group, ground or an automatic name), carries
// three-phase sequences through transpositions and reference objects, asks
// the user about name conflicts, and writes the names and phase attributes
// back into the terminals and connections. Group member lists are compiled
// after their level, so members find the names their group's terminals got.
#include "runs/CompileNodes.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace rz {

class CircuitDocument;
class TRorazodComp;
class TRorazodObjectList;
class TRorazodCustomList;

class TCompiler {
public:
    explicit TCompiler(CircuitDocument& owner) : owner_(owner) {}

    // Automatic names past the deck's last, Z9999, for a circuit the
    // built-in solver alone runs: a second series of names no deck
    // writes.
    bool BeyondDeckNames = false;

    // Compiles `list` and, with `recurse`, the member list of every group
    // below it. nodeNumOffs counts automatic names and internalCount
    // internal names (the window passes one variable for both). False when
    // the user aborted at a name question, a name conflict cannot be
    // settled, names ran out, or anything failed on the way.
    bool CompileCircuit(TRorazodObjectList& list, int& nodeNumOffs, bool recurse, int& internalCount);

    // The three phase fields of `seq` reordered by permutation code 1..5;
    // bits 6-7 cleared.
    static uint8_t PermuteSequence(int code, uint8_t seq);
    // The sequence seen across transposition `t` in `direction` (1: from
    // terminal 1's side, 2: from terminal 2's side).
    static uint8_t TranspositionPermutation(const TRorazodComp& t, int direction, uint8_t seq);
    // `seq` as seen from a node whose sequence is `ref`: each phase field
    // becomes the phase of `ref` holding that letter. Ref 0 leaves it as is.
    static void RelativeSequence(uint8_t ref, uint8_t& seq);

    // Joins the nodes at both ends of transposition `t` (node indexes of the
    // level being compiled).
    void ApplyTransposition(TRorazodComp& t, int a, int b);

    // The node list of the level being compiled; null between compiles.
    const TRorazodNodeList* NodeList() const { return FNodeList.get(); }

private:
    enum LevelFlag : uint8_t;
    bool compileLevel(TRorazodObjectList& list, int& nodeNumOffs, bool recurse, int& internalCount);
    // Object i of the level as a visible component, else null.
    static TRorazodComp* visibleComp(TRorazodObjectList& list, const std::vector<uint8_t>& what, int i);
    static bool isHidden(TRorazodObjectList& list, std::vector<uint8_t>& what, int i);
    // Whether the level joined terminal c (from 1) of a visible component.
    static bool joinedHere(const TRorazodComp& comp, uint8_t what, int c);
    void joinTerminals(int splitterCount);
    void processTranspositions(TRorazodObjectList& list, std::vector<uint8_t>& what, int count);
    int transpositionEnd(QPoint p) const;
    bool checkNames();
    bool giveAutomaticNames(int& nodeNumOffs);
    void applyReferences(TRorazodObjectList& list, const std::vector<uint8_t>& what);
    bool writeBack(TRorazodObjectList& list, const std::vector<uint8_t>& what, int& internalCount);
    bool nameTaken(const QString& name);
    const QSet<QString>& userNames();
    void collectUserNames(const TRorazodObjectList& list);

    CircuitDocument& owner_;
    std::unique_ptr<TRorazodNodeList> FNodeList;
    // Names users gave anywhere in the circuit, upper case: automatic and
    // internal names step over them. They are gathered from the circuit
    // being compiled (root_) when first asked for, and before the compile
    // changes a user's name: a circuit whose nodes are all named, as a
    // generated one is, never gathers them (at 100,000 nodes some 270
    // million instructions and 4 MiB less).
    const TRorazodObjectList* root_ = nullptr;
    bool userNamesTaken_ = false;
    QSet<QString> userNames_;
};

// Compiles the whole circuit of `doc` as every deck and every run takes it:
// the top level with the automatic and internal names counted from 0, then
// every group's members. False, after the error "Unable to compile
// circuit" through the document's messages, when the compile refuses: a
// name question answered Abort, a name conflict that cannot be settled,
// names run out, a failure on the way.
// With `beyondDeckNames` (the built-in solver's runs) the automatic names
// go on past the deck's last.
bool CompileDocument(CircuitDocument& doc, bool beyondDeckNames = false);

// A deck saved as a file would carry the data of the circuit's visible
// protected components in clear: the two lines every door refuses it with
// (the window's "Save Zod As", rz-deck), the components named after the
// first; empty when the circuit holds none.
QStringList ProtectedDeckRefusal(const TRorazodCustomList& circuit);

} // namespace rz
