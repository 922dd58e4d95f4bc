#pragma once
// The binary plot files of a case as the circuit window reads them back:
// the header fields that say where the variable names and the data lie, the
// names, and the points of the requested curves. A plot file is outside
// input: every count and position is checked against the file's size before
// anything is sized from it.
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace rz {

class TPL4FileData;

// The factor the independent variable is shown with, from the header float
// that both writers fill with the end time (or the highest frequency): while
// it rounds below 1 it and the factor grow by 1000, while it rounds above
// 1000 both shrink by 1000, four steps at most each way. A value that is not
// finite or not positive, or a negative spacing, leaves 1.
double PlotTimeScale(float endValue, float spacing);

// Reads the curves of `data` from a plot file in memory: each curve of code k
// takes the k-th variable of its name (names trimmed and compared in upper
// case); the point count becomes the file's. False, with the reason in why,
// for a file shorter than its header, names or data say. found, when given,
// tells per curve whether the file holds it.
bool ReadPL4Bytes(QByteArrayView bytes, TPL4FileData& data, double& timeScale, int& kind, QString* why = nullptr,
                  std::vector<bool>* found = nullptr);
// The same from a file; a missing or empty file gives false. The reason
// names the file.
bool ReadPL4File(const QString& fileName, TPL4FileData& data, double& timeScale, int& kind, QString* why = nullptr,
                 std::vector<bool>* found = nullptr);

// The curve names of the variables of a plot file, in file order, as the
// plot dialog lists them ("v:N1", "i:N1-N2", "m:X"): the variable keys the
// writers form from those names, read back. A variable of another form keeps
// its trimmed text. Empty for a file that cannot be read or is cut short.
QStringList PlotFileCurveNames(const QString& fileName);
// The same from a plot file in memory (its header and names at least).
QStringList PlotCurveNames(QByteArrayView bytes);
// The curve name of one variable key (see PlotFileCurveNames).
QString CurveNameOfPlotKey(const QString& key);

// The extension of run n of the engine's repeated runs: "." and the number,
// three digits at least.
QString RunNumberExtension(int n);

// The plot file of run p (0-based) of the deck deckName in resultDir (with
// its delimiter): the deck's base name with ".PL4" in the result folder, in
// its sub-folder p for p > 0 with the parser on, and with ".001" .. (the run
// number, at least three digits) before the extension for the engine's own
// repeated runs. The extension is taken in whatever letter case a file of
// that name has it; with none there, ".pl4" as the engine writes it (".PL4"
// for the repeated runs, whose files the program names).
QString PlotFileOf(const QString& resultDir, const QString& deckName, bool useParser, int numSim, int p);

// A file with the extension ext in whatever letter case it exists, else
// base + ext.
QString ExistingCaseOf(const QString& base, const QString& ext);

// The bottom-axis title for the kind of the independent variable (0 time,
// 2 frequency, 3 its logarithm) and the factor it was read with; false for
// other kinds, which keep their title.
bool BottomAxisTitle(int kind, double timeScale, QString& title);

} // namespace rz
