#include "model/Variables.h"

#include "services/MsgBoxes.h"
#include "model/ExprHelpers.h"

#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace rz {

namespace {

// The lines of a text by the platform's rule (CR, LF and CR LF end a line; a
// final line break adds no empty line), each handed to f with its 0-based
// index, as views into the text; f returns false to stop.
template <typename F>
void forEachLine(QStringView s, F&& f)
{
    const qsizetype n = s.size();
    qsizetype start = 0;
    int line = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            if (!f(s.sliced(start, i - start), line++))
                return;
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        f(s.sliced(start), line);
}

// The text's lines, each ended by CR LF.
QString crLfText(QStringView s)
{
    QString out;
    out.reserve(s.size() + 2);
    forEachLine(s, [&](QStringView l, int) {
        out += l;
        out += QStringLiteral("\r\n");
        return true;
    });
    return out;
}

// Whether `s` is the text of `lines`, each ended by CR LF, in any letter
// case; compared in place, without copies of a text that may be long.
bool sameTextIgnoringCase(const QString& s, QStringView lines)
{
    qsizetype at = 0;
    bool same = true;
    forEachLine(lines, [&](QStringView l, int) {
        same = at + l.size() + 2 <= s.size() && QStringView(s).sliced(at, l.size()).compare(l, Qt::CaseInsensitive) == 0 &&
               s[at + l.size()] == u'\r' && s[at + l.size() + 1] == u'\n';
        at += l.size() + 2;
        return same;
    });
    return same && at == s.size();
}

// What a line defines once its comments are taken out: at most two pieces
// of the line (a block comment may sit inside a definition); `inComment`
// carries a block comment from line to line. No piece holds an '=' when the
// line defines nothing.
struct Pieces {
    QStringView first, second;
    bool defines() const { return first.contains(u'=') || second.contains(u'='); }
};

Pieces definitionPieces(QStringView l, bool& inComment)
{
    Pieces s;
    if (!inComment)
        s.first = l;
    const qsizetype p = l.indexOf(u'%');
    const qsizetype b = l.indexOf(u"/*");
    const qsizetype e = l.indexOf(u"*/");
    if (!inComment && p >= 0 && (b < 0 || p < b)) {
        s.first = l.first(p);
    } else {
        if (!inComment && b >= 0) {
            s.first = l.first(b);
            inComment = true;
        }
        if (inComment && e >= 0) {
            s.second = l.sliced(e + 2);
            inComment = false;
        }
    }
    return s;
}

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

// Offsets into the table's text: a text is held as one string, which no
// editor or capped file brings near 4 G characters.
uint32_t offset32(qsizetype at)
{
    if (at < 0 || at > qsizetype(std::numeric_limits<uint32_t>::max()))
        throw std::length_error("The Variables text is too long");
    return static_cast<uint32_t>(at);
}

} // namespace

TVariables::TVariables(UiServices& ui, VariablesOwner* owner, int capacity)
    : ui_(ui), owner_(owner)
{
    resizeTable(static_cast<size_t>(std::max(capacity, 0)));
    parser_.CreateVar(QStringLiteral("KNT"), 1.0L);
    parser_.SetOnVariableFound([this](TbcParser&, const QString& name, ParserValue& value) {
        double v = static_cast<double>(value);
        FindVariable(name, v);
        value = v;
    });
}

TVariables::~TVariables() { OnChange = nullptr; }

void TVariables::resizeTable(size_t n)
{
    values_.resize(n);
    lines_.resize(n);
    starts_.resize(n);
    flags_.resize(n, kEmpty);
}

// A length in extra_, held in two characters.
static void appendLength(QString& s, uint32_t n)
{
    s += QChar(static_cast<char16_t>(n & 0xFFFF));
    s += QChar(static_cast<char16_t>(n >> 16));
}

static uint32_t lengthAt(QStringView s, qsizetype at)
{
    return s[at].unicode() | static_cast<uint32_t>(s[at + 1].unicode()) << 16;
}

uint32_t TVariables::appendExtra(QStringView def, qsizetype eq)
{
    const uint32_t start = offset32(extra_.size());
    appendLength(extra_, offset32(def.size()));
    appendLength(extra_, offset32(eq));
    extra_ += def;
    offset32(extra_.size());
    return start;
}

QStringView TVariables::definition(int i) const
{
    const size_t k = static_cast<size_t>(i - 1);
    const uint8_t flags = flags_[k];
    if (flags & kEmpty)
        return {};
    const qsizetype start = starts_[k];
    if (flags & kInExtra)
        return QStringView(extra_).sliced(start + 4, lengthAt(extra_, start));
    // In the text, a definition ends where its line does, or (unless a
    // block comment ended just before it) at a comment.
    const QStringView text(defs_);
    qsizetype end = start;
    while (end < text.size()) {
        const QChar c = text[end];
        if (c == u'\r' || c == u'\n')
            break;
        if (!(flags & kToLineEnd) &&
            (c == u'%' || (c == u'/' && end + 1 < text.size() && text[end + 1] == u'*')))
            break;
        ++end;
    }
    return text.sliced(start, end - start);
}

