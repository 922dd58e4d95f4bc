/*
 * Finds the listing and plot files that earlier runs left and moves them aside around a new run.
 * ExistingRunOutputs gives the paths that SetAside renames, and moved_ remembers each pair of old
 * and new name. After that either Settle or Restore must follow, not both: each one clears the
 * list the other would need.
 */
#include "runs/window/RunOutputs.h"

#include "process/EngineCommand.h"
#include "runs/window/PlotFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace rz {

namespace {

// The files of that folder named base + ext, ext in any letter case.
void addExisting(QStringList& out, const QString& folder, const QString& base, const QString& ext)
{
    // Without a base name the search would pick up files named just ".lis" or ".pl4".
    if (base.isEmpty())
        return;
    const QString wanted = base + ext;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The base must match exactly, the extension in any case: for "Case" and ".lis", Case.LIS
        // is taken and case.lis is not.
        if (name.size() != wanted.size() || !name.startsWith(base) ||
            name.mid(base.size()).compare(ext, Qt::CaseInsensitive) != 0)
            continue;
        const QString path = folder + name;
        // When listing and deck share a name the second pass finds the same files again; each is
        // listed once.
        if (!out.contains(path))
            out.append(path);
    }
}

QString folderOfRun(const QString& resultDir, int n)
{
    return n < 1 ? resultDir : resultDir + QString::number(n) + QLatin1Char('/');
}

} // namespace

QStringList ExistingRunOutputs(const TRunOutputCase& c, int n)
{
    QStringList out;
    const QString folder = folderOfRun(c.ResultDir, n);
    const int numSim = std::max(1, c.NumSim);
    for (const QString& name : {c.ListingName, c.DeckName}) {
        const QString base = ChangeFileExt(ExtractFileName(name), QString());
        addExisting(out, folder, base, QStringLiteral(".lis"));
        addExisting(out, folder, base, QStringLiteral(".pl4"));
        // The engine's own repeated runs: one plot file per simulation
        // beside the listing of the one run, first under the engine's own
        // name (the deck's, with the run number as its extension).
        if (!c.UseParser && n == 0 && numSim >= 2)
            for (int s = 1; s <= numSim; ++s) {
                addExisting(out, folder, base, RunNumberExtension(s));
                addExisting(out, folder, base + RunNumberExtension(s), QStringLiteral(".pl4"));
            }
    }
    return out;
}

bool TRunOutputsAside::SetAside(const QStringList& files, QString* why)
{
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile())
            continue;
        const QString aside = AsideName(file);
        // QFile::rename does not overwrite, so an older copy has to go first.
        if (QFileInfo::exists(aside) && !QFile::remove(aside)) {
            if (why)
                *why = QStringLiteral("Cannot remove ") + QDir::toNativeSeparators(aside);
            return false;
        }
        if (!QFile::rename(file, aside)) {
            if (why)
                *why = QStringLiteral("Cannot move ") + QDir::toNativeSeparators(file) + QStringLiteral(" aside");
            return false;
        }
        // Recorded only once the rename has worked, so after a false return Restore can still undo
        // the moves made so far.
        moved_.emplace_back(file, aside);
    }
    return true;
}

void TRunOutputsAside::Settle()
{
    for (const auto& [file, aside] : moved_)
        if (QFileInfo(file).isFile())
            QFile::remove(aside);
    moved_.clear();
}

void TRunOutputsAside::Restore()
{
    // A file that exists again under the old name is left alone, and the copy then stays under its
    // "~" name.
    for (const auto& [file, aside] : moved_)
        if (!QFileInfo::exists(file))
            QFile::rename(aside, file);
    moved_.clear();
}

QStringList TRunOutputsAside::Moved() const
{
    QStringList out;
    for (const auto& m : moved_)
        out.append(m.second);
    return out;
}

} // namespace rz
