// rz-libgen TABLE OUTDIR: turns the component table into the support files
// OUTDIR/sup/NAME.sup and packs them, in table order, into OUTDIR/Rorazod.scl.
// The archive carries a fixed date and every file is built from the table
// alone, so the same table always gives the same bytes. The archive is made
// read-only: the program never writes the shipped library in place.
//
// The table is plain text, one statement a line, '#' to the end of a line is
// a comment, texts in double quotes ("" inside stands for one quote):
//
//   icon NAME                       a drawing that support files share
//     line X1 Y1 X2 Y2 [opts]       shapes in icon pixels, y downwards
//     rect X1 Y1 X2 Y2 [opts]
//     ellipse X1 Y1 X2 Y2 [opts]
//     poly X Y X Y ... [opts]       open polyline
//     polygon X Y X Y ... [opts]
//     arc L T R B X3 Y3 X4 Y4 [opts]  box, start and end point
//     arrow X1 Y1 X2 Y2 [opts]
//     text X Y SIZE "TEXT" [opts]
//       opts: pen=W fill=COLOUR color=COLOUR tag=N (colours: black white
//       red blue green maroon navy gray, or a number); hidden: not shown
//       until the component shows its tag
//   end
//
//   sup NAME                        one support file NAME.sup
//     kind N
//     flags output highprec nonlinear multiphase (any of them)
//     pages "TITLE" ...             titles of the dialog's data pages
//     help "TEXT"                   one line of the help text
//     icon NAME [label "TEXT"] [bare]
//                                   bare: no connection lines of the nodes
//                                   (the component draws its own)
//     data NAME DEFAULT RANGE UNIT DIGITS DIGITSHIGH PAGE [fixed]
//       RANGE: any (no check), LO..HI, LO.. or ..HI; a limit in round
//       brackets is an open end, not itself in the range: (0.. above 0,
//       ..5) below 5, (0..1); UNIT "-" for none; fixed: the item takes no
//       Variable
//     node NAME KIND PHASES POS [internal]
//       POS: 1..12 (the standard places on the icon's border) or X,Y
//   end
#include "model/ComponentKind.h"
#include "model/ComponentLibrary.h"
#include "model/Template.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/AtomicFile.h"
#include "common/Cp1252.h"

using namespace rz;

namespace {

// 2026-01-01 00:00:00 UTC: the date of every archive entry.
constexpr time_t kArchiveDate = 1767225600;
constexpr double kNoUpperLimit = 1e30;

// The standard node places on the border of the 41 x 41 icon.
constexpr int kNodePositions[12][2] = {{-20, -10}, {-20, 0}, {-20, 10}, {-10, 20}, {0, 20}, {10, 20},
                                       {20, 10},   {20, 0},  {20, -10}, {10, -20}, {0, -20}, {-10, -20}};

struct TableError : std::runtime_error {
    TableError(int line, const std::string& what) : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

struct Token {
    std::string text;
    bool quoted = false;
};

std::vector<Token> tokenize(const std::string& line, int lineNo)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            Token t;
            t.quoted = true;
            for (++i;; ++i) {
                if (i >= line.size())
                    throw TableError(lineNo, "text without its closing quote");
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        t.text += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                t.text += line[i];
            }
            out.push_back(std::move(t));
        } else {
            Token t;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                t.text += line[i++];
            out.push_back(std::move(t));
        }
    }
    return out;
}

double number(const std::string& s, int lineNo)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        throw TableError(lineNo, "\"" + s + "\" is not a number");
    return v;
}

int integer(const std::string& s, int lineNo, int lo, int hi)
{
    const double v = number(s, lineNo);
    if (v != std::floor(v) || v < lo || v > hi)
        throw TableError(lineNo, "\"" + s + "\" is not a whole number in " + std::to_string(lo) + ".." +
                                     std::to_string(hi));
    return int(v);
}

int32_t colour(const std::string& s, int lineNo)
{
    static const std::map<std::string, int32_t> named = {
        {"black", 0},          {"white", 0xFFFFFF}, {"red", 0x0000FF},   {"blue", 0xFF0000}, {"green", 0x008000},
        {"maroon", 0x000080}, {"navy", 0x800000},  {"gray", 0x808080}};
    const auto it = named.find(s);
    return it != named.end() ? it->second : int32_t(integer(s, lineNo, 0, 0xFFFFFF));
}

