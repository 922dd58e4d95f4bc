/*
 * Turns fitted line models into the texts their readers expect. The two universal line model
 * writers walk the same pole, residue, delay and constant arrays and both end in Finish, which
 * sets the line ends and the code page once for the whole text. The punch writers instead append
 * finished lines to a caller's list, which JoinModelText passes through the same Finish. Complex
 * poles lie in the arrays as neighbouring conjugate pairs: the universal line model writers take
 * the first of a pair and step over the second, while AddComplexPoleLines visits both.
 */
#include "linecable/fitting/ModelText.h"

#include "common/CardField.h"
#include "common/Cp1252.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cstdio>

namespace rz {
namespace {

using numtext::General15;

// Pads on the left only. A text already as long as the width comes back uncut, so an overlong
// number shifts the columns after it rather than losing digits.
std::string RightAligned(const std::string& text, size_t width) {
    if (text.size() >= width)
        return text;
    return std::string(width - text.size(), ' ') + text;
}

// The test against zero is exact: an imaginary part, however small, makes the pole half of a pair,
// and the loops that step by two then skip the entry after it.
bool IsComplexPole(const Vector& poles, int32_t i) {
    return poles.GetIm(i) != 0.0;
}

// Pole entries of poles[from, from + count): a complex pair counts once.
int32_t PoleEntries(const Vector& poles, int32_t from, int32_t count) {
    int32_t entries = 0;
    // The range has to start on the first pole of a pair and hold both halves. One real pole
    // followed by one pair, three stored poles, gives 2 entries.
    for (int32_t i = from; i < from + count;) {
        i += IsComplexPole(poles, i) ? 2 : 1;
        ++entries;
    }
    return entries;
}

// Upper-triangle row of element (i, k), i ≤ k, both from 0.
int32_t TriangleRow(int32_t n, int32_t i, int32_t k) {
    // Counts the shrinking rows above row i, then the step along it. For n = 3, element (1, 2)
    // gives 3 − 0 + 1 = 4 and (2, 2) gives 6 − 1 + 0 = 5, the last of six.
    return i * n - i * (i - 1) / 2 + (k - i);
}

void AddLine(std::string& text, const std::string& line) {
    text += line;
    text += '\n';
}

// The pole lines and residue lines of one pole list in the data text.
void AddDataPoles(std::string& text, const Vector& poles, const Matrix& residues, int32_t rows) {
    for (int32_t q = 0; q < poles.Count;) {
        const bool complex = IsComplexPole(poles, q);
        if (complex) {
            // A pair goes out as its negated real part and then its imaginary part, so −3 + 4j is
            // written as 3 and 4, while a real pole keeps its stored sign.
            AddLine(text, General15(-poles.Get(q)));
            AddLine(text, General15(poles.GetIm(q)));
        } else {
            AddLine(text, General15(poles.Get(q)));
        }
        // The residues of all elements follow their pole at once, so this text runs pole by pole,
        // where the constants run element by element.
        for (int32_t r = 0; r < rows; ++r) {
            AddLine(text, General15(residues.Get(r, q)));
            if (complex)
                AddLine(text, General15(residues.GetIm(r, q)));
        }
        q += complex ? 2 : 1;
    }
}

std::string Entry(const char* name, int32_t index, const std::string& value) {
    return std::string(name) + "[" + std::to_string(index) + "] {VAL:" + value + "},";
}

// The CY/CH entries of one element's residue row.
void AddConstResidues(std::string& text, const char* name, const Vector& poles, const Matrix& residues, int32_t row,
                      int32_t& c) {
    // c is the caller's running index from 0 and carries on from one element to the next; the
    // written index is one higher. A pair uses two indices, for the real and the imaginary part of
    // its first residue, so an element takes as many indices as there are stored poles.
    for (int32_t q = 0; q < poles.Count;) {
        AddLine(text, Entry(name, c + 1, General15(residues.Get(row, q))));
        if (IsComplexPole(poles, q)) {
            AddLine(text, Entry(name, c + 2, General15(residues.GetIm(row, q))));
            c += 2;
            q += 2;
        } else {
            c += 1;
            q += 1;
        }
    }
}

// Walks the poles with the same steps as AddConstResidues, so the residue at a given place within
// an element belongs to the pole of that index. A change to one walk has to be made in the other.
void AddConstPoles(std::string& text, const char* name, const Vector& poles) {
    for (int32_t q = 0; q < poles.Count;) {
        if (IsComplexPole(poles, q)) {
            AddLine(text, Entry(name, q + 1, General15(-poles.Get(q))));
            AddLine(text, Entry(name, q + 2, General15(poles.GetIm(q))));
            q += 2;
        } else {
            AddLine(text, Entry(name, q + 1, General15(poles.Get(q))));
            q += 1;
        }
    }
}

// Lines are built with '\n' and turned into CR LF and 8-bit text at the end.
std::string Finish(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        // Lines handed in must not carry a carriage return of their own, or it would stand twice.
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return common::utf8ToCp1252(out);
}

std::string G26(double x) {
    return RightAligned(General15(x), 26);
}

// Starts a new line after perLine fields and keeps a shorter last one: seven fields at three per
// line give lines of 3, 3 and 1. An empty field list adds no line.
void AddFieldRows(TextLines& list, const std::vector<std::string>& fields, size_t perLine, const std::string& lead) {
    std::string line;
    size_t inLine = 0;
    for (const std::string& f : fields) {
        line += lead + f;
        if (++inLine == perLine) {
            list.push_back(line);
            line.clear();
            inLine = 0;
        }
    }
    if (inLine > 0)
        list.push_back(line);
}

} // namespace

std::string PunchField(int width, double x) {
    return cardfield::CardReal(width, false, false, x);
}

std::string JoinModelText(const TextLines& lines) {
    std::string text;
    for (const std::string& line : lines)
        AddLine(text, line);
    return Finish(text);
}

std::string WriteULMDataText(const TULMData& u) {
    const int32_t n = u.NumPhases;
    const int32_t triangle = n * (n + 1) / 2;
    std::string text;
    AddLine(text, std::to_string(n));
    AddLine(text, std::to_string(u.ModesH));
    AddLine(text, std::to_string(PoleEntries(u.YcPoles, 0, u.YcPoles.Count)));
    int32_t from = 0;
    for (int32_t g = 0; g < u.ModesH; ++g) {
        // The poles of H lie group after group, so `from` moves on by the stored count, where a
        // pair is two, although the written count takes the pair once. A group without an entry in
        // GroupPoles is written as 0.
        const int32_t count = g < static_cast<int32_t>(u.GroupPoles.size()) ? u.GroupPoles[g] : 0;
        AddLine(text, std::to_string(PoleEntries(u.HPoles, from, count)));
        from += count;
    }
    for (int32_t g = 0; g < u.ModesH; ++g)
        AddLine(text, General15(u.Tau.Get(g)));
    AddDataPoles(text, u.YcPoles, u.YcResidues, triangle);
    // H goes out with all n·n rows, because it is not treated as symmetric; Yc above needs only
    // its triangle.
    AddDataPoles(text, u.HPoles, u.HResidues, n * n);
    for (int32_t r = 0; r < triangle; ++r)
        AddLine(text, General15(u.YcD.Get(r)));
    return Finish(text);
}

std::string WriteULMConstText(const TULMData& u) {
    const int32_t n = u.NumPhases;
    std::string text;
    AddLine(text, "CONST NM {VAL:" + std::to_string(u.ModesH) + "},SNH {VAL:" + std::to_string(u.PolesH) +
                      "},NY {VAL:" + std::to_string(u.PolesY) + "},");
    for (int32_t g = 0; g < u.ModesH; ++g)
        AddLine(text, Entry("tau", g + 1, General15(u.Tau.Get(g))));
    for (int32_t g = 0; g < u.ModesH; ++g) {
        // Here the count is of stored poles, both halves of a pair included: one real pole and one
        // pair give 3, where the data text gives 2. This agrees with the two indices a pair takes
        // in AddConstResidues.
        const int32_t count = g < static_cast<int32_t>(u.GroupPoles.size()) ? u.GroupPoles[g] : 0;
        AddLine(text, Entry("NH", g + 1, std::to_string(count)));
    }
    // The constants hold the full square, so an element below the diagonal is read from its
    // mirror: for n = 3, (1, 0) reads triangle row 1 and is written as DY[4].
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k)
            AddLine(text, Entry("DY", i * n + k + 1,
                                General15(u.YcD.Get(TriangleRow(n, std::min(i, k), std::max(i, k))))));
    int32_t c = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k)
            AddConstResidues(text, "CY", u.YcPoles, u.YcResidues, TriangleRow(n, std::min(i, k), std::max(i, k)), c);
    AddConstPoles(text, "AY", u.YcPoles);
    // CH is numbered from 1 again; without this reset its indices would carry on from the last CY.
    c = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k)
            AddConstResidues(text, "CH", u.HPoles, u.HResidues, i * n + k, c);
    AddConstPoles(text, "AH", u.HPoles);
    return Finish(text);
}

