#pragma once
// The project's Variables: named parameters written as a text of NAME =
// expression lines with comments, evaluated for one simulation number KNT
// through the expression parser; with the parser off they also carry the
// short deck names and deck expressions the engine's parameter block gets.
#include "services/UiServices.h"
#include "model/Parser.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <vector>

namespace rz {

// What the Variables need of the circuit window that owns them. Variables
// without such an owner (the defaults, the options dialog's copy) only
// re-read their text when asked to evaluate.
class VariablesOwner {
public:
    virtual ~VariablesOwner() = default;
    // One line of the circuit window's run messages.
    virtual void addRunMessage(const QString& line) = 0;
    // The result folder, ending in a path delimiter.
    virtual QString ResultDir() const = 0;
    // The content of the first attached file, in the circuit's walk order,
    // whose file name without folder equals fileName ignoring case.
    virtual bool attachedFileContent(const QString& fileName, QString& content) const = 0;
    // The names of the variable references of every component that is not hidden.
    virtual QStringList variableReferenceNames() const = 0;
};

// The Variables editor's text as the validation sees it.
class VariablesEditor {
public:
    virtual ~VariablesEditor() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual void clearErrorMarks() = 0;
    // Marks the 0-based line as faulty, over its whole length.
    virtual void markErrorLine(int lineIndex) = 0;
};

// How a data value's expression reads over the Variables, asking nothing.
enum class ItemEvaluation {
    Number,        // every name is a Variable that gave a number
    NameFault,     // a name is no Variable, or its Variable gave no number
    MathFault,     // the arithmetic fails (an overflow, a division by 0)
    NoExpression,  // it does not parse
};

class TVariables {
public:
    TVariables(UiServices& ui, VariablesOwner* owner = nullptr, int capacity = 0);
    ~TVariables();
    TVariables(const TVariables&) = delete;
    TVariables& operator=(const TVariables&) = delete;

    void Clear();
    void Assign(const TVariables& source);
    void SetCount(int n);
    int Count() const { return count_; }
    int Capacity() const { return static_cast<int>(values_.size()); }

    int AddVariable(const QString& name, const QString& expression, bool allowDuplicate);
    void AddFromText(const QString& s);
    int IndexOf(const QString& name) const;
    bool Exists(const QString& name) const { return IndexOf(name) > 0; }
    double ValueOf(const QString& name) const;
    double ValueUpToCurrent(const QString& name) const;

    int NumSim() const { return numSim_; }
    // The most simulations one run takes on: every one has its folder, its
    // files and, in the built-in solver, its built network.
    static constexpr int kMaxNumSim = 1000;
    // Why NumSim cannot be run, or empty; asked before a run removes,
    // writes or starts anything.
    QString CheckNumSim() const;
    void SetNumSim(int n);
    bool UseParser() const { return useParser_; }
    void SetUseParser(bool b);
    uint16_t IOPCVP = 0;

    QString GetText() const;
    void SetText(const QString& s);
    bool IsEvaluated() const { return evaluated_ || count_ == 0; }

    QString GetName(int i) const;
    QString GetExpression(int i) const;
    QString GetDeckName(int i) const;
    QString GetDeckExpression(int i) const;
    double GetValue(int i) const;
    void SetValue(int i, double v);
    QString GetError(int i) const;
    int GetLineIndex(int i) const;
    bool IsChanged(int i) const;
    void SetExpression(int i, const QString& s);

    void DoChange();
    void RebuildText();

    static bool IsValidName(const QString& s);
    int Check(QString& message) const;
    void ParseText();
    void FindVariable(const QString& name, double& value);
    bool EvaluateExpression(const QString& s, double& value, int minKNT);
    // A data value's expression (or Variable name) over every Variable,
    // quietly: names no Variable defines read 1.0 as in an evaluation, but
    // the result says so, naming them, as it says which Variable used gave
    // no number. Why is empty for a Number.
    ItemEvaluation EvaluateItem(const QString& s, double& value, QString& why);
    // Why Variable i gave no number in its last evaluation; empty when it
    // gave one or is outside 1..Count.
    QString GetFault(int i) const;
    bool ValidateScript(VariablesEditor& editor, bool askMissing, bool& modified);

    // Evaluates the Variables defined on lines fromLine .. toLine - 1 (-1: no
    // limit) for simulation knt. False when the user aborted at a file form's
    // column question: the Variables after it were not evaluated.
    bool Evaluate(int knt, bool showErrors, int fromLine, int toLine);
    void MakeDeckNames();

    // While set, DoChange does not call OnChange.
    bool LockChange = false;
    std::function<void(TVariables& sender)> OnChange;

    bool CompatibilityMode() const { return compatibilityMode_; }
    int Current() const { return current_; }
    int CurrentKNT() const { return currentKNT_; }
    ModalResult ColumnAnswer() const { return columnAnswer_; }
    TbcParser& Parser() { return parser_; }
    VariablesOwner* Owner() const { return owner_; }

