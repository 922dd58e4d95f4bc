#pragma once
// The steady-state check of a line or cable model (or of any selection of
// branches that connects input nodes to output nodes): benchmark cases at
// one frequency are written around the selection's cards, run by the engine
// and read back from its listing as series impedances and shunt admittances,
// per conductor and as positive- and zero-sequence self and mutual values of
// up to three circuits.
#include "numerics/Complex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace rz {

class TRorazodComp;
class UiServices;

// The size of the record's node tables.
inline constexpr int kLineCheckEntries = 9;

struct TInOutNode {
    QString n;      // deck node name with phase letter, at most 6 characters
    uint8_t c = 0;  // circuit 1..3
};

using TLineCheckZY = std::array<TComplex, 18>;

struct TLineCheck {
    int nc = 0;   // circuits: the highest circuit number of the inputs
    int nph = 0;  // input (and output) entries
    double Freq = 50;
    bool ExactPI = true;
    std::array<TInOutNode, kLineCheckEntries> iNode{}, oNode{};
    TLineCheckZY z{};   // per conductor series impedance [ohm]
    TLineCheckZY y{};   // per conductor shunt admittance as Y*1E6/omega [uF]
    TLineCheckZY zm{};  // self and mutual series impedances of circuits
    TLineCheckZY ym{};  // self and mutual shunt admittances, as y
};

// Element (s, a, b): s 0 zero sequence, 1 positive; a and b 1..3.
inline int ZYIndex(int s, int a, int b) { return 9 * s + 3 * (a - 1) + (b - 1); }

enum TLineCheckAssumption : int { laDistributed = 0, laPIEquivalent = 1, laSendingEnd = 2 };

// Fills the entries from the selection: the nodes at the smallest X are the
// inputs, those at the largest X the outputs (a three-phase line object
// gives its own ends), at most nine of each; entry e is circuit (e+2) div 3.
void CollectLineCheckNodes(const std::vector<TRorazodComp*>& selection, TLineCheck& ld);

// One row of the set-up grids.
struct TLineCheckRow {
    QString Node;
    QString Circuit;
};

// Reads the set-up grids and the frequency into ld; empty when they make a
// check, else the message that refuses them (ld is then unchanged).
QString ReadLineCheckSetup(const std::vector<TLineCheckRow>& inputs, const std::vector<TLineCheckRow>& outputs,
                           const QString& freqText, bool exactPI, TLineCheck& ld);

struct TLineCheckCaseOptions {
    double Xopt = 0, Copt = 0, Epsiln = 0;  // the project's
};

// The benchmark cases around the selection's cards (8-bit, CR LF lines).
QByteArray LineCheckCases(const TLineCheck& ld, const QByteArray& selectionCards, const TLineCheckCaseOptions& opt);

// A listing that cannot be read as the cases' results.
class ELineCheckError : public std::runtime_error {
public:
    ELineCheckError(const QString& message, int linesRead)
        : std::runtime_error(message.toStdString()), Message(message), LinesRead(linesRead)
    {
    }
    QString Message;
    int LinesRead;
};

// Reads the listing of the cases into ld's matrices; throws ELineCheckError.
void ReadLineCheckListing(QIODevice& listing, TLineCheck& ld, int assumption);
// Makes zm and ym symmetric from their upper triangles.
void CompleteLineCheckMatrices(TLineCheck& ld);

// The units the results are shown in.
struct TLineCheckUnits {
    int Scale = 0;       // 0 none, 1 /length, 2 *factor
    int Length = 0;      // 0 km, 1 mile
    int Admittance = 0;  // 0 uF, 1 nF, 2 uS, 3 nS
    QString Factor;      // the length or the factor
    // Derived by Apply:
    double sf = 1, ScaleCap = 1;
    QString c1 = QStringLiteral("uF"), c2;
    void Apply(double freq);
    QString ImpedanceUnit() const { return QStringLiteral("ohm") + c2; }
    QString AdmittanceUnit() const { return c1 + c2; }
};

// A grid of results: the header row, then one row per circuit.
using TLineCheckGrid = std::vector<QStringList>;
// Per conductor values of block s of m (z or y).
TLineCheckGrid PerConductorGrid(const TLineCheck& ld, const TLineCheckZY& m, int s, bool admittance,
                                const TLineCheckUnits& u, bool polar);
// Self and mutual values of block s of m (zm or ym).
TLineCheckGrid SequenceGrid(const TLineCheck& ld, const TLineCheckZY& m, int s, bool admittance,
                            const TLineCheckUnits& u, bool polar);
// "Calculated at 50 [Hz]".
QString LineCheckFrequencyText(double freq);
// The report text (UTF-8 without the byte-order mark).
QString LineCheckReport(const TLineCheck& ld, const TLineCheckUnits& u, bool polar);

// Writes the cases, runs the engine on them and reads the listing.
class TLineCheckRun {
public:
    explicit TLineCheckRun(UiServices& ui) : ui_(ui) {}
    // Starts the engine on the case file in its folder and waits for it;
    // true when it ran to its end.
    std::function<bool(const QString& caseFile, const QString& folder)> RunEngine;

    // folder ends with '/' and holds "LineCheckX.dat". True when the run
    // and the reading succeeded; the matrices are completed in any case.
    bool Run(TLineCheck& ld, const QString& folder, const TLineCheckCaseOptions& opt, int assumption);

private:
    UiServices& ui_;
};

} // namespace rz
