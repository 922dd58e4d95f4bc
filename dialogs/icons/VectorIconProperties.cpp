/*
 * Turns the fields of vector shapes, texts, nodes and frames into strings for editing and stores
 * typed strings back into the model. Row order is the contract between the two directions: the
 * store functions pick values by position, so a row inserted on the load side shifts the indexes
 * read on the store side. Typed numbers that do not parse are replaced by a default for their
 * field instead of being refused. The second half writes an icon as lines of numbers and reads
 * such lines back, checking coordinates against the limit before they are narrowed to 32 bits.
 */
#include "dialogs/icons/VectorIconProperties.h"

#include "common/Cp1252.h"
#include "model/ProjectHeader.h"

#include <algorithm>

namespace rz {

namespace vector_icon_properties {

// The position in the list is the stored Kind: 0 is Line, 1 Rectangle, 9 Arrow. The switches in
// VectorShapeRows and VectorStoreShape test these numbers, so entries must keep their places.
const QStringList& kindPicks()
{
    static const QStringList l{"Line", "Rectangle", "Ellipse", "Polyline", "Polygon",
                               "Arc",  "Bezier",    "Pie",     "Node conn.", "Arrow"};
    return l;
}
const QStringList& boolPicks()
{
    static const QStringList l{"False", "True"};
    return l;
}
// Indexed by PenStyle. The dashes and dots are part of the text that indexOr compares, so changing
// a label here also changes what is recognised on storing.
const QStringList& penPicks()
{
    static const QStringList l{"__Solid", "_ _Dash", ".....Dot", "_ . Dashdot", "_..DashDotDot"};
    return l;
}
const QStringList& brushPicks()
{
    static const QStringList l{"Solid", "Clear", "Horizontal", "Vertical", "BDiagonal", "FDiagonal", "Cross", "Diag cross"};
    return l;
}
// The index is the arrow style. Entries "1" to "5" sit at the index they name, "Circle" is 6 and
// "Invert" is 7.
const QStringList& arrowPicks()
{
    static const QStringList l{"No arrow", "1", "2", "3", "4", "5", "Circle", "Invert"};
    return l;
}
// Unlike the other pick lists, entry i stands for the value i + 3, and the store side reads the
// number itself, not its index.
const QStringList& sizePicks()
{
    static const QStringList l{"3", "4", "5", "6", "7", "8"};
    return l;
}
const QStringList& fontPicks()
{
    // Filled once, on the first call, from IconFontNames; the lambda allows the finished list to
    // be const.
    static const QStringList l = [] {
        QStringList n;
        for (const char* f : IconFontNames)
            n << QString::fromLatin1(f);
        return n;
    }();
    return l;
}
const QStringList& anglePicks()
{
    static const QStringList l{"0", "90", "180", "270"};
    return l;
}

// An index outside the list is shown as its number, so a kind of 12 appears as "12" instead of
// reading past the end.
QString pickOf(const QStringList& picks, int i)
{
    return i >= 0 && i < picks.size() ? picks.at(i) : QString::number(i);
}

// The first equal entry, else the last one.
int indexOr(const QStringList& picks, const QString& v)
{
    const int i = int(picks.indexOf(v));
    return i >= 0 ? i : int(picks.size()) - 1;
}

// Blanks around the number are allowed. Anything else that is not a whole int, such as "", "1.5"
// or a value too large for int, gives `def`.
int whole(const QString& v, int def)
{
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    return ok ? n : def;
}

// A missing row reads as an empty string, so short value lists end in the defaults of whole() and
// indexOr(). The index must not be negative.
QString at(const QStringList& l, int i) { return i < l.size() ? l.at(i) : QString(); }

} // namespace vector_icon_properties

using namespace vector_icon_properties;

std::vector<VectorPropRow> VectorShapeRows(TIconShape& s)
{
    if (s.PointCount() == 0)
        s.SetPointCount(4);
    std::vector<VectorPropRow> rows{
        {"Kind", pickOf(kindPicks(), s.Kind), kindPicks()},
        {"Visible", pickOf(boolPicks(), s.Visible ? 1 : 0), boolPicks()},
        {"Layer", QString::number(s.Tag), {}},
        {"Pen style", pickOf(penPicks(), s.PenStyle), penPicks()},
        {"Pen width", QString::number(s.PenWidth), {}},
        {"Brush style", pickOf(brushPicks(), s.BrushStyle), brushPicks()},
    };
    // For kinds 1, 2 and 9 points 3 and 4 are parameters, not corners: angle and rounding in their
    // x, or the arrow's styles in point 3 and its sizes in point 4.
    const QPoint p3 = s.GetPoint(3), p4 = s.GetPoint(4);
    switch (s.Kind) {
    case 1:
        rows.push_back({"Angle", QString::number(p3.x()), {}});
        rows.push_back({"Round", QString::number(p4.x()), {}});
        break;
    case 2: rows.push_back({"Angle", QString::number(p3.x()), {}}); break;
    case 9: {
        rows.push_back({"Start style", pickOf(arrowPicks(), p3.x()), arrowPicks()});
        rows.push_back({"End style", pickOf(arrowPicks(), p3.y()), arrowPicks()});
        // Sizes below 4 show the first entry; above 8 their own number.
        auto size = [](int v) { return v > 8 ? QString::number(v) : pickOf(sizePicks(), std::max(0, v - 3)); };
        // Size 5 picks entry 2, which is "5"; size 2 is raised to entry 0, "3"; size 12 is beyond
        // the list and shows "12".
        rows.push_back({"Start size", size(p4.x()), sizePicks()});
        rows.push_back({"End size", size(p4.y()), sizePicks()});
        break;
    }
    default: break;
    }
    return rows;
}

// Row i - 1 belongs to point i. Points 3 and 4 are listed even for the kinds that use them as
// parameters; VectorStoreShape skips them there.
std::vector<std::pair<QString, QString>> VectorPointRows(const TIconShape& s)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 1; i <= s.PointCount(); ++i)
        rows.emplace_back(QString::number(s.GetPoint(i).x()), QString::number(s.GetPoint(i).y()));
    return rows;
}

