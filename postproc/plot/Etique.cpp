/*
 * Asks for the titles and labels of a plot one after another and writes the answers straight into
 * the caller's strings. Six title texts come first, then one label per curve when the curves have
 * windows of their own. Keyboard and command file take the same path, but prompts are shown for
 * the keyboard alone. An empty answer keeps the old text, the word BLANK clears it, and running
 * out of answers ends the dialogue with the rest unchanged.
 */
#include "postproc/plot/Etique.h"

#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/utilities.h"
#include "postproc/plot/FixedText.h"

#include <algorithm>

namespace pp {

namespace {

// Stored texts keep their leading blanks and lose the trailing ones; the
// stated width is what a 60- or 50-character answer field would hold.
std::string fit(std::string_view s, std::size_t width) { return rtrim(s.substr(0, std::min(width, s.size()))); }

void listTexts(Console& con, const TitleTexts& t)
{
    std::string out = "\nENTER NEW TITLES OR LABELS, [ <CR>, BLANK ] : \n\n";
    out += "     < < <   Super title line follows : \n[" + fixedText(t.SUPTITLE, 60) + "]\n\n";
    out += "     < < <   Vertical-axis label follows : \n[" + fixedText(t.YLABEL, 50) + "]\n\n";
    out += "     < < <   Horizontal label follows : \n[" + fixedText(t.XLABEL, 60) + "]\n\n";
    out += "     < < <   Multi-line case title follows : \n";
    out += "[" + fixedText(t.TITLE2, 60) + "]\n[" + fixedText(t.TITLE3, 60) + "]\n[" + fixedText(t.TITLE4, 60) + "]\n\n";
    con.print(out);
}

// The answer must start with END or end and must not contain the word in the other case. "END OF
// RUN" ends the dialogue; "END of bend" is taken as text, and so is "End".
bool endsDialogue(std::string_view a)
{
    const bool upperEnd = a.substr(0, 3) == "END" && a.find("end") == std::string_view::npos;
    const bool lowerEnd = a.substr(0, 3) == "end" && a.find("END") == std::string_view::npos;
    return upperEnd || lowerEnd;
}

} // namespace

void ETIQUE(Console& con, TitleTexts t, std::string_view osname, int nowindo, int ncurves,
            std::span<std::string> labels, std::span<const std::string> names, bool channelNames, int kfile)
{
    struct Step {
        std::string* text;
        std::size_t width;
        const char* indent;
        const char* prompt;
    };
    const Step steps[6] = {
        {&t.SUPTITLE, 60, "           ", "SUPERTITLE  "},
        {&t.YLABEL, 50, "                       ", "LABEL FOR VERTICAL AXIS "},
        {&t.XLABEL, 60, "            ", "X-AXIS LABEL "},
        {&t.TITLE2, 60, "               ", "2nd. TITLE LINE "},
        {&t.TITLE3, 60, "               ", "3rd. TITLE LINE "},
        {&t.TITLE4, 60, "               ", "LAST TITLE LINE "},
    };
    const bool keyboard = kfile != 1;
    for (int i = 0; i < 6; ++i) {
        const Step& st = steps[i];
        if (keyboard) {
            CLS(con, osname);
            listTexts(con, t);
            con.print(std::string(st.indent) + "[" + fixedText(*st.text, st.width) + "]\n" + st.prompt);
            con.flush();
        }
        // The end of the answers leaves this and every later text as it was.
        const auto answer = con.answer(kfile);
        if (!answer)
            return;
        const std::string a = answer->substr(0, std::min<std::size_t>(60, answer->size()));
        // The super title and the vertical label may begin with END, since the test starts at the
        // third question. Leaving here also skips the curve labels.
        if (i >= 2 && endsDialogue(a))
            return;
        if (!blank(a))
            *st.text = fit(a, st.width);
        // Five leading characters are enough here, whereas a curve label is cleared only when the
        // whole answer is BLANK or blank.
        if (st.text->substr(0, 5) == "BLANK" || st.text->substr(0, 5) == "blank")
            st.text->clear();
    }
    if (nowindo == 1)
        return;

    CLS(con, osname);
    if (keyboard)
        con.print("   ===  Ok, this is a multiplot case.\n        Enter labels for multiplot.\n\n");
    const int nameWidth = channelNames ? 32 : 15;
    // A negative count asks for nothing, and the loop stays within the labels the caller supplied.
    const int count = std::clamp<int>(ncurves, 0, static_cast<int>(labels.size()));
    for (int i = 1; i <= count; ++i) {
        std::string& label = labels[static_cast<std::size_t>(i - 1)];
        if (keyboard) {
            const std::string name =
                static_cast<std::size_t>(i - 1) < names.size() ? names[static_cast<std::size_t>(i - 1)] : "";
            // The second line is indented so that its colon falls under the one after the name:
            // with 15-character names that takes 32 blanks.
            con.print("Variable Nr. " + fmtI(i, 2) + " " + fixedText(name, static_cast<std::size_t>(nameWidth)) + " : [" + fixedText(label, 15) + "]\n" +
                      std::string(static_cast<std::size_t>(nameWidth + 17), ' ') + ":  ");
            con.flush();
        }
        const auto answer = con.answer(kfile);
        if (!answer)
            return;
        const std::string a = fit(*answer, 15);
        if (blank(a))
            continue;
        if (a == "BLANK" || a == "blank")
            label.clear();
        else
            label = a;
    }
}

} // namespace pp
