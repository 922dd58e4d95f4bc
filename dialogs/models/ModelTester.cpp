/*
 * Tests a MODELS text in two ways: by running an external engine on a generated data case, or by
 * compiling it inside the program. For the first, PrepareTester turns the declarations into
 * editable rows, WriteDebugCase wraps the model in a small case, and RunTester writes that case,
 * starts the engine and hands its listing to ScanListing, which traces a syntax error back to a
 * line of the model. CheckWithBuiltInCompiler takes the same setup but writes no files. Both ways
 * give error lines counted from 0.
 */
#include "dialogs/models/ModelTester.h"

#include "dialogs/models/ModelReader.h"
#include "model/ExprHelpers.h"
#include "services/CardFields.h"
#include "services/TextFileHelpers.h"
#include "solver/models/ModelOwner.h"
#include "solver/models/ModelsParser.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace rz {

namespace model_tester_detail {

// Gives names such as "XX0001". The branch and source cards below are built by column, so the
// width of this name fixes where the fields behind it land.
QString xx(int k) { return QStringLiteral("XX") + IntToZeroPadded(k, 4); }

// "name=default" split into its two parts.
std::pair<QString, QString> splitEntry(const QString& entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {entry, QString()};
    return {entry.left(eq), entry.mid(eq + 1)};
}

// An entry that cannot be evaluated falls back to def. WriteDebugCase joins two of these with no
// blank between them, so the text has to fill its card field.
QString cardReal(const QString& text, double def)
{
    return FormatCardReal(8, false, false, EvaluateDefault(text, def));
}

} // namespace model_tester_detail

using namespace model_tester_detail;

// GetSectionList has already expanded arrays, so each element gets a row of its own. Phases step
// by -360/n degrees: three inputs get 0, -120 and -240. Without inputs the loop does not run, so n
// is never 0 in the division.
TesterSetup PrepareTester(const QString& modelText)
{
    TModelReader mr;
    TesterSetup s;
    QStringList inputs, data;
    mr.GetSectionList(modelText, tSection::INPUT, inputs);
    mr.GetSectionList(modelText, tSection::OUTPUT, s.OutputNames);
    mr.GetSectionList(modelText, tSection::DATAVAR, data);
    const int n = int(inputs.size());
    for (int i = 1; i <= n; ++i) {
        const auto [name, dflt] = splitEntry(inputs.at(i - 1));
        s.Inputs.push_back({name, dflt.isEmpty() ? QStringLiteral("1") : dflt, QStringLiteral("50"),
                            FormatGeneral(-double(i - 1) / n * 360.0)});
    }
    for (const QString& e : data) {
        const auto [name, dflt] = splitEntry(e);
        s.Data.push_back({name, dflt.isEmpty() ? QStringLiteral("1") : dflt});
    }
    for (QString& o : s.OutputNames)
        o = splitEntry(o).first;
    return s;
}

