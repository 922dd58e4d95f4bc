// Program-wide data of the post-processor: one instance per run, owned by
// main and passed by reference. The groups that Tessiva shares are kept in
// their own structs (SharedData) so the converter can hold them without the
// groups that only Murvain uses. Arrays are 0-based in storage; the accessors
// take the 1-based indexes that the routines use.
#pragma once

#include "postproc/commands/curve_values.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace pp {

// Header state of the connected file, filled by the readers from each header.
// Glossary: TIME19 is PLOTDATE in the plot and export code.
struct PlotHeader {
    int NPOINT = 0;   // points (time steps or frequencies); logged as "IMAX"
    int NUMVAR = 0;   // variables, the columns of YDATA
    int NTYPE4 = 0;   // node voltages; logged as "I4"
    int NTYPE8 = 0;   // branch voltages or power; "I8"
    int NTYPE9 = 0;   // branch currents or energy; "I9"
    int IHSPL4 = 0;   // 0 time domain, 2 frequency scan, 3 scan with log10 abscissa
    int MODHFS = 0;   // pairing of the scan variables: 1 mag/angle, 2 re/im, 3 both
    int JGABOR = 0;
    int NPOWER = 0;
    int LSHOT1 = 0;
    int NENERG = 0;
    int L4FULL = 0;   // header key and setting; while 0 the readers show progress
    int NOLOG = 0;    // setting: non-zero keeps messages out of the log
    double TMIN = 0.0;
    double TMAX = 1.0e38; // 1.0E38 before any file is read
    std::string TIME19;   // date and time text of the plot-file header (19)
};

// COMTRADE channel data and counts (filled by the COMTRADE readers).
struct ComtradeData {
    int NANALOG = 0;       // analogue channels
    int NDIGITAL = 0;      // status channels
    int NCHANNEL = 0;      // all channels
    int NRATES = 0;        // sampling-rate entries
    float SAMPRATE = 0.0f; // sampling rate of the file (single precision)
    std::vector<std::string> CHNAME; // channel names, 20 characters
    std::vector<std::string> CHUNIT; // channel units, 6 characters
    std::vector<float> CHMULT;       // multiplier a of each analogue channel
    std::vector<float> CHOFFS;       // offset b of each analogue channel
    float SAMP = 0.0f;               // sample rate of the last rate line
    int ENDSAMP = 0;                 // samples the configuration announces
    double TIMEMULT = 1.0;           // time-stamp multiplier
    float DTCOM = 0.0f;              // time step of the recording
    int ITSTEP = 0;                  // that step in time-stamp units, rounded
};

// Curve store of the connected file: replaced whole by each reader.
struct CurveStore {
    CurveValues YDATA; // NPOINT x NUMVAR; each variable's points contiguous
    Samples TPOINT; // abscissa: seconds, Hz, or log10 Hz when IHSPL4 is 3
    std::vector<int> VTYPE;     // 4, 8 or 9 per variable
    std::vector<int> LIST4;     // variable numbers of each type
    std::vector<int> LIST8;
    std::vector<int> LIST9;
    std::vector<std::string> BUS1; // first node name per variable (6 characters)
    std::vector<std::string> BUS2; // second node name; blank for node voltages
    std::size_t npoint = 0;        // row count YDATA was sized with
    // Rows 1 .. finiteRows, time and values, were seen to be finite numbers
    // by the reader that filled them (0 when no reader looked).
    std::size_t finiteRows = 0;

    // Drops the previous file's curves and sizes every array for the new one.
    void allocate(int npoint, int numvar);
    void clear();
    // 1-based point i of variable j.
    double y(int i, int j) const { return YDATA[index(i, j)]; }
    // The same point for writing: values held in 4 bytes are widened first.
    double& yRef(int i, int j) { return YDATA.doubles()[index(i, j)]; }
    std::size_t index(int i, int j) const
    {
        return static_cast<std::size_t>(j - 1) * npoint + static_cast<std::size_t>(i - 1);
    }
};

// Plot arrays of the plot being made. Glossary: NPLOT is the row count the
// analyses use.
struct PlotArrays {
    std::vector<double> XPLOT;
    std::vector<double> YPLOT; // rows x cols, each curve's points contiguous
    int rows = 0;
    int cols = 0;

    void allocate(int nrows, int ncols);
    double& y(int i, int k) { return YPLOT[static_cast<std::size_t>(k - 1) * rows + static_cast<std::size_t>(i - 1)]; }
    double y(int i, int k) const { return YPLOT[static_cast<std::size_t>(k - 1) * rows + static_cast<std::size_t>(i - 1)]; }
};

