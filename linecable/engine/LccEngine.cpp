/*
 * Prepares the files around an engine run for a line/cable model and turns the resulting punch
 * into the text the component keeps. MakeLccDataCase is the step before the run: it checks the
 * name and the section, clears earlier outputs and hands over to WriteLccDataCase.
 * PunchTextForModel is the step after it. The name and folder helpers serve the running side too,
 * so both arrive at the same paths.
 */
#include "linecable/engine/LccEngine.h"

#include "linecable/engine/LccDataCase.h"
#include "linecable/engine/Punch.h"
#include "linecable/model/LCCComponent.h"
#include "linecable/params/SectionChecks.h"

#include "process/EngineCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace rz {

void TLccErrorState::Set(const QString& message, const QString& detail, const QString& hint)
{
    message_ = message;
    detail_ = detail;
    hint_ = hint;
    // The texts are joined with nothing between them. Without a log the error is still kept for
    // the getters.
    if (runLog_)
        runLog_->append(message + detail + hint);
}

bool EngineCommandFound(const QString& command)
{
    // The case name is a dummy: the command line is built only to learn which program it would
    // start.
    const QString program = BuildCommandLine(command, QStringLiteral("x.dat"), true, QStringLiteral("DISK")).Program;
    if (program.trimmed().isEmpty())
        return false;
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString EngineNotFoundMessage(const QString& command)
{
    return QStringLiteral("Zod could not be started with the command \"%1\".").arg(command);
}

QString EngineSettingHint()
{
    return QStringLiteral("The command is the setting \"Zod\" of Tools/Options, Preferences (ZodCommand).");
}

QString LccModelBaseName(const QString& modelName)
{
    QString name = modelName;
    // Without a separator both searches give -1, so mid(0) keeps the whole name.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    // This must precede the extension cut, which would turn ".." into "." and let a folder pass as
    // a file name.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // A leading dot starts no extension: ".abc" stays whole, while "line.v2.lcc" becomes
    // "line.v2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

QString LccCaseFolder(const QString& resultDir, int runNo)
{
    QString p = resultDir;
    // An empty folder stays empty, so paths remain relative instead of starting at the root. Run 3
    // of "/res" gives "/res/3/".
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')) && !p.endsWith(QLatin1Char('\\')))
        p += QLatin1Char('/');
    return runNo <= 0 ? p : p + QString::number(runNo) + QLatin1Char('/');
}

void DeleteCaseFiles(const QString& base, bool withVerify)
{
    for (const char* ext : {".dbg", ".lis", ".pch", ".lib"})
        QFile::remove(base + QLatin1String(ext));
    // These two names do not depend on the model, so those left by another model in the folder go
    // too.
    const QString folder = QFileInfo(base).absolutePath() + QLatin1Char('/');
    QFile::remove(folder + QStringLiteral("temp.aft"));
    QFile::remove(folder + QStringLiteral("temp.agf"));
    if (withVerify)
        DeleteVerifyFiles(folder, false);
}

void DeleteVerifyFiles(const QString& folder, bool all)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('/');
    QStringList names = {QStringLiteral("XVERIFY.DAT"), QStringLiteral("XVERIFYF.DAT"), QStringLiteral("XVERIFYZ.DAT"),
                         QStringLiteral("XVERIFYP.DAT"), QStringLiteral("XVERIFYM.DAT")};
    for (const char* base : {"XVERIFY", "XVERIFYF"})
        for (const char* ext : {".PL4", ".DBG", ".PCH", ".LIS"})
            if (all || QLatin1String(ext) != QLatin1String(".LIS"))
                names << QLatin1String(base) + QLatin1String(ext);
    // With them the model's copies the power-frequency case inserts:
    // "xVerifyf" and a number.
    const auto isCopy = [](const QString& upper) {
        if (!upper.startsWith(QLatin1String("XVERIFYF")) || !upper.endsWith(QLatin1String(".PCH")))
            return false;
        // The prefix takes 8 characters and the extension 4: "XVERIFYF12.PCH" has 14, which leaves
        // the 2 characters "12".
        const QStringView number = QStringView(upper).mid(8, upper.size() - 12);
        return !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
    };
    const QStringList present = QDir(f).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : present)
        if (names.contains(name.toUpper()) || isCopy(name.toUpper()))
            QFile::remove(f + name);
    QFile::remove(f + QStringLiteral("dum.dat"));
}

bool MakeLccDataCase(TRorazodLCC& lcc, const QString& resultDir, int runNo, UiServices& ui, TLccErrorState& error,
                     int pauseMs)
{
    // Both checks come before any deletion, so a refused name or section leaves the files on disk
    // untouched.
    const QString b = LccModelBaseName(lcc.Id);
    if (b.isEmpty()) {
        error.Set(QStringLiteral("The model name \"") + lcc.Id + QStringLiteral("\" names no file."), QString(),
                  QStringLiteral(" Please give the line/cable a model name."));
        return false;
    }
    // A section no model can be made of gets no data case either.
    if (const std::optional<TSectionFault> fault = CheckSection(lcc.LCCData.ToSectionRecord())) {
        error.Set(QString::fromStdString(fault->Message), QString(), QString());
        return false;
    }
    // Every file lies in the case folder, whatever folders the name held.
    const QString c = LccCaseFolder(resultDir, runNo);
    DeleteCaseFiles(LccCaseFolder(resultDir, 0) + b);
    if (runNo > 0)
        QDir().mkpath(c);
    // A failed write sets nothing in error; the writer tells the user itself through ui.
    return WriteLccDataCase(c + b + QStringLiteral(".dat"), lcc, ui, pauseMs);
}

QByteArray PunchTextForModel(const TRorazodLCC& lcc, const QByteArray& punch)
{
    const TLCCData& d = lcc.LCCData;
    if (d.LineCablePipe > 1 && d.NumPhases == 1 && d.ModelType == 0) {
        QList<QByteArray> lines = punch.split('\n');
        for (QByteArray& l : lines) {
            if (l.endsWith('\r'))
                l.chop(1);
        }
        // A text ending in a newline splits into an empty last piece, which would come out as an
        // extra blank line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QByteArray& l : lines)
            if (l.startsWith("-1")) {
                // Index 78 is column 79. The character is overwritten, not inserted, so the later
                // columns keep their places.
                if (l.size() > 78)
                    l[78] = '0';
                break;
            }
        QByteArray out;
        for (const QByteArray& l : lines)
            out += l + "\r\n";
        return out;
    }
    if (d.LineCablePipe == 1 && d.ModelType == 1 && d.Transposed > 0) {
        QByteArray out;
        ReblockPiPunch(punch, d.Transposed > 1, lcc.NumPhases, out);
        return out;
    }
    return punch;
}

} // namespace rz
