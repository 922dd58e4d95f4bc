#pragma once
// The input-deck writer of one circuit: it scans the circuit once to learn
// which deck sections are needed, lets the card writer of each component
// kind fill twelve section files, and joins them into the deck in the
// engine's fixed section order. It also holds what every card writer
// shares: the data fields of components (numbers, or the names of Variables
// that the engine's parameter block resolves), that parameter block, the
// high-precision switch and temporary file names.
#include "model/ProjectHeader.h"
#include "deck/CardStream.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace rz {

class CircuitDocument;
class TCircuitIterator;
class TDeckLineCable;
class TRorazodComp;
class TRorazodObjectList;
class TVariables;
struct TMachineCircuit;
class TZodFile;
class UiServices;

// Settings of the project and the program that the field writers read.
struct TZodOptions {
    bool SortByCard = true;      // project header
    bool HighResolution = false; // project header
    bool SelectAvail = false;    // program-wide, not stored
    bool ULMFMAvail = false;     // program-wide: fitted lines use the foreign ULM model
    QString LCCPrefix;           // program-wide: prefix of line/cable model files
    QString USPPrefix;           // program-wide: prefix of user-specified library files
    QString ResultDir;           // with a trailing '/' (or empty)
};

// One input of the TACS section, registered so that its source card is
// written once.
struct TTacsInput {
    QString Name; // at most 6 characters
    uint8_t Kind = 0;
};

// The card writers of the component kinds and the deck groups that other
// modules write. The frame calls them with the section files its dispatch
// rule names; an empty entry stops a deck that needs it, with a message that
// names the missing writer. Every writer reads the component (`Cmp`), the
// header copy and the presence flags through the writer object and reports
// a failure by throwing.
struct TCardWriters {
    using Out = TCardStream;
    // Component kinds, by the files the dispatch rule hands them.
    std::function<void(TZodFile&, Out& branch, Out& source, Out& sw, Out& freq, Out& m59, Out& um)>
        WriteAdditionalCardsComp;
    std::function<void(TZodFile&, Out& branch, Out& curr, Out& volt)> WriteBranchCards;
    std::function<void(TZodFile&, Out& branch, Out& source, Out& sw, Out& flux, bool autoPath)> WriteNonlinear;
    std::function<void(TZodFile&, Out& branch, Out& source, Out& sw)> WriteMultiMass;
    std::function<void(TZodFile&, Out& branch, Out& sw, Out& control, uint32_t& trafoNo, bool autoPath)>
        WriteTransformerCards;
    std::function<void(TZodFile&, Out& sw, Out& slave)> WriteSwitchCards;
    std::function<void(TZodFile&, Out& source)> WriteSourceCards;
    std::function<void(TZodFile&, Out& machine, Out& source, Out& volt, Out& curr)> WriteMachineCards;
    std::function<void(TZodFile&, Out& userDef, Out& sw, bool autoPath, int knt)> WriteUserDefined;
    std::function<void(TZodFile&, Out& branch)> WriteLineCards;
    // Deck groups.
    std::function<void(TZodFile&, Out& control, bool autoPath)> WriteTacsSection;
    // False when the section could not be made.
    std::function<bool(TZodFile&, Out& control)> WriteModelsSection;
    // The blocks of the additional-cards components of one card position,
    // those of order 0 or less (before) or the others.
    std::function<void(TZodFile&, Out& deck, int position, bool before)> WriteAdditionalCards;
    // The output requests of the probes of one kind; true when one was written.
    std::function<bool(TZodFile&, Out& deck, const QString& prefix, int kind, int perLine)> WriteNodeOutputs;
    std::function<void(TZodFile&, Out& deck, int knt)> WriteSourceInserts;
    // Offers a line/cable section to the run list of the deck; true when an
    // equal section was prepared already and its model copied.
    std::function<bool(TZodFile&, TRorazodComp&)> ShareLineCableModel;
    // What the deck reads of a line/cable component (kinds 37 and 53); null
    // for another component. Unset: a line/cable component stops the deck.
    std::function<std::unique_ptr<TDeckLineCable>(TRorazodComp&)> LineCable;
    // For a line/cable component: true when its section is fitted as a
    // universal line model, isTemplate set for a template (which writes
    // nothing). Unset: no component is such a line.
    std::function<bool(const TRorazodComp&, bool& isTemplate)> UlmLineCable;
    // The statistical tabulation text (own line ends); empty when unset.
    std::function<QString(TZodFile&)> StatisticalTabulation;
    // Brings the punch text of a BCTRAN component up to date (an engine run
    // when its nodes changed or it has none); false when that failed.
    std::function<bool(TZodFile&, TRorazodComp&)> RunBCTRAN;
    // The equivalent circuit of a controlled synchronous machine from its
    // rated data (items 1-17, 22 and 32); false when the data are
    // inconsistent, with what could be converted in `out`. Unset: such a
    // machine stops the deck.
    std::function<bool(const TRorazodComp&, TMachineCircuit& out)> CalcMachineCircuitParams;
};

