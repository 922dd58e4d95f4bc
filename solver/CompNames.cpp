/*
 * Translates support names into the solver's element kinds, and kinds back into text. A support
 * name is cut down to its bare upper-case form, then looked up by binary search in a sorted table;
 * a name the table lacks gives cnUnknown. The other way, a kind's value indexes an array of texts,
 * and its library name is that text in capitals without the two-letter prefix. The two ways are
 * not inverses: TRADY_3 and TRAFO_S both give cnSATTRAFO, whose library name is SATTRAFO. Both
 * tables are constant, so calls may come in any order.
 */
#include "CompNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <utility>

namespace rz::solver {
namespace {

// Indexed by the numeric value of TCompName, so the entries must stand in the order of the enum:
// one inserted or dropped in the middle gives the kinds after it their neighbour's text. The
// compiler rejects more entries than kCompNameCount, but fewer compile and leave empty texts at
// the end.
constexpr std::array<std::string_view, kCompNameCount> kNames = {
    "cnUnknown",
    "cnProbe_V",
    "cnProbe_I",
    "cnProbe_B",
    "cnProbe_D",
    "cnProbe_M",
    "cnProbe_T",
    "cnRESISTOR",
    "cnIND_RP",
    "cnCAP_RS",
    "cnRLC",
    "cnPQU",
    "cnRLC3",
    "cnRLCY3",
    "cnRLCD3",
    "cnIND_I0",
    "cnCAP_U0",
    "cnRINF",
    "cnKFD",
    "cnRLC_PHASOR",
    "cnPQU_PHASOR",
    "cnExtra1",
    "cnExtra2",
    "cnExtra3",
    "cnNLINRES",
    "cnNLRES92",
    "cnNLINR_T",
    "cnNLRES91",
    "cnNLININD",
    "cnNLIND93",
    "cnNLIND96",
    "cnTARSK98",
    "cnDHM96",
    "cnMOVN",
    "cnTACSRES",
    "cnTACSIND",
    "cnTACSCAP",
    "cnNLIN98_I",
    "cnNLIN93_I",
    "cnNLIN96_I",
    "cnLINERL_1",
    "cnLINERL_2",
    "cnLINERL_3",
    "cnLINERL3S",
    "cnLINERL_4",
    "cnLINERL_5",
    "cnLINERL_6",
    "cnLINERL6S",
    "cnLINERL6N",
    "cnLINERL012",
    "cnLINERL3F",
    "cnLINEPI_1",
    "cnLINEPI_2",
    "cnLINEPI_3",
    "cnLINEPI3S",
    "cnLINEPI_4",
    "cnLINEPI_5",
    "cnLINEPI_6",
    "cnPI_CAB3S",
    "cnLINEPI6S",
    "cnLINEZT_1",
    "cnLINEZT_2",
    "cnLINEZT_3",
    "cnLINEZT_6",
    "cnLINEZT6N",
    "cnLINEZT_9",
    "cnLINEZU_2",
    "cnLINEZU_3",
    "cnLCC",
    "cnLCC_",
    "cnLCC_EGM",
    "cnLineExtra1",
    "cnLineExtra2",
    "cnLineExtra3",
    "cnBCTRAN",
    "cnSATTRAFO",
    "cnXFMR",
    "cnTRFIDEAL1",
    "cnTRFIDEAL3",
    "cnTSWITCH",
    "cnSWIT_3XT",
    "cnSWITCH_3",
    "cnSWITCHVC",
    "cnDIODE",
    "cnSW_VALVE",
    "cnTRIAC",
    "cnSW_TACS",
    "cnSWMEAS",
    "cnSW_STAT",
    "cnSW_SYST",
    "cnDIODEN",
    "scSW_Extra1",
    "cnSW_Extra2",
    "cnSW_Extra3",
    "cnACSOURCE",
    "cnAC1PH",
    "cnSAW10",
    "cnPULSE10",
    "cnDC1PH",
    "cnRAMP",
    "cnSLOPE_RA",
    "cnACSRCMOD",
    "cnTRAPCHRG",
    "cnSURGE",
    "cnTWOEXPF",
    "cnHEIDLER",
    "cnHEIDLERF",
    "cnSTANDLER",
    "cnSTANDLERF",
    "cnCIGRE",
    "cnTACSSOUR",
    "cnCTRL_VOLT",
    "cnDC1PHUG",
    "cnAC1PHUG",
    "cnAC3PH",
    "cnSOUR_1",
    "cnSourceExtra1",
    "cnSourceExtra2",
    "cnSourceExtra3",
    "cnSM",
    "cnUM",
    "cnIM",
    "cnUMSYN",
    "cnUMIND",
    "cnMultiMass",
    "cnMachineExtra1",
    "cnMachineExtra2",
    "cnMachineExtra3",
    "cnLF",
    "cnExtract",
    "cnSimpleScript",
    "cnPhasor",
    "cnComtrade",
    "cnRelay",
    "cnModelScript",
    "cnTACS",
};

using Entry = std::pair<std::string_view, TCompName>;
// Sorted by name for the binary search.
constexpr Entry kSupportNames[] = {
    {"ABC2DQ0D", TCompName::cnSimpleScript},
    {"ABC2DQ0I", TCompName::cnSimpleScript},
    {"ABC2FRQ", TCompName::cnSimpleScript},
    {"ABC2PHR", TCompName::cnPhasor},
    {"ABC2PHRF", TCompName::cnPhasor},
    {"ABC2PHRH", TCompName::cnPhasor},
    {"ABC2PHRI", TCompName::cnPhasor},
    {"ABC2RMS", TCompName::cnSimpleScript},
    {"ABC2SEQ", TCompName::cnPhasor},
    {"ABC2XYZ", TCompName::cnSimpleScript},
    {"AC1PH", TCompName::cnAC1PH},
    {"AC1PHUG", TCompName::cnAC1PHUG},
    {"AC3PH", TCompName::cnAC3PH},
    {"ACSOURCE", TCompName::cnACSOURCE},
    {"ACSRCMOD", TCompName::cnACSRCMOD},
    {"BCTRAN3", TCompName::cnBCTRAN},
    {"CAPACITO", TCompName::cnCAP_RS},
    {"CAP_RS", TCompName::cnCAP_RS},
    {"CAP_U0", TCompName::cnCAP_U0},
    {"CAR2POL", TCompName::cnSimpleScript},
    {"CIGRE", TCompName::cnCIGRE},
    {"CTRL_VOLT", TCompName::cnCTRL_VOLT},
    {"DC1PH", TCompName::cnDC1PH},
    {"DC1PHUG", TCompName::cnDC1PHUG},
    {"DHM96", TCompName::cnDHM96},
    {"DIODE", TCompName::cnDIODE},
    {"DIODEN", TCompName::cnDIODEN},
    {"EXTRACT1", TCompName::cnExtract},
    {"EXTRACT3", TCompName::cnExtract},
    {"HARMONICS", TCompName::cnPhasor},
    {"HEIDLER", TCompName::cnHEIDLER},
    {"HEIDLERF", TCompName::cnHEIDLERF},
    {"INDUCTOR", TCompName::cnIND_RP},
    {"IND_I0", TCompName::cnIND_I0},
    {"IND_RP", TCompName::cnIND_RP},
    {"KFD", TCompName::cnKFD},
    {"LCC", TCompName::cnLCC},
    {"LCC_", TCompName::cnLCC_},
    {"LCC_EGM", TCompName::cnLCC_EGM},
    {"LF_PQ", TCompName::cnLF},
    {"LF_TQ", TCompName::cnLF},
    {"LF_UP", TCompName::cnLF},
    {"LINEPI3S", TCompName::cnLINEPI3S},
    {"LINEPI6S", TCompName::cnLINEPI6S},
    {"LINEPI_1", TCompName::cnLINEPI_1},
    {"LINEPI_2", TCompName::cnLINEPI_2},
    {"LINEPI_3", TCompName::cnLINEPI_3},
    {"LINEPI_4", TCompName::cnLINEPI_4},
    {"LINEPI_5", TCompName::cnLINEPI_5},
    {"LINEPI_6", TCompName::cnLINEPI_6},
    {"LINERL012", TCompName::cnLINERL012},
    {"LINERL3F", TCompName::cnLINERL3F},
    {"LINERL3S", TCompName::cnLINERL3S},
    {"LINERL6N", TCompName::cnLINERL6N},
    {"LINERL6S", TCompName::cnLINERL6S},
    {"LINERL_1", TCompName::cnLINERL_1},
    {"LINERL_2", TCompName::cnLINERL_2},
    {"LINERL_3", TCompName::cnLINERL_3},
    {"LINERL_4", TCompName::cnLINERL_4},
    {"LINERL_5", TCompName::cnLINERL_5},
    {"LINERL_6", TCompName::cnLINERL_6},
    // The same cards as the sequence forms, so the same elements.
    {"LINESY_3", TCompName::cnLINERL3S},
    {"LINESY_6", TCompName::cnLINERL6N},
    {"LINEZT6N", TCompName::cnLINEZT6N},
    {"LINEZT_1", TCompName::cnLINEZT_1},
    {"LINEZT_2", TCompName::cnLINEZT_2},
    {"LINEZT_3", TCompName::cnLINEZT_3},
    {"LINEZT_6", TCompName::cnLINEZT_6},
    {"LINEZT_9", TCompName::cnLINEZT_9},
    {"LINEZU_2", TCompName::cnLINEZU_2},
    {"LINEZU_3", TCompName::cnLINEZU_3},
    {"MOV", TCompName::cnMOVN},
    {"MOVN", TCompName::cnMOVN},
    {"MOV_3", TCompName::cnMOVN},
    {"MULTIMASS", TCompName::cnMultiMass},
    {"NLIN93_I", TCompName::cnNLIN93_I},
    {"NLIN96_I", TCompName::cnNLIN96_I},
    {"NLIN98_I", TCompName::cnNLIN98_I},
    {"NLIND93", TCompName::cnNLIND93},
    {"NLIND96", TCompName::cnNLIND96},
    {"NLININD", TCompName::cnNLININD},
    {"NLINRES", TCompName::cnNLINRES},
    {"NLINR_T", TCompName::cnNLINR_T},
    {"NLRES91", TCompName::cnNLRES91},
    {"NLRES92", TCompName::cnNLRES92},
    {"PACKER", TCompName::cnSimpleScript},
    {"PI_CAB3S", TCompName::cnPI_CAB3S},
    {"PQU", TCompName::cnPQU},
    {"PQU_PHASOR", TCompName::cnPQU_PHASOR},
    {"PROBE_B", TCompName::cnProbe_B},
    {"PROBE_D", TCompName::cnProbe_D},
    {"PROBE_I", TCompName::cnProbe_I},
    {"PROBE_M", TCompName::cnProbe_M},
    {"PROBE_T", TCompName::cnProbe_T},
    {"PROBE_V", TCompName::cnProbe_V},
    {"PULSE10", TCompName::cnPULSE10},
    {"RAMP", TCompName::cnRAMP},
    {"RESISTOR", TCompName::cnRESISTOR},
    {"RINF", TCompName::cnRINF},
    {"RLC", TCompName::cnRLC},
    {"RLC3", TCompName::cnRLC3},
    {"RLCD3", TCompName::cnRLCD3},
    {"RLCY3", TCompName::cnRLCY3},
    {"RLC_3", TCompName::cnRLC},
    {"RLC_3X3", TCompName::cnRLC3},
    {"RLC_D3", TCompName::cnRLCD3},
    {"RLC_F", TCompName::cnRLC},
    {"RLC_PHASOR", TCompName::cnRLC_PHASOR},
    {"SATTRAFO", TCompName::cnSATTRAFO},
    {"SATTRAFO1", TCompName::cnSATTRAFO},
    {"SAW10", TCompName::cnSAW10},
    {"SELECTN", TCompName::cnSWMEAS},
    {"SLOPE_RA", TCompName::cnSLOPE_RA},
    {"SM", TCompName::cnSM},
    {"SOUR_1", TCompName::cnSOUR_1},
    {"STANDLER", TCompName::cnSTANDLER},
    {"STANDLERF", TCompName::cnSTANDLERF},
    // The older single switches of a study, without a master.
    {"STATSWIT", TCompName::cnSW_STAT},
    {"SURGE", TCompName::cnSURGE},
    {"SWITCHTC", TCompName::cnTSWITCH},
    {"SWITCHVC", TCompName::cnSWITCHVC},
    {"SWITCH_3", TCompName::cnSWITCH_3},
    {"SWIT_3XT", TCompName::cnSWIT_3XT},
    {"SWMEAS", TCompName::cnSWMEAS},
    {"SW_STAT", TCompName::cnSW_STAT},
    {"SW_SYST", TCompName::cnSW_SYST},
    {"SW_TACS", TCompName::cnSW_TACS},
    {"SW_VALVE", TCompName::cnSW_VALVE},
    // The older single switch of a systematic study.
    {"SYSTSWIT", TCompName::cnSW_SYST},
    {"TACSCAP", TCompName::cnTACSCAP},
    {"TACSIND", TCompName::cnTACSIND},
    {"TACSRES", TCompName::cnTACSRES},
    {"TACSSOUR", TCompName::cnTACSSOUR},
    {"TACSSWIT", TCompName::cnSW_TACS},
    {"TARSK98", TCompName::cnTARSK98},
    {"TRADD_3", TCompName::cnSATTRAFO},
    {"TRADY_3", TCompName::cnSATTRAFO},
    {"TRAFO_I", TCompName::cnTRFIDEAL1},
    {"TRAFO_I3", TCompName::cnTRFIDEAL3},
    {"TRAFO_S", TCompName::cnSATTRAFO},
    {"TRAPCHRG", TCompName::cnTRAPCHRG},
    {"TRAYD_3", TCompName::cnSATTRAFO},
    {"TRAYYD_3", TCompName::cnSATTRAFO},
    {"TRAYY_3", TCompName::cnSATTRAFO},
    {"TRIAC", TCompName::cnTRIAC},
    {"TSWITCH", TCompName::cnTSWITCH},
    {"TWOEXPF", TCompName::cnTWOEXPF},
    {"UI2PQ", TCompName::cnPhasor},
    {"UI2PQ3", TCompName::cnPhasor},
    {"UI2RX", TCompName::cnPhasor},
    {"UI2RXE", TCompName::cnPhasor},
    {"UI2RXEN", TCompName::cnPhasor},
    {"UI2RXL", TCompName::cnPhasor},
    {"UMIND", TCompName::cnUMIND},
    {"UMSYN", TCompName::cnUMSYN},
    {"UM_1", TCompName::cnUM},
    {"UM_3", TCompName::cnUM},
    {"UM_4", TCompName::cnUM},
    {"UM_6", TCompName::cnUM},
    {"UM_8", TCompName::cnUM},
    {"VALVE", TCompName::cnSW_VALVE},
    {"W1RELAY21C", TCompName::cnRelay},
    {"W1RELAY21P", TCompName::cnRelay},
    {"W1RELAY27", TCompName::cnRelay},
    {"W1RELAY51", TCompName::cnRelay},
    {"W1RELAY51I", TCompName::cnRelay},
    {"W1RELAY59", TCompName::cnRelay},
    {"W1RELAY67N", TCompName::cnRelay},
    {"W1RELAY81", TCompName::cnRelay},
    {"W1RELAY87L", TCompName::cnRelay},
    {"W1RELAY87T", TCompName::cnRelay},
    {"W1RELAY87TT", TCompName::cnRelay},
    {"WMETER", TCompName::cnSimpleScript},
    {"WRITEMAXMIN", TCompName::cnExtract},
    {"WRITEMONTECARLO", TCompName::cnExtract},
    {"WRITEPHASOR", TCompName::cnExtract},
    {"WRITESCREEN", TCompName::cnExtract},
    {"XFMR", TCompName::cnXFMR},
};

} // namespace

// The text keeps its prefix and mixed case, as in cnProbe_V. The view points at a string literal,
// so it stays valid for the whole program and the caller owns nothing.
std::string_view CompNameText(TCompName kind) {
    // The cast to an unsigned type turns a negative value into a very large one, so the single
    // upper bound below catches both ends of the range.
    const auto i = static_cast<std::size_t>(kind);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

// Gives cnProbe_V as PROBE_V and cnMultiMass as MULTIMASS. The result need not be a name the
// lookup table holds: cnSimpleScript gives SIMPLESCRIPT, which BareNameToCompName answers with
// cnUnknown.
std::string KindLibraryName(TCompName kind) {
    std::string_view text = CompNameText(kind);
    // The prefix is cut by length and not by its letters, so scSW_Extra1 loses its first two
    // characters just as the cn names do. The size test is needed because removing more characters
    // than a view holds is undefined, and a kind out of range has an empty text.
    if (text.size() > 2)
        text.remove_prefix(2);
    std::string out(text);
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& ch : out)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// Gives the answer of KindLibraryName(kind) == bare without building a string. Only the kind's
// text is folded to capitals, so `bare` must be upper case already: PROBE_V matches cnProbe_V,
// probe_v does not. Other library names of the same kind do not match either: TRADY_3 is no match
// for cnSATTRAFO, although the lookup maps it there.
bool IsKindLibraryName(TCompName kind, std::string_view bare) {
    std::string_view text = CompNameText(kind);
    if (text.size() > 2)
        text.remove_prefix(2);
    // Equal lengths let the loop index both texts with one counter. A kind out of range has an
    // empty text here and so matches just an empty `bare`.
    if (text.size() != bare.size())
        return false;
    // Both sides are compared as values from 0 to 255; a signed char left as it is could be
    // negative and differ from the result of toupper for the same byte.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(bare[i]))
            return false;
    return true;
}

// Drops the folder, then the last extension, then folds to capitals: Lib/rlc_3.sup becomes
// rlc_3.sup, rlc_3 and at last RLC_3. An empty name comes back empty.
std::string BareSupportName(std::string_view name) {
    // A library member's name is bare already: it is taken as it is, for
    // each of the many times a large circuit's build asks.
    if (std::all_of(name.begin(), name.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            // Bytes from 128 up take the long way below, as what toupper makes of them depends on
            // the locale. Digits and underscores pass, so RLC_3 is returned unchanged.
            return u < 128 && u != '/' && u != '\\' && u != '.' && !(u >= 'a' && u <= 'z');
        }))
        return std::string(name);
    // The last separator, looked for by hand: find_last_of searches the
    // two separators once for every character.
    for (std::size_t i = name.size(); i-- > 0;)
        if (name[i] == '/' || name[i] == '\\') {
            // The index belongs to the name before the cut, so the loop has to end here. A name
            // that ends in a separator becomes empty.
            name.remove_prefix(i + 1);
            break;
        }
    // Looked for after the folder is gone, so that a dot in a folder name is not taken for the
    // extension: v1.2/RLC gives RLC. Of several dots the last one counts, so a.b.sup gives A.B.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string out(name);
    for (char& ch : out)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// The temporary string lives until the end of the full expression, so the view handed to the
// lookup stays valid throughout the search.
TCompName SupportNameToCompName(std::string_view name) { return BareNameToCompName(BareSupportName(name)); }

// Expects a name as BareSupportName gives it, since case, folder and extension are not handled
// here. Similar names can lead to different kinds: RLC_3 gives cnRLC, but RLC_3X3 gives cnRLC3.
TCompName BareNameToCompName(std::string_view bare) {
    // The search relies on the table being in the byte order of string_view, where digits come
    // before capitals and the underscore after both: RLC3, RLCD3, RLC_3. An entry put elsewhere
    // may not be found, and may hide others.
    const auto it = std::lower_bound(std::begin(kSupportNames), std::end(kSupportNames), bare,
                                     [](const Entry& e, std::string_view n) { return e.first < n; });
    // lower_bound gives the first entry not less than the name, which need not be equal: RLC4
    // lands on RLCD3 and has to be turned down. A name after the last entry gives the end, which
    // must not be read.
    if (it != std::end(kSupportNames) && it->first == bare)
        return it->second;
    return TCompName::cnUnknown;
}

} // namespace rz::solver
