// What a poorer project form kept: the written bytes read back into a
// document of their own and compared with the circuit as saved, so that the
// notice names every loss of every member, whatever class it is.
#include "editor/CircuitDocument.h"
#include "editor/OldProject.h"

#include "model/ComponentLibrary.h"
#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"

#include <QFileInfo>

namespace rz {

namespace {

// Collects the labels of fields that differ between two headers. One call is made per field, and
// the field's type is deduced from the member pointer, so numbers, switches and texts all pass
// through the same operator. The headers are held by reference and must outlive the comparison.
struct HeaderCompare {
    const TProjectHeader& a;
    const TProjectHeader& b;
    QStringList names;
    template <class T>
    void operator()(const char* name, T TProjectHeader::*field)
    {
        // Equality is the one operation asked of a field type, so a new header field needs no more
        // than operator== to be listed below.
        if (!(a.*field == b.*field))
            names << QLatin1String(name);
    }
};

// The settings of the header a user sets; the object count, view corner,
// version and time stamp are the writer's own.
QStringList headerLosses(const TProjectHeader& a, const TProjectHeader& b)
{
    HeaderCompare c{a, b, {}};
    c("Timestep", &TProjectHeader::DeltaT);
    c("Tmax", &TProjectHeader::Tmax);
    c("XOPT", &TProjectHeader::Xopt);
    c("COPT", &TProjectHeader::Copt);
    c("SysFreq", &TProjectHeader::SysFreq);
    c("EPSILN", &TProjectHeader::Epsiln);
    c("IOUT", &TProjectHeader::IOut);
    c("IPLOT", &TProjectHeader::IPlot);
    c("IDOUBLE", &TProjectHeader::IDouble);
    c("KSSOUT", &TProjectHeader::KssOut);
    c("MAXOUT", &TProjectHeader::MaxOut);
    c("IPUN", &TProjectHeader::IPun);
    c("MEMSAVE", &TProjectHeader::MemSave);
    c("ICAT", &TProjectHeader::ICat);
    c("NENERG", &TProjectHeader::Nenerg);
    c("ISW", &TProjectHeader::ISW);
    c("ITEST", &TProjectHeader::ITEST);
    c("IDIST", &TProjectHeader::IDIST);
    c("IMAX", &TProjectHeader::IMAX);
    c("IDICE", &TProjectHeader::IDICE);
    c("KSTOUT", &TProjectHeader::KSTOUT);
    c("NSEED", &TProjectHeader::NSEED);
    c("AutoPath", &TProjectHeader::AutoPath);
    c("FORCE_V", &TProjectHeader::HighResolution);
    c("SORT_C", &TProjectHeader::SortByCard);
    c("SORT_O", &TProjectHeader::SortByGroup);
    c("SORT_X", &TProjectHeader::SortByXpos);
    c("Fmin", &TProjectHeader::Fmin);
    c("Fmax", &TProjectHeader::Fmax);
    c("Fdf", &TProjectHeader::Fdf);
    c("Fnpd", &TProjectHeader::Fnpd);
    c("PowFreqOn", &TProjectHeader::PowFreqOn);
    c("SimType", &TProjectHeader::SimType);
    c("TACSHybrid", &TProjectHeader::TACSHybrid);
    c("PL4Comments", &TProjectHeader::PL4Comments);
    c("KCHG", &TProjectHeader::KCHG);
    c("MULT", &TProjectHeader::MULT);
    c("ExactPE", &TProjectHeader::ExactPE);
    // Two fields may carry one label where a user sees them as one setting; the repeated label is
    // dropped at the end.
    c("printed-number width", &TProjectHeader::PrintWidthOn);
    c("printed-number width", &TProjectHeader::PrintWidth);
    c("printed-number spacing", &TProjectHeader::PrintSpacing);
    c("INITUM", &TProjectHeader::INITUM);
    c("INPU", &TProjectHeader::INPU);
    c("ICOMP", &TProjectHeader::ICOMP);
    c("AutoError", &TProjectHeader::AutoError);
    c("AutoCode", &TProjectHeader::AutoErrorCode);
    c("Output", &TProjectHeader::OutputCode);
    c("CLF", &TProjectHeader::CLF);
    c("NNNOUT", &TProjectHeader::NNNOUT);
    c("NPRINT", &TProjectHeader::NPRINT);
    c("NITERA", &TProjectHeader::NITERA);
    c("NFLOUT", &TProjectHeader::NFLOUT);
    c("RALCHK", &TProjectHeader::RALCHK);
    c("CFITEV", &TProjectHeader::CFITEV);
    c("CFITEA", &TProjectHeader::CFITEA);
    c("VSCALE", &TProjectHeader::VSCALE);
    c("KTAPER", &TProjectHeader::KTAPER);
    c("statistics table", &TProjectHeader::Scaling);
    c("compile options", &TProjectHeader::CompileSkip1);
    c("compile options", &TProjectHeader::CompileSkip2);
    // The switch counts only where it applies to the time step.
    if (CountsPeriods(a) != CountsPeriods(b))
        c.names << QStringLiteral("IntegerDT");
    // With both the width switch and the width changed, the list holds "printed-number width"
    // twice; this leaves the first and keeps the order of the others.
    c.names.removeDuplicates();
    return c.names;
}

} // namespace

// Reads the bytes into a scratch document with the same Settings and compares header, variables,
// run settings and objects in turn. An empty result means that no difference was found. The open
// circuit serves as the reference and gets no new values here.
TFormLosses CircuitDocument::keptBy(const QByteArray& written, bool xml, bool selectedOnly)
{
    TFormLosses losses;
    // Takes the reader's messages in place of the user's screen, so that they can be quoted as the
    // reason below. It is declared before the scratch document that is built on it, and so is
    // destroyed after it.
    ScriptedUiServices quiet;
    CircuitDocument back(quiet, Settings);
    bool read = false;
    try {
        // A reader that throws leaves the flag false, which leads to the same answer as one that
        // returns false.
        read = xml ? back.ReadXmlProjectText(written, FileName, true)
                   : ReadOldProjectStream(back, written, true, true, nullptr);
        if (!xml)
            back.UpdateAllComponents();
    } catch (const std::exception& e) {
        // The exception's text joins the collected messages and so reaches the reason given in the
        // loss entry.
        quiet.messageBox(QString::fromUtf8(e.what()), DlgType::Error, mbOK);
    }
    // A document that failed to load would differ in almost everything, so one entry says why and
    // the comparisons are skipped.
    if (!read) {
        const QStringList said = quiet.messages();
        losses.Add(nullptr, QStringLiteral("Object"), 0,
                   QStringLiteral("the written file does not read back (%1)")
                       .arg(said.isEmpty() ? QStringLiteral("no reason given") : said.join(QLatin1Char(' '))));
        return losses;
    }
    // All header differences share one entry: a changed Tmax and IOUT give "the header's Tmax,
    // IOUT".
    const QStringList header = headerLosses(Header, back.Header);
    if (!header.isEmpty())
        losses.Add(nullptr, QStringLiteral("Header"), 0,
                   QStringLiteral("the header's ") + header.join(QStringLiteral(", ")));
    if (Vars.GetText() != back.Vars.GetText())
        losses.Add(nullptr, QStringLiteral("Variables"), 0, QStringLiteral("the Variables text as written"));
    // Each run setting by its name and both values: a count of runs that
    // changes changes what a later run does.
    const auto runSetting = [&](const QString& name, const QString& was, const QString& becomes) {
        // The values are compared as the texts shown to the user: 10 simulations read back as 1
        // give "simulations 10 becomes 1", and equal texts add nothing.
        if (was != becomes)
            losses.Add(nullptr, QStringLiteral("Runs"), 0, QStringLiteral("%1 %2 becomes %3").arg(name, was, becomes));
    };
    const auto onOff = [](bool v) { return v ? QStringLiteral("on") : QStringLiteral("off"); };
    runSetting(QStringLiteral("simulations"), QString::number(Vars.NumSim()), QString::number(back.Vars.NumSim()));
    runSetting(QStringLiteral("IOPCVP"), QString::number(Vars.IOPCVP), QString::number(back.Vars.IOPCVP));
    runSetting(QStringLiteral("the parser"), onOff(Vars.UseParser()), onOff(back.Vars.UseParser()));
    // The XML reader places components by the library's support files: read
    // back without the library, only the other objects can be compared.
    const bool withComponents = !xml || ComponentLibrary().IsOpen();
    // A selection save is measured against the selected objects, since the rest of the circuit was
    // not meant to be written. The casts give both branches the common list type that the
    // conditional needs.
    CompareKeptObjects(selectedOnly ? static_cast<const TRorazodCustomList&>(SelectList)
                                    : static_cast<const TRorazodCustomList&>(RootList),
                       back.RootList, withComponents, losses);
    return losses;
}

// Keeps the result of the latest save and tells the user when something was lost.
void CircuitDocument::tellLosses(const TFormLosses& losses, const QString& form, const QString& fileName)
{
    // Stored before the test for emptiness, so that a save without losses also clears the list
    // left by an earlier one.
    LastSaveLosses = losses;
    if (losses.IsEmpty())
        return;
    ShowInformation(ui_, QStringLiteral("%1 is saved in the %2, which cannot keep everything of this project; "
                                        "the saved file holds these otherwise or not at all:\n")
                             .arg(QFileInfo(fileName).fileName(), form) +
                             losses.Lines().join(QLatin1Char('\n')));
}

} // namespace rz