std::string WriteULMText(const TULMData& ulm, bool ulmFMAvail) {
    return ulmFMAvail ? WriteULMDataText(ulm) : WriteULMConstText(ulm);
}

// The head line carries the residue count only, so the pole list has to be of the same length to
// be read back by it.
void AddPoleResidueBlock(TextLines& list, const Vector& poles, const Vector& residues, double k0) {
    char head[16];
    // The buffer holds even the longest 32-bit count, 11 characters and the closing zero.
    std::snprintf(head, sizeof head, "%8d", residues.Count);
    list.push_back(head + RightAligned(General15(k0), 32));
    std::vector<std::string> fields;
    fields.reserve(static_cast<size_t>(residues.Count));
    for (int32_t i = 0; i < residues.Count; ++i)
        fields.push_back(G26(residues.Get(i)));
    AddFieldRows(list, fields, 3, "");
    fields.clear();
    // Negated, so a stable real pole of −50 is written as 50.
    for (int32_t i = 0; i < poles.Count; ++i)
        fields.push_back(G26(-poles.Get(i)));
    AddFieldRows(list, fields, 3, "");
}

void AddComplexPoleLines(TextLines& list, const Vector& poles, const Vector& residues) {
    for (int32_t i = 0; i < poles.Count;) {
        if (IsComplexPole(poles, i)) {
            // Both kinds of line share one column layout but not its meaning. After a 1 stand the
            // real and imaginary parts, first of the pole, then of the residue; after a 0 stand a
            // negated pole and its own negated residue, then the same for the next pole.
            list.push_back("  " + PunchField(12, 1) + " " + PunchField(11, poles.Get(i)) + " " +
                           PunchField(11, poles.GetIm(i)) + PunchField(12, 1) + " " + PunchField(11, residues.Get(i)) +
                           " " + PunchField(11, residues.GetIm(i)));
            i += 1;
        } else {
            // Vector::Get reads a missing partner as 0; 0.0 - x keeps it from
            // becoming a negative zero.
            list.push_back("  " + PunchField(12, 0) + " " + PunchField(11, 0.0 - poles.Get(i)) + " " +
                           PunchField(11, 0.0 - residues.Get(i)) + PunchField(12, 0) + " " +
                           PunchField(11, 0.0 - poles.Get(i + 1)) + " " + PunchField(11, 0.0 - residues.Get(i + 1)));
            // Two entries are used up even when the second does not exist: three real poles give
            // two lines, the last with zeros in its right half.
            i += 2;
        }
    }
}

void AddRealMatrixLines(TextLines& list, const TMatrix& m) {
    std::vector<std::string> fields;
    for (int32_t r = 0; r < m.Rows; ++r) {
        fields.clear();
        for (int32_t c = 0; c < m.Cols; ++c)
            fields.push_back(PunchField(24, m.GetValue(r, c)));
        AddFieldRows(list, fields, 3, "  ");
    }
}

void AddMatrixLines(TextLines& list, const TMatrix& m, bool realOnly) {
    std::vector<std::string> fields;
    for (int32_t r = 0; r < m.Rows; ++r) {
        fields.clear();
        for (int32_t c = 0; c < m.Cols; ++c)
            fields.push_back(" " + PunchField(11, m.GetValue(r, c)));
        // The real and imaginary parts are laid out by separate calls, so the imaginary parts
        // start on a fresh line: 8 columns give lines of 6 and 2 real parts, then 6 and 2
        // imaginary ones.
        AddFieldRows(list, fields, 6, "");
        fields.clear();
        for (int32_t c = 0; c < m.Cols; ++c)
            fields.push_back(realOnly ? PunchField(12, 0) : " " + PunchField(11, m.GetImag(r, c)));
        AddFieldRows(list, fields, 6, "");
    }
}

} // namespace rz