// The writers this build has.
TCardWriters DefaultCardWriters();

class TZodFile {
public:
    // The writer of a circuit window's document.
    explicit TZodFile(CircuitDocument& owner);
    // A field writer over Variables alone, without a circuit to write.
    TZodFile(const TVariables& vars, TZodOptions options);

    // Writes the deck of the owner's circuit to fileName: only the selected
    // components (markedOnly), without the case frame (bodyOnly), for run
    // knt. The deck appears under its name only when it is whole; on failure
    // one error box is shown, the earlier file is left as it was and no
    // section file remains. False also without an owner.
    bool WriteZodFile(const QString& fileName, bool markedOnly, bool bodyOnly, int knt);

    // --- data fields, parameter block, vintage ---
    // The card text of data item n of cmp: exactly w columns for numbers and
    // variables, "FERROR" without a component, blanks beyond its items.
    QString DataField(const TRorazodComp* cmp, int w, bool z, int n);
    QString DataFieldText(const TRorazodComp* cmp, int w, bool z, int n) { return DataField(cmp, w, z, n); }
    // Item n times item s (s taken as 1 below 1e-9); a variable stays a
    // variable only when no scaling applies.
    QString ScaledDataField(const TRorazodComp* cmp, int w, bool z, int s, int n);
    // A number the writer computed for a card of the component being
    // written (`Cmp`), in w columns as FitCardReal gives it (z: zero as
    // blanks). An overflow, or a value moved by more than 0.1 % to fit, is
    // reported like a data item, `item` naming what the number is ("R of
    // phase 2", "L(1,2)").
    QString ComputedField(double x, int w, bool z, const QString& item);

    int CountParameterLines() const;
    // The "$PARAMETER" block; nothing when no field named a variable.
    void WriteParameters(TCardStream& f) const;
    // "$VINTAGE" before a branch-class component's cards, when its need differs
    // from the stream's state.
    void SetVintage(const TRorazodComp* cmp, TCardStream& f) const;

    // The name under which an included library file goes into the deck; with
    // AutoPath, a file outside the deck's folder or with another extension
    // than ".LIB" is asked about. Empty when the user cancels.
    QString LibraryPath(const QString& path, bool autoPath) const;
    // Ends a Noda-line card of an include file, whose first 14 columns the
    // caller wrote.
    void WriteNodaTail(int a, const QString& includeFile, TCardStream& f) const;
    // Whether a visible connection of cmp's list ends exactly at node nodeNo
    // of cmp and carries phase `phase`.
    static bool NodePhaseConnected(const TRorazodComp* cmp, int nodeNo, int phase);

    // --- times of the case ---
    // With IntegerDT on and a whole DeltaT the header counts samples per
    // period and periods, and the miscellaneous card prints them so; a card
    // that needs a time in seconds takes it from here rather than from the
    // header, or it would read a sample count as seconds.
    bool CountsPeriods() const;
    // The time step in seconds: 1 / (SysFreq * DeltaT) when counting periods.
    double StepSeconds() const;
    // The end time in seconds: Tmax / SysFreq when counting periods.
    double EndSeconds() const;
    // The number of time steps of the case: the rounded Tmax / DeltaT, or
    // samples per period times periods. Throws EDeckError for a zero step.
    int64_t StepCount() const;

    // --- shared with the card groups of the frame ---
    void WriteAdditionalCards(TCardStream& f, int position, bool before);
    // Whether any additional-cards component, hidden or not, has the position.
    bool HasAdditionalCards(int position) const;
    QString StatisticalTabulation();
    // Registers an input of the TACS section: true when there is nothing to
    // add (a blank name, or the name already there with this kind), false
    // when the input is new and its source card is still to be written.
    bool AddTacsInput(const QString& name, uint8_t kind);
    // The message box interface of the owner.
    UiServices* Ui() const;

