#include "model/Variables.h"

#include "services/MsgBoxes.h"
#include "model/ExprHelpers.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rz {

TVariables::TVariables(UiServices& ui, VariablesOwner* owner, int capacity)
    : ui_(ui), owner_(owner), vars_(static_cast<size_t>(std::max(capacity, 0)))
{
    parser_.CreateVar(QStringLiteral("KNT"), 1.0L);
    parser_.SetOnVariableFound([this](TbcParser&, const QString& name, ParserValue& value) {
        double v = static_cast<double>(value);
        FindVariable(name, v);
        value = v;
    });
}

TVariables::~TVariables() { OnChange = nullptr; }

void TVariables::Clear()
{
    SetText(QString());
    SetCount(0);
}

void TVariables::Assign(const TVariables& source)
{
    SetNumSim(source.numSim_);
    SetCount(source.count_);
    IOPCVP = source.IOPCVP;
    SetUseParser(source.useParser_);
    text_ = source.text_;
    ParseText();
    evaluated_ = false;
    compatibilityMode_ = source.compatibilityMode_;
    DoChange();
}

void TVariables::SetCount(int n)
{
    n = std::max(n, 0);
    if (Capacity() < n)
        vars_.resize(static_cast<size_t>(n) + 10);
    count_ = n;
}

int TVariables::AddVariable(const QString& name, const QString& expression, bool allowDuplicate)
{
    if (!allowDuplicate) {
        if (const int k = IndexOf(name); k != 0)
            return k;
    }
    text_ << name.toUpper() + QLatin1Char('=') + expression;
    SetCount(count_ + 1);
    VarType& v = vars_[static_cast<size_t>(count_ - 1)];
    v.Name = name.toUpper();
    v.Expression = expression;
    v.WrittenExpression = expression;
    // A Variable added for a value that names it (a name typed where a
    // number belongs) is used at once, before the Variables are evaluated
    // again: its number counts from now on, not 0.
    double value = 0;
    const bool plain = TryEvaluate(expression, value);
    v.Value = plain ? value : 0;
    if (!plain)
        evaluated_ = false;
    DoChange();
    return count_;
}

void TVariables::AddFromText(const QString& s)
{
    TVariables tmp(ui_, owner_, 100);
    tmp.SetText(s);
    tmp.ParseText();
    const QStringList lines = tmp.GetText().split(QLatin1Char('\n'));
    for (int i = 1; i <= tmp.Count(); ++i) {
        if (IndexOf(tmp.GetName(i)) != 0)
            continue;
        AddVariable(tmp.GetName(i), tmp.GetExpression(i), false);
        // The line as the other project wrote it, its comment with it: the
        // one made of name and expression would lose what the user noted.
        const int line = tmp.GetLineIndex(i);
        if (line >= 0 && line < lines.size() && !text_.isEmpty()) {
            const QString own = QString(lines.at(line)).remove(QLatin1Char('\r'));
            // A line that opens or closes a block comment would comment out
            // what follows it here: it gives the plain definition instead.
            if (own.contains(QLatin1Char('=')) && !own.contains(QStringLiteral("/*")) &&
                !own.contains(QStringLiteral("*/")))
                text_.last() = own;
        }
    }
}

