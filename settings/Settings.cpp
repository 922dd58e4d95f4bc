/*
 * Moves the program's settings between a TSettings object and the ini file, and decides where that
 * file lives. Each section has one function that names its keys once and runs in both directions
 * through SectionIO; LoadFrom() and SaveTo() walk the kSections table and call them in order. The
 * TSettings constructor fills in the defaults first, because reading mostly leaves a field as it
 * is when its key is missing or unreadable. LoadAllSettings() and SaveAllSettings() add the choice
 * of path and the error handling around this, and the functions at the end convert single values
 * to and from their text form.
 */
#include "settings/Settings.h"

#include "model/ComponentLibrary.h"
#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "settings/IniFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>

namespace rz {

namespace {

const QString kIniName = QStringLiteral("Rorazod.ini");
const QString kVersionText = QStringLiteral("7.7p4");

// The colour names of the original platform, without their "cl" prefix.
struct ColorName {
    const char* name;
    // Red is the low byte and blue the high one of the lower three: Red is 0x0000FF and Blue is
    // 0xFF0000.
    uint32_t value;
};
constexpr ColorName kColorNames[] = {
    {"Black", 0x000000},     {"Maroon", 0x000080},      {"Green", 0x008000},     {"Olive", 0x008080},
    {"Navy", 0x800000},      {"Purple", 0x800080},      {"Teal", 0x808000},      {"Gray", 0x808080},
    {"Silver", 0xC0C0C0},    {"Red", 0x0000FF},         {"Lime", 0x00FF00},      {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},      {"Fuchsia", 0xFF00FF},     {"Aqua", 0xFFFF00},      {"White", 0xFFFFFF},
    {"MoneyGreen", 0xC0DCC0}, {"SkyBlue", 0xF0CAA6},    {"Cream", 0xF0FBFF},     {"MedGray", 0xA4A0A0},
    {"ScrollBar", 0xFF000000}, {"Background", 0xFF000001}, {"ActiveCaption", 0xFF000002},
    {"InactiveCaption", 0xFF000003}, {"Menu", 0xFF000004}, {"Window", 0xFF000005}, {"WindowFrame", 0xFF000006},
    {"MenuText", 0xFF000007}, {"WindowText", 0xFF000008}, {"CaptionText", 0xFF000009},
    {"ActiveBorder", 0xFF00000A}, {"InactiveBorder", 0xFF00000B}, {"AppWorkSpace", 0xFF00000C},
    {"Highlight", 0xFF00000D}, {"HighlightText", 0xFF00000E}, {"BtnFace", 0xFF00000F}, {"BtnShadow", 0xFF000010},
    {"GrayText", 0xFF000011}, {"BtnText", 0xFF000012}, {"InactiveCaptionText", 0xFF000013},
    {"BtnHighlight", 0xFF000014}, {"3DDkShadow", 0xFF000015}, {"3DLight", 0xFF000016}, {"InfoText", 0xFF000017},
    {"InfoBk", 0xFF000018}, {"HotLight", 0xFF00001A}, {"GradientActiveCaption", 0xFF00001B},
    {"GradientInactiveCaption", 0xFF00001C}, {"MenuHighlight", 0xFF00001D}, {"MenuBar", 0xFF00001E},
    {"None", 0x1FFFFFFF},    {"Default", 0x20000000},
};

// Reads or writes one section with the same key list, so the two
// directions cannot drift apart. Reading takes the value in memory as the
// default unless a key has a fixed default of its own.
class SectionIO {
public:
    // Exactly one of in and out is expected to be set. The methods test in_ alone to choose the
    // direction and then use out_ without a check.
    SectionIO(const TRorazodINI* in, TRorazodINI* out, const char* section)
        : in_(in), out_(out), section_(QLatin1String(section)) {}
    bool reading() const { return in_ != nullptr; }