// An 8-bit name field: at most 12 characters of the system code page.
QString shortName(const std::string& s, int lineNo, const char* what)
{
    const std::string ansi = common::utf8ToCp1252(s);
    if (ansi.size() > 12)
        throw TableError(lineNo, std::string(what) + " \"" + s + "\" is longer than 12 characters");
    return QString::fromLatin1(ansi.data(), qsizetype(ansi.size()));
}

// Drawing elements of a shared icon; a support file copies them.
using Drawing = std::vector<std::shared_ptr<const TIconElement>>;

void applyOptions(TIconElement& e, TIconShape* shape, const std::vector<Token>& t, size_t from, int lineNo)
{
    for (size_t i = from; i < t.size(); ++i) {
        const std::string& o = t[i].text;
        if (o == "hidden" && !t[i].quoted) {
            e.Visible = false;
            continue;
        }
        const auto eq = o.find('=');
        if (eq == std::string::npos)
            throw TableError(lineNo, "\"" + o + "\" is no option");
        const std::string key = o.substr(0, eq), value = o.substr(eq + 1);
        if (key == "color")
            e.Color = colour(value, lineNo);
        else if (key == "tag")
            e.Tag = uint8_t(integer(value, lineNo, 0, 255));
        else if (shape && key == "pen")
            shape->PenWidth = uint8_t(integer(value, lineNo, 1, 10));
        else if (shape && key == "fill") {
            shape->BrushColor = colour(value, lineNo);
            shape->BrushStyle = 0;
        } else
            throw TableError(lineNo, "unknown option \"" + key + "\"");
    }
}

std::shared_ptr<const TIconElement> parseElement(const std::vector<Token>& t, int lineNo)
{
    const std::string& what = t[0].text;
    if (what == "text") {
        if (t.size() < 5 || !t[4].quoted)
            throw TableError(lineNo, "text X Y SIZE \"TEXT\"");
        auto x = std::make_shared<TIconText>();
        x->PosX = integer(t[1].text, lineNo, -200, 200);
        x->PosY = integer(t[2].text, lineNo, -200, 200);
        x->FontSize = uint8_t(integer(t[3].text, lineNo, 1, 72));
        x->Text = QString::fromStdString(t[4].text);
        x->Color = 0x000080;
        x->SetRotate(true);
        applyOptions(*x, nullptr, t, 5, lineNo);
        return x;
    }
    static const std::map<std::string, std::pair<uint8_t, int>> kinds = {
        {"line", {0, 4}}, {"rect", {1, 4}}, {"ellipse", {2, 4}}, {"poly", {3, -1}},
        {"polygon", {4, -1}}, {"arc", {5, 8}}, {"arrow", {9, 4}}};
    const auto k = kinds.find(what);
    if (k == kinds.end())
        throw TableError(lineNo, "unknown drawing element \"" + what + "\"");
    auto s = std::make_shared<TIconShape>();
    s->Kind = k->second.first;
    s->BrushStyle = 1;  // shapes are hollow unless filled
    size_t n = 1;
    while (n < t.size() && t[n].text.find('=') == std::string::npos)
        ++n;
    const int coords = int(n) - 1;
    if (coords % 2 != 0 || (k->second.second > 0 && coords != k->second.second) || coords < 4)
        throw TableError(lineNo, "wrong number of coordinates for " + what);
    for (int i = 1; i + 1 < int(n); i += 2)
        s->Points.emplace_back(integer(t[size_t(i)].text, lineNo, -200, 200),
                               integer(t[size_t(i) + 1].text, lineNo, -200, 200));
    if (s->Kind == 1)  // no rotation, square corners
        s->Points.insert(s->Points.end(), {QPoint(0, 0), QPoint(0, 0)});
    if (s->Kind == 2)
        s->Points.emplace_back(0, 0);
    if (s->Kind == 9)  // one plain end, one arrow head
        s->Points.insert(s->Points.end(), {QPoint(0, 1), QPoint(0, 4)});
    applyOptions(*s, s.get(), t, n, lineNo);
    return s;
}