void VectorStoreShape(TIconShape& s, const QStringList& v, int32_t pen, int32_t brush,
                      const std::vector<std::pair<QString, QString>>& points)
{
    // Kind is stored first because the switch and the point count below work with the new kind,
    // not the one the shape had before.
    s.Kind = uint8_t(indexOr(kindPicks(), at(v, 0)));
    s.Visible = at(v, 1) == QLatin1String("True");
    s.Tag = uint8_t(whole(at(v, 2), 0));
    s.Color = pen;
    s.PenStyle = uint8_t(indexOr(penPicks(), at(v, 3)));
    // A width that cannot be read is stored as 240, not as 0.
    s.PenWidth = uint8_t(whole(at(v, 4), 240));
    s.BrushColor = brush;
    s.BrushStyle = uint8_t(indexOr(brushPicks(), at(v, 5)));
    // Read before anything is written to them, so the half of a point that has no row, such as
    // p3.y of a rectangle, is put back unchanged.
    QPoint p3 = s.GetPoint(3), p4 = s.GetPoint(4);
    // An arrow style shown by its number (no entry for it) stays as it is.
    auto style = [](const QString& text, int old) {
        if (!arrowPicks().contains(text) && text == QString::number(old))
            return old;
        // With an old style of 12 the row shows "12" and comes back as 12; without the test above,
        // the unknown text would become the last entry, 7.
        return indexOr(arrowPicks(), text);
    };
    switch (s.Kind) {
    case 1:
        s.SetPoint(3, QPoint(whole(at(v, 6), 0), p3.y()));
        s.SetPoint(4, QPoint(whole(at(v, 7), 0), p4.y()));
        break;
    case 2: s.SetPoint(3, QPoint(whole(at(v, 6), 0), p3.y())); break;
    case 9:
        s.SetPoint(3, QPoint(style(at(v, 6), p3.x()), style(at(v, 7), p3.y())));
        // The sizes are stored as the numbers shown, since the texts of sizePicks are the values
        // themselves.
        s.SetPoint(4, QPoint(whole(at(v, 8), 0), whole(at(v, 9), 0)));
        break;
    default: break;
    }
    // Kinds 1, 2 and 9 take only points 1 and 2 from the grid. Going further would overwrite the
    // parameters just stored in points 3 and 4 with the grid's older texts. Surplus grid rows are
    // ignored, so storing adds no points.
    const int n = (s.Kind == 1 || s.Kind == 2 || s.Kind == 9) ? 2 : s.PointCount();
    for (int i = 1; i <= n && i <= int(points.size()); ++i)
        s.SetPoint(i, QPoint(whole(points[size_t(i - 1)].first, 0), whole(points[size_t(i - 1)].second, 0)));
}

