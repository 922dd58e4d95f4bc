/*
 * Converts help texts between RTF or plain bytes and a list of paragraphs made of styled runs.
 * Reading goes byte by byte: braces push and pop a character state, control words change the top
 * state, and addChar files text into the last paragraph under that state. Control words still work
 * in a skipped group, where just the text is dropped; the bullet mark depends on this. Writing
 * produces ASCII output that the reader understands, with each run in its own group.
 */
#include "dialogs/help/RichText.h"

#include "common/Cp1252.h"

#include <QStringList>

#include <map>

namespace rz {

namespace rich_text_detail {

// The state of one brace group. A new group starts as a copy of the one around it, and its closing
// brace brings the old state back. The default of 24 half points is 12 point.
struct CharState {
    int FontNo = 0;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, Strike = false;
    bool Skip = false;  // inside a destination that holds no text
    int UcSkip = 1;
};

bool isRtfLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isRtfDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Meant for one call of read(), since position and document are members. It holds a reference to
// the bytes, which must outlive it.
class RtfReader {
public:
    explicit RtfReader(const QByteArray& t) : t_(t) {}

    RichDocument read()
    {
        // One paragraph and one state must exist before the loop, because the other methods call
        // back() without a test.
        doc_.emplace_back();
        stack_.push_back(CharState{});
        while (i_ < t_.size()) {
            const char c = t_.at(i_);
            if (c == '{') {
                ++i_;
                stack_.push_back(stack_.back());
            } else if (c == '}') {
                ++i_;
                // Tested before the pop, while the depth is still that of the closing group. In
                // "{\rtf1{\fonttbl{\f0 Arial;}}" fontGroup_ becomes 3; the brace after "Arial;"
                // closes depth 4 and the next one depth 3, which ends the table.
                if (fontGroup_ > 0 && int(stack_.size()) == fontGroup_)
                    fontGroup_ = 0;
                // A surplus closing brace leaves the bottom state in place.
                if (stack_.size() > 1)
                    stack_.pop_back();
            } else if (c == '\\') {
                control();
            } else if (c == '\r' || c == '\n') {
                ++i_;
            } else {
                ++i_;
                addChar(QChar(common::cp1252ToUnicode(static_cast<unsigned char>(c))));
            }
        }
        // A final \par opens a paragraph that gets no text; it is dropped, unless it is the only
        // one.
        if (doc_.size() > 1 && doc_.back().Runs.empty())
            doc_.pop_back();
        return doc_;
    }

private:
    CharState& st() { return stack_.back(); }

    void addChar(QChar ch)
    {
        // Control characters other than the tab are no text.
        if (st().Skip || (ch.unicode() < 32 && ch != QLatin1Char('\t')))
            return;
        // Inside the font table text is a font name; the semicolon files it under the number set
        // by the last \f.
        if (fontGroup_ > 0) {
            if (ch != QLatin1Char(';'))
                fontName_ += ch;
            else {
                fonts_[st().FontNo] = fontName_.trimmed();
                fontName_.clear();
            }
            return;
        }
        RichRun run;
        run.Font = fonts_.count(st().FontNo) ? fonts_[st().FontNo] : QString();
        run.HalfPoints = st().HalfPoints;
        run.Bold = st().Bold;
        run.Italic = st().Italic;
        run.Underline = st().Underline;
        run.Strike = st().Strike;
        auto& runs = doc_.back().Runs;
        // A new run starts only when the style changes, so neighbouring groups of equal style end
        // in one run.
        if (runs.empty() || !runs.back().SameStyle(run))
            runs.push_back(run);
        runs.back().Text += ch;
    }

