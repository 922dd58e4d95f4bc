#pragma once
// Punch files of line/cable models and the library files made from them: a
// punch file's kind and branch cards are recognised, and the cards are
// copied with argument references in place of their node names (and, for
// constant-parameter lines, of their length), so that the model can be
// placed as a library component. Also the averaging of a PI punch text's
// matrices for transposed lines.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace rz {

class UiServices;

// One branch card of a model.
struct ModeRec {
    int32_t PhaseNo = 0;
    // Its number among the counted (not comment) lines of the file.
    int32_t LineNo = 0;
    QString NameIn;
    QString NameOut;
    // Read under "$VINTAGE,1".
    bool HighPr = false;
};

// Index 0 unused: 1..n the phases of the first section, n+1.. the first card
// of each further section of a PI cascade.
using DiagType = std::vector<ModeRec>;

// A punch file's lines as the readers take them: comments skipped and not
// counted, blank and "$" lines counted and skipped, "$VINTAGE," setting the
// precision; data lines padded to 81 characters.
class TPunchLines {
public:
    explicit TPunchLines(const QByteArray& text);
    bool high = false;
    int lineNo = 0;
    QByteArray line; // the current data line

    // The next data line into `line`; false at the end.
    bool next();
    bool skip(int n);
    bool atEnd() const { return at_ >= raw_.size(); }

private:
    QList<QByteArray> raw_;
    qsizetype at_ = 0;
};

enum TPunchKind : int { pkUnknown = 0, pkPI, pkJMarti, pkClarke, pkKCLee, pkSemlyen, pkRL, pkULM };

// "Unknown", "PI", "JMarti", "Clarke", "KCLee", "Semlyen", "RL", "ULM".
QString PunchKindName(int kind);

// Parses a punch file; true when its kind was recognised. A file that
// cannot be read gives an error box.
bool ReadPunchFile(UiServices& ui, const QString& fileName, int& numPhases, int& sections, DiagType& modes,
                   double& length, bool& lengthParam, int& kind);
// The same on text already read (the name only for messages).
bool ReadPunchText(const QByteArray& text, int& numPhases, int& sections, DiagType& modes, double& length,
                   bool& lengthParam, int& kind);

// Writes the library file of a parsed punch file, whole or not at all.
bool WriteLibraryFile(UiServices& ui, const QString& punchFile, const QString& libFile, int numPhases,
                      const DiagType& modes, bool lengthParam, int kind, int sections);
// The library text of a punch text parsed by ReadPunchText.
QByteArray LibraryText(const QByteArray& punch, int numPhases, const DiagType& modes, bool lengthParam, int kind,
                       int sections);

// Reads the punch file and writes the library file, asking the user when
// `ask` (and then libFile may change). An unrecognised file may be taken as
// ULM data: kind 7, no library file.
bool PunchToLibrary(UiServices& ui, const QString& punchFile, QString& libFile, int& numPhases, bool ask,
                    double& length, bool& lengthParam, int& kind);

// The matrices of a PI punch text averaged for a transposed line: within
// circuits of three phases, between them, and over the whole matrix unless
// the circuits are individual.
void ReblockPiPunch(const QByteArray& text, bool individualCircuits, int numPhases, QByteArray& result);

} // namespace rz