// What Tessiva shares with Murvain: header, curves, plot arrays, COMTRADE
// channels, the connected file and the operating-system name.
// Glossary: KFILE (the command-file flag, in RunState) is called CMDMODE,
// KINPUT or "command-file flag" in other routines; KFAMILY is called KINPUT
// or INMODE where it means the input mode; FILENAME is the input file.
struct SharedData {
    PlotHeader hdr;
    CurveStore curves;
    PlotArrays plot;
    ComtradeData comtrade;
    std::string OSNAME = "linux"; // "win32" or "linux"
    std::string FILENAME;         // connected input file, "@"+command file, or blank
    int KFORM = 0;                // variant code 0..11
};

// Run state (Murvain only).
struct RunState {
    std::string XDIR;     // program folder, ending with its separator
    int KFAMILY = 1;      // 2 for COMTRADE input, else 1
    int KFILE = 0;        // 1 while commands come from a command file
    int KREREAD = 0;      // 1 while the settings are reread after SET EDIT
    std::string LINE;     // working command line
    std::string FONTNAME; // built-in plot font name (6)
    std::string FONTFILE; // plot font file (128) or blank
    int IOPEN = 0;        // 1 when a file (or command file) was chosen
    int IAUTOT = 0;       // automatic time units
    int NTIMEKEPT = 0;    // the time-units code a frequency scan's axis code replaced; 0 none
    // Command input: the line as typed, the command file, the LOOP block.
    std::string LASTCMD;
    // The line as typed for the handlers that keep its case (file names,
    // shell commands): leading blanks removed, a LOOP's pass number in its
    // first "[]" and cut before its first "{", as LINE is.
    std::string TYPED;
    std::string CMDFNAME;
    int ILOOP = 0, NLOOP = 0, KLOOP = 0;
};

// Settings record of murvain.ini (values are the built-in ones).
struct Settings {
    // group 1
    double FPOWER = 50.0, FREQFR = 50.0, PROP = 1.0, TBEFOR = 0.0, TAFTER = 0.0,
           CSIZE = 1.0, SSIZE = 1.0, THRES = static_cast<double>(1.0e-5f);
    // group 2
    double SKIZIL = 1.0, Y0 = -1.0, YINF = -1.0, ORDMIN = 1.0, ORDMAX = 15.0,
           ERROR = 5.0, WITER = 0.0, GAIN = 1.0;
    // groups 3..9 (NOLOG and L4FULL live in PlotHeader)
    int NOHPGL = 1, NOCGM = 1, NOGNU = 1, NOPOST = 1, NOSCREEN = 0, NOGRID = 1, NODASH = 0, NOSYMBOL = 1;
    int NOCOLOR = 1, NFORSP = 40, NSHADF = 0, NSHADS = 0, NOCROSS = 1, NOFRAME = 1, NOBARS = 1;
    int NODERATE = 1, NOPERC = 1, NOZERO = 1, NOBOX = 1, NOWINDO = 1, NRPCX = 0, NTIME = 3, NOCLEAN = 0;
    int NOREV = 1, NOWMF = 1, NOJAVA = 1, NSTATI = 12, NODATE = 1, NOFILE = 1, NOPNG = 1;
    int IFOUR = 0, NOSYMM = 1, JX = 20, JY = 30, NX = 1000, NY = 700, NOPDF = 1, NOPPM = 1;
    int NOBMP = 1, NOTIT = 0, KPHASOR = 1, NOSAVE = 1, NOGIF = 1, NOSVG = 1, NRM = 22, NOTRV = 1;
    int NOCHOICE = 1, NOCSV = 1, NCSV = 0;
    // texts. Glossary: PCXPROG is the HP-GL converter.
    std::string PCXPROG = "hp2xx";
    std::string EDITOR = "edit";
    // single-precision copies kept by the main program for the pauses
    float TBEFOR4 = 0.0f, TAFTER4 = 0.0f;
};

// Analysis results (Murvain only).
struct AnalysisResults {
    // Amplitude and stored phase (degrees) of harmonic k at index k.
    std::vector<double> HARMAMP, HARMPHS;
    int NFOUREX = 0; // one-period analyses finished; the explanation shows while 0
    std::vector<double> SURFTAB;  // matrix, column-major
    int surfRows = 0, surfCols = 0;
    std::vector<double> SURFAXIS;
    std::vector<double> HARTA, HARTB; // private to HARTLEY
    std::vector<double> SLIDETAB;     // shared by SLIDE and GWPLOT
};