std::vector<VectorPropRow> VectorTextRows(const TIconText& t)
{
    // GetFontName is called on a copy, which leaves the caller's const text alone.
    TIconText copy = t;
    return {
        {"Text", t.Text, {}},
        {"Visible", pickOf(boolPicks(), t.Visible ? 1 : 0), boolPicks()},
        {"Layer", QString::number(t.Tag), {}},
        {"Style", QString::number(t.GetFontAttrib()), {}},
        {"Size", QString::number(t.FontSize), {}},
        {"Font", copy.GetFontName(), fontPicks()},
        {"Rotate", pickOf(boolPicks(), t.GetRotate() ? 1 : 0), boolPicks()},
        {"Angle", QString::number(t.GetAngle()), anglePicks()},
        {"P.x", QString::number(t.PosX), {}},
        {"P.y", QString::number(t.PosY), {}},
    };
}

// The indexes follow the row order of VectorTextRows, from 0 for the text to 9 for P.y.
void VectorStoreText(TIconText& t, const QStringList& v, int32_t pen)
{
    const QString text = at(v, 0).trimmed();
    if (text.isEmpty())
        return;
    t.Text = text;
    t.Visible = at(v, 1) == QLatin1String("True");
    t.Tag = uint8_t(whole(at(v, 2), 0));
    t.Color = pen;
    t.SetFontAttrib(uint8_t(whole(at(v, 3), 0)));
    t.FontSize = uint8_t(whole(at(v, 4), 6));
    t.SetFontName(at(v, 5));
    // Compared without regard to case, unlike Visible above, which needs exactly "True".
    t.SetRotate(at(v, 6).toLower() == QLatin1String("true"));
    t.SetAngle(whole(at(v, 7), 0));
    t.PosX = whole(at(v, 8), 0);
    t.PosY = whole(at(v, 9), 0);
}

VectorGridFields VectorLoadGrids(const TTemplate& t)
{
    VectorGridFields f;
    for (const SUPNode& n : t.Nodes)
        f.nodes.push_back({n.Name.text(), QString::number(n.PosX), QString::number(n.PosY)});
    const TRorazodIcon& icon = t.Image.Icon();
    // Row 0 is the top left corner, row 1 the bottom right one and row 2 the external point;
    // VectorStoreGrids reads them by the same indexes.
    f.frame[0] = {QString::number(icon.BRect.Left), QString::number(icon.BRect.Top)};
    f.frame[1] = {QString::number(icon.BRect.Right), QString::number(icon.BRect.Bottom)};
    f.frame[2] = {QString::number(icon.ExtPX), QString::number(icon.ExtPY)};
    f.picture = {QString::number(t.Image.PictureOffset.x()), QString::number(t.Image.PictureOffset.y()),
                 QString::number(t.Image.PictureWidth)};
    return f;
}

void VectorStoreGrids(TTemplate& t, const VectorGridFields& f)
{
    // Stops at the shorter of the grid and the template's node list, so extra rows create no nodes
    // and missing rows delete none.
    for (int i = 1; i <= int(f.nodes.size()) && i <= t.NodeCount(); ++i) {
        // This is a copy, so the edits reach the template only through SetNode at the end of the
        // step.
        SUPNode n = t.GetNode(i);
        const auto& row = f.nodes[size_t(i - 1)];
        // Trimmed before it is cut, so leading blanks do not use up the 12 characters.
        n.Name.setText(row[0].trimmed().left(12));
        n.PosX = whole(row[1], 0);
        n.PosY = whole(row[2], 0);
        t.SetNode(i, n);
    }
    t.Image.PictureOffset = QPoint(whole(f.picture[0], 0), whole(f.picture[1], 0));
    t.Image.PictureWidth = uint16_t(whole(f.picture[2], 0));
    TRorazodIcon& icon = t.Image.EditIcon();
    // Unreadable frame fields fall back to a 40 x 40 box around the origin, from (-20, -20) to
    // (20, 20).
    icon.BRect = IconRect{whole(f.frame[0][0], -20), whole(f.frame[0][1], -20), whole(f.frame[1][0], 20),
                          whole(f.frame[1][1], 20)};
    icon.ExtPX = whole(f.frame[2][0], -20);
    icon.ExtPY = whole(f.frame[2][1], -20);
}

QPoint VectorStandardNodePosition(int k)
{
    // Out of range keys are pulled to the nearest end: 0 gives the first position, 15 the twelfth.
    const NodePoint p = NodePositions.at(size_t(std::clamp(k, 1, 12) - 1));
    return QPoint(p.x, p.y);
}

// ---------------------------------------------------------------- text files