// Where the '=' of Variable i's definition `def` is; -1 for none.
static qsizetype equalsAt(QStringView def, bool inExtra, QStringView extra, qsizetype start)
{
    return inExtra ? qsizetype(lengthAt(extra, start + 2)) : def.indexOf(u'=');
}

QStringView TVariables::nameView(int i) const
{
    const size_t k = static_cast<size_t>(i - 1);
    if (!(flags_[k] & (kEmpty | kInExtra))) {
        // A definition in the text holds its '=': the name is read up to it,
        // without looking for where the definition ends.
        const qsizetype start = starts_[k];
        return QStringView(defs_).sliced(start, defs_.indexOf(QLatin1Char('='), start) - start).trimmed();
    }
    const QStringView def = definition(i);
    const qsizetype eq = equalsAt(def, flags_[k] & kInExtra, extra_, starts_[k]);
    if (eq < 0)
        return {};
    const QStringView name = def.first(eq);
    return flags_[k] & kVerbatim ? name : name.trimmed();
}

QStringView TVariables::writtenView(int i) const
{
    const size_t k = static_cast<size_t>(i - 1);
    const QStringView def = definition(i);
    const qsizetype eq = equalsAt(def, flags_[k] & kInExtra, extra_, starts_[k]);
    if (eq < 0)
        return {};
    const QStringView x = def.sliced(eq + 1);
    return flags_[k] & kVerbatim ? x : x.trimmed();
}

QString TVariables::nameOf(int i) const { return nameView(i).toString().toUpper(); }

QString TVariables::expressionOf(int i) const
{
    const QString x = writtenView(i).toString();
    return flags_[static_cast<size_t>(i - 1)] & kAsGiven ? x : x.toUpper();
}

bool TVariables::nameIs(int i, QStringView upper) const
{
    if (!(flags_[static_cast<size_t>(i - 1)] & kAsciiName))
        return nameOf(i) == upper;
    const QStringView n = nameView(i);
    if (n.size() != upper.size())
        return false;
    for (qsizetype k = 0; k < n.size(); ++k)
        if (asciiUpper(n[k].unicode()) != upper[k].unicode())
            return false;
    return true;
}

bool TVariables::nameIsIgnoringCase(int i, QStringView name) const
{
    // Folding an ASCII letter gives what folding its upper case gives.
    if (flags_[static_cast<size_t>(i - 1)] & kAsciiName)
        return nameView(i).compare(name, Qt::CaseInsensitive) == 0;
    return QStringView(nameOf(i)).compare(name, Qt::CaseInsensitive) == 0;
}

void TVariables::setDefinitionApart(int i, const QString& name, const QString& expression, uint8_t flags)
{
    const size_t k = static_cast<size_t>(i - 1);
    starts_[k] = appendExtra(QString(name + QLatin1Char('=') + expression), name.size());
    flags_[k] = static_cast<uint8_t>((flags_[k] & kChanged) | kVerbatim | kInExtra | flags |
                                     (isAscii(name) ? kAsciiName : 0));
}

QString TVariables::faultOf(int i) const
{
    const auto it = faults_.constFind(i);
    return it == faults_.constEnd() ? QString() : it->fault;
}

void TVariables::setFault(int i, const QString& fault) { faults_[i].fault = fault; }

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
        resizeTable(static_cast<size_t>(n) + 10);
    count_ = n;
}

int TVariables::AddVariable(const QString& name, const QString& expression, bool allowDuplicate)
{
    if (!allowDuplicate) {
        if (const int k = IndexOf(name); k != 0)
            return k;
    }
    const QString upper = name.toUpper();
    if (!text_.isEmpty() && !text_.endsWith(QLatin1Char('\r')) && !text_.endsWith(QLatin1Char('\n')))
        text_ += QStringLiteral("\r\n");
    text_ += upper + QLatin1Char('=') + expression + QStringLiteral("\r\n");
    SetCount(count_ + 1);
    setDefinitionApart(count_, upper, expression, kAsGiven);
    // A Variable added for a value that names it (a name typed where a
    // number belongs) is used at once, before the Variables are evaluated
    // again: its number counts from now on, not 0.
    double value = 0;
    const bool plain = TryEvaluate(expression, value);
    values_[static_cast<size_t>(count_ - 1)] = plain ? value : 0;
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
                !own.contains(QStringLiteral("*/"))) {
                // AddVariable ended the text with the line it wrote.
                qsizetype from = text_.size() - 2;
                while (from > 0 && text_[from - 1] != u'\r' && text_[from - 1] != u'\n')
                    --from;
                text_.replace(from, text_.size() - 2 - from, own);
            }
        }
    }
}