    // --- the state of one call, read by the card writers ---
    CircuitDocument* FOwner = nullptr;
    TProjectHeader Header;                     // copied at the start of every call
    TRorazodObjectList* ObjectList = nullptr;  // the circuit
    TRorazodObjectList* ActiveList = nullptr;  // the level being edited
    TRorazodComp* Cmp = nullptr;               // the component being written
    // The frame's ordered iteration while components are written: the
    // parallel machine runs of the synchronous machines live in it.
    TCircuitIterator* Iterator = nullptr;
    QString aResultDir;
    QString ProjectName;                       // the project file name as the window holds it
    QString FileName;                          // the deck of this call
    int KNT = 0;
    bool aUseParser = false;
    // Field text -> variable text, in byte order of the field texts.
    std::map<QString, QString> ParamList;
    // Data values the deck could not carry as they are: overflowing fields
    // and values changed by more than 0.1 % to fit their width. Shown as one
    // warning when the deck is written.
    QStringList FieldWarnings;
    // Those of them that are data items as the user typed them (not values
    // the deck computes from them).
    QStringList TypedFieldWarnings;
    // A deck holding typed values other than the typed ones is not written
    // at all (a console tool's deck, which no user looks over first); the
    // window leaves such a deck to the user it warns.
    bool RefuseTypedFieldWarnings = false;
    // Data items left empty, which the deck takes as 0: said once a deck.
    QStringList EmptyNotes;

    bool SwitchPresent = false, SourcePresent = false;
    bool VoltFileExist = false, CurrFileExist = false, FluxFileExist = false;
    bool TACSPresent = false, TacsStandAlone = true, ModelPresent = false, UnivMachPresent = false;
    bool StatSwitchLinearPresent = false, USPPresent = false, LoadFlowPresent = false, RecordPresent = false;
    std::vector<TTacsInput> TACSinputs;
    uint32_t TrafoNo = 0;
    int NumSour1 = 0;
    std::vector<QStringList> Sour1Data;
    int UMNo = 0;
    int NumLCC = 0;
    int FLCCDummyNode = 0;
    // The line/cable components prepared while one deck is written, for
    // ShareLineCableModel (not owned; emptied at the start and end of the
    // pre-scan).
    std::vector<TRorazodComp*> LCCList;

    // The date of the deck header; today unless a caller fixes it.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
    TCardWriters Writers = DefaultCardWriters();

    const TZodOptions& Options() const { return options_; }
    void SetSelectAvail(bool on) { options_.SelectAvail = on; }
    void SetULMFMAvail(bool on) { options_.ULMFMAvail = on; }
    void SetFilePrefixes(const QString& lcc, const QString& usp)
    {
        options_.LCCPrefix = lcc;
        options_.USPPrefix = usp;
    }

private:
    struct Sections;
    void prepareComponents(bool markedOnly);
    void writeComponent(TRorazodComp& c, Sections& s, TCardStream& deck);
    // Stops the deck at a node of several phases whose name leaves no room
    // for the phase letter.
    void checkPhaseLetters(const TRorazodComp& c) const;
    void assemble(Sections& s, TCardStream& deck, bool bodyOnly);
    void writeOutputRequests(TCardStream& deck);
    bool anyVisible(const std::function<bool(const TRorazodComp&)>& test) const;

    QString numberField(const TRorazodComp* cmp, int w, bool z, double value, int item);
    // Adds the warning for `value` written as `text` in w columns, when it
    // overflowed or moved by more than 0.1 %; `what` leads the line.
    void reportFit(const QString& what, double value, const QString& text, int w);
    QStringList valueList(const QString& x) const;
    void writeVariable(TCardStream& f, int i, int& group) const;

    const TVariables* vars_;
    TZodOptions options_;
};

// x in w columns as FormatCardReal writes it, but never wider than w: a
// value that cannot be shown fills the field with "X" (the sign kept), so no
// later field of the card moves.
QString FitCardReal(int w, bool blankZero, double x);

// "component <support name> at node <first node>": how a message leads the
// user to the component a deck stopped at.
QString DeckComponentName(const TRorazodComp* c);

// Stops the deck at a component whose card writer tells the members of its
// kind apart by their library names and knows none of c's: a deck without
// its cards, or with only part of them, would have the engine run another
// network than the one drawn. `family` names the members the writer knows
// ("branch").
[[noreturn]] void ThrowUnknownMemberName(const TRorazodComp& c, const char* family);

// The message naming a missing card writer, for the component c.
[[noreturn]] void ThrowMissingWriter(const char* writer, const TRorazodComp* c);

// A new, empty, owner-only temporary file "<prefix>…" in the system's
// temporary folder; its full name. Throws EDeckError when none can be made:
// there is no fixed fallback name, which others could predict.
QString MakeTempFileName(const QString& prefix);

} // namespace rz
