#pragma once
// A power-flow style network, read from a delimited text of a bus table and
// a branch table, drawn into a circuit as a one-line diagram: a three-phase
// bus bar per bus and a three-phase line per line branch. Buses the file
// places keep their places (geographic ones projected to a plane); the others
// are placed by a spring layout with the branches' lengths times their
// reactances; then the drawing is scaled so the closest buses are 100 apart.
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace rz {

class CircuitDocument;

struct BusType {
    int32_t Num = 0;
    QString Name;  // at most 8 characters
    QString FileName;  // the name as the file gives it
    double BaseVolt = 0, VoltPU = 0, Angle = 0, PL = 0, QL = 0;
    uint8_t MOVtype = 0;
    uint8_t CoordType = 0;
    double X = 0, Y = 0;
    int32_t Merged = 0;
    bool Master = false;
    bool Fixed = false;
};

struct BranchType {
    int32_t nf = 0, nt = 0;  // 1-based positions in the bus list
    uint8_t Kind = 0;        // 0: a line
    double R1 = 0, X1 = 0, C1 = 0, R0 = 0, X0 = 0, C0 = 0;
    double length = 0;
};

// A file that cannot be imported: the message names the text or the row.
class EImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Uniform numbers in [0, 1) for the layout.
using ImportRandom = std::function<double()>;
// The layout's numbers from a fixed seed, so that an import repeats.
ImportRandom FixedSeedRandom();

// The plane coordinates (metres) of a geographic point in radians, height 0.
QPointF GeoToPlane(double longitude, double latitude);

class TPowerSystemImport {
public:
    struct Format {
        QChar Delimiter = QLatin1Char(' ');  // null: blanks only
        QChar Qualifier = QLatin1Char('"');  // null: none
        int FromRow = 1;                     // the header line, 1-based
    };

    // The fields of one line: the delimiter separates, and so do runs of
    // blanks and control characters outside a quoted field; two delimiters
    // in a row enclose an empty field; a doubled qualifier inside a quoted
    // field stands for one.
    static QStringList SplitFields(const QString& line, QChar delimiter, QChar qualifier);

    // Reads the tables from `lines`; throws EImportError, leaving what was
    // read so far (the layout and scaling then do not run), and the next
    // AddTo creates nothing.
    void Read(const QStringList& lines, const Format& format, QPoint viewCentre,
              const ImportRandom& random = FixedSeedRandom());
    // The spring layout of the buses not placed by the file.
    void LayoutBusses(const ImportRandom& random);
    // Y turned downwards, the closest pair 100 apart, the smallest
    // coordinates at the view centre, all on multiples of 10.
    void ScaleBusses(QPoint viewCentre);

    // The bus bars and lines of the last good read into the document's
    // active level, selected, as one undo entry; false (with nothing
    // inserted) when the read failed or a value is out of its limits.
    // Every bus bar's node gets a name a three-phase node takes (five
    // characters, no blanks), none of the circuit's and none of another
    // bus's; the names that differ from the file's are in Renamed.
    bool AddTo(CircuitDocument& doc, QString& error);

    // The node name of each bus from the name its file gives, taking none
    // of `taken` (upper case) and adding each one made to it.
    static QStringList NodeNames(const std::vector<BusType>& busses, QSet<QString>& taken);

    std::vector<BusType> Busses;
    std::vector<BranchType> Branches;
    int NumBusses = 0, NumBranches = 0, NumBusFixed = 0;
    double Freq = 50;
    // The header's three fields as written, and the grid rows as read (the
    // buses' last two columns replaced by the placed coordinates).
    QStringList HeaderTexts;
    std::vector<QStringList> BusRows, BranchRows;
    bool ReadOK = false;
    bool NoScaling = false;
    // "file name -> node name" for every bus the last AddTo renamed.
    QStringList Renamed;
};

} // namespace rz
