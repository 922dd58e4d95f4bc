#pragma once
// The listing and plot files an engine run leaves under its case's name,
// moved out of the way before the engine starts: a run that fails to write
// one must never have the last run's file read as its own. A moved file
// gets "~" after its name; once the run has written the file anew the old
// one goes (the engine would have overwritten it), and a run that wrote
// none leaves the old one under its "~" name, where nothing reads it.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace rz {

// Where the runs of a case leave their listings and plot files.
struct TRunOutputCase {
    QString ResultDir;    // with its delimiter
    QString ListingName;  // the name the results carry (the chosen deck name)
    QString DeckName;     // the name the engine runs under (differs for a protected circuit)
    bool UseParser = false;
    int NumSim = 1;
};

// Every file run n (0-based) of the case may leave that the window reads
// (its listing, its plot files), in each letter case of the extension that
// is there, plus the same names under the deck name when it differs.
// Only files that exist are listed.
QStringList ExistingRunOutputs(const TRunOutputCase& c, int n);

class TRunOutputsAside {
public:
    // Moves every file to its "~" name (an older "~" file is replaced);
    // false with the reason in why when one cannot be moved (the files
    // moved so far stay moved).
    bool SetAside(const QStringList& files, QString* why = nullptr);
    // After the runs: each moved file whose name the run wrote again loses
    // its old copy; the others keep theirs under the "~" name. Forgets them.
    void Settle();
    // Puts every moved file back (a run that did not start). Forgets them.
    void Restore();
    // The "~" names of the files moved and not settled yet.
    QStringList Moved() const;

    static QString AsideName(const QString& file) { return file + QLatin1Char('~'); }

private:
    std::vector<std::pair<QString, QString>> moved_;
};

} // namespace rz