int TVariables::IndexOf(const QString& name) const
{
    for (int i = count_; i >= 1; --i)
        if (nameIsIgnoringCase(i, name))
            return i;
    return 0;
}

double TVariables::ValueOf(const QString& name) const
{
    const int i = IndexOf(name);
    return i > 0 ? values_[static_cast<size_t>(i - 1)] : 0.0;
}

double TVariables::ValueUpToCurrent(const QString& name) const
{
    for (int i = std::min(current_, count_); i >= 1; --i)
        if (nameIs(i, name))
            return values_[static_cast<size_t>(i - 1)];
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

QString TVariables::GetText() const { return crLfText(text_); }

void TVariables::SetText(const QString& s)
{
    if (!sameTextIgnoringCase(s, text_)) {
        // Held as given, shared with the caller's string: the lines are
        // found where they are needed.
        text_ = s;
        evaluated_ = false;
        DoChange();
    }
}

QString TVariables::GetName(int i) const { return inRange(i) ? nameOf(i) : QString(); }
QString TVariables::GetExpression(int i) const { return inRange(i) ? expressionOf(i) : QString(); }
QString TVariables::GetDeckName(int i) const { return inRange(i) ? deckNameOf(i) : QString(); }
double TVariables::GetValue(int i) const
{
    return inRange(i) ? values_[static_cast<size_t>(i - 1)] : std::numeric_limits<double>::quiet_NaN();
}
void TVariables::SetValue(int i, double v)
{
    if (i < 1 || i > count_)
        return;
    const size_t k = static_cast<size_t>(i - 1);
    if (v != values_[k])
        flags_[k] |= kChanged;
    else
        flags_[k] &= static_cast<uint8_t>(~kChanged);
    values_[k] = v;
}
QString TVariables::GetError(int i) const
{
    if (!inRange(i))
        return {};
    const auto it = faults_.constFind(i);
    return it == faults_.constEnd() ? QString() : it->error;
}
int TVariables::GetLineIndex(int i) const { return inRange(i) ? lines_[static_cast<size_t>(i - 1)] : 0; }
bool TVariables::IsChanged(int i) const { return i >= 1 && i <= count_ && (flags_[static_cast<size_t>(i - 1)] & kChanged); }

void TVariables::SetExpression(int i, const QString& s)
{
    if (i < 1 || i > count_)
        return;
    if (s.toUpper() == expressionOf(i))
        return;
    setDefinitionApart(i, nameOf(i), s, 0);
    const int lineIndex = lines_[static_cast<size_t>(i - 1)];
    // The text is written again with CR LF line ends, so that a line is its
    // text and two characters.
    QString text = crLfText(text_);
    qsizetype at = 0;
    for (int line = 0; at < text.size() && line < lineIndex; ++line)
        at = text.indexOf(QStringLiteral("\r\n"), at) + 2;
    if (lineIndex >= 0 && at < text.size()) {
        const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"), at);
        const QStringView line = QStringView(text).sliced(at, lineEnd - at);
        const qsizetype eq = line.indexOf(u'=');
        if (s.isEmpty())
            text.remove(at, lineEnd + 2 - at);
        else
            text.replace(at, lineEnd - at, (eq >= 0 ? line.first(eq) : line).toString() + QLatin1Char('=') + s);
        text_ = text;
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
    for (int i = 1; i <= count_; ++i)
        SetText(GetText() + nameOf(i) + QLatin1Char('=') + expressionOf(i) + QStringLiteral("\r\n"));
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
        if (const QString name = nameOf(i); !IsValidName(name)) {
            message = QStringLiteral("Illegal character(s) in variable \"") + name + QStringLiteral("\".");
            return i;
        }
    }
    for (int i = 1; i <= count_; ++i) {
        const QString n = nameOf(i).toUpper();
        const QString x = expressionOf(i).toUpper();
        const int p = x.indexOf(n);
        if (p >= 0) {
            const bool before = p > 0 && IsNameChar(x[p - 1]);
            const bool after = p + n.size() < x.size() && IsNameChar(x[p + n.size()]);
            if (!before && !after && !x.contains(QStringLiteral("SERIALIZE")) && !x.contains(QLatin1Char('@'))) {
                bool accepted = false;
                if (useParser_)
                    for (int j = 1; j <= count_ - 1 && !accepted; ++j)
                        accepted = nameIs(j, n);
                if (!accepted) {
                    message = QStringLiteral("Circular variable reference (") + n + QStringLiteral(") in value \"") + x +
                              QStringLiteral("\".");
                    return i;
                }
            }
        }
        if (!useParser_) {
            for (int k = i + 1; k <= count_; ++k) {
                if (nameIs(k, n)) {
                    message = QStringLiteral("Duplicate variable name \"") + n + QStringLiteral("\".");
                    return k;
                }
            }
        }
    }
    return 0;
}

void TVariables::ParseText()
{
    // A Variable for each definition, not for each line, and the table made
    // at its size at once: comments and empty lines take no entry, and a
    // long text no table grown step by step. The entries read the text itself;
    // only a definition a block comment cuts in two is copied whole.
    defs_ = text_;
    extra_.clear();
    const QStringView text(defs_);
    int defined = 0;
    bool inComment = false;
    forEachLine(text, [&](QStringView l, int) {
        defined += definitionPieces(l, inComment).defines() ? 1 : 0;
        return true;
    });
    SetCount(defined);
    inComment = false;
    int n = 0;
    forEachLine(text, [&](QStringView l, int j) {
        const Pieces pieces = definitionPieces(l, inComment);
        if (!pieces.defines())
            return true;
        const size_t k = static_cast<size_t>(n);
        uint8_t flags = flags_[k] & kChanged;
        if (pieces.first.isEmpty() || pieces.second.isEmpty()) {
            const QStringView def = pieces.first.isEmpty() ? pieces.second : pieces.first;
            starts_[k] = offset32(def.data() - text.data());
            if (def.data() + def.size() == l.data() + l.size())
                flags |= kToLineEnd;
            flags |= isAscii(def.first(def.indexOf(u'='))) ? kAsciiName : 0;
        } else {
            const QString def = pieces.first.toString() + pieces.second.toString();
            const qsizetype eq = def.indexOf(u'=');
            starts_[k] = appendExtra(def, eq);
            flags |= kInExtra | (isAscii(QStringView(def).first(eq)) ? kAsciiName : 0);
        }
        lines_[k] = j;
        flags_[k] = flags;
        return ++n < defined;
    });
    // What lies beyond the definitions reads as nothing.
    for (size_t k = static_cast<size_t>(n); k < flags_.size(); ++k)
        flags_[k] = static_cast<uint8_t>((flags_[k] & kChanged) | kEmpty);
}

void TVariables::FindVariable(const QString& name, double& value)
{
    const QString n = name.toUpper();
    if (quietFaults_) {
        // A data value's expression sees every Variable, the last
        // definition of a name as a run takes it.
        if (const int i = IndexOf(n); i > 0) {
            value = values_[static_cast<size_t>(i - 1)];
            if (const QString fault = faultOf(i); !fault.isEmpty())
                *quietFaults_ << QStringLiteral("the Variable ") + nameOf(i) + QStringLiteral(" = ") + expressionOf(i) +
                                     QStringLiteral(" gives no number (") + fault + QLatin1Char(')');
            return;
        }
        value = 1.0;
        *quietFaults_ << n + QStringLiteral(" is no Variable of the project");
        return;
    }
    // The Variable being evaluated, when this is a pass of Evaluate.
    const int self = faultTarget_;
    const auto take = [&](int i) {
        value = values_[static_cast<size_t>(i - 1)];
        if (self == 0 || !faultOf(self).isEmpty())
            return;
        if (i == self)
            setFault(self, QStringLiteral("it refers to itself"));
        else if (!faultOf(i).isEmpty())
            setFault(self, QStringLiteral("it uses ") + nameOf(i) + QStringLiteral(", which gives no number"));
    };
    if (!compatibilityMode_) {
        for (int i = std::min(current_ - 1, count_); i >= 1; --i) {
            if (nameIs(i, n)) {
                take(i);
                return;
            }
        }
        // Searching the entire list can only find a definition below this
        // one; where there is none the question changes nothing, and a name
        // that is only this Variable's own stays a reference to itself.
        bool below = false;
        for (int i = std::max(current_ + 1, 1); i <= count_ && !below; ++i)
            below = nameIs(i, n);
        if (below && ShowMessageBox2(ui_, QStringLiteral("Variable ") + name + QStringLiteral(" not found!"),
                                     QStringLiteral("Switch to < v7.3 compatibility mode and search entire list?"),
                                     DlgType::Error, mbYesNo) == ModalResult::Yes)
            compatibilityMode_ = true;
    }
    if (compatibilityMode_) {
        for (int i = 1; i <= count_; ++i) {
            if (nameIs(i, n)) {
                take(i);
                return;
            }
        }
    }
    value = 1.0;
    if (self != 0 && faultOf(self).isEmpty())
        setFault(self, nameIs(self, n) ? QStringLiteral("it refers to itself")
                                       : n + QStringLiteral(" is defined by no Variable above it"));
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
    return i >= 1 && i <= count_ ? faultOf(i) : QString();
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
                present = nameIs(i, m.toUpper());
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
        if (const QString error = GetError(i); !error.isEmpty()) {
            editor.markErrorLine(GetLineIndex(i));
            ShowError(ui_, error);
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