// The XX names link the parts: 1 to n carry the test signals from the TESTER model into the
// inputs, n+1 to n+m take the outputs. With two inputs and one output, XX0001 and XX0002 are the
// signals and XX0003 is recorded. Without inputs the TESTER model and its USE are both left out.
QStringList WriteDebugCase(const QString& modelText, const TesterSetup& s)
{
    const QString name = TModelReader().GetModelName(modelText);
    const int n = int(s.Inputs.size());
    const int m = int(s.OutputNames.size());
    QStringList l;
    l << QStringLiteral("BEGIN NEW DATA CASE");
    l << cardReal(s.TimeStep, 1E-5) + cardReal(s.MaxTime, 0.1);
    l << QStringLiteral("    1000       1       1       1       1       0       0       1       0");
    l << QStringLiteral("/MODELS") << QStringLiteral("MODELS") << QStringLiteral("OUTPUT");
    for (int k = 1; k <= n + m; ++k)
        l << xx(k);
    if (n > 0) {
        l << QStringLiteral("MODEL TESTER") << QStringLiteral("OUTPUT out[1..%1]").arg(n)
          << QStringLiteral("VAR out[1..%1]").arg(n) << QStringLiteral("EXEC")
          << QStringLiteral("for i:=1 to %1 do").arg(n);
        for (int i = 1; i <= n; ++i) {
            const TesterInputRow& r = s.Inputs[size_t(i - 1)];
            // The phase is in degrees, so dividing by 360 gives the part of a period: -120 shifts
            // by a third. Passing the three texts in one arg call keeps a "%" typed in one of them
            // from being taken for a place marker.
            l << QStringLiteral("  out[%1]:=%2*cos(2*pi*(t*%3+%4/360))").arg(i).arg(r.Amplitude, r.Frequency, r.Phase);
        }
        l << QStringLiteral("endfor") << QStringLiteral("ENDEXEC") << QStringLiteral("ENDMODEL");
    }
    // Trimming first keeps line breaks at either end of the model from becoming empty lines in the
    // case.
    const std::string split = SplitLongLines(modelText.toLatin1().toStdString(), 80);
    l << QString::fromLatin1(split.data(), qsizetype(split.size())).trimmed().split(QLatin1Char('\n'));
    if (n > 0) {
        l << QStringLiteral("USE TESTER AS TESTER") << QStringLiteral("OUTPUT");
        for (int i = 1; i <= n; ++i)
            l << QStringLiteral("  %1:=out[%2]").arg(xx(i)).arg(i);
        l << QStringLiteral("ENDUSE");
    }
    l << QStringLiteral("USE %1 AS %1").arg(name);
    if (n > 0) {
        l << QStringLiteral("INPUT");
        for (int i = 1; i <= n; ++i)
            l << QStringLiteral("  %1:= %2").arg(s.Inputs[size_t(i - 1)].Name, xx(i));
    }
    if (!s.Data.empty()) {
        l << QStringLiteral("DATA");
        for (const TesterDataRow& d : s.Data)
            l << QStringLiteral("  %1:=%2").arg(d.Name, d.Value);
    }
    if (m > 0) {
        l << QStringLiteral("OUTPUT");
        for (int k = 1; k <= m; ++k)
            l << QStringLiteral("  %1:=%2").arg(xx(n + k), s.OutputNames.at(k - 1));
    }
    l << QStringLiteral("ENDUSE") << QStringLiteral("RECORD");
    for (int k = 1; k <= m; ++k)
        l << QStringLiteral("  %1 AS %1").arg(xx(n + k));
    l << QStringLiteral("ENDMODELS");
    // The name fills columns 3 to 8, and 22 blanks put the value in columns 31 and 32. The source
    // card names the same node, the one of the first output.
    l << QStringLiteral("/BRANCH") << QStringLiteral("  ") + xx(n + 1) + QString(22, QLatin1Char(' ')) + QStringLiteral("1.");
    l << QStringLiteral("/SOURCE") << QStringLiteral("60") + xx(n + 1) + QStringLiteral(" 0");
    l << QStringLiteral("/OUTPUT");
    for (const char* b : {"BLANK MODELS", "BLANK BRANCH", "BLANK SWITCH", "BLANK SOURCE", "BLANK OUTPUT",
                          "BLANK PLOT", "BEGIN NEW DATA CASE", "BLANK"})
        l << QLatin1String(b);
    return l;
}

// Separators and ".." in the name are refused so that the file stays in folder. "a..b" is refused
// as well, since the test looks for the two dots anywhere.
std::optional<QString> DebugCasePath(const QString& folder, const QString& modelName)
{
    if (modelName.isEmpty() || modelName.contains(QLatin1Char('/')) || modelName.contains(QLatin1Char('\\')) ||
        modelName.contains(QStringLiteral("..")))
        return std::nullopt;
    QString f = folder;
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + modelName + QStringLiteral("_debug.dat");
}

