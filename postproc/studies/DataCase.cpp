/*
 * Turns the text of a data case into cards of 80 columns and walks them with one cursor, pos_, to
 * give one cross-section per call of next(). That method first moves past the tail of the case it
 * returned last, then looks for a request card or a bare data card and hands over to cableCase()
 * or lineConstants(), which consume the cards in their fixed order. An unreadable field is thrown
 * as DataCaseError and becomes a note, while Finished ends the scan for good. overlapWarnings()
 * works on the finished geometry alone.
 */
#include "postproc/studies/DataCase.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace pp {

namespace {

using rz::math::kPi;
// The NCPP card holds sixteen five-column fields.
constexpr int kMaxCables = 16;

// Reading past the last card.
struct EndOfCards {};

// Takes `from` as a 1-based column and drops every blank, inner ones too, so "1 2" reads as 12.
std::string fieldText(const std::string& card, std::size_t from, std::size_t width)
{
    std::string t;
    for (std::size_t k = from - 1; k < from - 1 + width && k < card.size(); ++k)
        if (card[k] != ' ')
            t += card[k];
    return t;
}

[[noreturn]] void bad(const std::string& card, std::size_t from, std::size_t width, int line, const char* what)
{
    const std::string text = card.substr(from - 1, width);
    throw DataCaseError("columns " + std::to_string(from) + "-" + std::to_string(from + width - 1) + " \"" + text +
                            "\" " + what,
                        line);
}

bool digits(const std::string& t, std::size_t& k)
{
    const std::size_t start = k;
    while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])))
        ++k;
    return k > start;
}

std::vector<double> reals(const std::string& card, int count, int line)
{
    std::vector<double> v(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        v[static_cast<std::size_t>(k)] = realField(card, static_cast<std::size_t>(10 * k + 1), 10, line);
    return v;
}

} // namespace

int intField(const std::string& card, std::size_t from, std::size_t width, int line)
{
    const std::string t = fieldText(card, from, width);
    if (t.empty())
        return 0;
    std::size_t k = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (!digits(t, k) || k != t.size())
        bad(card, from, width, line, "is not a whole number");
    // strtoll stops at the limits of long long for a longer number, so the range test below
    // catches that case too.
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        bad(card, from, width, line, "is out of range");
    return static_cast<int>(v);
}

double realField(const std::string& card, std::size_t from, std::size_t width, int line)
{
    std::string t = fieldText(card, from, width);
    if (t.empty())
        return 0.0;
    std::size_t k = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    const bool whole = digits(t, k);
    bool fraction = false;
    if (k < t.size() && t[k] == '.') {
        ++k;
        fraction = digits(t, k);
    }
    // A digit on either side of the point is enough: "5." and ".5" pass, a lone "." does not.
    bool ok = whole || fraction;
    if (ok && k < t.size() && (t[k] == 'E' || t[k] == 'e' || t[k] == 'D' || t[k] == 'd')) {
        // strtod does not know the D exponent, so "1.5D3" is turned into "1.5E3" and gives 1500.
        t[k] = 'E';
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-'))
            ++k;
        ok = digits(t, k);
    }
    if (!ok || k != t.size())
        bad(card, from, width, line, "is not a number");
    const double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v))
        bad(card, from, width, line, "is out of range");
    return v;
}

// Makes one card per line, empty lines included, so that card index i is line i + 1 of the text;
// the messages and the restart in next() count on this. A newline at the end of the text adds no
// card.
std::vector<std::string> dataCaseCards(std::string_view text)
{
    std::vector<std::string> cards;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string card(line.substr(0, std::min<std::size_t>(80, line.size())));
        card.resize(80, ' ');
        cards.push_back(std::move(card));
        at = end + 1;
    }
    return cards;
}

DataCaseScan::DataCaseScan(std::vector<std::string> lines) : cards_(std::move(lines))
{
    for (std::string& c : cards_)
        c.resize(80, ' ');
}

// Running out of cards is thrown as EndOfCards; next() tells from where it arises whether a case
// was cut short or the scan simply ended.
std::size_t DataCaseScan::take()
{
    if (atEnd())
        throw EndOfCards{};
    return pos_++;
}