struct Entry {
    std::string name;
    int line = 0;
    TTemplate sup;
    bool hasKind = false;
    std::string icon;
    std::string label;
    bool bare = false;
    std::vector<std::string> help;
};

class Table {
public:
    void read(std::istream& in)
    {
        std::string text;
        int lineNo = 0;
        Drawing* drawing = nullptr;
        Entry* entry = nullptr;
        while (std::getline(in, text)) {
            ++lineNo;
            const std::vector<Token> t = tokenize(text, lineNo);
            if (t.empty())
                continue;
            const std::string& key = t[0].text;
            if (key == "end" && t.size() == 1) {
                if (!drawing && !entry)
                    throw TableError(lineNo, "\"end\" without a block");
                if (entry)
                    finish(*entry);
                drawing = nullptr;
                entry = nullptr;
            } else if (drawing) {
                drawing->push_back(parseElement(t, lineNo));
            } else if (entry) {
                entryLine(*entry, t, lineNo);
            } else if ((key == "icon" || key == "sup") && t.size() == 2) {
                if (key == "icon") {
                    if (!icons_.emplace(t[1].text, Drawing{}).second)
                        throw TableError(lineNo, "icon \"" + t[1].text + "\" given twice");
                    drawing = &icons_[t[1].text];
                } else {
                    if (!names_.insert(upper(t[1].text)).second)
                        throw TableError(lineNo, "support file \"" + t[1].text + "\" given twice");
                    entries_.push_back(std::make_unique<Entry>());
                    entry = entries_.back().get();
                    entry->name = t[1].text;
                    entry->line = lineNo;
                }
            } else {
                throw TableError(lineNo, "expected \"icon NAME\" or \"sup NAME\"");
            }
        }
        if (drawing || entry)
            throw TableError(lineNo, "the last block has no \"end\"");
    }

    const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }

private:
    static std::string upper(std::string s)
    {
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    void entryLine(Entry& e, const std::vector<Token>& t, int lineNo)
    {
        const std::string& key = t[0].text;
        TTemplate& s = e.sup;
        if (key == "kind" && t.size() == 2) {
            s.Kind = uint8_t(integer(t[1].text, lineNo, 0, kLastComponentKind));
            e.hasKind = true;
        } else if (key == "flags") {
            for (size_t i = 1; i < t.size(); ++i) {
                const std::string& f = t[i].text;
                if (f == "output")
                    s.OutputEnable = 1;
                else if (f == "highprec")
                    s.HighPrecision = 1;
                else if (f == "nonlinear")
                    s.Nonlinear = 1;
                else if (f == "multiphase")
                    s.MultiPhase = 1;
                else
                    throw TableError(lineNo, "unknown flag \"" + f + "\"");
            }
        } else if (key == "pages") {
            QStringList titles;
            for (size_t i = 1; i < t.size(); ++i)
                titles << QString::fromStdString(t[i].text);
            if (titles.size() > 4)
                throw TableError(lineNo, "at most 4 data pages");
            s.PageTexts = titles.join(QStringLiteral("\r\n"));
        } else if (key == "help" && t.size() == 2 && t[1].quoted) {
            e.help.push_back(t[1].text);
        } else if (key == "icon" && t.size() >= 2) {
            std::vector<Token> rest(t.begin() + 2, t.end());
            e.bare = !rest.empty() && rest.back().text == "bare" && !rest.back().quoted;
            if (e.bare)
                rest.pop_back();
            if (!(rest.empty() || (rest.size() == 2 && rest[0].text == "label" && rest[1].quoted)))
                throw TableError(lineNo, "cannot read \"" + key + "\" here");
            if (!icons_.count(t[1].text))
                throw TableError(lineNo, "no icon \"" + t[1].text + "\" above");
            e.icon = t[1].text;
            e.label = rest.empty() ? std::string() : rest[1].text;
        } else if (key == "data" && (t.size() == 8 || (t.size() == 9 && t[8].text == "fixed"))) {
            SUPData d;
            d.Name.setText(shortName(t[1].text, lineNo, "data name"));
            d.Default = number(t[2].text, lineNo);
            range(t[3].text, lineNo, d);
            if (d.Min != d.Max && !RangeHolds(d.Default, d.Min, d.Max, d.Ends()))
                throw TableError(lineNo, "default of " + t[1].text + " outside its limits");
            if (t[4].text != "-")
                d.Units.setText(shortName(t[4].text, lineNo, "unit"));
            d.Digits = uint8_t(integer(t[5].text, lineNo, 0, 80));
            d.DigitsHigh = uint8_t(integer(t[6].text, lineNo, 0, 80));
            d.Page = int8_t(integer(t[7].text, lineNo, -1, 4));
            d.Param = t.size() == 9 ? 0 : 1;
            s.SetData(s.DataCount() + 1, d);
        } else if (key == "node" && (t.size() == 5 || (t.size() == 6 && t[5].text == "internal"))) {
            SUPNode n;
            n.Name.setText(shortName(t[1].text, lineNo, "node name"));
            n.Kind = uint8_t(integer(t[2].text, lineNo, 0, 255));
            n.NumPhases = uint8_t(integer(t[3].text, lineNo, 1, 26));
            const std::string& pos = t[4].text;
            const auto comma = pos.find(',');
            if (comma == std::string::npos) {
                n.Pos = uint8_t(integer(pos, lineNo, 1, 12));
                n.PosX = kNodePositions[n.Pos - 1][0];
                n.PosY = kNodePositions[n.Pos - 1][1];
            } else {
                n.PosX = integer(pos.substr(0, comma), lineNo, -200, 200);
                n.PosY = integer(pos.substr(comma + 1), lineNo, -200, 200);
            }
            n.Internal = t.size() == 6 ? 1 : 0;
            s.SetNode(s.NodeCount() + 1, n);
        } else {
            throw TableError(lineNo, "cannot read \"" + key + "\" here");
        }
    }

    static void range(const std::string& r, int lineNo, SUPData& d)
    {
        if (r == "any")
            return;
        const auto dots = r.find("..");
        if (dots == std::string::npos)
            throw TableError(lineNo, "limits \"" + r + "\": any, LO..HI, LO.. or ..HI, an open end in round brackets");
        std::string lo = r.substr(0, dots), hi = r.substr(dots + 2);
        uint8_t ends = 0;
        if (!lo.empty() && lo.front() == '(') {
            lo.erase(0, 1);
            ends |= kLowerEndOpen;
        }
        if (!hi.empty() && hi.back() == ')') {
            hi.pop_back();
            ends |= kUpperEndOpen;
        }
        // No limit is no end: "(.." would hold what ".." holds.
        if (((ends & kLowerEndOpen) && lo.empty()) || ((ends & kUpperEndOpen) && hi.empty()))
            throw TableError(lineNo, "limits \"" + r + "\": an open end needs its limit");
        d.Min = lo.empty() ? -kNoUpperLimit : number(lo, lineNo);
        d.Max = hi.empty() ? kNoUpperLimit : number(hi, lineNo);
        d.SetEnds(ends);
        if (d.Min >= d.Max)
            throw TableError(lineNo, "limits \"" + r + "\" are empty");
    }

    void finish(Entry& e)
    {
        if (!e.hasKind)
            throw TableError(e.line, e.name + " has no kind");
        if (e.icon.empty())
            throw TableError(e.line, e.name + " has no icon");
        std::string help;
        for (size_t i = 0; i < e.help.size(); ++i)
            help += (i ? "\r\n" : "") + common::utf8ToCp1252(e.help[i]);
        e.sup.Help = QByteArray::fromStdString(help);
        // Without high-precision cards an item has one width: the support-file
        // editor saves DIGITSHIGH as DIGITS then, and so is it written here, so
        // that a file opened and saved there stays the file written here.
        if (!e.sup.HighPrecision)
            for (int i = 1; i <= e.sup.DataCount(); ++i) {
                SUPData d = e.sup.GetData(i);
                d.DigitsHigh = d.Digits;
                e.sup.SetData(i, d);
            }
        buildIcon(e);
    }

    // The connection lines of the nodes (drawn as wide as the phases), the
    // shared drawing, then the label; the bounding box takes them all in.
    void buildIcon(Entry& e)
    {
        TRorazodIcon& icon = e.sup.Image.EditIcon();
        icon.SetVectorMode(true);
        icon.Elements.Clear();
        int l = 0, t = 0, r = 0, b = 0;
        auto take = [&](QPoint p) {
            l = std::min(l, p.x());
            r = std::max(r, p.x());
            t = std::min(t, p.y());
            b = std::max(b, p.y());
        };
        for (int i = 1; i <= e.sup.NodeCount(); ++i) {
            const SUPNode n = e.sup.GetNode(i);
            if (n.Internal)
                continue;
            if (e.bare) {
                take(QPoint(n.PosX, n.PosY));
                continue;
            }
            auto s = std::make_unique<TIconShape>();
            s->Kind = 8;
            s->Tag = uint8_t(i);
            s->PenWidth = uint8_t(std::min<int>(n.NumPhases, 3));
            const QPoint at(n.PosX, n.PosY);
            // Toward the centre along the border the node sits on.
            const QPoint in = std::abs(n.PosX) >= std::abs(n.PosY) ? QPoint(n.PosX - 6 * (n.PosX > 0 ? 1 : -1), n.PosY)
                                                                    : QPoint(n.PosX, n.PosY - 6 * (n.PosY > 0 ? 1 : -1));
            s->Points = {at, in};
            take(at);
            icon.Elements.Add(std::move(s));
        }
        for (const auto& el : icons_.at(e.icon)) {
            icon.Elements.Add(el->clone());
            if (const auto* s = dynamic_cast<const TIconShape*>(el.get())) {
                const size_t used = s->Kind == 1 || s->Kind == 2 || s->Kind == 9 ? 2 : s->Kind == 5 ? 2 : s->Points.size();
                for (size_t i = 0; i < used && i < s->Points.size(); ++i)
                    take(s->Points[i]);
            } else if (const auto* x = dynamic_cast<const TIconText*>(el.get())) {
                take(QPoint(x->PosX, x->PosY));
            }
        }
        if (!e.label.empty()) {
            auto x = std::make_unique<TIconText>();
            x->PosY = 0;
            x->FontSize = 6;
            x->Color = 0x000080;
            x->SetRotate(true);
            x->Text = QString::fromStdString(e.label);
            icon.Elements.Add(std::move(x));
        }
        icon.BRect = {l, t, r, b};
        // The output-request marker sits above the right half of the drawing.
        icon.ExtPX = r / 2;
        icon.ExtPY = t;
    }

    std::map<std::string, Drawing> icons_;
    std::set<std::string> names_;
    std::vector<std::unique_ptr<Entry>> entries_;
};

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: rz-libgen TABLE OUTDIR\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "rz-libgen: cannot open " << argv[1] << "\n";
        return 1;
    }
    Table table;
    try {
        table.read(in);
    } catch (const TableError& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    const std::filesystem::path out = argv[2];
    const std::filesystem::path supDir = out / "sup";
    std::filesystem::create_directories(supDir);
    // Support files of entries that left the table must not linger.
    for (const auto& f : std::filesystem::directory_iterator(supDir))
        if (f.path().extension() == ".sup")
            std::filesystem::remove(f.path());
    const QString archiveName = QString::fromStdString((out / "Rorazod.scl").string());
    auto archive = ZipArchive::createEmpty(archiveName);
    for (const auto& e : table.entries()) {
        const QByteArray image = e->sup.SaveToData();
        const std::string file = e->name + ".sup";
        common::writeFileAtomically(supDir / file, std::string_view(image.constData(), size_t(image.size())));
        const int at = archive->add(QByteArray::fromStdString(file));
        archive->setData(at, image);
        archive->setModified(at, kArchiveDate);
    }
    // The shipped library is read-only: users store their own components in
    // a copy of it. The old archive goes first so that it can be replaced.
    const std::filesystem::path archivePath = out / "Rorazod.scl";
    std::filesystem::remove(archivePath);
    const QByteArray bytes = archive->image();
    common::writeFileAtomically(archivePath, std::string_view(bytes.constData(), size_t(bytes.size())));
    using std::filesystem::perms;
    std::filesystem::permissions(archivePath, perms::owner_read | perms::group_read | perms::others_read);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The archive stores local dates: one zone for every build.
    setenv("TZ", "UTC", 1);
    tzset();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "rz-libgen: " << e.what() << "\n";
        return 1;
    }
}