    void boolean(const QString& key, bool& v, std::optional<bool> fixed = {})
    {
        if (!in_)
            return out_->WriteString(section_, key, BoolToOnOff(v));
        // "ERROR" is not a word IniTextToBool() knows, so a missing key and an unreadable value
        // both end in the same default.
        v = IniTextToBool(in_->ReadString(section_, key, QStringLiteral("ERROR")), fixed.value_or(v));
    }
    // Integers of any width: a larger number wraps, as the stored variable does.
    template <class T>
    void integer(const QString& key, T& v, std::type_identity_t<std::optional<T>> fixed = {})
    {
        // The type_identity in the signature makes the compiler take T from v alone, so a caller
        // can pass a plain 0 as the fixed default for a narrower field.
        if (!in_)
            return out_->WriteString(section_, key, QString::number(v));
        int64_t x = 0;
        // The number is parsed into 64 bits and then cut to T: 65537 read into a 16-bit unsigned
        // field becomes 1. With no number and no fixed default, v stays as it was.
        if (IniTextToInt(in_->ReadString(section_, key, QStringLiteral("ERROR")), x))
            v = T(x);
        else if (fixed)
            v = *fixed;
    }
    void real(const QString& key, double& v, std::optional<double> fixed = {})
    {
        if (!in_)
            return out_->WriteString(section_, key, IniRealText(v, false));
        double x = 0;
        if (IniTextToReal(in_->ReadString(section_, key, QStringLiteral("ERROR")), x))
            v = x;
        else if (fixed)
            v = *fixed;
    }
    // A real the program keeps in single precision.
    void single(const QString& key, double& v)
    {
        if (!in_)
            return out_->WriteString(section_, key, IniRealText(v, true));
        // A number beyond single precision does not fit: the default stays.
        double x = 0;
        // The value is rounded to float and widened again, so memory holds what single precision
        // can hold. IniRealText() with single set then finds the short text for it.
        if (IniTextToReal(in_->ReadString(section_, key, QStringLiteral("ERROR")), x) && std::isfinite(float(x)))
            v = double(float(x));
    }
    void string(const QString& key, QString& v, std::optional<QString> fixed = {})
    {
        if (!in_)
            return out_->WriteString(section_, key, v);
        // The default serves only a missing key. A key that is present but empty gives an empty
        // string, even where v held something before.
        v = in_->ReadString(section_, key, fixed.value_or(v));
    }
    void color(const QString& key, uint32_t& v)
    {
        if (!in_)
            return out_->WriteString(section_, key, IniColorText(v));
        const QString t = in_->ReadString(section_, key, QStringLiteral("ERROR"));
        uint32_t c = 0;
        if (t != QStringLiteral("ERROR") && IniTextToColor(t, c))
            v = c;
    }
    void font(const QString& prefix, FontSetting& f)
    {
        // The prefix is joined directly to the field name, so "CircuitFont" gives CircuitFontName,
        // CircuitFontSize and so on. Color goes through integer() here, not through color(), and
        // is therefore stored as a plain number.
        string(prefix + QStringLiteral("Name"), f.Name);
        integer(prefix + QStringLiteral("CharSet"), f.CharSet);
        integer(prefix + QStringLiteral("Color"), f.Color);
        integer(prefix + QStringLiteral("Size"), f.Size);
        integer(prefix + QStringLiteral("Style"), f.Style);
    }
    void writeOnly(const QString& key, const QString& value)
    {
        // Does nothing while reading, so callers can name such keys without asking for the
        // direction first.
        if (out_)
            out_->WriteString(section_, key, value);
    }
    const TRorazodINI* in() const { return in_; }
    TRorazodINI* out() const { return out_; }
    const QString& section() const { return section_; }

private:
    const TRorazodINI* in_;
    TRorazodINI* out_;
    QString section_;
};

QString K(const char* key)
{
    return QLatin1String(key);
}

template <class T>
T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

void GeneralSettings(SectionIO& io, TSettings& s)
{
    io.boolean(K("AutoSave"), s.AutoSave);
    io.integer(K("AutoSaveInterval"), s.AutoSaveTime);
    // The limits apply on reading only, since the file may hold anything: 0 becomes 1 and 90
    // becomes 60.
    if (io.reading())
        s.AutoSaveTime = Clamp<uint16_t>(s.AutoSaveTime, 1, 60);
    io.boolean(K("CreateBackupFile"), s.BackupFile);
    // These three flags are needed again by BarStates(), which runs later in the same pass.
    io.boolean(K("SaveToolbarState"), s.SaveToolbar);
    io.boolean(K("SaveSidebarState"), s.SaveSidebar);
    io.boolean(K("SaveStatusBarState"), s.SaveStatusBar);
    io.boolean(K("SaveOnExit"), s.SaveOnExit);
    io.string(K("StyleName"), s.StyleName);
    io.writeOnly(K("Version"), kVersionText);
    // A save overwrites whatever these two keys held with an empty value, and a load ignores them.
    io.writeOnly(K("Web_Email"), QString());
    io.writeOnly(K("Web_Password"), QString());
}

void Preferences(SectionIO& io, TSettings& s)
{
    io.integer(K("UndoBuffers"), s.UndoRedoSize);
    if (io.reading())
        s.UndoRedoSize = Clamp(s.UndoRedoSize, 1, 100);
    io.color(K("BackgroundColor"), s.Back);
    io.string(K("TextEditor"), s.EditorProg);
    io.string(K("ZodCommand"), s.Zod_Cmd);
    // The fixed default matters when settings are loaded into an object already in use: a missing
    // key resets the field to false instead of keeping the current value.
    io.boolean(K("ULMFMAvail"), s.ULMFMAvail, false);
    io.string(K("KelsmorCommand"), s.Kelsmor_Cmd);
    io.string(K("PlotCommand"), s.Plot_Cmd);
    io.boolean(K("runZebhidden"), s.Zebhidden);
    io.integer(K("ProcessPerCore"), s.ProcessPerCore);
    io.string(K("ZodDIR"), s.ZodDir, QString());
    io.boolean(K("ZodDirSameAsSolver"), s.ZodDirSameAsSolver, true);
    io.boolean(K("CaptureZebprintout"), s.CapturePrintout, false);
    io.boolean(K("ZodLIS2Screen"), s.Lis2Screen, false);
    io.boolean(K("captureZeboutput"), s.CaptureOutput, false);
    io.boolean(K("progressZod"), s.ProgressZod, false);
    io.boolean(K("envVarZod"), s.EnvVarZod, false);
    io.boolean(K("delTempDumFile"), s.DelTempDumFile, true);
    // Written only while set, so that a file without one stays as it was.
    if (io.reading())
        s.MasterPassword = io.in()->ReadString(io.section(), K("MasterPassword"), QString());
    else if (!s.MasterPassword.isEmpty())
        io.out()->WriteString(io.section(), K("MasterPassword"), s.MasterPassword);
}

void Directories(SectionIO& io, TSettings& s)
{
    // Missing keys keep the folders set by the constructor. A key that is present but empty makes
    // the folder empty, which UseSupportFolders() allows for by leaving such folders out.
    io.string(K("Projects"), s.ProFileDir);
    io.string(K("Zod"), s.ZodFileDir);
    io.string(K("Web"), s.WebFileDir);
    io.string(K("UserSpecified"), s.UspFileDir);
    io.string(K("Help"), s.HlpFileDir);
    io.string(K("Models"), s.ModFileDir);
    io.string(K("LineCables"), s.LccFileDir);
    io.string(K("Bctran"), s.BctFileDir);
    io.string(K("Plugins"), s.PluginsDir);
    io.string(K("Groups"), s.GrpFileDir);
    io.boolean(K("ResInPrj"), s.ResInPrj);
    io.string(K("ForeignLibraryFolder"), s.ForeignLibraryFolder);
}

void ViewOptionsSection(SectionIO& io, TSettings& s)
{
    io.boolean(K("NodeNames"), s.NameOn);
    // The key text is part of the file format; spelled differently here, it would no longer find
    // values already saved.
    io.boolean(K("Lables"), s.LabelOn);
    io.boolean(K("Components"), s.CompOn);
    io.boolean(K("Texts"), s.TextOn);
    io.boolean(K("Pictures"), s.PictOn);
    io.boolean(K("Connections"), s.ConnOn);
    io.boolean(K("Probes"), s.ProbeOn);
    io.boolean(K("Shapes"), s.ShapeOn);
    io.boolean(K("Grid"), s.GridOn);
    io.boolean(K("DragInfo"), s.DragInfo);
    io.boolean(K("NoDataWarning"), s.NoData_Warning);
    io.boolean(K("BranchOutOn"), s.BranchOutOn);
    io.boolean(K("CircuitLocked"), s.CircuitLocked);
    io.integer(K("ZoomSize"), s.ZoomSize);
    io.integer(K("NodeSize"), s.NodeSize);
    io.integer(K("WorldSize"), s.WorldScale);
    io.font(K("CircuitFont"), s.CircuitFont);
    for (int n = 0; n < int(s.PSColors.size()); ++n) {
        // Keys count from 1 while the array counts from 0: PSColors[0] is stored as Vmin1, Vmax1
        // and Color1.
        const QString k = QString::number(n + 1);
        io.single(QStringLiteral("Vmin") + k, s.PSColors[size_t(n)].Vmin);
        io.single(QStringLiteral("Vmax") + k, s.PSColors[size_t(n)].Vmax);
        io.color(QStringLiteral("Color") + k, s.PSColors[size_t(n)].Color);
    }
}

void BatchJobs(SectionIO& io, TSettings& s)
{
    // The count is rebuilt below from the slots that have a name, so it must start from zero or a
    // second load would add to the first.
    if (io.reading())
        s.BatchJobCount = 0;
    for (int n = 1; n <= kBatchJobSlots; ++n) {
        TBatchJob& job = s.BatchJobs[size_t(n - 1)];
        const QString prefix = QStringLiteral("BatchJob%1.").arg(n);
        // Unused slots are written as empty values rather than skipped. With a BatchJobCount of 2,
        // slot 3 and up are blanked, so a job removed since the last save does not return from the
        // old file.
        if (!io.reading() && n > s.BatchJobCount) {
            for (const char* k : {"Name", "Filename", "Parameter"})
                io.writeOnly(prefix + QLatin1String(k), QString());
            continue;
        }
        // The empty fixed default clears a slot that the file does not mention, so no job from
        // before the load remains in it.
        io.string(prefix + K("Name"), job.Name, QString());
        io.string(prefix + K("Filename"), job.FileName, QString());
        io.integer<uint8_t>(prefix + K("Parameter"), job.Option, 0);
        if (io.reading() && !job.Name.isEmpty())
            ++s.BatchJobCount;
    }
}

void DefaultVariables(SectionIO& io, TVariables& vars)
{
    if (!io.reading()) {
        io.writeOnly(K("Var.Simulations"), QString::number(vars.NumSim()));
        io.writeOnly(K("Var.Count"), QString::number(vars.Count()));
        // Variables are numbered from 1. When the list has become shorter, higher numbered keys
        // may stay in the file, but Var.Count keeps the reader from reaching them.
        for (int i = 1; i <= vars.Count(); ++i) {
            io.writeOnly(QStringLiteral("Var%1.Name").arg(i), vars.GetName(i));
            io.writeOnly(QStringLiteral("Var%1.Value").arg(i), vars.GetExpression(i));
        }
        return;
    }
    // The current number is fetched before Clear() and set again after it, so it survives whatever
    // Clear() does to it when the file has no such key.
    int numSim = vars.NumSim();
    io.integer(K("Var.Simulations"), numSim);
    vars.Clear();
    vars.SetNumSim(numSim);
    int count = 0;
    // Without a count no variables are read, even if Var1.Name exists; a negative count also
    // leaves the loop unentered.
    io.integer(K("Var.Count"), count, 0);
    for (int i = 1; i <= count; ++i) {
        QString name;
        io.string(QStringLiteral("Var%1.Name").arg(i), name, QString());
        // A gap in the numbering is skipped, and the next save numbers the remaining variables
        // without it.
        if (name.isEmpty())
            continue;
        QString value;
        io.string(QStringLiteral("Var%1.Value").arg(i), value, QString());
        // Names are put into upper case here, whatever the file holds; the value text is passed on
        // as read.
        vars.AddVariable(name.toUpper(), value, true);
    }
}

void SimulationSettings(SectionIO& io, TSettings& s)
{
    // The reals and integers here have no fixed default, so a missing key leaves what
    // MakeDefaultHeader() put into the header when the object was built.
    TProjectHeader& h = s.DefaultHeader;
    io.real(K("DeltaT"), h.DeltaT);
    io.real(K("Tmax"), h.Tmax);
    io.real(K("Xopt"), h.Xopt);
    io.real(K("Copt"), h.Copt);
    io.real(K("Epsiln"), h.Epsiln);
    io.real(K("SysFreq"), h.SysFreq);
    io.boolean(K("PowFreqOn"), h.PowFreqOn);
    io.boolean(K("IntegerDT"), h.IntegerDT);
    io.integer(K("IOut"), h.IOut);
    io.integer(K("IPlot"), h.IPlot);
    io.integer(K("IDouble"), h.IDouble);
    io.integer(K("KssOut"), h.KssOut);
    io.integer(K("MaxOut"), h.MaxOut);
    io.integer(K("IPun"), h.IPun);
    io.integer(K("MemSave"), h.MemSave);
    io.integer(K("ICat"), h.ICat);
    io.integer(K("OutputCode"), h.OutputCode);
    io.boolean(K("CompileSkip1"), h.CompileSkip1);
    io.boolean(K("CompileSkip2"), h.CompileSkip2);
    io.boolean(K("AutoError"), h.AutoError);
    io.integer(K("AutoErrorCode"), h.AutoErrorCode);
    io.integer(K("Nenerg"), h.Nenerg);
    io.integer(K("ISW"), h.ISW);
    io.integer(K("ITEST"), h.ITEST);
    io.integer(K("IDIST"), h.IDIST);
    io.integer(K("IMAX"), h.IMAX);
    io.integer(K("IDICE"), h.IDICE);
    io.integer(K("KSTOUT"), h.KSTOUT);
    io.integer(K("NSEED"), h.NSEED);
    io.integer(K("INITUM"), h.INITUM);
    io.integer(K("INPU"), h.INPU);
    io.integer(K("ICOMP"), h.ICOMP);
    // Unlike the flags next to it, this one falls back to false and not to the value in the
    // header.
    io.boolean(K("LFCLF"), h.CLF, false);
    io.boolean(K("NNNOUT"), h.NNNOUT);
    io.boolean(K("NPRINT"), h.NPRINT);
    io.integer(K("NITERA"), h.NITERA);
    io.integer(K("NFLOUT"), h.NFLOUT);
    io.real(K("RALCHK"), h.RALCHK);
    io.real(K("CFITEV"), h.CFITEV);
    io.real(K("CFITEA"), h.CFITEA);
    io.real(K("VSCALE"), h.VSCALE);
    io.real(K("KTAPER"), h.KTAPER);
    io.boolean(K("HighResolution"), h.HighResolution);
    io.boolean(K("SortByCard"), h.SortByCard);
    io.boolean(K("SortByGroup"), h.SortByGroup);
    io.boolean(K("SortByXpos"), h.SortByXpos);
    io.boolean(K("AutoPath"), h.AutoPath);
    io.boolean(K("DelResExit"), s.DelResExit);
    io.boolean(K("DelTempZod"), s.DelTempZod);
    io.string(K("LCCPrefix"), s.LCCPrefix, QString());
    io.string(K("USPPrefix"), s.USPPrefix, QString());
    // Both calls use the same io, so batch jobs and variables share the section [Zod Settings]
    // with the keys above. Their key names must not clash with these.
    BatchJobs(io, s);
    DefaultVariables(io, s.Variables);
}

void BarStates(SectionIO& io, TSettings& s)
{
    // The save flags of [Rorazod] decide which bars are kept, so that
    // section is read first.
    if (!io.reading()) {
        // Erasing first removes the entry of a bar whose save flag has been turned off.
        // WriteString() then makes the section anew at the end of the list; with all three flags
        // off it is gone from the file.
        io.out()->EraseSection(io.section());
        if (s.SaveToolbar)
            io.boolean(K("Toolbar"), s.ToolbarVisible);
        if (s.SaveSidebar)
            io.boolean(K("Sidebar"), s.SidebarVisible);
        if (s.SaveStatusBar)
            io.boolean(K("StatusBar"), s.StatusBarVisible);
        return;
    }
    // Reading fills the fields ending in On, while writing takes those ending in Visible. Loading
    // therefore does not itself change the Visible fields.
    if (s.SaveToolbar)
        io.boolean(K("Toolbar"), s.ToolbarOn);
    if (s.SaveSidebar)
        io.boolean(K("Sidebar"), s.SidebarOn);
    if (s.SaveStatusBar)
        io.boolean(K("StatusBar"), s.StatusBarOn);
}

void RecentFiles(SectionIO& io, TSettings& s)
{
    if (io.reading())
        s.RecentFiles.clear();
    // Filled slots move together: with names in Reload0 and Reload2 only, the list has two
    // entries, and the next save writes them to Reload0 and Reload1.
    QStringList read;
    for (int i = 0; i < kRecentFileSlots; ++i) {
        const QString key = QStringLiteral("Reload%1").arg(i);
        if (io.reading()) {
            QString name;
            io.string(key, name, QString());
            // Names keep their letter case: on a file system that tells
            // case apart, a lower-cased name is another file.
            if (!name.isEmpty())
                read << name;
        } else {
            // Slots past the end of the list are written empty, so a shorter list clears the older
            // names in the file. Entries beyond kRecentFileSlots are not saved.
            io.writeOnly(key, i < s.RecentFiles.size() ? s.RecentFiles[i] : QString());
        }
    }
    if (io.reading())
        s.RecentFiles = read;
}

void EnvVars(SectionIO& io, TSettings& s)
{
    if (io.reading()) {
        // The lines arrive as "key=value" with the value untrimmed, which is the form the writing
        // half below takes apart again.
        s.EnvVarList = io.in()->ReadSectionValues(io.section());
        return;
    }
    // Written afresh: a variable removed from the list must not come back.
    io.out()->EraseSection(io.section());
    for (const QString& line : s.EnvVarList) {
        // The split is at the first "=", so "OPTS=a=b" gives the key OPTS and the value a=b. A
        // line without "=" is stored with an empty value and comes back as "NAME=". If a name
        // occurs twice, the later value replaces the earlier one.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = (eq >= 0 ? line.left(eq) : line).trimmed();
        if (!key.isEmpty())
            io.writeOnly(key, eq >= 0 ? line.mid(eq + 1) : QString());
    }
}

void SolverSettingsSection(SectionIO& io, TSettings& s)
{
    TSolverHeader& h = s.SolverSettings;
    io.boolean(K("Interpolate"), h.Interpolate);
    io.boolean(K("ScatterRemoval"), h.ScatterRemoval);
    io.boolean(K("IterateTACS"), h.IterateTACS);
    io.boolean(K("ShowDebugWindow"), h.ShowDebugWindow);
    io.boolean(K("PrintSwitchTimes"), h.PrintSwitchTimes);
    io.boolean(K("PrintNonlinTimes"), h.PrintNonlinTimes);
    io.boolean(K("PrintInterpolTimes"), h.PrintInterpolTimes);
    io.real(K("InterpolTol"), h.InterpolTol);
    io.real(K("SwitchRes"), h.SwitchRes);
    io.real(K("PrintSystemAt"), h.PrintSystemAt);
    io.string(K("FilenameSuffix"), h.FilenameSuffix);
}

using SectionFn = void (*)(SectionIO&, TSettings&);
// One row ties the text between the brackets to the function for that section. A new section needs
// a row here to be both loaded and saved.
struct SectionEntry {
    const char* name;
    SectionFn fn;
};
// The order matters for [Objects], which depends on the flags of [Rorazod].
constexpr SectionEntry kSections[] = {
    {"Rorazod", GeneralSettings},        {"Preferences", Preferences}, {"Directories", Directories},
    {"View Options", ViewOptionsSection}, {"Zod Settings", SimulationSettings}, {"Objects", BarStates},
    {"Reload", RecentFiles},             {"EnvVar", EnvVars},          {"Solver", SolverSettingsSection},
};

QString WithSlash(const QString& folder)
{
    // An empty folder would become "/", the root, so callers whose path can be empty test for that
    // first.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// What is set here is the default for each key the file lacks, so it must be complete before
// LoadFrom() runs. progDir has to end in a slash, because the folder names are appended to it
// directly.
TSettings::TSettings(UiServices& ui, const QString& progDir)
    : ProgDir(progDir), DefaultHeader(MakeDefaultHeader(QDateTime::currentDateTime())), Variables(ui)
{
#ifdef Q_OS_WIN
    Zod_Cmd = ProgDir + QStringLiteral("runZod.bat");
    Plot_Cmd = ProgDir + QStringLiteral("Plot.bat");
    Kelsmor_Cmd = QStringLiteral("C:\\zod\\Util\\kelsmor.exe");
#else
    // The engine and its fitter are the user's to install and name; the
    // plot program is Murvain, shipped beside this program.
    Plot_Cmd = ProgDir + QStringLiteral("murvain");
#endif
    ProFileDir = ProgDir + QStringLiteral("Projects/");
    ZodFileDir = ProgDir + QStringLiteral("Zod/");
    WebFileDir = ProgDir + QStringLiteral("Web/");
    UspFileDir = ProgDir + QStringLiteral("Usp/");
    HlpFileDir = ProgDir + QStringLiteral("Hlp/");
    ModFileDir = ProgDir + QStringLiteral("Mod/");
    LccFileDir = ProgDir + QStringLiteral("LCC/");
    BctFileDir = ProgDir + QStringLiteral("Bct/");
    PluginsDir = ProgDir + QStringLiteral("Plugins/");
    GrpFileDir = ProgDir + QStringLiteral("Grp/");
    // This folder lies under the user's settings folder, unlike those above, which lie under the
    // program's folder.
    ForeignLibraryFolder = WithSlash(SettingsFolder()) + QStringLiteral("foreign/");
    SetDefaultVoltageBands(PSColors);
    Variables.SetNumSim(1);
}

bool TSettings::LoadFrom(const TRorazodINI& ini)
{
    for (const SectionEntry& e : kSections) {
        // Passing only the input selects reading; SaveTo() passes only the output.
        SectionIO io(&ini, nullptr, e.name);
        e.fn(io, *this);
    }
    return true;
}

// Not const, because the section functions are shared with loading and take a TSettings they may
// change.
void TSettings::SaveTo(TRorazodINI& ini)
{
    for (const SectionEntry& e : kSections) {
        SectionIO io(nullptr, &ini, e.name);
        e.fn(io, *this);
    }
}

// ---------------------------------------------------------------- location

QString SettingsFolder()
{
    // APPDATA is tried first on every platform, then XDG_CONFIG_HOME, then .config in the home
    // folder. With neither variable set and the home folder /home/u, the result is
    // /home/u/.config/rorazod, without a slash at the end.
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return WithSlash(appData) + QStringLiteral("rorazod");
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = WithSlash(QDir::homePath()) + QStringLiteral(".config");
    return WithSlash(config) + QStringLiteral("rorazod");
}

QString SettingsFileForReading(const QString& progDir)
{
    // The user's own file wins over one beside the program. Since SettingsFileForWriting() names
    // only the user's file, the one beside the program counts until the first successful save.
    const QString own = WithSlash(SettingsFolder()) + kIniName;
    if (QFileInfo(own).isFile())
        return own;
    if (!progDir.isEmpty()) {
        const QString beside = WithSlash(progDir) + kIniName;
        if (QFileInfo(beside).isFile())
            return beside;
    }
    return QString();
}

QString SettingsFileForWriting()
{
    const QString folder = SettingsFolder();
    // Creates missing parent folders too. If that fails, the trouble shows when the file is
    // written.
    QDir().mkpath(folder);
    return WithSlash(folder) + kIniName;
}

bool LoadAllSettings(TSettings& s, QString* problem)
{
    const QString path = SettingsFileForReading(s.ProgDir);
    // No file at all returns false with problem untouched, while an unreadable file returns false
    // with the reason filled in. This lets the caller tell a first start from an error; s is
    // unchanged in both cases.
    if (path.isEmpty())
        return false;
    TRorazodINI ini;
    QString error;
    if (!ini.Load(path, &error)) {
        if (problem)
            *problem = error;
        return false;
    }
    return s.LoadFrom(ini);
}

bool SaveAllSettings(TSettings& s, UiServices& ui)
{
    const QString path = SettingsFileForWriting();
    // Keys and sections of other programs and versions are kept.
    TRorazodINI ini;
    // On a first save there is no file yet, so Load() leaves ini empty and the result is ignored
    // on purpose: the file then holds just the sections written by SaveTo().
    ini.Load(path);
    s.SaveTo(ini);
    try {
        ini.Save(path);
    } catch (const std::exception&) {
        // Save() reports failure by throwing; it is turned into a message and a false result here,
        // so callers need no handler for it.
        ShowError(ui, QStringLiteral("Error while writing to ") + path);
        return false;
    }
    return true;
}

QString ReadStyleName()
{
    // Reads this one value without building a TSettings. The empty folder name limits the search
    // to the user's own file. No readable file gives an empty string, whereas a file without the
    // key gives the default name.
    const QString path = SettingsFileForReading(QString());
    TRorazodINI ini;
    if (path.isEmpty() || !ini.Load(path))
        return QString();
    return ini.ReadString(QStringLiteral("Rorazod"), QStringLiteral("StyleName"), QStringLiteral("Iceberg Classico"));
}

void UseSupportFolders(const TSettings& s)
{
    TComponentLibrary& library = ComponentLibrary();
    QStringList folders;
    // The order is the order handed to the library, UspFileDir before ModFileDir. If both name the
    // same folder, it is passed once.
    for (const QString& f : {s.UspFileDir, s.ModFileDir})
        if (!f.isEmpty() && !folders.contains(f))
            folders << f;
    // An empty ProgDir must not wipe the folder the library already has, so that one is passed
    // back in.
    library.SetSearchFolders(s.ProgDir.isEmpty() ? library.ProgDir() : s.ProgDir, folders);
}

TSettings& ProgramSettings()
{
    // quiet is declared before settings because the constructor takes a reference to it; statics
    // are destroyed in reverse order, so it also outlives settings.
    static ScriptedUiServices quiet;
    // Built once, on the first call. If no QCoreApplication exists by then, the program folder is
    // empty and the default paths are relative, such as "Projects/".
    static TSettings settings(quiet, QCoreApplication::instance()
                                         ? WithSlash(QCoreApplication::applicationDirPath())
                                         : QString());
    return settings;
}

// ---------------------------------------------------------------- value forms

QString BoolToOnOff(bool b)
{
    return b ? QStringLiteral("On") : QStringLiteral("Off");
}

bool IniTextToBool(const QString& text, bool def)
{
    // Blanks and letter case do not matter: " yes " counts as true. Text outside the two word
    // lists, including an empty one, gives def.
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("ON") || t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("OFF") || t == QLatin1String("FALSE") || t == QLatin1String("NO") ||
        t == QLatin1String("0"))
        return false;
    return def;
}

QString IniRealText(double v, bool single)
{
    // Infinities and NaN have no form in the file and are written as zero. Minus zero compares
    // equal to 0 and loses its sign here.
    if (!std::isfinite(v) || v == 0)
        return QStringLiteral(" 0.0E+0000");
    char buf[48];
    for (int digits = 2;; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*E", digits - 1, v);
        const double back = std::strtod(buf, nullptr);
        // 17 significant digits are enough to reproduce a double, so the loop ends there at the
        // latest. In single mode the comparison is made as float: 0.1 held in single precision
        // stops at "1.0E-01" instead of needing all 17 digits.
        if (digits >= 17 || (single ? float(back) == float(v) : back == v))
            break;
    }
    const QString e = QString::fromLatin1(buf);
    const qsizetype ePos = e.indexOf(QLatin1Char('E'));
    QString mantissa = e.left(ePos);
    const int exponent = e.mid(ePos + 1).toInt();
    if (!mantissa.startsWith(QLatin1Char('-')))
        mantissa.prepend(QLatin1Char(' '));
    return mantissa + QLatin1Char('E') + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1").arg(std::abs(exponent), 4, 10, QLatin1Char('0'));
}

bool IniTextToReal(const QString& text, double& v)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double x = t.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        return false;
    v = x;
    return true;
}

// Accepts decimal numbers and hexadecimal ones after "$" or "0x", with the sign in front of the
// prefix: "$1F" is 31 and "-$10" is -16.
bool IniTextToInt(const QString& text, int64_t& v)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // One sign has been taken off already, and toLongLong() would accept another, so "--5" and
    // "$-5" are refused here.
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return false;
    bool ok = false;
    const qint64 x = t.toLongLong(&ok, base);
    // The platform's integer is 32 bits wide.
    if (!ok || x > 0xFFFFFFFFLL)
        return false;
    v = negative ? -x : x;
    // Decimal text must fit a signed 32-bit integer, while hexadecimal may use all 32 bits:
    // "$FFFFFFFF" passes but "4294967295" does not. v has been set by this point, so callers may
    // use it only when the result is true.
    if (base == 10 && (v < INT32_MIN || v > INT32_MAX))
        return false;
    return true;
}

