/*
 * Drives one editing session on a TVariables object: the constructor keeps the opening text and
 * simulation count, and Done or Cancel ends the session by storing the memo or putting the opening
 * state back. In between, Run and StepOver evaluate ranges of lines and share RunLine, which is -1
 * when no run is in progress. Free functions beside the class supply the editor's block comments,
 * insert texts and action enabling, and keep no session state.
 */
#include "runs/casetools/ScriptRunner.h"

#include "model/Variables.h"
#include "services/CardFields.h"

#include <algorithm>

namespace rz {

namespace scriptrunner {

// The text with LF line ends, trimmed: what "changed" compares.
QString comparable(QString text)
{
    // CRLF has to go first; replacing single CRs first would turn each CRLF into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

} // namespace scriptrunner

TScriptRunner::TScriptRunner(TVariables& vars) : vars_(vars)
{
    openingFull_ = vars.GetText();
    // The memo starts from this trimmed form, while Cancel needs the untouched text, so both are
    // kept.
    opening_ = scriptrunner::comparable(openingFull_);
    numSim_ = vars.NumSim();
}

QString TScriptRunner::Text() const { return opening_; }

void TScriptRunner::ToggleBreakpoint(int line)
{
    // erase returns how many entries it removed, so 0 means the line had no breakpoint and gets
    // one.
    if (!Breakpoints.erase(line))
        Breakpoints.insert(line);
}

void TScriptRunner::ParseAtKnt(const QString& memo, int knt)
{
    vars_.SetText(memo);
    vars_.Evaluate(knt, false, -1, -1);
}

void TScriptRunner::Run(const QString& memo, int knt)
{
    // The text is handed over only at the start of a run. While one is paused, the Variables keep
    // the text they have and memo serves just for the line count.
    if (RunLine < 0)
        vars_.SetText(memo);
    const int lines = int(SplitTextLines(memo).size());
    int found = -1;
    // The set is sorted, so the first breakpoint past RunLine is the nearest; those beyond the
    // last line are ignored.
    for (int b : Breakpoints)
        if (b > RunLine && b < lines) {
            found = b;
            break;
        }
    if (found >= 0) {
        vars_.Evaluate(knt, true, 0, found);
        RunLine = found;
    } else {
        vars_.Evaluate(knt, true, -1, -1);
        RunLine = -1;
    }
}

void TScriptRunner::StepOver(const QString& memo, int knt)
{
    if (!StepOverEnabled(memo))
        return;
    vars_.Evaluate(knt, true, RunLine, RunLine + 1);
    // With 5 lines last is 4: stepping from 3 makes 4 active, and stepping from 4 ends the run.
    const int last = int(SplitTextLines(memo).size()) - 1;
    RunLine = RunLine >= last ? -1 : RunLine + 1;
}

std::vector<std::pair<QString, QString>> TScriptRunner::Workspace(int limit) const
{
    std::map<QString, std::pair<QString, int>> names;  // upper name -> (name, last index)
    for (int i = 1; i <= vars_.Count(); ++i) {
        // Stopping at the first variable at or past limit relies on the variables being numbered
        // in line order.
        if (limit >= 0 && vars_.GetLineIndex(i) >= limit)
            break;
        const QString name = vars_.GetName(i);
        // Names differing only in case share an entry. With Rs as variable 1 and RS as variable 4,
        // the list shows Rs with the value of 4.
        auto& e = names[name.toUpper()];
        if (e.first.isEmpty())
            e.first = name;
        e.second = i;
    }
    std::vector<std::pair<QString, QString>> out;
    for (const auto& [key, e] : names)
        out.emplace_back(e.first, QLatin1Char('=') + FormatFloatGeneral(vars_.GetValue(e.second), 15, 0));
    return out;
}

bool TScriptRunner::Done(const QString& memo)
{
    // Both sides go through comparable, so different line ends or added blank lines at the end do
    // not count as a change. The memo itself is stored untrimmed.
    const bool changed = opening_ != scriptrunner::comparable(memo);
    vars_.SetText(memo);
    vars_.Evaluate(1, true, -1, -1);
    RunLine = -1;
    return changed;
}

void TScriptRunner::Cancel()
{
    // ParseAtKnt and Run replace the text during the session, so leaving the editor without this
    // would keep the edits.
    vars_.SetText(openingFull_);
    vars_.SetNumSim(numSim_);
    vars_.Evaluate(1, false, -1, -1);
    RunLine = -1;
}

QStringList BlockComment(QStringList lines, int first, int last)
{
    if (first > last)
        std::swap(first, last);
    // Bounds are clipped to the list. Lines that already begin with % get another one, which
    // BlockUncomment takes off again.
    for (int i = std::max(0, first); i <= last && i < lines.size(); ++i)
        lines[i].prepend(QLatin1Char('%'));
    return lines;
}

QStringList BlockUncomment(QStringList lines, int first, int last)
{
    if (first > last)
        std::swap(first, last);
    // The first % goes wherever it stands in the line, not just at its start; a line without one
    // stays as it is.
    for (int i = std::max(0, first); i <= last && i < lines.size(); ++i)
        if (const int p = lines[i].indexOf(QLatin1Char('%')); p >= 0)
            lines[i].remove(p, 1);
    return lines;
}

const std::vector<TInsertItem>& InsertItems()
{
    using K = TInsertKind;
    static const std::vector<TInsertItem> items = [] {
        std::vector<TInsertItem> v;
        // A menu filled by several calls simply gets its items in call order; the separate calls
        // are there because each sets a single kind.
        auto add = [&v](const char* menu, std::initializer_list<const char*> captions, K kind) {
            for (const char* c : captions)
                v.push_back({menu, c, kind});
        };
        add("Insert math functions/common", {"abs", "sqr", "sqrt", "recip", "sign", "deg", "rad", "random"},
            K::OneArgument);
        add("Insert math functions/common", {"min", "max", "pow", "intpow"}, K::TwoArguments);
        add("Insert math functions/sin..atanh",
            {"sin", "cos", "tan", "cotan", "asin", "acos", "atan", "cosh", "sinh", "tanh", "asinh", "acosh", "atanh"},
            K::OneArgument);
        add("Insert math functions/sin..atanh", {"atan2"}, K::TwoArguments);
        add("Insert math functions/exp/log", {"exp", "log", "log10"}, K::OneArgument);
        add("Insert math functions/exp/log", {"logn"}, K::TwoArguments);
        add("Insert math functions/integer", {"trunc", "floor", "ceil", "rnd"}, K::OneArgument);
        add("Insert math functions/integer", {"mod"}, K::TwoArguments);
        add("Insert math functions/logical", {"if(test,true,false)"}, K::Caption);
        add("Insert distributions",
            {"RAN(0.0)", "GAUSS(0.0)", "UNIFORM(a,b)", "UNIFORMI(a,b)", "NORMAL(mu,sigma)", "LOGNORMAL(M,sigma)",
             "WEIBULL(scale,shape)", "NORMALB(a,b,mu,sigma)", "LOGNORMALB(a,b,M,sigma)", "WEIBULLB(a,b,scale,shape)",
             "LOGNORMAL2(a,b,Ib,M1,s1,M2,s2)", "LACIGRE(a,b)", "LACIGRE1(a,b)", "LAIEEE(a,b)"},
            K::Caption);
        add("Insert KNT selectors",
            {"@[a b c..]", "@FILE name col", "@FILEA name col", "@LIN a b", "@LOG a b", "@POW a b p", "@EXP a b p",
             "KNT"},
            K::Caption);
        add("Insert constants", {"pi"}, K::Caption);
        return v;
    }();
    return items;
}

QString InsertText(const TInsertItem& item, const QString& selected)
{
    const QString caption = QString::fromLatin1(item.Caption);
    switch (item.Kind) {
    case TInsertKind::Caption: return caption + selected;
    case TInsertKind::OneArgument:
        // For sqrt, a selection of R1 gives sqrt(R1) and no selection gives sqrt(x).
        return selected.isEmpty() ? caption + QStringLiteral("(x)") : caption + QLatin1Char('(') + selected + QLatin1Char(')');
    // The selection is not used as an argument but kept behind the call: max with R1 selected
    // gives max(x,y)R1.
    case TInsertKind::TwoArguments: return caption + QStringLiteral("(x,y)") + selected;
    }
    return selected;
}

std::map<QString, bool> ScriptEditorEnabling(const TScriptEditorState& s)
{
    std::map<QString, bool> m;
    for (const char* a : {"Done", "Cancel", "Syntax highlight", "Select &Font...", "Help"})
        m[QString::fromLatin1(a)] = true;
    for (const char* a : {"Select all", "Export", "Print", "Check syntax", "Run", "Indent", "Unindent",
                          "Delete current line", "Find", "Replace...", "Code Folding", "Block comment",
                          "Block uncomment", "Clear breakpoints"})
        m[QString::fromLatin1(a)] = !s.MemoBlank;
    m[QStringLiteral("Cut")] = m[QStringLiteral("Copy")] = s.HasSelection;
    m[QStringLiteral("Paste")] = s.ClipboardHasText;
    m[QStringLiteral("Undo")] = s.CanUndo;
    m[QStringLiteral("Redo")] = s.CanRedo;
    // Needs a paused run as well as text, the same condition as StepOverEnabled.
    m[QStringLiteral("Step Over")] = !s.MemoBlank && s.RunLine >= 0;
    return m;
}

} // namespace rz