bool DataCaseScan::startsWith(std::size_t i, std::string_view word) const
{
    return std::string_view(card(i)).substr(0, word.size()) == word;
}

// A card that begins with CABLE also passes this test, so next() looks for that request first.
bool DataCaseScan::isComment(std::size_t i) const { return card(i)[0] == 'C' || card(i)[0] == '$'; }

// A wholly blank card gives npos, which is at least n, and so counts as blank.
bool DataCaseScan::blankCols(std::size_t i, std::size_t n) const
{
    return card(i).find_first_not_of(' ') >= n;
}

std::size_t DataCaseScan::takeSkippingComments()
{
    for (;;) {
        const std::size_t i = take();
        if (!isComment(i))
            return i;
    }
}

// Resumes behind the case returned last, so a call depends on after_ and pos_ as the call before
// left them. A case that fails adds a note and the search goes on, which means one call can add
// several notes before it returns a case.
std::optional<CrossSection> DataCaseScan::next(std::vector<std::string>& notes)
{
    if (done_)
        return std::nullopt;
    try {
        // The earlier case was complete when it was returned, so running out of cards while
        // leaving it is a plain end without a note.
        try {
            if (after_ == After::Cable)
                afterCable();
            else if (after_ == After::LineConstants)
                afterLineConstants();
            after_ = After::None;
        } catch (const EndOfCards&) {
            throw Finished{};
        }
        for (;;) {
            if (atEnd())
                throw Finished{};
            const std::size_t i = pos_++;
            if (startsWith(i, "PUNCH"))
                punch_ = true;
            if (blankCols(i, 10))
                continue;
            if (startsWith(i, "EOF") || startsWith(i, "POCKET"))
                throw Finished{};
            const bool cable = startsWith(i, "CABLE");
            const bool line = !cable && startsWith(i, "LINE CONSTANTS");
            if (!cable && !line && isComment(i))
                continue;
            if (!cable && !line && startsWith(i, "NODA")) {
                skipNoda();
                continue;
            }
            // A case without a request card of its own starts with a data card, whose first two
            // columns are blank.
            if (!cable && !line && !blankCols(i, 2))
                continue;
            const int start = static_cast<int>(i) + 1;
            try {
                std::optional<CrossSection> c;
                if (cable) {
                    std::size_t first = 0;
                    if (!cableBlock(first))
                        throw Finished{};
                    c = cableCase(first);
                } else if (line) {
                    c = lineConstants(std::nullopt);
                } else if (blankCols(i, 3)) {
                    // Column 3 tells the bare cards apart: the phase number of a conductor ends
                    // there, while the first field of a cable case runs to column 5. A 1 in column
                    // 3 goes to lineConstants(), a 2 in column 5 to cableCase().
                    c = cableCase(i);
                } else {
                    c = lineConstants(i);
                }
                if (!c)
                    continue;
                c->firstLine = start;
                after_ = c->kind == CaseKind::LineConstants ? After::LineConstants : After::Cable;
                return c;
            } catch (const DataCaseError& e) {
                notes.push_back("line " + std::to_string(e.line()) + ": " + e.what() +
                                "; the case that starts at line " + std::to_string(start) + " is not drawn");
                pos_ = static_cast<std::size_t>(e.line());
            } catch (const EndOfCards&) {
                notes.push_back("the data case ends inside the case that starts at line " + std::to_string(start) +
                                "; it is not drawn");
                throw Finished{};
            }
        }
    } catch (const Finished&) {
        done_ = true;
    }
    return std::nullopt;
}

// Turns the end of the cards into Finished here, because at this place in next() nothing else
// catches EndOfCards.
void DataCaseScan::skipNoda()
{
    try {
        for (;;)
            if (startsWith(take(), "NODA SETUP END"))
                return;
    } catch (const EndOfCards&) {
        throw Finished{};
    }
}

void DataCaseScan::afterCable()
{
    for (;;) {
        const std::size_t i = take();
        if (startsWith(i, "BEGIN") || startsWith(i, "BLANK"))
            return;
    }
}