// The steady-state phasors of the listing PHASOR read last: names as
// printed (6 characters), magnitudes as PHASOR scaled them, angles in
// degrees. One numbering runs through nodes, branch voltages, branch
// currents and switch currents; PHLIST is the choice the diagram draws.
struct PhasorStore {
    struct Node {
        std::string name;
        double mag = 0, ang = 0;
    };
    struct Branch {
        std::string from, to;
        double vmag = 0, vang = 0, imag = 0, iang = 0;
    };
    struct Switch {
        std::string from, to;
        double mag = 0, ang = 0;
    };
    std::vector<Node> nodes;
    std::vector<Branch> branches;
    std::vector<Switch> switches;
    std::array<int, 20> PHLIST{};
    int NPLOT = 0; // phasor diagrams of this run of the program
};

// Study tables (Murvain only); the Parts that fill them give their layouts.
struct StudyTables {
    // The data group AGF: the plot AGFPLOT is making, AGFX(k) and AGFY(k, c)
    // (rows x cols, each column contiguous), re-made before every plot.
    struct FittingArrays {
        std::vector<double> AGFX, AGFY;
        int rows = 0, cols = 0;
        void allocate(int nrows, int ncols)
        {
            rows = nrows;
            cols = ncols;
            AGFX.assign(static_cast<std::size_t>(nrows), 0.0);
            AGFY.assign(static_cast<std::size_t>(nrows) * static_cast<std::size_t>(ncols), 0.0);
        }
        double& y(int k, int c) { return AGFY[static_cast<std::size_t>(c - 1) * rows + static_cast<std::size_t>(k - 1)]; }
        double y(int k, int c) const { return AGFY[static_cast<std::size_t>(c - 1) * rows + static_cast<std::size_t>(k - 1)]; }
    } AGF;
    std::vector<std::vector<double>> STATS;  // statistics of DICE (eight vectors)
    // The statistics table DICE read last, row i at index i-1, kept until the
    // next DICE; the plots draw it and the probability plot turns TABPCT into
    // ordinates in place.
    struct StatisticsTable {
        std::vector<double> TABX, TABPU, TABVAL, TABFRQ, TABPCT;
        int n = 0;
    } DICETAB;
    std::string DICEPREV; // listing line before the last header DICE offered
    PhasorStore PHASOR; // the phasors PHASOR read last and its choice list
};

