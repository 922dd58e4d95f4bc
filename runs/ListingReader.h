#pragma once
// What a finished engine run leaves in its listing, read back in one pass:
// the error flags the user asked to be warned of, the steady-state phasors
// of the capturing probes and three-phase lines, and the blocks the writer
// models print between "BEGIN WRITE @" and "END WRITE @", handed to the
// components they belong to. The listing is outside input: no index runs
// past a line or past the file, and a section cut short fails the read with
// the line where it stopped.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace rz {

class TRorazodCOMTRADE;
class TRorazodModel;
class TRorazodObjectList;

// A listing that cannot be read: the text for the user ("Unexpected end of
// file", a value that is not a number, a file that cannot be opened) and the
// 1-based line it concerns (0 when none).
class ELisError : public std::runtime_error {
public:
    ELisError(const QString& message, int line);
    int Line() const { return line_; }
    const QString& Message() const { return message_; }

private:
    QString message_;
    int line_;
};

// The error-flag texts and their bits in the detect mask.
enum : uint8_t { lisError = 1, lisKillCode = 2, lisPlus3 = 4, lisPlus3Slash = 8, lisPercent3 = 16 };

// The recorder's own export of a block: its WriteFiles.
void WriteComtradeFiles(TRorazodCOMTRADE& c, const QString& folder, const QByteArray& text, int run, double freq);
// The recorder's own "merge runs" setting.
bool ComtradeMergesFiles(const TRorazodCOMTRADE& c);

// What the reader needs of the case beyond the circuit: where the runs
// left their files and how the COMTRADE recorder exports a block.
struct TLisContext {
    QString ResultDir;    // ends with a path delimiter
    QString ListingName;  // the deck (or listing) name the runs were set up with
    int RunCount = 1;
    double PowerFreq = 50;
    // The recorder's export and its "merge runs" setting; emptied, a
    // COMTRADE block only reaches the recorder's model-write text. A
    // recorder that cannot write its record adds the reason to the error
    // lines.
    std::function<void(TRorazodCOMTRADE& c, const QString& folder, const QByteArray& text, int run, double freq)>
        WriteComtrade = WriteComtradeFiles;
    std::function<bool(const TRorazodCOMTRADE& c)> MergeFiles = ComtradeMergesFiles;
};

// What a case asks of its listings, from the visible components: scan for
// steady-state values (a capturing probe, a monitored three-phase line, a
// screen or extract writer) and collect writer blocks (a writer component, a
// probe that takes its phasors from a writer block). The window adds its
// "AutoError" setting to Scan.
struct TLisFlags {
    bool Scan = false;
    bool Blocks = false;
};
TLisFlags ListingFlagsOf(TRorazodObjectList& objects);

// Before a case: the steady-state values of capturing probes and monitored
// three-phase lines, so no value of an earlier case stays on screen.
void ClearSteadyStateResults(TRorazodObjectList& objects);
// After a case whose first run gave no listing to read: the on-screen
// texts of capturing probes and monitored three-phase lines and the captions
// of screen and extract writers, emptied, so that no earlier run's value
// (nor a zero that no run gave) stands on screen.
void ClearResultTexts(TRorazodObjectList& objects);
// Before a case: the model-write text of every visible writer component,
// which the runs' blocks are appended to.
void ClearWriterTexts(TRorazodObjectList& objects);
// The visible writer components that take one line from every run of a
// multiple run (maximum, Monte Carlo, screen and extract writers): line k of
// their text is run k's, and a run that gave none holds its place with an
// empty line.
std::vector<TRorazodModel*> RunLineWriters(TRorazodObjectList& objects);

// The listing of run runIndex: the result folder (and for runIndex >= 1 its
// sub-folder runIndex) + the listing name's base name + ".lis", with the
// extension in whatever case the engine wrote it; the ".lis" name the
// engine writes when no such file is there.
QString ListingFilePath(const QString& resultDir, const QString& listingName, int runIndex);

// Reads the listing of run runIndex into the circuit: error flags (bits of
// detectMask) and steady-state phasors for run 0 with scan set, writer-model
// blocks with blocks set. Every line from the first flagged one on that the
// pass visits is appended to errorLines (5000 at most, then one line saying
// how many more there were). True when a flag was found; errors, when
// given, tells whether a flagged line is an error ("ERROR/", "KILL CODE"),
// not only a warning or a note ("+++", "%%%"). The file is read a piece at
// a time, whatever its length. Throws ELisError; values stored before the
// failure stay, and a listing over kMaxListingFileBytes
// (services/BoundedFile.h) is refused unread.
bool ReadLisFile(const TLisContext& context, TRorazodObjectList& objects, QStringList& errorLines, int runIndex,
                 uint8_t detectMask, bool scan, bool blocks, bool* errors = nullptr);

// The same on a listing already in memory (8-bit text, CR LF or LF ends).
bool ReadLisText(const QByteArray& listing, const TLisContext& context, TRorazodObjectList& objects,
                 QStringList& errorLines, int runIndex, uint8_t detectMask, bool scan, bool blocks,
                 bool* errors = nullptr);

} // namespace rz
