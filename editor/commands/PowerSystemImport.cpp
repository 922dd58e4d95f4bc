/*
 * Turns a bus table and a branch table into a drawn network. Read parses the rows, has Layout
 * place the buses without coordinates, scales the drawing and sets ReadOK; AddTo then builds bus
 * bars and lines from the same Busses and Branches, and does nothing before a good Read. Layout
 * writes into the bus list itself, lowering a spring energy by moving one bus at a time. Bad text
 * or a bad bus number surfaces as EImportError, an ERangeError while building as false from AddTo
 * with a message.
 */
#include "editor/commands/PowerSystemImport.h"

#include "editor/CircuitDocument.h"
#include "model/components/Bus3.h"
#include "model/components/Line3.h"
#include "model/Traversal.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>

namespace rz {

namespace psimport {

constexpr double kUnit = 50;          // q
constexpr double kReach = 2 * kUnit;  // pairs not joined repel up to this distance
constexpr double kLoose = 4.0 / (kReach * kReach);  // 2²·r/(2q)²
constexpr double kPrecision = 1e-6;

[[noreturn]] void fail(const QString& message) { throw EImportError(message.toStdString()); }

// Returns a reference into the list, so the list has to outlive its use. i counts from 0 and row
// from 1; the message gives both from 1.
const QString& field(const QStringList& f, int i, int row)
{
    if (i >= f.size())
        fail(QStringLiteral("Row %1 has no field %2.").arg(row).arg(i + 1));
    return f[i];
}

int toInt(const QString& text)
{
    bool ok = false;
    const int v = QLocale::c().toInt(text.trimmed(), &ok);
    if (!ok)
        fail(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

double toReal(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // The conversion also accepts inf and nan, which would spread through the springs and
    // distances.
    if (!ok || !std::isfinite(v))
        fail(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// The spring layout over the buses as read.
class Layout {
public:
    // Keeps references to the bus list and the generator, so both must outlive the layout. The
    // spring lengths form a full n by n table, 0 for a pair not joined; 1000 buses take 8 MB.
    Layout(std::vector<BusType>& busses, int numFixed, const ImportRandom& random)
        : b_(busses), n_(int(busses.size())), ideal_(size_t(n_) * size_t(n_), 0.0), degree_(size_t(n_), 0),
          fixed_(numFixed), random_(random)
    {
    }

    // Each pass measures how far the free buses with branches are from balance, then hands one bus
    // to newton with the others held still. It ends when the largest imbalance is down to
    // kPrecision, or after 50 passes per bus.
    void run(const std::vector<BranchType>& branches)
    {
        for (int i = 0; i < n_; ++i)
            if (!b_[i].Fixed) {
                // Columns 50 apart keep the free buses off each other's spot. The random Y is
                // needed too: on one common line the springs between them would have no pull
                // across it.
                b_[i].X = kUnit * i;
                b_[i].Y = kUnit * random_();
                b_[i].Merged = 0;
                b_[i].Master = false;
            }
        // The scale of the given positions against lengths times reactances.
        double sum = 0;
        int count = 0;
        for (const BranchType& br : branches) {
            const double lx = br.length * br.X1;
            const BusType &f = b_[br.nf - 1], &t = b_[br.nt - 1];
            if (f.Fixed && t.Fixed && lx != 0) {
                sum += std::hypot(f.X - t.X, f.Y - t.Y) / lx;
                ++count;
            }
        }
        // Matches the springs to the given part of the drawing. Fixed ends 300 apart with length
        // 10 and X1 0.3 give 300 / 3 = 100, so a branch whose product is 2 gets a spring of 200.
        const double scale = count > 0 ? sum / count : kUnit;
        for (const BranchType& br : branches) {
            const int a = br.nf - 1, c = br.nt - 1;
            // Stored both ways round, since terms asks from either end. Of two branches between
            // the same buses the later length stands, though both count in degree_. A zero product
            // leaves the pair as not joined.
            ideal(a, c) = ideal(c, a) = scale * br.length * br.X1;
            ++degree_[a];
            ++degree_[c];
        }
        // Springs depend on differences of position alone, so without a given place the drawing
        // could slide. The bus with the most branches is held; the first wins a tie.
        if (fixed_ == 0) {
            int anchor = -1, best = 0;
            for (int i = 0; i < n_; ++i)
                if (degree_[i] > best) {
                    best = degree_[i];
                    anchor = i;
                }
            if (anchor >= 0)
                b_[anchor].Fixed = true;
        }
        const int limit = 50 * n_;
        // The buses moved last, newest first. They sit out the choice so that the turn passes on,
        // but still count in largest, which keeps the loop running while one is off balance.
        int recent[3] = {-1, -1, -1};
        double largest = 0;
        for (int pass = 0; pass < limit && (pass == 0 || largest > kPrecision); ++pass) {
            largest = 0;
            int chosen = -1;
            double chosenValue = 0;
            for (int i = 0; i < n_; ++i) {
                // A bus without branches is never chosen.
                if (b_[i].Fixed || degree_[i] == 0)
                    continue;
                double gx = 0, gy = 0, hxx = 0, hyy = 0, hxy = 0;
                terms(i, b_[i].X, b_[i].Y, true, gx, gy, hxx, hyy, hxy);
                // Divided by the branch count, so that a bus with many springs isn't preferred
                // just for their number.
                const double value = std::hypot(gx, gy) / degree_[i];
                largest = std::max(largest, value);
                if (value > 0 && value > chosenValue && i != recent[0] && i != recent[1] && i != recent[2]) {
                    chosen = i;
                    chosenValue = value;
                }
            }
            const int m = chosen < 0 ? 0 : chosen;
            const int u = n_ - fixed_;
            if (u > 2)
                recent[2] = recent[1];
            if (u > 1)
                recent[1] = recent[0];
            if (u > 0)
                recent[0] = m;
            newton(m, limit);
        }
    }

private:
    double& ideal(int i, int j) { return ideal_[size_t(i) * size_t(n_) + size_t(j)]; }

    // Gradient and Hessian terms of bus m at (x, y); `choice` takes the
    // stiffness of the bus choice. The energy is returned.
    double terms(int m, double x, double y, bool choice, double& gx, double& gy, double& hxx, double& hyy,
                 double& hxy)
    {
        double energy = 0;
        for (int j = 0; j < n_; ++j) {
            if (j == m)
                continue;
            const double dx = x - b_[j].X, dy = y - b_[j].Y;
            const double d = std::hypot(dx, dy);
            // Two buses on one spot have no direction between them.
            if (d == 0)
                continue;
            double l = ideal(m, j), k = 0;
            if (l != 0) {
                // For a spring of 200 the choice uses 1/40000 and the move 1/200. The absolute
                // value keeps the stiffness positive when a negative reactance makes l negative.
                k = choice ? 1 / (l * l) : 1 / std::abs(l);
            } else if (d < kReach) {
                // Pairs not joined push apart with stiffness 4 / 10000 = 0.0004. At 50 apart the
                // energy is 0.5 * 0.0004 * 50² = 0.5; at 100 energy and push have both sunk to 0,
                // so skipping farther pairs causes no jump.
                l = kReach;
                k = kLoose;
            } else {
                continue;
            }
            energy += 0.5 * k * (l - d) * (l - d);
            // These add to what the caller passes in, so the sums must start at zero. With l 200,
            // dx 100 and dy 0 the bracket is -1, and a step against the gradient moves the bus
            // away.
            gx += k * (1 - l / d) * dx;
            gy += k * (1 - l / d) * dy;
            const double d3 = d * d * d;
            hxx += k * (1 - l * dy * dy / d3);
            hyy += k * (1 - l * dx * dx / d3);
            hxy += k * l * dx * dy / d3;
        }
        return energy;
    }

    // Settles bus m by Newton steps with random factors. energy belongs to the present position,
    // and a step is taken only when it lowers that value; after a refused step the next round
    // tries new factors.
    void newton(int m, int limit)
    {
        double gx = 0, gy = 0, hxx = 0, hyy = 0, hxy = 0;
        double energy = terms(m, b_[m].X, b_[m].Y, false, gx, gy, hxx, hyy, hxy);
        double stepX = 1, stepY = 1;
        for (int s = 1; s <= limit && std::hypot(stepX, stepY) > kPrecision; ++s) {
            gx = gy = hxx = hyy = hxy = 0;
            terms(m, b_[m].X, b_[m].Y, false, gx, gy, hxx, hyy, hxy);
            // The factors spread over 1 ± 4/s: from -3 to 5 in round 1, from 0.5 to 1.5 in round
            // 8. Early on a negative factor can reverse a step that leads uphill.
            const double fx = (random_() - 0.5) * 8 / s + 1;
            const double fy = (random_() - 0.5) * 8 / s + 1;
            const double det = hxx * hyy - hxy * hxy;
            if (det != 0) {
                // Solves Hessian times step = -gradient with the inverse of the 2 by 2 matrix.
                stepX = fx * (-hyy * gx + hxy * gy) / det;
                stepY = fy * (-hxx * gy + hxy * gx) / det;
            } else {
                stepX = kPrecision * gx;
                stepY = kPrecision * gy;
            }
            double ex = 0, ey = 0, e1 = 0, e2 = 0, e3 = 0;
            const double moved = terms(m, b_[m].X + stepX, b_[m].Y + stepY, false, ex, ey, e1, e2, e3);
            if (std::isfinite(moved) && moved < energy) {
                b_[m].X += stepX;
                b_[m].Y += stepY;
                energy = moved;
            }
            if (!std::isfinite(stepX) || !std::isfinite(stepY))
                break;
        }
    }

    std::vector<BusType>& b_;
    int n_;
    std::vector<double> ideal_;
    std::vector<int> degree_;
    int fixed_;
    const ImportRandom& random_;
};

QString general(double v) { return QLocale::c().toString(v, 'g', 15); }

} // namespace psimport

// Dropping 11 of the 64 bits leaves the 53 a double holds exactly, so the largest result stays
// just below 1. The engine is shared, so copies of the function continue one sequence.
ImportRandom FixedSeedRandom()
{
    auto engine = std::make_shared<std::mt19937_64>(20250101u);
    return [engine] { return double((*engine)() >> 11) * 0x1.0p-53; };
}

// Gives the point seen along the earth's axis, its distance from the equatorial plane being
// dropped. Longitude 0 and latitude 0 give (6378137, 0); a pole lands at about (0, 0).
QPointF GeoToPlane(double longitude, double latitude)
{
    constexpr double a = 6378137, e2 = 0.0066943800042608;
    const double s = std::sin(latitude);
    const double n = a / std::sqrt(1 - e2 * s * s);
    return {n * std::cos(latitude) * std::cos(longitude), n * std::cos(latitude) * std::sin(longitude)};
}

// Takes one field per round, then the blanks and at most one delimiter behind it. With a comma,
// a,,b gives a, an empty field and b. Each round consumes at least one character, so the loop
// ends; a line of blanks gives an empty list.
QStringList TPowerSystemImport::SplitFields(const QString& line, QChar delimiter, QChar qualifier)
{
    QStringList out;
    // A blank delimiter is one of the blanks that separate anyway.
    if (!delimiter.isNull() && delimiter.unicode() <= ' ')
        delimiter = QChar();
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto blank = [](QChar c) { return c.unicode() <= ' '; };
    while (i < n && blank(line[i]) && line[i] != delimiter)
        ++i;
    while (i < n) {
        QString f;
        if (!qualifier.isNull() && line[i] == qualifier) {
            ++i;
            while (i < n) {
                // A lone qualifier ends the quoted text: "North ""A""" reads as North "A". Without
                // a closing one the field runs to the end of the line.
                if (line[i] == qualifier) {
                    if (i + 1 < n && line[i + 1] == qualifier) {
                        f += qualifier;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f += line[i++];
            }
            // Anything after the closing qualifier up to a separator belongs to the field.
            while (i < n && line[i] != delimiter && !blank(line[i]))
                f += line[i++];
        } else {
            while (i < n && line[i] != delimiter && !blank(line[i]))
                f += line[i++];
        }
        out << f;
        // Blanks around a separator count once; one delimiter ends the field.
        while (i < n && blank(line[i]) && line[i] != delimiter)
            ++i;
        if (i < n && line[i] == delimiter) {
            ++i;
            while (i < n && blank(line[i]) && line[i] != delimiter)
                ++i;
            if (i >= n)
                out << QString();
        }
    }
    return out;
}

// One row counter runs through header, buses and branches. Layout and scaling wait for both
// tables, since the layout needs the branches and the scale needs the position of every bus.
void TPowerSystemImport::Read(const QStringList& lines, const Format& format, QPoint viewCentre,
                              const ImportRandom& random)
{
    using namespace psimport;
    ReadOK = false;
    NoScaling = false;
    Busses.clear();
    Branches.clear();
    BusRows.clear();
    BranchRows.clear();
    HeaderTexts.clear();
    NumBusFixed = 0;
    auto split = [&](int index) {
        if (index < 0 || index >= lines.size())
            fail(QStringLiteral("The file has no row %1.").arg(index + 1));
        return SplitFields(lines[index], format.Delimiter, format.Qualifier);
    };
    const int header = std::max(format.FromRow, 1) - 1;
    const QStringList h = split(header);
    for (int i = 0; i < 3; ++i)
        HeaderTexts << field(h, i, header + 1);
    NumBusses = toInt(HeaderTexts[0]);
    NumBranches = toInt(HeaderTexts[1]);
    Freq = toReal(HeaderTexts[2]);
    if (NumBusses < 0 || NumBranches < 0)
        fail(QStringLiteral("Negative number of busses or branches in row %1.").arg(header + 1));
    int row = header + 1;
    for (int i = 0; i < NumBusses; ++i, ++row) {
        const QStringList f = split(row);
        // A 9999 row ends the table early. The break skips the loop's own ++row, so the counter
        // steps here to let the branches start on the next row.
        if (field(f, 0, row + 1).trimmed() == QLatin1String("9999")) {
            ++row;
            break;
        }
        BusType b;
        b.Num = toInt(field(f, 0, row + 1));
        b.FileName = field(f, 1, row + 1);
        b.Name = b.FileName.left(8);
        b.BaseVolt = toReal(field(f, 2, row + 1));
        b.VoltPU = toReal(field(f, 3, row + 1));
        b.Angle = toReal(field(f, 4, row + 1));
        b.PL = toReal(field(f, 5, row + 1));
        b.QL = toReal(field(f, 6, row + 1));
        b.MOVtype = uint8_t(toInt(field(f, 7, row + 1)));
        b.CoordType = uint8_t(toInt(field(f, 8, row + 1)));
        b.X = toReal(field(f, 9, row + 1));
        b.Y = toReal(field(f, 10, row + 1));
        // Type 0 has no place yet, though its columns must still hold numbers. Type 1 is longitude
        // and latitude; other types keep X and Y as given.
        if (b.CoordType == 0) {
            b.X = b.Y = 0;
        } else if (b.CoordType == 1) {
            const QPointF p = GeoToPlane(b.X, b.Y);
            b.X = p.x();
            b.Y = p.y();
        }
        b.Fixed = b.CoordType != 0;
        if (b.Fixed)
            ++NumBusFixed;
        NoScaling = b.CoordType == 3;
        Busses.push_back(b);
        BusRows.push_back(f);
    }
    const int count = int(Busses.size());
    for (int j = 0; j < NumBranches; ++j, ++row) {
        const QStringList f = split(row);
        if (field(f, 0, row + 1).trimmed() == QLatin1String("9999"))
            break;
        BranchType br;
        br.nf = toInt(field(f, 0, row + 1));
        br.nt = toInt(field(f, 1, row + 1));
        br.Kind = uint8_t(toInt(field(f, 2, row + 1)));
        br.R1 = toReal(field(f, 3, row + 1));
        br.X1 = toReal(field(f, 4, row + 1));
        br.C1 = toReal(field(f, 5, row + 1));
        br.R0 = toReal(field(f, 6, row + 1));
        br.X0 = toReal(field(f, 7, row + 1));
        br.C0 = toReal(field(f, 8, row + 1));
        br.length = toReal(field(f, 9, row + 1));
        // nf and nt are positions in Busses, not a bus's Num. The layout and AddTo index with them
        // without another test, so they are checked here.
        for (int bus : {br.nf, br.nt})
            if (bus < 1 || bus > count)
                fail(QStringLiteral("Bus %1 of row %2 is not one of the busses 1..%3.").arg(bus).arg(row + 1).arg(count));
        Branches.push_back(br);
        BranchRows.push_back(f);
    }
    if (NumBusFixed < count)
        LayoutBusses(random);
    if (!NoScaling)
        ScaleBusses(viewCentre);
    for (int i = 0; i < count; ++i) {
        QStringList& r = BusRows[size_t(i)];
        while (r.size() < 11)
            r << QString();
        r[9] = general(Busses[size_t(i)].X);
        r[10] = general(Busses[size_t(i)].Y);
    }
    ReadOK = true;
}

void TPowerSystemImport::LayoutBusses(const ImportRandom& random)
{
    psimport::Layout layout(Busses, NumBusFixed, random);
    layout.run(Branches);
}

// Buses at X 0, 4 and 10 on one Y have a closest pair of 4, so the factor is 100 / 4 = 25 and they
// land 0, 100 and 250 right of the view centre, before rounding. Y has to be turned before its
// minimum is taken.
void TPowerSystemImport::ScaleBusses(QPoint viewCentre)
{
    for (BusType& b : Busses)
        b.Y = -b.Y;
    double closest = std::numeric_limits<double>::infinity();
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    for (size_t i = 0; i < Busses.size(); ++i) {
        minX = std::min(minX, Busses[i].X);
        minY = std::min(minY, Busses[i].Y);
        for (size_t j = i + 1; j < Busses.size(); ++j) {
            const double dx = Busses[i].X - Busses[j].X, dy = Busses[i].Y - Busses[j].Y;
            const double d2 = dx * dx + dy * dy;
            // Buses on one spot stay out of the smallest distance.
            if (d2 > 0)
                closest = std::min(closest, d2);
        }
    }
    // Without two buses on different spots there is no distance to scale by; 0 puts them at the
    // view centre.
    const double factor = std::isfinite(closest) ? 100 / std::sqrt(closest) : 0;
    for (BusType& b : Busses) {
        b.X = 10 * std::nearbyint(((b.X - minX) * factor + viewCentre.x()) / 10);
        b.Y = 10 * std::nearbyint(((b.Y - minY) * factor + viewCentre.y()) / 10);
    }
}

// The names keep the order of the buses, which AddTo relies on. Case is ignored in comparing, so
// Bus1 and BUS1 clash.
QStringList TPowerSystemImport::NodeNames(const std::vector<BusType>& busses, QSet<QString>& taken)
{
    // Five characters and the phase letter fill the deck's six-column node
    // field; a blank would end the name there.
    constexpr int kLength = 5;
    QStringList names;
    for (size_t i = 0; i < busses.size(); ++i) {
        QString base;
        for (const QChar ch : busses[i].FileName)
            if (ch.isPrint() && !ch.isSpace())
                base += ch;
        if (base.isEmpty())
            base = QStringLiteral("B") + QString::number(i + 1);
        if (base.size() > kLength) {
            // A number at the end tells buses of one stem apart: it stays.
            int digits = 0;
            while (digits < base.size() && base[base.size() - 1 - digits].isDigit())
                ++digits;
            // Substation12 becomes Sub + 12 = Sub12. Five or more digits leave no room for a stem,
            // so 123456 becomes 12345.
            base = digits > 0 && digits < kLength ? base.left(kLength - digits) + base.right(digits)
                                                  : base.left(kLength);
        }
        QString name = base;
        // The counter replaces the end of the name: with Sub12 taken, Sub11 is tried first; from
        // 10 on two characters give way.
        for (int k = 1; taken.contains(name.toUpper()); ++k) {
            const QString suffix = QString::number(k);
            name = base.left(kLength - int(suffix.size())) + suffix;
        }
        taken.insert(name.toUpper());
        names << name;
    }
    return names;
}

bool TPowerSystemImport::AddTo(CircuitDocument& doc, QString& error)
{
    if (!ReadOK)
        return false;
    // The names the circuit's nodes carry already: an imported bus taking
    // one would be joined to that node, or refused as another one of it.
    QSet<QString> taken;
    {
        TCompScan scan(doc.RootList);
        while (const TRorazodComp* c = scan.Next())
            for (int n = 1; n <= c->NodeCount(); ++n)
                if (const TNode* node = c->GetNode(n); node && node->UserNamed && !node->DeckName.trimmed().isEmpty())
                    taken.insert(node->DeckName.trimmed().toUpper());
    }
    const QStringList names = NodeNames(Busses, taken);
    Renamed.clear();
    for (size_t i = 0; i < Busses.size(); ++i)
        if (names[int(i)] != Busses[i].FileName)
            // A bus without a name is known by its number.
            Renamed << (Busses[i].FileName.trimmed().isEmpty() ? QStringLiteral("bus %1 (no name)").arg(Busses[i].Num)
                                                                : Busses[i].FileName) +
                           QStringLiteral(" -> ") + names[int(i)];
    // Owns the objects until the last one is built. An ERangeError frees them on return, before
    // anything is inserted, selected or recorded for undo.
    std::vector<std::unique_ptr<TRorazodComp>> made;
    auto at = [](const BusType& b) { return QPoint(int(std::lround(b.X)), int(std::lround(b.Y))); };
    try {
        for (size_t i = 0; i < Busses.size(); ++i) {
            const BusType& b = Busses[i];
            auto bus = std::make_unique<TRorazodBus3>(doc.ActiveList);
            bus->LoadSupport(QStringLiteral("BUS3.SUP"), doc.GetPlacePoint(), true, true);
            bus->SetDataValue(1, 1);
            bus->SetDataValue(2, b.BaseVolt * b.VoltPU);
            bus->SetDataValue(3, b.PL);
            bus->SetDataValue(4, b.QL);
            if (b.MOVtype == 0)
                bus->SetDataValue(6, 0);
            if (TNode* node = bus->GetNode(1)) {
                node->DeckName = names[int(i)];
                node->UserNamed = true;
            }
            bus->Pos = at(b);
            bus->SnapToGrid();
            made.push_back(std::move(bus));
        }
        const double w = 2 * std::numbers::pi * Freq;
        for (const BranchType& br : Branches) {
            // Other kinds are not drawn, though they have pulled on the layout and stay in
            // BranchRows.
            if (br.Kind != 0)
                continue;
            auto line = std::make_unique<TRorazodLine3>(doc.ActiveList);
            line->LoadSupport(QStringLiteral("LINE3.SUP"), doc.GetPlacePoint(), true, true);
            line->SetDataValue(1, br.R1);
            // Reactance over angular frequency, times 1000: 0.314 at 50 Hz gives 314 / 314.16,
            // about 1.
            line->SetDataValue(2, br.X1 * 1000 / w);
            line->SetDataValue(3, br.C1);
            line->SetDataValue(4, br.R0);
            line->SetDataValue(5, br.X0 * 1000 / w);
            line->SetDataValue(6, br.C0);
            line->SetDataValue(7, br.length);
            line->SetDataValue(9, Busses[size_t(br.nf - 1)].BaseVolt);
            line->SetEndPoint(1, at(Busses[size_t(br.nf - 1)]));
            line->SetEndPoint(2, at(Busses[size_t(br.nt - 1)]));
            made.push_back(std::move(line));
        }
    } catch (const ERangeError& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
    // An empty network succeeds without an undo entry or a modified mark.
    if (made.empty())
        return true;
    // Record has to come before the loop and Commit after it, so that the objects share one entry.
    // Without an undo list they are inserted all the same.
    if (doc.UndoRedo)
        doc.UndoRedo->Record(ukInsert, nullptr, nullptr);
    for (auto& obj : made) {
        TRorazodComp* c = obj.release();
        doc.ActiveList->AddObject(c);
        doc.SelectList.Add(c);
        if (doc.UndoRedo)
            doc.UndoRedo->AddObject(c, false);
    }
    if (doc.UndoRedo)
        doc.UndoRedo->Commit();
    doc.SetModified(true);
    return true;
}

} // namespace rz