    void control()
    {
        ++i_;  // the backslash
        if (i_ >= t_.size())
            return;
        const char c = t_.at(i_);
        if (!isRtfLetter(c)) {
            ++i_;
            if (c == '\'') {
                const int h = i_ + 1 < t_.size() ? hexValue(t_.at(i_)) : -1;
                const int l = h >= 0 ? hexValue(t_.at(i_ + 1)) : -1;
                // \'e9 gives 14 * 16 + 9 = 233, é. With a bad or missing digit just the \' is
                // passed over and what follows is read as text.
                if (h >= 0 && l >= 0) {
                    i_ += 2;
                    if (pendingSkip_ > 0)
                        --pendingSkip_;
                    else
                        addChar(QChar(common::cp1252ToUnicode(static_cast<unsigned char>(h * 16 + l))));
                }
            } else if (c == '*') {
                st().Skip = true;
            } else if (c == '~') {
                addChar(QChar(0xA0));
            } else if (c == '\\' || c == '{' || c == '}') {
                addChar(QLatin1Char(c));
            } else if (c == '\r' || c == '\n') {
                newParagraph();
            }
            return;
        }
        const qsizetype w0 = i_;
        while (i_ < t_.size() && isRtfLetter(t_.at(i_)))
            ++i_;
        const QByteArray word = t_.mid(w0, i_ - w0);
        bool hasArg = false;
        long long arg = 0;
        bool neg = false;
        if (i_ < t_.size() && t_.at(i_) == '-') {
            neg = true;
            ++i_;
        }
        while (i_ < t_.size() && isRtfDigit(t_.at(i_))) {
            hasArg = true;
            // The cap at 2^40 keeps a long row of digits from overflowing; the clamp below then
            // brings the value into the range of int.
            arg = std::min<long long>(arg * 10 + (t_.at(i_) - '0'), 1LL << 40);
            ++i_;
        }
        if (neg)
            arg = -arg;
        // One space ends the control word and belongs to it; a second one is text.
        if (i_ < t_.size() && t_.at(i_) == ' ')
            ++i_;
        apply(word, hasArg, int(std::clamp<long long>(arg, -(1LL << 31), (1LL << 31) - 1)));
    }

    // A bullet carries over to the next paragraph until \pard clears it.
    void newParagraph()
    {
        const bool bullet = doc_.back().Bullet;
        doc_.emplace_back();
        doc_.back().Bullet = bullet;
    }

    void apply(const QByteArray& w, bool hasArg, int arg)
    {
        const bool on = !hasArg || arg != 0;
        if (w == "b") st().Bold = on;
        else if (w == "i") st().Italic = on;
        else if (w == "ul") st().Underline = on;
        else if (w == "ulnone") st().Underline = false;
        else if (w == "strike") st().Strike = on;
        else if (w == "plain") {
            // Skip has to survive, or \plain in a skipped group would let its text through.
            const CharState keep = st();
            st() = CharState{};
            st().Skip = keep.Skip;
            st().UcSkip = keep.UcSkip;
        } else if (w == "fs") st().HalfPoints = hasArg && arg > 0 ? arg : 24;
        else if (w == "f") st().FontNo = arg;
        else if (w == "fonttbl") fontGroup_ = int(stack_.size());
        else if (w == "colortbl" || w == "stylesheet" || w == "info" || w == "pict" || w == "pntext" ||
                 w == "listtext" || w == "header" || w == "footer" || w == "object")
            st().Skip = true;
        else if (w == "pn" || w == "pnlvlblt" || w == "ls") {
            // \pn opens a group whose text is skipped; the mark itself is set by \pnlvlblt or \ls,
            // even inside such a group.
            if (w != "pn")
                doc_.back().Bullet = true;
            if (w == "pn")
                st().Skip = true;
        } else if (w == "pard") doc_.back().Bullet = false;
        else if (w == "par") newParagraph();
        else if (w == "line") addChar(QChar(0x2028));
        else if (w == "tab") addChar(QLatin1Char('\t'));
        else if (w == "uc") st().UcSkip = std::max(arg, 0);
        else if (w == "u") {
            // Codes above 32767 are written as negative numbers: -255 + 65536 = 65281.
            const int code = arg < 0 ? arg + 65536 : arg;
            addChar(QChar(char16_t(code & 0xFFFF)));
            pendingSkip_ = st().UcSkip;
            skipFallback();
        } else if (w == "emdash") addChar(QChar(0x2014));
        else if (w == "endash") addChar(QChar(0x2013));
        else if (w == "bullet") addChar(QChar(0x2022));
        else if (w == "lquote") addChar(QChar(0x2018));
        else if (w == "rquote") addChar(QChar(0x2019));
        else if (w == "ldblquote") addChar(QChar(0x201C));
        else if (w == "rdblquote") addChar(QChar(0x201D));
    }

    // The plain characters standing in for a "\u" character are passed over.
    void skipFallback()
    {
        while (pendingSkip_ > 0 && i_ < t_.size()) {
            const char c = t_.at(i_);
            if (c == '\\' || c == '{' || c == '}')
                return;  // "\'hh" fallbacks are counted in control()
            ++i_;
            --pendingSkip_;
        }
    }