void DataCaseScan::afterLineConstants()
{
    for (;;) {
        const std::size_t i = take();
        if (blankCols(i, 10))
            continue;
        if (startsWith(i, "EOF") || startsWith(i, "POCKET"))
            throw Finished{};
        if (startsWith(i, "BLANK"))
            return;
        if (startsWith(i, "LINE CONSTANTS") || startsWith(i, "CABLE")) {
            // The request scan meets this card again.
            pos_ = i;
            return;
        }
    }
}

// Finds the first data card behind a CABLE request. PUNCH is counted afresh from here, so one seen
// before the request has no effect on this case.
bool DataCaseScan::cableBlock(std::size_t& first)
{
    punch_ = false;
    for (;;) {
        if (atEnd())
            return false;
        const std::size_t i = pos_++;
        if (startsWith(i, "POCKET"))
            return false;
        if (startsWith(i, "PUNCH")) {
            punch_ = true;
            continue;
        }
        if (isComment(i) || startsWith(i, "BRANCH") || startsWith(i, "NODA"))
            continue;
        first = i;
        return true;
    }
}

// Reads eleven five-column whole numbers; the first picks the kind: 3 a pipe, 2 single-core
// cables, anything else the cable form. An unreadable field here means no case and no note,
// whereas on a later card it drops the case with a note.
std::optional<CrossSection> DataCaseScan::cableCase(std::size_t first)
{
    int f[11];
    try {
        for (int k = 0; k < 11; ++k)
            f[k] = intField(card(first), static_cast<std::size_t>(5 * k + 1), 5, static_cast<int>(first) + 1);
    } catch (const DataCaseError&) {
        return std::nullopt; // not the first card of a case
    }
    CrossSection c;
    c.S = f[1];
    c.pipeFlag = f[7];
    const int N = f[2];
    if (f[0] == 3) {
        c.kind = CaseKind::PipeType;
        pipeType(c, N);
    } else if (f[0] == 2) {
        c.kind = CaseKind::SingleCore;
        singleCore(c, N);
    } else {
        c.kind = CaseKind::CableForm;
        cableForm(c, N, f[10]);
    }
    return c;
}

// With PUNCH one card stands ahead of the case's own data. The flag is cleared so that the next
// case does not lose a card.
void DataCaseScan::skipPunched()
{
    if (punch_) {
        takeSkippingComments();
        punch_ = false;
    }
}

std::vector<std::pair<double, double>> DataCaseScan::locationPairs(int n)
{
    // One card per four cables, at least one card.
    std::vector<std::pair<double, double>> pairs;
    // For n = 0 one card is still used up. Five cables take (5 + 3) / 4 = 2 cards, and the second
    // gives one pair.
    const int cards = std::max(1, (n + 3) / 4);
    for (int k = 0; k < cards; ++k) {
        const std::size_t i = takeSkippingComments();
        const std::vector<double> v = reals(card(i), 8, static_cast<int>(i) + 1);
        for (int j = 0; j < 4 && static_cast<int>(pairs.size()) < n; ++j)
            pairs.emplace_back(v[static_cast<std::size_t>(2 * j)], v[static_cast<std::size_t>(2 * j + 1)]);
    }
    return pairs;
}

// Reads the NCPP card, then two cards for each cable and a third where its ncpp is above 2. Cards
// whose values are dropped are still parsed: that keeps the position right, and an unreadable
// field in them rejects the case.
void DataCaseScan::cableRadii(CrossSection& c)
{
    const std::size_t i = takeSkippingComments();
    const int n = static_cast<int>(c.cables.size());
    if (n > kMaxCables)
        throw DataCaseError(std::to_string(n) + " cables: the NCPP card holds at most 16", static_cast<int>(i) + 1);
    for (int k = 0; k < n; ++k)
        c.cables[static_cast<std::size_t>(k)].ncpp =
            intField(card(i), static_cast<std::size_t>(5 * k + 1), 5, static_cast<int>(i) + 1);
    for (Cable& cab : c.cables) {
        const std::size_t r = takeSkippingComments();
        const std::vector<double> v = reals(card(r), 7, static_cast<int>(r) + 1);
        std::copy(v.begin(), v.end(), cab.R.begin());
        cab.rmax = *std::max_element(cab.R.begin() + 1, cab.R.end());
        const std::size_t m = takeSkippingComments();
        reals(card(m), 8, static_cast<int>(m) + 1);
        if (cab.ncpp > 2) {
            const std::size_t a = takeSkippingComments();
            reals(card(a), 4, static_cast<int>(a) + 1);
        }
    }
}