// A syntax error is located by matching the text the engine echoes against the model's lines, both
// normalized by TrimLine. When the echoed text is not found, ErrorLine stays -1 although
// SyntaxError is set.
ListingScan ScanListing(const QStringList& L, const QStringList& modelLines)
{
    TModelReader mr;
    ListingScan r;
    const int N = int(L.size());
    for (int i = 0; i < N; ++i) {
        if (L.at(i).contains(QStringLiteral("syntax error in the MODELS section"))) {
            r.ErrorFound = true;
            // The echoed text is expected three lines below the message; the limit keeps i inside
            // a listing that ends early.
            i = std::min(i + 3, N - 1);
            bool inComment = false;
            QString e = mr.TrimLine(L.at(i), inComment);
            if (const qsizetype p = e.indexOf(QStringLiteral("ENDMODEL")); p >= 0)
                e = e.mid(p + 8).trimmed();
            const std::string es = e.toLatin1().toStdString();
            // Cuts what precedes the last MODEL, so that the rest can start like the model's own
            // text: "X MODEL T INPUT A" becomes "MODEL T INPUT A". Latin-1 has one byte per
            // character, so the position also fits the QString.
            if (const int p = LastPos("MODEL", es, false); p > 0)
                e = e.mid(p - 1).trimmed();
            r.SyntaxError = true;
            if (e.isEmpty()) {
                r.ErrorLine = 0;
            } else {
                QString acc;
                bool inC = false;
                for (int l = 0; l < modelLines.size(); ++l) {
                    // One blank joins two lines, and an empty line adds no second one, as the
                    // echoed text has its blanks collapsed too.
                    if (!acc.isEmpty() && !acc.endsWith(QLatin1Char(' ')))
                        acc += QLatin1Char(' ');
                    acc += mr.TrimLine(modelLines.at(l), inC);
                    const qsizetype at = acc.indexOf(e);
                    if (at < 0)
                        continue;
                    // Echoed text that ends with a line puts the error on the next line that is
                    // not blank, or on the last line if there is none. For the lines "MODEL T",
                    // "INPUT A", "" and "FOO", the echo "MODEL T INPUT A" gives 3, while "MODEL T
                    // INPUT" stops inside a line and gives 1.
                    if (at + e.size() == acc.size()) {
                        r.ErrorLine = int(modelLines.size()) - 1;
                        for (int k = l + 1; k < modelLines.size(); ++k) {
                            if (!modelLines.at(k).trimmed().isEmpty()) {
                                r.ErrorLine = k;
                                break;
                            }
                        }
                    } else {
                        r.ErrorLine = l;
                    }
                    break;
                }
                r.Messages << QStringLiteral("Syntax error: ") + e;
            }
        }
        if (L.at(i).contains(QStringLiteral("ERROR/ERROR"))) {
            // Copies lines until a second ERROR/ERROR stands two lines ahead, then adds that one
            // and ends the whole scan. ErrorFound is set when this closing line is found.
            for (; i < N; ++i) {
                r.Messages << L.at(i);
                if (i + 2 < N && L.at(i + 2).contains(QStringLiteral("ERROR/ERROR"))) {
                    r.Messages << L.at(i + 2);
                    r.ErrorFound = true;
                    i = N;
                    break;
                }
            }
        }
    }
    if (r.Messages.isEmpty())
        r.Messages << QStringLiteral("No error message");
    return r;
}