// Drawing tables (Murvain only).
struct DrawingTables {
    struct Device { const char* name; const char* ext; };
    static constexpr Device DEVICES[12] = {
        {"HPGL", ".plt"}, {"CGM", ".cgm"}, {"WMF", ".wmf"}, {"JAVA", ".jav"},
        {"PNG", ".png"},  {"PDF", ".pdf"}, {"PPM", ".ppm"}, {"PSCL", ".eps"},
        {"BMP", ".bmp"},  {"GIF", ".gif"}, {"SVG", ".svg"}, {"XWIN", ".svg"}};
    static constexpr int STYLE0[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static constexpr int STYLE1[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr int COLORS[7] = {2, 3, 5, 6, 7, 8, 1};
    std::vector<double> work;
    // The current colour table, [device row - 1][position - 1]: drawings that
    // own a colour scheme copy theirs in, the others read it. It starts as
    // the normal-screen curve colours so that a reader drawing first is seen.
    std::array<std::array<int, 20>, 12> COLTAB = initialColours();
    static std::array<std::array<int, 20>, 12> initialColours();
};

// State of the next plot that start-up and FILE/PL4 reset; the plot commands
// own its meaning.
struct NextPlotState {
    static constexpr int MAXCURVE = 20;
    int IBODE = -1, IPOLAR = -1, IAVER = -1, ISLOPE = -1, II2T = -1, IRMS = -1, IINTEG = -1,
        IKIZIL = -1, ILOGX = -1, ILOGY = -1, ISEQ = -1, IIMPED = -1, ICOMTR = -1,
        IEXTR = -1, ILEVEL = -1, IAUTO = -1, IADF = -1;
    int IFREQ = 0, IALL = 0, NCURVE = 0, NCACHE = 0, IXY = 0, NTIME = 3;
    double TSCALE = 1.0;
    double FACT[MAXCURVE], SIGNC[MAXCURVE], OFFS[MAXCURVE], YLIM1[MAXCURVE], YLIM2[MAXCURVE], LEVELS[MAXCURVE];
    double FTMIN = 0.0, FTMAX = 0.0, PTMIN = 0.0, PTMAX = 0.0;
    std::vector<int> IWORK; // NPOINT work vector of the plot path
    std::string VARLAB[9];  // 15 characters each
    std::string PENDING;    // pending file text of FILE/PL4
    std::string XYLABEL, XAXTIT, XLABEL = "Time(s)";

    // The request: curves of the next plot. Glossary: KPLOT is KCURVE or
    // PLOTLIST elsewhere, SIGNC is CSIGN or SIGNLIST, FACT is CFACT or
    // YFACTOR, OFFS is COFFS or YOFFSET, YLIM1/YLIM2 are CLOWER/CUPPER or
    // YLOW/YHIGH, VARLAB is MPLABEL, KPLOT2 is KCURV2.
    int KPLOT[MAXCURVE] = {};
    int KFUNC[MAXCURVE] = {};  // 0 plain .. 6 ENERGY, 7 sum
    int KPLOT2[MAXCURVE] = {}; // second variable of POWER and ENERGY
    std::vector<int> SUMLIST[MAXCURVE]; // signed variables a sum curve adds
    int IFUNC = 0, NCURM1 = 0, IGO = 0;
    int IDRAWN = 0; // 1 once a GO filled the plot arrays for the current request
    int IFIRST = 1, ILAST = 0, ILOGF = 0;
    float DELTAT = 0.0f; // step of the derived curves, in the display unit
    double XMIN = 0.0, XMAX = 0.0, YMIN = 0.0, YMAX = 0.0;
    double CMIN[MAXCURVE] = {}, CMAX[MAXCURVE] = {}, TCMIN[MAXCURVE] = {}, TCMAX[MAXCURVE] = {};
    // Counters that only grow while the program runs. Glossary: NPLOT is
    // KPLOT or PLOTNO where it counts plots; NEXPORT is NEXPO.
    int NPLOT = 0, NEXPORT = 0, NBODE = 0, NPOLAR = 0, NKIZ = 0;
    // Harmonic-source card files; the derating plot and its script each
    // number their own files and may drift apart.
    int KHSRC = 0, NDERAT = 0, NGDERAT = 0;
    // Next-plot switches that start-up sets once (1 on, -1 off).
    int IZEROS = -1, IPEAKS = -1, IRELAY = -1, ICSV = -1, IMATLB = -1, ISAVE = -1, ITYPE1 = -1,
        IMCAD = -1, IMATKA = -1, IPSS = -1, IHSRC = -1, IJOIN = -1, ISHAFT = -1;
    int KJOIN = 0, KSEQ = 0, KSEQIN = 0, KRELAY = 10, KCSV = 10;
    // Texts of the next plot, kept for the whole run.
    std::string LEGEND[MAXCURVE]; // 15 characters
    std::string LEGCOM[MAXCURVE]; // 32 characters, COMTRADE input
    // Column names of an ASCII data file by variable (13 characters at
    // most): the legends of its curves, which BUS1 and BUS2 only cut apart.
    std::vector<std::string> COLNAME;
    std::string SUPTIT, TITLE2, TITLE3, TITLE4; // 60 each
    std::string YLABEL;                         // 50
    std::string SEQNAM1[40], SEQNAM2[40];       // 6 each
    // The two names of a plotted curve that is no stored variable (a
    // sequence component), for the exports of the drawing; blank while curve
    // k is the variable KPLOT(k).
    std::string CURNAM1[MAXCURVE], CURNAM2[MAXCURVE];

    NextPlotState() { reset(); }
    void reset();
};

// Counters and values of the harmonic, study and frame-cache commands.
// Glossary: NCACHE (in NextPlotState) is NFRAME in the frame routines.
struct CommandState {
    int KTRV = 0, KAGF = 0, KFILT = 0, NFILT = 1;
    int ITHD = -1;      // 1 only while THD runs its analysis
    int KSTEP = 0;      // step of the sliding-window analysis in points
    double TIME0 = 0.0; // start of the last analysis window
    double FREQ = 0.0;  // frequency of the last FOURIER or HARTLEY dialogue; 0 before any
    int NCURFR[99] = {};    // curve count of each frame
    int FRAMELIST[99] = {}; // frame numbers of the last PLOT or KILL request
};

// The whole program-wide data of one Murvain run.
struct Session {
    SharedData shared;
    RunState run;
    Settings set;
    AnalysisResults analysis;
    StudyTables study;
    DrawingTables drawing;
    NextPlotState next;
    CommandState cmds;

    PlotHeader& hdr() { return shared.hdr; }
    CurveStore& curves() { return shared.curves; }
};

// Variable k (from 1) is one of the loaded file's.
inline bool validVar(const Session& s, int k) { return k >= 1 && k <= s.shared.hdr.NUMVAR; }

} // namespace pp