void DataCaseScan::pipeType(CrossSection& c, int N)
{
    skipPunched();
    const std::size_t p = takeSkippingComments();
    const std::vector<double> wall = reals(card(p), 7, static_cast<int>(p) + 1);
    std::copy(wall.begin(), wall.begin() + 3, c.pipe.begin());
    const int n = std::max(0, N);
    const auto located = locationPairs(n);
    c.cables.resize(static_cast<std::size_t>(n));
    cableRadii(c);
    if (c.pipeFlag == 1 || c.pipeFlag == -1) {
        const std::size_t i = takeSkippingComments();
        const std::vector<double> v = reals(card(i), 2, static_cast<int>(i) + 1);
        c.V = v[0];
        c.H = v[1];
    }
    // S below 0 turns the V as read downward: V = 1.5 gives Y0 = -1.5. Without a position card H
    // and V stay 0.
    c.Y0 = c.S < 0 ? -c.V : c.V;
    // The cables lie about the pipe's centre, where the pipe is drawn.
    for (std::size_t k = 0; k < c.cables.size(); ++k) {
        // Each pair is a distance and an angle in degrees: 0.1 at 90 in a pipe at (0, -1.5) puts
        // the cable at (0, -1.4).
        const double d = located[k].first, theta = located[k].second * kPi / 180.0;
        c.cables[k].x = c.H + d * std::cos(theta);
        c.cables[k].y = c.Y0 + d * std::sin(theta);
    }
}

void DataCaseScan::singleCore(CrossSection& c, int N)
{
    skipPunched();
    c.cables.resize(static_cast<std::size_t>(std::max(0, N)));
    cableRadii(c);
    const auto located = locationPairs(static_cast<int>(c.cables.size()));
    for (std::size_t k = 0; k < c.cables.size(); ++k) {
        // The pair is vertical, then horizontal. The value before the sign is kept for
        // overlapWarnings(), since S = 0 would bring all cables to one height in y.
        c.verticalAsRead.push_back(located[k].first);
        c.cables[k].x = located[k].second;
        c.cables[k].y = located[k].first * c.S;
    }
}

// Each group has three cards, and a fourth if extraFlag is set. The N, B and D values are
// overwritten by each group, so those of the last remain, while T adds up the conductors of all
// groups and sets how many positions are read.
void DataCaseScan::cableForm(CrossSection& c, int N, int extraFlag)
{
    long long T = 0;
    for (int g = 0; g < N; ++g) {
        const std::size_t i = takeSkippingComments();
        const int line = static_cast<int>(i) + 1;
        c.N1 = intField(card(i), 1, 5, line);
        c.N2 = intField(card(i), 6, 5, line);
        c.B1 = intField(card(i), 11, 5, line);
        c.B2 = intField(card(i), 16, 5, line);
        T += static_cast<long long>(c.N1) + c.N2;
        const std::size_t d = takeSkippingComments();
        const std::vector<double> v = reals(card(d), 6, static_cast<int>(d) + 1);
        c.D1 = v[4];
        c.D2 = v[5];
        const std::size_t e = takeSkippingComments();
        reals(card(e), 4, static_cast<int>(e) + 1);
        if (extraFlag != 0)
            take();
        ++c.groups;
    }
    // Positions are read as they come: the file bounds the count.
    for (long long k = 0; k < T; k += 2) {
        const std::size_t i = takeSkippingComments();
        const std::vector<double> v = reals(card(i), 6, static_cast<int>(i) + 1);
        for (long long j = 0; j < 2 && k + j < T; ++j) {
            Conductor cd;
            cd.vtower = v[static_cast<std::size_t>(3 * j)];
            cd.vmid = v[static_cast<std::size_t>(3 * j + 1)];
            cd.horiz = v[static_cast<std::size_t>(3 * j + 2)];
            c.conductors.push_back(cd);
        }
    }
    // One more card closes the case; if it is absent the case counts as cut short and is not
    // returned.
    takeSkippingComments();
}

