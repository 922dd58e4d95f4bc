/*
 * Runs an interactive command that reads the phasors of a listing into the session's store and
 * then answers typed words until the user or the input ends it. The numbers shown by the choice
 * listing run through node voltages, branch voltages, branch currents and switch currents without
 * a gap. A selection has to come before a drawing, and both it and the titles stay in force from
 * one drawing to the next. The same input unit feeds the prompts of the loop and of the title
 * dialogue.
 */
#include "postproc/studies/Hfasor.h"

#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/control_commands.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/FixedText.h"
#include "postproc/studies/Leelis.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/Param.h"
#include "postproc/studies/PhasorChoice.h"
#include "postproc/studies/Sso.h"
#include "postproc/studies/Wector.h"

#include <functional>

namespace pp {
namespace {

// One over the square root of two, from peak to effective value: 100 becomes 70.71.
constexpr double kRms = 0.7071067811865476;

// Finds the word anywhere in the line, but only all in capitals or all in small letters; "Stop"
// matches neither.
bool holds(const std::string& line, const char* upperWord, const char* lowerWord)
{
    return line.find(upperWord) != std::string::npos || line.find(lowerWord) != std::string::npos;
}

// One kind's block of the CHOICE listing: `perLine` entries a line, pages
// of ten lines once the kind fills one, each full page waiting for Enter.
struct ChoiceBlock {
    const char* caption;
    const char* head;
    int perLine;
    bool continueLine; // " CR TO CONTINUE" before each wait
};

void listBlock(Console& con, const ChoiceBlock& b, int count, int nolog, bool leadingBlank,
               const std::function<std::string(int)>& entry)
{
    if (count <= 0)
        return;
    // With 4 entries a line a page is 40: 85 entries wait after the 40th and the 80th, and the
    // last five follow as two lines. 39 entries never wait.
    const int page = 10 * b.perLine;
    std::string text = std::string(leadingBlank ? "\n" : "") + b.caption + "\n" + b.head + "\n";
    std::string line;
    for (int i = 1; i <= count; ++i) {
        line += entry(i);
        // The second test writes out a last line that is not full.
        if (i % b.perLine == 0 || i == count) {
            text += line + "\n";
            line.clear();
        }
        // A page holds ten full lines; the entries after the last full page
        // follow without a wait.
        if (count >= page && i % page == 0) {
            if (b.continueLine)
                text += " CR TO CONTINUE\n";
            // The page has to be sent before the wait, or the user would be asked to go on without
            // having seen it.
            con.message(text, nolog);
            text.clear();
            con.keyboardLine(); // the end of input goes on
        }
    }
    con.message(text, nolog);
}

void listChoices(Console& con, const PhasorStore& store, int nolog)
{
    // With 10 nodes, 6 branches and 2 switches the branch voltages are numbered 11 to 16, the
    // branch currents 17 to 22 and the switches 23 and 24. The offsets passed below must keep this
    // order.
    const PhasorCounts n = phasorCounts(store);
    const char* pairHead = " VAR BUSA   BUSB   VAR BUSA   BUSB   VAR BUSA   BUSB   VAR BUSA   BUSB";
    listBlock(con, {"BUS VOLTAGE", " VAR BUS    VAR BUS    VAR BUS    VAR BUS    VAR BUS    VAR BUS    VAR BUS", 7, false},
              n.NNODE, nolog, false,
              [&](int i) { return fmtI(i, 4) + " " + store.nodes[static_cast<std::size_t>(i - 1)].name; });
    const auto branch = [&](int base) {
        // The base is captured by value because the returned function outlives this call.
        return [&store, base](int i) {
            const auto& b = store.branches[static_cast<std::size_t>(i - 1)];
            return fmtI(base + i, 4) + " " + b.from + "-" + b.to;
        };
    };
    listBlock(con, {"BRANCH VOLTAGE", pairHead, 4, false}, n.NBRANCH, nolog, true, branch(n.NNODE));
    listBlock(con, {"BRANCH CURRENT", pairHead, 4, true}, n.NBRANCH, nolog, true, branch(n.NNODE + n.NBRANCH));
    listBlock(con, {"SWITCH CURRENT", pairHead, 4, true}, n.NSWITCH, nolog, true, [&](int i) {
        const auto& w = store.switches[static_cast<std::size_t>(i - 1)];
        return fmtI(n.NNODE + 2 * n.NBRANCH + i, 4) + " " + w.from + "-" + w.to;
    });
}

void titleScreen(Console& con, const std::array<std::string, 4>& t, const std::string& osname)
{
    CLS(con, osname);
    con.print("\nENTER NEW TITLES OR LABELS, [ <CR>, BLANK ] : \n\n     < < <   Super title line follows : \n[" + t[0] +
              "]\n\n     < < <   Multi-line case title follows : \n[" + t[1] + "]\n[" + t[2] + "]\n[" + t[3] + "]\n\n");
}

} // namespace

void ETIFAS(Console& con, std::array<std::string, 4>& titles, const std::string& osname, int kfile)
{
    // Brings the lines to the fixed width of 60, as the replies are below.
    for (auto& t : titles)
        t = fixedText(t, 60);
    // With input unit 1 the screens and the old titles are not shown; only the first prompt is
    // printed.
    const bool keyboard = kfile != 1;
    const char* prompts[] = {"SUPERTITLE  ", "2nd. TITLE LINE ", "3rd. TITLE LINE ", "LAST TITLE LINE "};
    if (keyboard)
        titleScreen(con, titles, osname);
    for (std::size_t k = 0; k < 4; ++k) {
        if (k == 0) {
            if (keyboard)
                con.print("           [" + titles[0] + "]\n");
            con.print(prompts[0]);
        } else if (keyboard) {
            con.print("               [" + titles[k] + "]\n" + prompts[k]);
        }
        const std::optional<std::string> got = con.answer(kfile);
        if (!got)
            return; // the end of input leaves every line as it is
        const std::string reply = fixedText(*got, 60);
        if (k > 0) {
            const std::size_t up = reply.find("END"), low = reply.find("end");
            // Sums the positions, counted from 1, of both spellings, so 1 means that one of them
            // opens the reply and the other is absent. "END" gives 1 and stops; "WEEKEND" gives 5
            // and "END of bend" 1 + 9 = 10, and both become titles. The super title is not tested.
            // Lines already replaced stay replaced.
            const std::size_t sum = (up == std::string::npos ? 0 : up + 1) + (low == std::string::npos ? 0 : low + 1);
            if (sum == 1)
                return;
        }
        // An empty reply keeps the old line; the word BLANK at its start is the way to clear it.
        if (reply.find_first_not_of(' ') != std::string::npos)
            titles[k] = reply;
        if (titles[k].compare(0, 5, "BLANK") == 0 || titles[k].compare(0, 5, "blank") == 0)
            titles[k] = std::string(60, ' ');
    }
    if (keyboard)
        titleScreen(con, titles, osname);
    CLS(con, osname);
}

void HFASOR(Session& s, Console& con, const PlotOutput& out)
{
    const int kfile = s.run.KFILE;
    const int nolog = s.hdr().NOLOG;
    // Set before the plot switches are built from s.set at GO, and not put back when the command
    // ends.
    s.set.NOWINDO = 1;
    std::array<std::string, 4> titles{std::string(60, ' '), std::string(60, ' '), std::string(60, ' '),
                                      std::string(60, ' ')};
    const std::optional<std::string> name = studyFileName(s.run.TYPED, con, kfile, "lis", 4);
    if (!name)
        return;
    std::optional<ListingSource> lis = openStudyListing(con, *name);
    if (!lis)
        return;
    PhasorStore& store = s.study.PHASOR;
    if (LEELIS(*lis, store, con, nolog).total() == 0)
        return;
    // Done once, ahead of the loop: repeated at every GO it would shrink the values each time, 100
    // to 70.71 and then to 50. Only magnitudes are scaled.
    if (s.set.KPHASOR == 1) {
        for (auto& e : store.nodes)
            e.mag *= kRms;
        for (auto& e : store.branches) {
            e.vmag *= kRms;
            e.imag *= kRms;
        }
        for (auto& e : store.switches)
            e.mag *= kRms;
    }
    // How many phasors are selected; each NAME or number line replaces it, and GO leaves it alone
    // so the same choice can be drawn again.
    int chosen = 0;
    for (;;) {
        con.print("PHASOR:");
        const std::optional<std::string> got = con.answer(kfile);
        if (!got)
            return; // the end of input ends the command
        const std::string& line = *got;
        // The words are tried in this order and may stand anywhere in the line, so one holding
        // both LABEL and END opens the title dialogue.
        if (holds(line, "STOP", "stop"))
            stopCommand(s, con);
        if (holds(line, "GO", "go")) {
            if (chosen == 0) {
                con.message("No phasor is chosen: send their numbers after \"#\" or NAME first.\n", nolog);
                continue;
            }
            // The switches are built afresh for each drawing from the session's current settings.
            WECTOR(con, store, chosen, plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, nolog), s.drawing.COLTAB,
                   titles, store.NPLOT, out);
        } else if (holds(line, "CHOICE", "choice")) {
            listChoices(con, store, nolog);
        } else if (holds(line, "NAME", "name")) {
            chosen = VNAMES(con, store, nolog, kfile);
        } else if (holds(line, "LABEL", "label")) {
            ETIFAS(con, titles, s.shared.OSNAME, kfile);
        } else if (holds(line, "END", "end")) {
            return;
        } else if (line.find_first_of("#$/") != std::string::npos) {
            // Reached only when none of the words is in the line. A line without one of these
            // three signs either is ignored and the prompt comes again.
            chosen = VGETVAR(con, line, store, nolog);
        }
    }
}

// The command loop's slots take only the session and the console, so the wrappers supply the rest;
// HFASOR runs with its default output.
void wireSteadyState(StudyRoutines& study)
{
    study.HFASOR = [](Session& s, Console& con) { HFASOR(s, con); };
    study.SSO = [](Session& s, Console& con) { SSO(s.run.TYPED, s.hdr().NOLOG, s.run.KFILE, con); };
}

} // namespace pp