QString IniColorText(uint32_t color)
{
    for (const ColorName& c : kColorNames)
        if (c.value == color)
            return QLatin1String(c.name);
    // A colour without a name is written as eight upper-case digits, so 0x12ab34 becomes
    // "$0012AB34".
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

bool IniTextToColor(const QString& text, uint32_t& color)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.startsWith(QLatin1Char('#')))
        t[0] = QLatin1Char('$');
    if (t[0].isDigit())
        t.prepend(QLatin1Char('$'));
    if (!t.startsWith(QLatin1Char('$'))) {
        QString name = t;
        // Names are accepted with or without the prefix, so "clRed" and "red" give the same
        // colour. They are tried before the text is taken as a number.
        if (name.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
            name.remove(0, 2);
        for (const ColorName& c : kColorNames)
            if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
                color = c.value;
                return true;
            }
        // Not a name: a hexadecimal number written without its "$".
        t.prepend(QLatin1Char('$'));
    }
    bool ok = false;
    // The first character is the "$" by now and is skipped. "FF8000", which matches no name, is
    // read here as 0xFF8000; text that is no hexadecimal number or needs more than 32 bits leaves
    // color untouched.
    const qulonglong x = t.mid(1).toULongLong(&ok, 16);
    if (!ok || x > 0xFFFFFFFFull)
        return false;
    color = uint32_t(x);
    return true;
}

} // namespace rz
