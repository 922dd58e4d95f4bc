#pragma once
// The engine's listings of the two verification cases, read back: the
// frequency scan's short-circuit impedances of model and exact line per
// sequence and phase, and the power-frequency sequence impedances, charging
// powers and zero-sequence transfer impedances with their text report. Both
// readers stop at the first line that does not fit, with a message naming
// the line; a window is never given partial results.
#include "linecable/model/LCCData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace rz {

class UiServices;

// One frequency of one scan series pair.
struct TScanPoint {
    double Freq = 0;
    double Model = 0;
    double Exact = 0;
};

// The points of the three test groups (0 zero, 1 positive, 2 mutual
// sequence), per phase.
class TScanResults {
public:
    explicit TScanResults(int nph = 0);
    int NPH() const { return int(points_[0].size()); }
    // The section's phase number of the k-th phase shown (from 1): the
    // phases of the circuits, in order; k itself unless the reader set it.
    int PhaseNumber(int k) const;
    void SetPhaseNumbers(std::vector<int> numbers) { phaseNumbers_ = std::move(numbers); }
    // Phase k from 1.
    void AddPoint(int group, int k, double exact, double model, double freq);
    const std::vector<TScanPoint>& Points(int group, int k) const;
    void Clear();

private:
    std::array<std::vector<std::vector<TScanPoint>>, 3> points_;
    std::vector<int> phaseNumbers_;
};

// Reads a scan listing's text; false with the lines of the error box. The
// listing holds one line per phase of a circuit, in the section's order,
// named "GENI" and the phase's letter: `phases` are their phase numbers
// (a phase in no circuit, being grounded, has none). With the count alone
// they are phases 1 to nph.
bool ReadScanListingText(const QByteArray& text, const QString& lisName, const std::vector<int>& phases,
                         TScanResults& r, QStringList& errorBox);
bool ReadScanListingText(const QByteArray& text, const QString& lisName, int nph, TScanResults& r,
                         QStringList& errorBox);
// Reads the listing file; false after the error box.
bool ReadScanListing(const QString& lisName, const std::vector<int>& phases, TScanResults& r, UiServices& ui);
bool ReadScanListing(const QString& lisName, int nph, TScanResults& r, UiServices& ui);

// The phase numbers 1..nph.
std::vector<int> FirstPhases(int nph);
// The phases of a verification that lie in a circuit, in order.
std::vector<int> CircuitPhases(const TVerify& v);

// The power-frequency results, per circuit from 1.
class TPowerFreqResults {
public:
    TPowerFreqResults(const TVerify& v, const QString& fName);
    TVerify v;
    QString FName;
    std::vector<double> Q0, Qp, R0, X0, Rp, Xp;
    std::vector<std::vector<double>> R00, X00;

    // The listing text; false with the lines of the error box.
    bool ReadText(const QByteArray& text, QStringList& errorBox);
    // The listing file FName; false after the error box.
    bool ReadListing(UiServices& ui);

    // A number as the window shows it: general form, 4 significant digits.
    static QString FormatResult(double x);
    // A number of the report's head: sign or blank, one digit, a point,
    // fourteen digits, "E", the exponent's sign and four digits.
    static QString FormatReportNumber(double x);
    // The charging power of circuit c in MVA from its open-circuit value.
    double ChargingPower(int c, double q) const;
    // The grid rows as shown: the header row first.
    QList<QStringList> SequenceRows() const;
    QList<QStringList> MutualRows() const;
    QByteArray ReportText() const;
    // Writes the report; any failure ends it silently (false).
    bool WriteReport(const QString& fileName) const;
};

} // namespace rz