// A final line break gives an empty last line, which RunTester removes from the listing but keeps
// for the model.
QStringList ModelLines(const QString& modelText)
{
    QString t = modelText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// The steps run in a fixed order: check the name, write the case, remove the old listing, run the
// engine, read the new listing. A failure fills Problem and returns at once, and the flags tell
// how far the run came.
TesterRun RunTester(const QString& folder, const QString& modelText, const TesterSetup& setup,
                    const EngineStarter& runEngine)
{
    TesterRun run;
    const QString name = TModelReader().GetModelName(modelText);
    const std::optional<QString> path = DebugCasePath(folder, name);
    if (!path) {
        run.Problem = QStringLiteral("The model name \"%1\" cannot name a file.").arg(name);
        return run;
    }
    const QString text = WriteDebugCase(modelText, setup).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const std::string bytes = common::utf16ToCp1252(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
    const QFileInfo caseInfo(*path);
    const QString listing = caseInfo.absolutePath() + QLatin1Char('/') + caseInfo.completeBaseName() +
                            QStringLiteral(".lis");
    try {
        common::writeFileAtomically(caseInfo.absoluteFilePath().toStdString(), bytes);
    } catch (const std::exception& e) {
        run.Problem = QStringLiteral("Cannot write %1: %2").arg(*path, QString::fromLocal8Bit(e.what()));
        return run;
    }
    run.CaseWritten = true;
    run.CaseFile = caseInfo.absoluteFilePath();
    // A listing left by an earlier run must not pass for this run's.
    if (QFile::exists(listing) && !QFile::remove(listing)) {
        run.Problem = QStringLiteral("Engine not run: the old listing %1 cannot be removed.").arg(listing);
        return run;
    }
    QString reason;
    // The listing is opened as soon as runEngine returns, so the callback must not return true
    // before the engine has finished writing.
    if (!runEngine || !runEngine(caseInfo.fileName(), caseInfo.absolutePath(), reason)) {
        run.Problem = QStringLiteral("Engine not run: %1").arg(reason.isEmpty() ? QStringLiteral("it could not be started.") : reason);
        return run;
    }
    QFile lis(listing);
    if (!lis.open(QIODevice::ReadOnly)) {
        run.Problem = QStringLiteral("Engine not run: it wrote no listing %1.").arg(listing);
        return run;
    }
    run.EngineRan = true;
    const QByteArray raw = lis.readAll();
    const std::u16string u = common::cp1252ToUtf16(std::string_view(raw.constData(), size_t(raw.size())));
    QStringList lines = ModelLines(QString::fromStdU16String(u));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    run.Scan = ScanListing(lines, ModelLines(modelText));
    return run;
}

// Data values go to the owner in the order of the rows, before compiling. Time step and end time
// fall back to the same defaults as in WriteDebugCase, so both checks work with equal settings.
BuiltInCheck CheckWithBuiltInCompiler(const QString& modelText, const TesterSetup& setup)
{
    BuiltInCheck out;
    // The editor counts lines by line feeds; the compiler's positions are
    // in the same 8-bit text.
    const std::string text = common::utf8ToCp1252(QString(modelText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString());
    models::TPlainModelOwner owner;
    for (const TesterDataRow& d : setup.Data)
        owner.Data.push_back(EvaluateDefault(d.Value, 1.0));
    const double dt = EvaluateDefault(setup.TimeStep, 1e-5);
    const double tmax = EvaluateDefault(setup.MaxTime, 0.1);
    owner.StepFields.SampleDt = dt;
    struct Found {
        int line;
        int col;
        QString text;
    };
    std::vector<Found> found;
    models::TModelsParser parser(owner, text);
    try {
        parser.Compile(dt, tmax);
    } catch (const models::EParserError& e) {
        models::TErrorInfo at;
        at.Pos = std::max<int32_t>(e.Pos, 0);
        const auto lc = at.PosToLineCol(text);
        found.push_back({e.Pos >= 0 ? lc.Line : 0, lc.Col, QString::fromStdString(common::cp1252ToUtf8(e.what()))});
    } catch (const models::EModelsFault& e) {
        found.push_back({0, 0, QString::fromStdString(common::cp1252ToUtf8(e.what()))});
    }
    for (int i = 0; i < parser.Errors.Count(); ++i) {
        const auto lc = parser.Errors.Objects(i).PosToLineCol(text);
        found.push_back({lc.Line, lc.Col, QString::fromStdString(common::cp1252ToUtf8(parser.Errors.Strings(i)))});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Messages that name no place come last.
        const int la = a.line > 0 ? a.line : INT32_MAX, lb = b.line > 0 ? b.line : INT32_MAX;
        return la != lb ? la < lb : a.col < b.col;
    });
    for (const Found& f : found)
        out.Messages << (f.line > 0 ? QStringLiteral("Line %1: %2").arg(f.line).arg(f.text) : f.text);
    out.Ok = found.empty();
    if (!found.empty() && found.front().line > 0)
        out.ErrorLine = found.front().line - 1;
    return out;
}

} // namespace rz