    // The longest name the engine's parameter block holds.
    static constexpr int DeckNameWidth = 6;

private:
    struct EvalState;
    // The table holds the text once: each Variable is where its definition
    // begins in that text (its end and its '=' are found again when asked),
    // so a long file of short definitions takes a few times its size, not a
    // string per field of each line. Names and expressions are made when
    // asked.
    enum EntryFlag : uint8_t {
        kChanged = 1,
        kAsciiName = 2,    // the name's upper case is its ASCII letters raised
        kVerbatim = 4,     // name and expression as given, not trimmed
        kAsGiven = 8,      // the expression is not raised to upper case
        kInExtra = 16,     // held in extra_ after its length and its '=' place
        kToLineEnd = 32,   // runs to the line's end, past a '%' or "/*"
        kEmpty = 64,       // no definition: a place beyond Count()
    };
    struct Faults {
        QString error;  // the expression's own error
        // Why the last evaluation gave no number the user wrote: an error of
        // the expression, a name no Variable above it defines (which reads
        // 1.0), itself, or another Variable with such a fault.
        QString fault;
    };
    bool inRange(int i) const { return i >= 1 && i <= Capacity(); }
    void resizeTable(size_t n);
    QStringView definition(int i) const;
    QStringView nameView(int i) const;
    // The expression in the letter case it was written in: file names of
    // the file forms keep their case on a file system that tells case apart.
    QStringView writtenView(int i) const;
    QString nameOf(int i) const;
    QString expressionOf(int i) const;
    // Whether the upper-case name of Variable i is `upper`, or equals
    // `name` ignoring case; neither makes a string of the name.
    bool nameIs(int i, QStringView upper) const;
    bool nameIsIgnoringCase(int i, QStringView name) const;
    // Variable i reads name '=' expression, held apart from the text.
    void setDefinitionApart(int i, const QString& name, const QString& expression, uint8_t flags);
    // Places definition `def` in extra_, its '=' at `eq`; its start there.
    uint32_t appendExtra(QStringView def, qsizetype eq);
    QString faultOf(int i) const;
    void setFault(int i, const QString& fault);
    QString deckNameOf(int i) const;
    int renamedIndex(QStringView upperWord) const;
    bool evaluateSpecial(int i, const QString& x, int knt, EvalState& st, double& value);
    static void checkSelectorForm(const QString& x, const QStringList& items);
    bool fileForm(const QStringList& lines, int column, const QString& fileName, int knt, EvalState& st, double& value);

    UiServices& ui_;
    VariablesOwner* owner_;
    bool evaluated_ = false;
    int count_ = 0;
    int numSim_ = 0;
    bool useParser_ = false;
    int currentKNT_ = 0;
    int current_ = 0;
    // The table, a column per field; its size is Capacity().
    std::vector<double> values_;
    std::vector<int> lines_;  // 0-based line of the text
    std::vector<uint32_t> starts_;
    std::vector<uint8_t> flags_;
    // The few Variables whose last evaluation failed, by index.
    QHash<int, Faults> faults_;
    // The text as given (lines end at CR, LF or CR LF), the text the spans
    // read (the text of the last ParseText, shared with it while unchanged)
    // and the definitions no line holds whole.
    QString text_;
    QString defs_;
    QString extra_;
    // What MakeDeckNames made, for its first deckCount_ Variables: for each
    // name too long for the engine, how its deck name is formed (none when
    // every name fits), and the first Variable of each name renamed, which
    // expressions use, in a table open-addressed by name.
    bool deckNamesMade_ = false;
    int deckCount_ = 0;
    std::vector<uint64_t> deckCodes_;
    std::vector<uint32_t> renamed_;
    TbcParser parser_;
    ModalResult columnAnswer_ = ModalResult::None;
    bool compatibilityMode_ = false;
    // Set while EvaluateItem runs: names are looked up without a word, and
    // what gives no number is collected here.
    QStringList* quietFaults_ = nullptr;
    // The Variable a pass of Evaluate is computing, whose fault a name
    // looked up for it sets; 0 outside such a pass.
    int faultTarget_ = 0;
};

// The platform's text-to-lines rule: CR, LF and CR LF end a line; a final
// line break adds no empty line.
QStringList SplitTextLines(const QString& s);

// The list-text rule the Variables read their forms by: items end at a comma
// or a blank; double quotes group.
QStringList CommaTextItems(const QString& s);
// The same rule with another delimiter, a NUL kept inside its item (pasted
// grid text).
QStringList DelimitedTextItems(const QString& s, QChar delimiter);
// A plain decimal number, trimmed; false for anything else.
bool ReadDecimalText(const QString& text, double& value);
// The path as given, or with each missing part matched ignoring case.
QString FindPathIgnoringCase(const QString& path);
// A character of a Variable's name: an ASCII letter, digit or underscore.
inline bool IsNameChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace rz