namespace vector_icon_text {

// Right-aligns v in w characters and guarantees a blank before it: with w = 5, -20 becomes "
// -20", while 32767 fills the field and becomes " 32767". Without that blank neighbouring numbers
// would run together and the reader could not split them.
void put(std::string& out, long long v, int w)
{
    std::string n = std::to_string(v);
    if (int(n.size()) >= w)
        out += ' ';
    else
        out.append(size_t(w - int(n.size())), ' ');
    out += n;
}

// The blank-separated numbers of a line from `pos`; false on a word that is
// not a whole number.
bool numbers(const std::string& line, size_t& pos, int count, std::vector<long long>& out)
{
    for (int i = 0; i < count; ++i) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        const size_t start = pos;
        while (pos < line.size() && line[pos] != ' ')
            ++pos;
        // The line ended before `count` numbers were found. Those already read stay in `out`.
        if (start == pos)
            return false;
        const std::string word = line.substr(start, pos - start);
        try {
            size_t used = 0;
            // stoll throws when there is no number or it exceeds long long, which the catch turns
            // into false. It stops quietly at the first foreign character, so "12a" is caught by
            // comparing `used` with the word length.
            const long long v = std::stoll(word, &used);
            if (used != word.size())
                return false;
            out.push_back(v);
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

// True when nothing but blanks follows `pos`, also when `pos` is already at the end of the line.
bool rest(const std::string& line, size_t pos)
{
    return line.find_first_not_of(' ', pos) == std::string::npos;
}

// Keeps the low 32 bits, so 4294967295 becomes -1. Coordinates are range checked before they come
// here and pass unchanged.
int32_t i32(long long v) { return int32_t(uint32_t(uint64_t(v))); }

} // namespace vector_icon_text

QByteArray VectorIconToText(const TRorazodIcon& icon)
{
    using vector_icon_text::put;
    std::string out = std::to_string(icon.IconVersion) + "\r\n";
    // Top comes before Left and Bottom before Right; the reader swaps them back for IconRect.
    put(out, icon.BRect.Top, 5);
    put(out, icon.BRect.Left, 5);
    put(out, icon.BRect.Bottom, 5);
    put(out, icon.BRect.Right, 5);
    out += "\r\n";
    put(out, icon.ExtPX, 5);
    put(out, icon.ExtPY, 5);
    out += "\r\n";
    for (int i = 0; i < icon.Elements.Count(); ++i) {
        const TIconElement* e = icon.Elements.GetItem(i);
        if (const auto* s = dynamic_cast<const TIconShape*>(e)) {
            out += "1 ";
            put(out, s->Visible ? 1 : 0, 2);
            put(out, s->Tag, 4);
            put(out, s->Kind, 4);
            // Points 1 to 4 and no others are written. The reader counts on this: 17 numbers per
            // shape, the leading type included.
            for (int k = 1; k <= 4; ++k) {
                put(out, s->GetPoint(k).x(), 5);
                put(out, s->GetPoint(k).y(), 5);
            }
            put(out, s->Color, 4);
            put(out, s->BrushColor, 4);
            put(out, s->PenStyle, 2);
            put(out, s->BrushStyle, 2);
            put(out, s->PenWidth, 2);
        } else {
            // Relies on every element that is not a shape being a TIconText; another element type
            // would need its own branch here.
            const auto& t = static_cast<const TIconText&>(*e);
            out += "2 ";
            put(out, t.Visible ? 1 : 0, 2);
            put(out, t.Tag, 4);
            put(out, t.PosX, 5);
            put(out, t.PosY, 5);
            put(out, t.FontIdx, 3);
            put(out, t.FontSize, 3);
            put(out, t.Color, 4);
            put(out, t.GetFontAttrib(), 4);
            put(out, t.GetAngle(), 4);
            put(out, t.GetRotate() ? 1 : 0, 2);
            // The text goes last because it may contain blanks itself; the reader takes everything
            // after the tenth number that follows the type.
            out += ' ';
            out += common::utf16ToCp1252(t.Text.toStdU16String());
        }
        out += "\r\n";
    }
    return QByteArray::fromStdString(out);
}

bool VectorIconFromText(const QByteArray& text, TRorazodIcon& icon)
{
    using namespace vector_icon_text;
    // The header values are also assigned line by line, so after a failure the icon can hold a new
    // version beside its old frame.
    icon.Elements.Clear();
    std::vector<std::string> lines;
    {
        std::string all = text.toStdString();
        size_t start = 0;
        while (start < all.size()) {
            // Splits at LF and drops a CR before it, so files with either line end are read.
            size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
            start = end + 1;
        }
    }
    // Version, frame and external point are required; an icon without elements has just these
    // three lines.
    if (lines.size() < 3)
        return false;
    std::vector<long long> n;
    size_t pos = 0;
    if (!numbers(lines[0], pos, 1, n) || !rest(lines[0], pos))
        return false;
    icon.IconVersion = uint8_t(n[0]);
    n.clear();
    pos = 0;
    if (!numbers(lines[1], pos, 4, n) || !rest(lines[1], pos))
        return false;
    for (long long v : n)
        if (!VectorCoordinateFits(v))
            return false;
    // The file order is Top, Left, Bottom, Right: "-20 -10 20 10" gives Left -10, Top -20, Right
    // 10, Bottom 20.
    icon.BRect = IconRect{i32(n[1]), i32(n[0]), i32(n[3]), i32(n[2])};
    n.clear();
    pos = 0;
    if (!numbers(lines[2], pos, 2, n) || !rest(lines[2], pos))
        return false;
    if (!VectorCoordinateFits(n[0]) || !VectorCoordinateFits(n[1]))
        return false;
    icon.ExtPX = i32(n[0]);
    icon.ExtPY = i32(n[1]);
    for (size_t li = 3; li < lines.size(); ++li) {
        const std::string& line = lines[li];
        // Only an empty last line is accepted. An empty line anywhere else has no type number and
        // fails below.
        if (li + 1 == lines.size() && line.empty())
            break;  // the final line end
        n.clear();
        pos = 0;
        if (!numbers(line, pos, 1, n))
            return false;
        if (n[0] == 1) {
            // Appends to n, which already holds the type: 1 to 3 are visible, layer and kind, 4 to
            // 11 the points, 12 to 16 colours and styles.
            if (!numbers(line, pos, 16, n) || !rest(line, pos))
                return false;
            // Checked while still 64 bits wide, because i32 would fold a huge value into one that
            // looks valid.
            for (size_t k = 4; k < 12; ++k)
                if (!VectorCoordinateFits(n[k]))
                    return false;
            auto s = std::make_unique<TIconShape>();
            s->Visible = n[1] != 0;
            s->Tag = uint8_t(n[2]);
            s->Kind = uint8_t(n[3]);
            for (int k = 0; k < 4; ++k)
                s->SetPoint(k + 1, QPoint(i32(n[size_t(4 + 2 * k)]), i32(n[size_t(5 + 2 * k)])));
            s->Color = i32(n[12]);
            s->BrushColor = i32(n[13]);
            s->PenStyle = uint8_t(n[14]);
            s->BrushStyle = uint8_t(n[15]);
            s->PenWidth = uint8_t(n[16]);
            icon.Elements.Add(std::move(s));
        } else {
            // Any type other than 1 is read as a text. The rest of the line is not tested for
            // being blank, since it is the text.
            if (!numbers(line, pos, 10, n))
                return false;
            if (!VectorCoordinateFits(n[3]) || !VectorCoordinateFits(n[4]))
                return false;
            auto t = std::make_unique<TIconText>();
            t->Visible = n[1] != 0;
            t->Tag = uint8_t(n[2]);
            t->PosX = i32(n[3]);
            t->PosY = i32(n[4]);
            t->FontIdx = uint8_t(n[5]);
            t->FontSize = uint8_t(n[6]);
            t->Color = i32(n[7]);
            t->SetFontAttrib(uint8_t(n[8]));
            t->SetAngle(int(i32(n[9])));
            t->SetRotate(n[10] != 0);
            // Starts with the separating blank, which trimmed() removes together with blanks at
            // the ends of the text itself. A line without a tail gives an element with an empty
            // text.
            const std::string tail = pos < line.size() ? line.substr(pos) : std::string();
            t->Text = QString::fromStdU16String(common::cp1252ToUtf16(tail)).trimmed();
            icon.Elements.Add(std::move(t));
        }
    }
    return true;
}

bool VectorElementsFit(const TIconElementList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TIconElement* e = list.GetItem(i);
        if (const auto* s = dynamic_cast<const TIconShape*>(e)) {
            // Looks at all points of the shape, not just the four that the text format carries.
            for (const QPoint& p : s->Points)
                if (!VectorCoordinateFits(p.x()) || !VectorCoordinateFits(p.y()))
                    return false;
        } else if (const auto* t = dynamic_cast<const TIconText*>(e)) {
            if (!VectorCoordinateFits(t->PosX) || !VectorCoordinateFits(t->PosY))
                return false;
        }
    }
    return true;
}

} // namespace rz
