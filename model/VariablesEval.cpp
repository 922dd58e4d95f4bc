// Evaluating the Variables for one simulation: parser expressions, the forms
// that begin with "@" (lists, text files, attached files, sweeps), and the
// deck names and deck expressions of the engine's parameter block.
#include "services/BoundedFile.h"
#include "services/MsgBoxes.h"
#include "common/Cp1252.h"
#include "model/Variables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringView>

#include <charconv>
#include <cmath>
#include <string>

namespace rz {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The platform string list's delimited-text rule: items end at the
// delimiter or a blank; an item that begins with a double quote runs to the
// closing quote (doubled quotes inside) and may hold blanks and delimiters.
// A NUL either stays inside its item (nulInItem) or is refused.
QStringList delimitedText(const QString& s, QChar delimiter, bool nulInItem)
{
    QStringList out;
    const int n = s.size();
    int i = 0;
    auto isBlank = [&](int k) { return k < n && s[k].unicode() >= 1 && s[k].unicode() <= u' '; };
    while (isBlank(i))
        ++i;
    while (i < n) {
        QString item;
        if (s[i] == u'"') {
            ++i;
            while (i < n) {
                if (s[i] == u'"') {
                    if (i + 1 < n && s[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s[i++];
            }
        } else {
            const int b = i;
            while (i < n && (s[i].unicode() > u' ' || (nulInItem && s[i].unicode() == 0)) && s[i] != delimiter)
                ++i;
            // Otherwise NUL is neither blank nor part of an item: nothing
            // would ever step over it.
            if (i < n && s[i].unicode() == 0)
                throw std::runtime_error("A NUL character is not valid in a list");
            item = s.mid(b, i - b);
        }
        out << item;
        while (isBlank(i))
            ++i;
        if (i < n && s[i] == delimiter) {
            if (i + 1 == n)
                out << QString();
            do
                ++i;
            while (isBlank(i));
        }
    }
    return out;
}

QStringList commaText(const QString& s) { return delimitedText(s, u',', false); }

bool readDecimal(const QString& text, double& v)
{
    const QString t = text.trimmed();
    if (!IsDecimalNumberText(t))
        return false;
    const std::string s = t.mid(t[0] == u'+' ? 1 : 0).toStdString();
    auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(v);
}

double toNumber(const QString& text)
{
    double v = 0;
    if (!readDecimal(text, v))
        throw std::runtime_error(("'" + text + "' is not a valid floating point value").toStdString());
    return v;
}

int toInteger(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(("'" + text + "' is not a valid integer value").toStdString());
    return v;
}

double finiteOrThrow(double v)
{
    if (std::isnan(v))
        throw EbcMathError(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(v))
        throw EbcMathError(QStringLiteral("Floating point overflow"));
    return v;
}

// Names arrive as the user typed them, often for a file system that ignores
// case: when the exact path is missing, each missing part is looked up
// ignoring case. The path is returned unchanged when that finds nothing.
QString findIgnoringCase(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = absolute ? QStringLiteral("/") : QString();
    for (int k = 0; k < parts.size(); ++k) {
        const QString& part = parts[k];
        QString next = cur + part;
        if (!QFileInfo::exists(next)) {
            const QDir dir(cur.isEmpty() ? QStringLiteral(".") : cur);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString match;
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
            if (match.isEmpty())
                return path;
            next = cur + match;
        }
        cur = k + 1 < parts.size() ? next + QLatin1Char('/') : next;
    }
    return cur;
}

// The shortest form with up to 15 significant digits, switching to an
// exponent (E, sign only when negative) beyond 15 integer digits or below 1E-5.
QString floatToStr(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string s(buf, res.ptr);
    const size_t epos = s.find('e');
    const bool neg = s[0] == '-';
    std::string digits;
    for (size_t k = neg ? 1 : 0; k < epos; ++k)
        if (s[k] != '.')
            digits += s[k];
    const int exp10 = std::stoi(s.substr(epos + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = neg ? "-" : "";
    if (exp10 >= 15 || exp10 < -5) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exp10);
    } else if (exp10 < 0) {
        out += "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exp10) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return QString::fromStdString(out);
}

QChar base36(int d) { return d < 10 ? QChar(u'0' + d) : QChar(u'A' + d - 10); }

} // namespace

struct TVariables::EvalState {
    QString errors;
    QHash<QString, QStringList> fileCache;  // keyed by lower-case file name
    bool aborted = false;
};

bool TVariables::Evaluate(int knt, bool showErrors, int fromLine, int toLine)
{
    ParseText();
    if (!owner_)
        return true;
    EvalState st;
    evaluated_ = true;
    currentKNT_ = knt;
    if (knt == 1)
        columnAnswer_ = ModalResult::Yes;
    if (count_ > 0)
        owner_->addRunMessage(QStringLiteral("Variables KNT=") + QString::number(knt) + QLatin1Char(':'));

    for (int i = 1; i <= count_; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        flags_[k] &= static_cast<uint8_t>(~kChanged);
        current_ = i;
        if (fromLine >= 0 && lines_[k] < fromLine)
            continue;
        if (toLine >= 0 && lines_[k] >= toLine)
            break;
        const QString x = expressionOf(i);
        if (!faults_.isEmpty())
            faults_.remove(i);
        const auto fail = [&](const QString& message) {
            Faults& f = faults_[i];
            f.error = message;
            f.fault = message;
        };
        struct Target {
            int& slot;
            ~Target() { slot = 0; }
        } target{faultTarget_ = i};
        try {
            if (!x.contains(QLatin1Char('@'))) {
                QString e = x;
                e.replace(QStringLiteral("**"), QStringLiteral("^"));
                if (useParser_) {
                    static const char* const kForms[][2] = {{".GT.", ">"},  {".LT.", "<"},  {".GE.", ">="},
                                                            {".LE.", "<="}, {".EQ.", "="},  {".NE.", "<>"},
                                                            {".AND.", "&"}, {".OR.", "|"},  {".NOT.", "!"},
                                                            {"SEQ6", "SEQS"}};
                    for (auto& f : kForms)
                        e.replace(QLatin1String(f[0]), QLatin1String(f[1]));
                }
                try {
                    parser_.SetExpression(e);
                    parser_.AssignVar(QStringLiteral("KNT"), knt);
                    SetValue(i, finiteOrThrow(static_cast<double>(parser_.Evaluate())));
                } catch (const EbcParserError& pe) {
                    st.errors += QStringLiteral("Parser error ") + x + QStringLiteral(" :") + pe.message() + kCrLf;
                    fail(pe.message());
                    evaluated_ = false;
                    continue;
                }
            } else {
                double value = 0;
                if (evaluateSpecial(i, x, knt, st, value))
                    SetValue(i, value);
                if (st.aborted)
                    break;
            }
            owner_->addRunMessage(nameOf(i) + QLatin1Char('=') + floatToStr(values_[k]));
        } catch (const std::exception& ex) {
            const QString msg = dynamic_cast<const EbcMathError*>(&ex) ? static_cast<const EbcMathError&>(ex).message()
                                                                        : QString::fromUtf8(ex.what());
            st.errors += QStringLiteral("Error in ") + x + QStringLiteral(" :") + msg + kCrLf;
            fail(msg);
            evaluated_ = false;
        }
    }

    if (showErrors && !st.errors.isEmpty())
        ShowError(ui_, st.errors);
    if (!useParser_)
        MakeDeckNames();
    if (st.aborted)
        evaluated_ = false;
    return !st.aborted;
}

// False when the Variable keeps its value; st.aborted when the user stopped
// the evaluation.
bool TVariables::evaluateSpecial(int i, const QString& x, int knt, EvalState& st, double& value)
{
    const int k = std::max(knt, 1);

    if (x.contains(QStringLiteral("@["))) {
        const int open = x.indexOf(QLatin1Char('['));
        const int close = x.indexOf(QLatin1Char(']'), open + 1);
        const QStringList items = close > open ? commaText(x.mid(open + 1, close - open - 1).trimmed()) : QStringList();
        if (items.isEmpty())
            throw std::runtime_error("The list of values is empty");
        const QString& item = items[std::min<int>(static_cast<int>(items.size()), k) - 1];
        if (!readDecimal(item, value))
            value = 0;
        return true;
    }

    const QStringList items = commaText(x);
    checkSelectorForm(x, items);
    const bool sweep = items.size() >= 3 && numSim_ > 1;
    const double n1 = numSim_ > 1 ? numSim_ - 1 : 1;
    const double t = (knt - 1) / n1;

    if (x.contains(QStringLiteral("@FILEA")) || x.contains(QStringLiteral("@FILE"))) {
        const bool attached = x.contains(QStringLiteral("@FILEA"));
        const QStringList written = commaText(writtenView(i).toString());
        if (items.size() < 2 || written.size() < 2)
            throw std::runtime_error("No file name given");
        int column = 1;
        if (items.size() >= 3) {
            column = toInteger(items[2]);
            if (column < 1)
                throw std::runtime_error(("Column " + QString::number(column) + " is not valid").toStdString());
        }
        QString text;
        QStringList lines;
        QString name = written[1];
        if (attached) {
            if (!owner_->attachedFileContent(name, text)) {
                value = 0;
                return true;
            }
            lines = SplitTextLines(text);
        } else {
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!name.contains(QLatin1Char('/')))
                name = owner_->ResultDir() + name;
            name = findIgnoringCase(name);
            if (!QFileInfo::exists(name) &&
                ShowMessageBox2(ui_, QStringLiteral("@FILE ") + name + QStringLiteral(" does not exist"),
                                QStringLiteral("Specify new file?"), DlgType::Error, mbYesNo) == ModalResult::Yes) {
                const QString chosen = ui_.openFileName(QStringLiteral("Specify a new text file @FILE"),
                                                        QFileInfo(name).absolutePath(),
                                                        QStringLiteral("Text files (*.txt);;All files (*)"));
                if (!chosen.isEmpty())
                    name = chosen;
            }
            const QString key = name.toLower();
            auto it = st.fileCache.find(key);
            if (it == st.fileCache.end()) {
                QStringList fileLines;
                try {
                    const QByteArray bytes = ReadBoundedFile(name, kMaxDataFileBytes, "data file");
                    fileLines = SplitTextLines(QString::fromStdU16String(
                        common::cp1252ToUtf16(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))));
                } catch (const common::InputTooLarge& e) {
                    // More than a data file can hold is no value at all: the
                    // Variable fails with the cap's message, not with 0.
                    throw std::runtime_error(e.what());
                } catch (const common::FileReadError&) {
                    ShowError(ui_, QStringLiteral("Can't open ") + name);
                    fileLines = QStringList{QStringLiteral("0")};
                }
                it = st.fileCache.insert(key, fileLines);
            }
            lines = it.value();
        }
        return fileForm(lines, column, name, knt, st, value);
    }

    if (x.contains(QStringLiteral("@LIN"))) {
        if (!sweep)
            return false;
        const double lo = toNumber(items[1]), hi = toNumber(items[2]);
        value = finiteOrThrow(lo + (knt - 1) * (hi - lo) / n1);
        return true;
    }
    if (x.contains(QStringLiteral("@LOG"))) {
        if (items.size() < 3 || numSim_ < 2) {
            value = 1.0;
            return true;
        }
        const double lo = toNumber(items[1]), hi = toNumber(items[2]);
        if (lo <= 0 || hi <= 0)
            throw std::runtime_error("@LOG needs bounds above zero");
        value = finiteOrThrow(lo * std::pow(hi / lo, t));
        return true;
    }
    if (x.contains(QStringLiteral("@POW"))) {
        if (!(items.size() > 3 && numSim_ > 1))
            return false;
        const double lo = toNumber(items[1]), hi = toNumber(items[2]), p = toNumber(items[3]);
        value = finiteOrThrow(lo + (hi - lo) * std::pow(t, p));
        return true;
    }
    if (x.contains(QStringLiteral("@EXP"))) {
        if (!(items.size() > 3 && numSim_ > 1))
            return false;
        const double lo = toNumber(items[1]), hi = toNumber(items[2]);
        const double b = items[3].trimmed().compare(QStringLiteral("E"), Qt::CaseInsensitive) == 0
                             ? 2.718281828459045
                             : toNumber(items[3]);
        // b = 1 is the limit of the exponential sweep: a linear one.
        const double frac = b == 1.0 ? t : (std::pow(b, knt - 1) - 1) / (std::pow(b, numSim_ - 1) - 1);
        value = finiteOrThrow(lo + (hi - lo) * frac);
        return true;
    }
    // An "@" that begins none of the selectors would keep the value for
    // every simulation without a word.
    throw std::runtime_error("an \"@\" begins a KNT selector: @[list], @FILE, @FILEA, @LIN, @LOG, @POW or @EXP");
}

namespace {

// The forms of the KNT selectors: the keyword alone as the first item,
// then its arguments, separated by blanks or commas.
struct SelectorForm {
    const char* keyword;
    int least, most;  // arguments after the keyword
    const char* written;
};
constexpr SelectorForm kSelectorForms[] = {
    {"@FILEA", 1, 2, "@FILEA name [column]"},
    {"@FILE", 1, 2, "@FILE name [column]"},
    {"@LIN", 2, 2, "@LIN min max"},
    {"@LOG", 2, 2, "@LOG min max"},
    {"@POW", 3, 3, "@POW min max p"},
    {"@EXP", 3, 3, "@EXP min max b"},
};

} // namespace

// A selector written another way (in brackets as the functions of an
// expression are, or short of an argument) would keep the Variable's value
// for every simulation without a word: it is refused, naming its form.
void TVariables::checkSelectorForm(const QString& x, const QStringList& items)
{
    for (const SelectorForm& f : kSelectorForms) {
        if (!x.contains(QLatin1String(f.keyword)))
            continue;
        const int args = int(items.size()) - 1;
        const bool keywordAlone = !items.isEmpty() && items.front() == QLatin1String(f.keyword);
        // An argument that is no number is named where it is read.
        if (!keywordAlone || args < f.least || args > f.most)
            throw std::runtime_error(std::string("a KNT selector is written \"") + f.written +
                                     "\", its arguments after the keyword separated by blanks or commas");
        return;
    }
}

bool TVariables::fileForm(const QStringList& lines, int column, const QString& fileName, int knt, EvalState& st,
                          double& value)
{
    const int last = std::min<int>(static_cast<int>(lines.size()), knt);
    QString collected;
    bool have = false;
    for (int ln = 0; ln < last; ++ln) {
        const QStringList items = commaText(lines[ln]);
        const int n = static_cast<int>(items.size());
        if (n < column && columnAnswer_ != ModalResult::YesToAll)
            columnAnswer_ = ShowMessageBox2(
                ui_,
                QStringLiteral("Column ") + QString::number(column) + QStringLiteral(" referenced, but file contains only ") +
                    QString::number(n),
                QStringLiteral("Use last column instead?"), DlgType::Error, mbYes | mbAbort | mbYesToAll);
        if (columnAnswer_ == ModalResult::Abort) {
            st.aborted = true;
            return false;
        }
        if (n == 0)
            throw std::runtime_error(
                ("Line " + QString::number(ln + 1) + " of " + fileName + " holds no value").toStdString());
        collected = items[std::min(column, n) - 1];
        have = true;
    }
    value = 0;
    if (have && !readDecimal(collected, value))
        value = 0;
    return true;
}

namespace {

// A short name (at most eight ASCII characters) as one number, so that the
// sets of names MakeDeckNames keeps for a long file hold no string per name.
bool packName(QStringView s, quint64& key)
{
    if (s.size() > 8)
        return false;
    key = static_cast<quint64>(s.size());
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
        key = key << 7 | c.unicode();
    }
    return true;
}

// A map from short names, packed where they are ASCII.
template <typename T>
class ShortNameMap {
public:
    bool contains(const QString& s) const
    {
        quint64 key = 0;
        return packName(s, key) ? packed_.contains(key) : other_.contains(s);
    }
    T& operator[](const QString& s)
    {
        quint64 key = 0;
        return packName(s, key) ? packed_[key] : other_[s];
    }

private:
    QHash<quint64, T> packed_;
    QHash<QString, T> other_;
};

quint32 nameHash(QStringView upper)
{
    quint32 h = 2166136261u;
    for (QChar c : upper)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

// How a deck name is formed from its Variable's name: the name's first
// characters and a counter in base 36 of `width` characters, or (width 0)
// the name cut to the deck name width. 0 is the name itself.
constexpr int kCodeShift = 56;
constexpr quint64 kCounterMask = (quint64(1) << kCodeShift) - 1;
quint64 deckCode(int width, long long counter)
{
    return static_cast<quint64>(width + 1) << kCodeShift | static_cast<quint64>(counter);
}

QString counterText(int width, long long c)
{
    QString tail(width, u'0');
    for (int k = width - 1; k >= 0; --k, c /= 36)
        tail[k] = base36(static_cast<int>(c % 36));
    return tail;
}

} // namespace

QString TVariables::deckNameOf(int i) const
{
    if (!deckNamesMade_ || i > deckCount_)
        return {};
    const QString name = nameOf(i);
    const quint64 code = deckCodes_.empty() ? 0 : deckCodes_[static_cast<size_t>(i - 1)];
    if (code == 0)
        return name;
    const int width = static_cast<int>(code >> kCodeShift) - 1;
    if (width == 0)
        return name.left(DeckNameWidth);
    return name.left(DeckNameWidth - width) + counterText(width, static_cast<long long>(code & kCounterMask));
}

int TVariables::renamedIndex(QStringView upperWord) const
{
    if (renamed_.empty())
        return 0;
    const size_t mask = renamed_.size() - 1;
    for (size_t at = nameHash(upperWord) & mask;; at = (at + 1) & mask) {
        const uint32_t i = renamed_[at];
        if (i == 0 || nameIs(static_cast<int>(i), upperWord))
            return static_cast<int>(i);
    }
}

void TVariables::MakeDeckNames()
{
    // The engine reads names of DeckNameWidth characters: long names get a
    // 5-character prefix and a counter digit (0-9 as always, then A-Z), and
    // shorter prefixes with more counter characters only once those run out,
    // so no two deck names meet within that width.
    const QStringList functionList = parser_.GetFunctions();
    const QSet<QString> functions(functionList.begin(), functionList.end());
    ShortNameMap<bool> used;
    // Where the search of each prefix and counter width goes on: the
    // candidates before it are taken for good (names are only ever added),
    // so every name costs what its own candidates cost, not what those of
    // all the names before it of that prefix did.
    ShortNameMap<long long> searched;
    auto uniqueName = [&](const QString& name) -> quint64 {
        for (int width = 1; width <= DeckNameWidth; ++width) {
            const QString prefix = name.left(DeckNameWidth - width);
            long long combos = 1;
            for (int k = 0; k < width; ++k)
                combos *= 36;
            long long& c = searched[prefix + QChar(u'0' + width)];
            for (; c < combos; ++c) {
                const QString cand = prefix + counterText(width, c);
                if (!used.contains(cand) && !functions.contains(cand)) {
                    used[cand] = true;
                    return deckCode(width, c);
                }
            }
        }
        used[name.left(DeckNameWidth)] = true;
        return deckCode(0, 0);
    };
    deckCodes_.clear();
    renamed_.clear();
    int longNames = 0;
    for (int i = 1; i <= count_; ++i) {
        // The name's length without making it, where it is plain ASCII.
        const qsizetype length =
            flags_[static_cast<size_t>(i - 1)] & kAsciiName ? nameView(i).size() : nameOf(i).size();
        if (length <= DeckNameWidth - 1)
            continue;
        if (deckCodes_.empty())
            deckCodes_.assign(static_cast<size_t>(count_), 0);
        deckCodes_[static_cast<size_t>(i - 1)] = uniqueName(nameOf(i));
        ++longNames;
    }
    deckCount_ = count_;
    deckNamesMade_ = true;
    if (longNames == 0)
        return;
    // The first Variable of each name whose deck name differs from it, in a
    // table at most half full, so that every search ends at an empty slot.
    size_t tableSize = 2;
    while (tableSize < 2 * static_cast<size_t>(longNames))
        tableSize *= 2;
    renamed_.assign(tableSize, 0);
    for (int i = 1; i <= count_; ++i) {
        if (deckCodes_[static_cast<size_t>(i - 1)] == 0)
            continue;
        const QString name = nameOf(i);
        if (deckNameOf(i) == name)
            continue;
        for (size_t at = nameHash(name) & (tableSize - 1);; at = (at + 1) & (tableSize - 1)) {
            const uint32_t j = renamed_[at];
            if (j == 0) {
                renamed_[at] = static_cast<uint32_t>(i);
                break;
            }
            if (nameIs(static_cast<int>(j), name))
                break;
        }
    }
}

namespace {

// A number of a deck expression always carries its decimal point: the
// engine would read it as an integer otherwise.
QString withDecimalPoints(const QString& s)
{
    QString out;
    out.reserve(s.size() + 8);
    bool inNumber = false, inName = false, hasPoint = false, hasExponent = false, exponentSign = false;
    for (QChar c : s) {
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digitOrPoint = (c >= u'0' && c <= u'9') || c == u'.';
        if (letter) {
            if (inNumber && !hasExponent && (c == u'E' || c == u'e')) {
                hasExponent = true;
                if (!hasPoint) {
                    out += u'.';
                    hasPoint = true;
                }
                inName = false;
            } else {
                inName = true;
            }
        } else if (digitOrPoint && !inName) {
            if (c == u'.')
                hasPoint = true;
            else if (!inNumber)
                hasPoint = false;
            inNumber = true;
        } else if (inNumber && hasExponent && (c == u'+' || c == u'-')) {
            if (exponentSign) {
                hasExponent = false;
                hasPoint = false;
            }
            exponentSign = !exponentSign;
        } else if (inNumber && c == u'.') {
            hasPoint = true;
        } else {
            if (inName && (c == u'*' || c == u'+' || c == u'-' || c == u'/'))
                inName = false;
            if (inNumber && !hasPoint) {
                out += u'.';
                inName = false;
            }
            inNumber = hasExponent = exponentSign = false;
        }
        out += c;
    }
    if (inNumber && !hasPoint && !hasExponent)
        out += u'.';
    return out;
}

} // namespace

QString TVariables::GetDeckExpression(int i) const
{
    if (!deckNamesMade_ || !inRange(i))
        return {};
    // Each expression is scanned once and every whole word mapped through the
    // one table, so a rename never lands on text an earlier rename produced.
    const QString e = expressionOf(i);
    QString out;
    out.reserve(e.size());
    for (int p = 0; p < e.size();) {
        if (!IsNameChar(e[p])) {
            out += e[p++];
            continue;
        }
        int q = p;
        while (q < e.size() && IsNameChar(e[q]))
            ++q;
        const QString word = e.mid(p, q - p);
        const int renamed = renamedIndex(word.toUpper());
        out += renamed > 0 ? deckNameOf(renamed) : word;
        p = q;
    }
    return withDecimalPoints(out);
}

QStringList CommaTextItems(const QString& s) { return commaText(s); }

QStringList DelimitedTextItems(const QString& s, QChar delimiter) { return delimitedText(s, delimiter, true); }

bool ReadDecimalText(const QString& text, double& value) { return readDecimal(text, value); }

QString FindPathIgnoringCase(const QString& path) { return findIgnoringCase(path); }

} // namespace rz