    const QByteArray& t_;
    qsizetype i_ = 0;
    RichDocument doc_;
    std::vector<CharState> stack_;
    std::map<int, QString> fonts_;
    QString fontName_;
    int fontGroup_ = 0;
    int pendingSkip_ = 0;
};

void writeEscaped(QByteArray& out, const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The space ends the control word; without it a following letter would be read as part
            // of the word.
            out += "\\tab ";
        } else if (u == 0x2028) {
            out += "\\line ";
        } else if (u >= 32 && u < 128) {
            out += char(u);
        } else {
            unsigned char b = 0;
            if (u >= 128 && common::unicodeToCp1252(u, b)) {
                out += QByteArray("\\'") + QByteArray::number(b, 16).rightJustified(2, '0');
            } else if (u >= 32) {
                // The question mark is the one fallback character that the default skip count of 1
                // passes over. Code 65281 is written as -255; control characters below 32 other
                // than the tab are dropped.
                out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
            }
        }
    }
}

} // namespace rich_text_detail

using namespace rich_text_detail;

QString RichParagraph::PlainText() const
{
    QString s;
    for (const RichRun& r : Runs)
        s += r.Text;
    return s;
}

bool IsRichText(const QByteArray& text) { return text.startsWith("{\\rtf"); }

RichDocument ReadRichText(const QByteArray& text)
{
    if (!IsRichText(text)) {
        RichDocument doc;
        QString plain;
        for (const char c : text)
            plain += QChar(common::cp1252ToUnicode(static_cast<unsigned char>(c)));
        // Pairs go first; otherwise the rule for a lone CR would turn one CR LF into two line
        // breaks.
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Other control characters are no text (a rich text drops them too).
        plain.removeIf([](QChar ch) { return ch.unicode() < 32 && ch != QLatin1Char('\n') && ch != QLatin1Char('\t'); });
        // Splitting gives at least one line, so an empty text becomes one paragraph without runs.
        for (const QString& line : plain.split(QLatin1Char('\n'))) {
            RichParagraph p;
            if (!line.isEmpty())
                p.Runs.push_back(RichRun{line});
            doc.push_back(p);
        }
        return doc;
    }
    return RtfReader(text).read();
}

QByteArray WriteRichText(const RichDocument& doc)
{
    QStringList fonts;
    for (const RichParagraph& p : doc)
        for (const RichRun& r : p.Runs)
            if (!fonts.contains(r.Font))
                fonts << r.Font;
    // \deff0 refers to font 0, so the table needs an entry even when there are no runs.
    if (fonts.isEmpty())
        fonts << QString();
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (qsizetype f = 0; f < fonts.size(); ++f) {
        out += "{\\f" + QByteArray::number(f) + "\\fnil ";
        writeEscaped(out, fonts.at(f).isEmpty() ? QStringLiteral("Courier New") : fonts.at(f));
        out += ";}";
    }
    out += "{\\f" + QByteArray::number(fonts.size()) + "\\fnil\\fcharset2 Symbol;}}\r\n";
    const QByteArray symbolFont = QByteArray::number(fonts.size());
    for (size_t k = 0; k < doc.size(); ++k) {
        const RichParagraph& p = doc[k];
        // Written for each paragraph, since a bullet would otherwise carry over from the one
        // before.
        out += "\\pard";
        // The bullet is written twice: \pntext holds it as plain text for programs that do not
        // know \pn. ReadRichText skips the text of both groups and takes the mark from \pnlvlblt.
        if (p.Bullet)
            out += "{\\pntext\\f" + symbolFont + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + symbolFont +
                   "\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200";
        out += ' ';
        for (const RichRun& r : p.Runs) {
            out += "{\\f" + QByteArray::number(fonts.indexOf(r.Font)) + "\\fs" + QByteArray::number(r.HalfPoints);
            if (r.Bold) out += "\\b";
            if (r.Italic) out += "\\i";
            if (r.Underline) out += "\\ul";
            if (r.Strike) out += "\\strike";
            out += ' ';
            writeEscaped(out, r.Text);
            out += '}';
        }
        if (k + 1 < doc.size())
            out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

} // namespace rz