int TVariables::IndexOf(const QString& name) const
{
    for (int i = count_; i >= 1; --i)
        if (vars_[static_cast<size_t>(i - 1)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

double TVariables::ValueOf(const QString& name) const
{
    const int i = IndexOf(name);
    return i > 0 ? vars_[static_cast<size_t>(i - 1)].Value : 0.0;
}

double TVariables::ValueUpToCurrent(const QString& name) const
{
    for (int i = std::min(current_, count_); i >= 1; --i)
        if (vars_[static_cast<size_t>(i - 1)].Name == name)
            return vars_[static_cast<size_t>(i - 1)].Value;
    return 0.0;
}

QString TVariables::CheckNumSim() const
{
    if (numSim_ <= kMaxNumSim)
        return {};
    return QStringLiteral("The project asks for %1 simulations; a run takes on at most %2.")
        .arg(numSim_)
        .arg(kMaxNumSim);
}

void TVariables::SetNumSim(int n)
{
    if (n != numSim_) {
        numSim_ = n;
        DoChange();
    }
}

void TVariables::SetUseParser(bool b)
{
    if (b != useParser_) {
        useParser_ = b;
        DoChange();
    }
}

QString TVariables::GetText() const
{
    QString s;
    for (const QString& l : text_)
        s += l + QStringLiteral("\r\n");
    return s;
}

// Whether `s` is the text of `lines`, each ended by CR LF, in any letter
// case; compared in place, without copies of a text that may be long.
static bool sameTextIgnoringCase(const QString& s, const QStringList& lines)
{
    qsizetype at = 0;
    for (const QString& l : lines) {
        if (at + l.size() + 2 > s.size() ||
            QStringView(s).sliced(at, l.size()).compare(l, Qt::CaseInsensitive) != 0 ||
            s[at + l.size()] != u'\r' || s[at + l.size() + 1] != u'\n')
            return false;
        at += l.size() + 2;
    }
    return at == s.size();
}

void TVariables::SetText(const QString& s)
{
    if (!sameTextIgnoringCase(s, text_)) {
        text_ = SplitTextLines(s);
        evaluated_ = false;
        DoChange();
    }
}

QString TVariables::GetName(int i) const { return inRange(i) ? vars_[static_cast<size_t>(i - 1)].Name : QString(); }
QString TVariables::GetExpression(int i) const
{
    return inRange(i) ? vars_[static_cast<size_t>(i - 1)].Expression : QString();
}
QString TVariables::GetDeckName(int i) const
{
    return inRange(i) ? vars_[static_cast<size_t>(i - 1)].DeckName : QString();
}
double TVariables::GetValue(int i) const
{
    return inRange(i) ? vars_[static_cast<size_t>(i - 1)].Value : std::numeric_limits<double>::quiet_NaN();
}
void TVariables::SetValue(int i, double v)
{
    if (i < 1 || i > count_)
        return;
    VarType& e = vars_[static_cast<size_t>(i - 1)];
    e.Changed = v != e.Value;
    e.Value = v;
}
QString TVariables::GetError(int i) const
{
    return inRange(i) ? vars_[static_cast<size_t>(i - 1)].ErrorText : QString();
}
int TVariables::GetLineIndex(int i) const { return inRange(i) ? vars_[static_cast<size_t>(i - 1)].LineIndex : 0; }
bool TVariables::IsChanged(int i) const
{
    return i >= 1 && i <= count_ && vars_[static_cast<size_t>(i - 1)].Changed;
}

void TVariables::SetExpression(int i, const QString& s)
{
    if (i < 1 || i > count_)
        return;
    VarType& e = vars_[static_cast<size_t>(i - 1)];
    if (s.toUpper() == e.Expression)
        return;
    e.Expression = s.toUpper();
    e.WrittenExpression = s;
    if (e.LineIndex >= 0 && e.LineIndex < text_.size()) {
        const QString line = text_[e.LineIndex];
        const int eq = line.indexOf(QLatin1Char('='));
        const QString namePart = eq >= 0 ? line.left(eq) : line;
        if (s.isEmpty())
            text_.removeAt(e.LineIndex);
        else
            text_[e.LineIndex] = namePart + QLatin1Char('=') + s;
    }
    evaluated_ = false;
    DoChange();
}

void TVariables::DoChange()
{
    if (!LockChange && OnChange)
        OnChange(*this);
}

void TVariables::RebuildText()
{
    SetText(QString());
    for (int i = 1; i <= count_; ++i) {
        const VarType& e = vars_[static_cast<size_t>(i - 1)];
        SetText(GetText() + e.Name + QLatin1Char('=') + e.Expression + QStringLiteral("\r\n"));
    }
}

bool TVariables::IsValidName(const QString& s)
{
    if (s.trimmed().isEmpty())
        return false;
    for (QChar c : s)
        if (!IsNameChar(c))
            return false;
    return !(s[0] >= u'0' && s[0] <= u'9');
}

int TVariables::Check(QString& message) const
{
    message.clear();
    for (int i = 1; i <= count_; ++i) {
        if (!IsValidName(vars_[static_cast<size_t>(i - 1)].Name)) {
            message = QStringLiteral("Illegal character(s) in variable \"") + vars_[static_cast<size_t>(i - 1)].Name +
                      QStringLiteral("\".");
            return i;
        }
    }
    for (int i = 1; i <= count_; ++i) {
        const QString n = vars_[static_cast<size_t>(i - 1)].Name.toUpper();
        const QString x = vars_[static_cast<size_t>(i - 1)].Expression.toUpper();
        const int p = x.indexOf(n);
        if (p >= 0) {
            const bool before = p > 0 && IsNameChar(x[p - 1]);
            const bool after = p + n.size() < x.size() && IsNameChar(x[p + n.size()]);
            if (!before && !after && !x.contains(QStringLiteral("SERIALIZE")) && !x.contains(QLatin1Char('@'))) {
                bool accepted = false;
                if (useParser_)
                    for (int j = 1; j <= count_ - 1 && !accepted; ++j)
                        accepted = vars_[static_cast<size_t>(j - 1)].Name.toUpper() == n;
                if (!accepted) {
                    message = QStringLiteral("Circular variable reference (") + n + QStringLiteral(") in value \"") + x +
                              QStringLiteral("\".");
                    return i;
                }
            }
        }
        if (!useParser_) {
            for (int k = i + 1; k <= count_; ++k) {
                if (vars_[static_cast<size_t>(k - 1)].Name.toUpper() == n) {
                    message = QStringLiteral("Duplicate variable name \"") + n + QStringLiteral("\".");
                    return k;
                }
            }
        }
    }
    return 0;
}

// What line `l` defines once its comments are taken out (empty when it
// defines nothing); `inComment` carries a block comment from line to line.
static QString definitionText(const QString& l, bool& inComment)
{
    QString s = inComment ? QString() : l;
    const int p = l.indexOf(QLatin1Char('%'));
    const int b = l.indexOf(QStringLiteral("/*"));
    const int e = l.indexOf(QStringLiteral("*/"));
    if (!inComment && p >= 0 && (b < 0 || p < b)) {
        s = l.left(p).trimmed();
    } else {
        if (!inComment && b >= 0) {
            s = l.left(b);
            inComment = true;
        }
        if (inComment && e >= 0) {
            s += l.mid(e + 2);
            inComment = false;
        }
    }
    if (s.trimmed().isEmpty() || !s.contains(QLatin1Char('=')))
        return {};
    return s;
}

void TVariables::ParseText()
{
    // A Variable for each definition, not for each line, and the table made
    // at its size at once: comments and empty lines take no entry, and a
    // long text no table grown step by step.
    int defined = 0;
    bool inComment = false;
    for (const QString& l : text_)
        defined += definitionText(l, inComment).isEmpty() ? 0 : 1;
    SetCount(defined);
    inComment = false;
    int n = 0;
    for (int j = 0; j < text_.size() && n < defined; ++j) {
        const QString s = definitionText(text_[j], inComment);
        if (s.isEmpty())
            continue;
        const int eq = s.indexOf(QLatin1Char('='));
        VarType& v = vars_[static_cast<size_t>(n)];
        v.LineIndex = j;
        v.Name = s.left(eq).trimmed().toUpper();
        v.WrittenExpression = s.mid(eq + 1).trimmed();
        v.Expression = v.WrittenExpression.toUpper();
        ++n;
    }
}

void TVariables::FindVariable(const QString& name, double& value)
{
    const QString n = name.toUpper();
    if (quietFaults_) {
        // A data value's expression sees every Variable, the last
        // definition of a name as a run takes it.
        if (const int i = IndexOf(n); i > 0) {
            const VarType& v = vars_[static_cast<size_t>(i - 1)];
            value = v.Value;
            if (!v.Fault.isEmpty())
                *quietFaults_ << QStringLiteral("the Variable ") + v.Name + QStringLiteral(" = ") + v.Expression +
                                     QStringLiteral(" gives no number (") + v.Fault + QLatin1Char(')');
            return;
        }
        value = 1.0;
        *quietFaults_ << n + QStringLiteral(" is no Variable of the project");
        return;
    }
    // The Variable being evaluated, when this is a pass of Evaluate.
    VarType* self = faultTarget_;
    const auto take = [&](const VarType& v) {
        value = v.Value;
        if (!self || !self->Fault.isEmpty())
            return;
        if (&v == self)
            self->Fault = QStringLiteral("it refers to itself");
        else if (!v.Fault.isEmpty())
            self->Fault = QStringLiteral("it uses ") + v.Name + QStringLiteral(", which gives no number");
    };
    if (!compatibilityMode_) {
        for (int i = std::min(current_ - 1, count_); i >= 1; --i) {
            if (vars_[static_cast<size_t>(i - 1)].Name == n) {
                take(vars_[static_cast<size_t>(i - 1)]);
                return;
            }
        }
        // Searching the entire list can only find a definition below this
        // one; where there is none the question changes nothing, and a name
        // that is only this Variable's own stays a reference to itself.
        bool below = false;
        for (int i = std::max(current_ + 1, 1); i <= count_ && !below; ++i)
            below = vars_[static_cast<size_t>(i - 1)].Name == n;
        if (below && ShowMessageBox2(ui_, QStringLiteral("Variable ") + name + QStringLiteral(" not found!"),
                                     QStringLiteral("Switch to < v7.3 compatibility mode and search entire list?"),
                                     DlgType::Error, mbYesNo) == ModalResult::Yes)
            compatibilityMode_ = true;
    }
    if (compatibilityMode_) {
        for (int i = 1; i <= count_; ++i) {
            if (vars_[static_cast<size_t>(i - 1)].Name == n) {
                take(vars_[static_cast<size_t>(i - 1)]);
                return;
            }
        }
    }
    value = 1.0;
    if (self && self->Fault.isEmpty())
        self->Fault = self->Name == n ? QStringLiteral("it refers to itself")
                                      : n + QStringLiteral(" is defined by no Variable above it");
    ShowInformation2(ui_, QStringLiteral("Variable ") + name + QStringLiteral(" not found!"),
                     QStringLiteral("Value returned as 1.0. Make sure to update this later."));
}

bool TVariables::EvaluateExpression(const QString& s, double& value, int minKNT)
{
    value = 0;
    current_ = count_ + 1;
    parser_.AssignVar(QStringLiteral("KNT"), std::max(currentKNT_, minKNT));
    try {
        parser_.SetExpression(s);
        const ParserValue r = parser_.Evaluate();
        if (!std::isfinite(static_cast<double>(r)))
            throw EbcMathError(QStringLiteral("Floating point overflow"));
        value = static_cast<double>(r);
        return true;
    } catch (const EbcParserError&) {
        value = 0;
        return false;
    }
}

ItemEvaluation TVariables::EvaluateItem(const QString& s, double& value, QString& why)
{
    value = 0;
    why.clear();
    QStringList faults;
    struct Quiet {
        QStringList*& slot;
        QStringList* outer;
        ~Quiet() { slot = outer; }
    } quiet{quietFaults_, std::exchange(quietFaults_, &faults)};
    current_ = count_ + 1;
    parser_.AssignVar(QStringLiteral("KNT"), std::max(currentKNT_, 0));
    try {
        parser_.SetExpression(s);
        value = static_cast<double>(parser_.Evaluate());
        if (!std::isfinite(value))
            throw EbcMathError(QStringLiteral("Floating point overflow"));
    } catch (const EbcParserError& e) {
        value = 0;
        why = e.message();
        return ItemEvaluation::NoExpression;
    } catch (const EbcMathError& e) {
        faults.removeDuplicates();
        why = faults.isEmpty() ? e.message() : faults.join(QStringLiteral("; "));
        return faults.isEmpty() ? ItemEvaluation::MathFault : ItemEvaluation::NameFault;
    }
    if (faults.isEmpty())
        return ItemEvaluation::Number;
    faults.removeDuplicates();
    why = faults.join(QStringLiteral("; "));
    return ItemEvaluation::NameFault;
}

QString TVariables::GetFault(int i) const
{
    return i >= 1 && i <= count_ ? vars_[static_cast<size_t>(i - 1)].Fault : QString();
}

bool TVariables::ValidateScript(VariablesEditor& editor, bool askMissing, bool& modified)
{
    modified = false;
    editor.clearErrorMarks();
    SetText(editor.text());
    Evaluate(1, false, -1, -1);
    bool result = true;

    if (askMissing && owner_) {
        QStringList names;
        for (const QString& m : owner_->variableReferenceNames()) {
            bool dup = false;
            for (const QString& k : names)
                dup = dup || k.compare(m, Qt::CaseInsensitive) == 0;
            if (!dup)
                names << m;
        }
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QString answer;
        for (const QString& m : names) {
            bool present = false;
            for (int i = 1; i <= count_ && !present; ++i)
                present = vars_[static_cast<size_t>(i - 1)].Name.toUpper() == m.toUpper();
            if (present)
                continue;
            if (ui_.inputQuery(QStringLiteral("Required variable not defined!"),
                               QStringLiteral("Specify new expression for ") + m, answer)) {
                AddVariable(m.toUpper(), answer, true);
                editor.setText(GetText());
                Evaluate(1, false, -1, -1);
                modified = true;
            } else {
                result = false;
            }
        }
    }

    QString message;
    if (const int k = Check(message); k > 0) {
        editor.markErrorLine(GetLineIndex(k));
        ShowError(ui_, message);
        return false;
    }
    for (int i = 1; i <= count_; ++i) {
        const VarType& e = vars_[static_cast<size_t>(i - 1)];
        if (!e.ErrorText.isEmpty()) {
            editor.markErrorLine(e.LineIndex);
            ShowError(ui_, e.ErrorText);
            return false;
        }
    }
    return result;
}

QStringList SplitTextLines(const QString& s)
{
    // Each line is cut out at its own size: a line grown a character at a
    // time would keep the room its growing took, for every line of a long
    // text.
    QStringList out;
    const qsizetype n = s.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            out << s.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        out << s.mid(start);
    return out;
}

} // namespace rz