// Given an index, it starts at that conductor card and keeps the unit mark of the last request.
// Otherwise it resets the mark, looks for METRIC or ENGLISH and then for the first card with
// columns 1 and 2 blank.
CrossSection DataCaseScan::lineConstants(std::optional<std::size_t> firstConductor)
{
    CrossSection c;
    c.kind = CaseKind::LineConstants;
    if (!firstConductor) {
        metres_ = false;
        std::size_t i;
        do
            i = take();
        while (isComment(i) || startsWith(i, "SPECIAL") || startsWith(i, "BRANCH"));
        if (startsWith(i, "METRIC"))
            metres_ = true;
        else if (startsWith(i, "ENGLISH"))
            metres_ = false;
        if (blankCols(i, 2))
            pos_ = i;
        do
            i = take();
        while (!blankCols(i, 2));
        firstConductor = i;
    }
    c.metres = metres_;
    std::size_t i = *firstConductor;
    for (;;) {
        const std::string& cd = card(i);
        const int line = static_cast<int>(i) + 1;
        Conductor k;
        k.phase = intField(cd, 1, 3, line);
        realField(cd, 27, 8, line);
        k.horiz = realField(cd, 35, 8, line);
        k.vtower = realField(cd, 43, 8, line);
        k.vmid = realField(cd, 51, 8, line);
        k.separ = realField(cd, 59, 8, line);
        k.alpha = realField(cd, 67, 6, line);
        k.nb = intField(cd, 79, 2, line);
        // With no mid-span height the conductor counts as level, and the drawing then adds no sag
        // line.
        if (k.vmid == 0)
            k.vmid = k.vtower;
        if (k.nb == 0)
            k.nb = 1;
        if (k.nb == 1) {
            k.subs.push_back({k.horiz, k.vtower});
        } else {
            // Radius of the circle through the corners of a regular polygon with side separ,
            // scaled by 0.01: nb = 4 and separ = 40 give 28.28 and then 0.283.
            k.rb = k.separ / (2 * std::sin(kPi / k.nb)) * 0.01 * 1.0;
            const double step = static_cast<double>(360.0f / static_cast<float>(k.nb));
            for (int b = 1; b <= k.nb; ++b) {
                const double a = (k.alpha + (b - 1) * step) * kPi / 180.0;
                k.subs.push_back({k.horiz + k.rb * std::cos(a), k.vtower + k.rb * std::sin(a)});
            }
        }
        c.conductors.push_back(std::move(k));
        i = takeSkippingComments();
        // A filled first column ends the conductors, and that card is used up. Reaching the end of
        // the cards first throws, and the case is dropped.
        if (card(i)[0] != ' ')
            return c;
    }
}

std::vector<std::string> overlapWarnings(const CrossSection& c)
{
    std::vector<std::string> w;
    if (c.kind != CaseKind::SingleCore && c.kind != CaseKind::PipeType)
        return w;
    const bool pipe = c.kind == CaseKind::PipeType;
    const std::size_t n = c.cables.size();
    auto y = [&](std::size_t k) { return pipe ? c.cables[k].y : c.verticalAsRead[k]; };
    char text[96];
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double dx = c.cables[i].x - c.cables[j].x, dy = y(i) - y(j);
            // The gap between the two outlines; touching gives 0 and no warning. Centres 0.05
            // apart with radii of 0.03 give -0.01, an overlap.
            if (std::sqrt(dx * dx + dy * dy) - c.cables[i].rmax - c.cables[j].rmax < 0) {
                std::snprintf(text, sizeof text, "WARNING: Conductors %2zu and %2zu overlap, <CR> to continue", i + 1,
                              j + 1);
                w.emplace_back(text);
            }
        }
    if (pipe)
        for (std::size_t i = 0; i < n; ++i) {
            const double dx = c.cables[i].x - c.H, dy = c.cables[i].y - c.Y0;
            // The same test against the inner wall: a pipe radius of 0.1, a centre 0.07 off and
            // rmax 0.04 leave -0.01.
            if (c.pipe[0] - std::sqrt(dx * dx + dy * dy) - c.cables[i].rmax < 0) {
                std::snprintf(text, sizeof text, "WARNING: conductor %2zu overlaps pipe, <CR> to continue", i + 1);
                w.emplace_back(text);
            }
        }
    return w;
}

} // namespace pp
