// The settings file: value forms, every section through a golden file, the
// edge cases of reading, where the file is found, and what survives a save.
#include "services/ScriptedUiServices.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace rorazod_ini_test {

using namespace rz;
using namespace testsupport;

namespace {

// Ends with a slash because expected paths are built by plain concatenation, as in kProgDir +
// "murvain".
const QString kProgDir = QStringLiteral("/opt/rorazod/");

// Lies under sourceDir(), so an update run overwrites the very file that later runs compare
// against.
QString golden()
{
    return QString::fromStdString((sourceDir() / "tests/settings/golden/Rorazod.ini").string());
}

// Settings with something other than the default in every kind of value.
void fillSample(TSettings& s)
{
    // Both the written file and the settings GoldenFile expects come from here, so changing a
    // value also means writing the golden file again.
    s.AutoSave = true;
    s.AutoSaveTime = 15;
    s.SaveToolbar = true;
    // Three different colour bytes, so a swap of their order on the way to the file or back would
    // show.
    s.Back = 0x00FF8040;
    s.EditorProg = QStringLiteral("/usr/bin/gedit");
    // Index 1 is the second band. The file counts from one, so its limits go under keys such as
    // Vmin2.
    s.PSColors[1].Color = 0x0000FF;
    // 47.5 is exact in binary even at single precision, so the tests can compare it with plain
    // equality.
    s.PSColors[1].Vmin = 47.5;
    s.CircuitFont.Style = 3;
    s.DefaultHeader.DeltaT = 1e-6;
    s.DefaultHeader.SysFreq = 16.7;
    s.DefaultHeader.Xopt = 50;
    s.DefaultHeader.KSTOUT = -1;
    s.BatchJobs[0] = {QStringLiteral("Plot"), QStringLiteral("/usr/bin/murvain"), 3};
    s.BatchJobCount = 1;
    s.Variables.AddVariable(QStringLiteral("RLOAD"), QStringLiteral("100"), true);
    // The value is an expression and is compared as text, so it has to come back as typed and not
    // as its result.
    s.Variables.AddVariable(QStringLiteral("TCLOSE"), QStringLiteral("20E-3*2"), true);
    s.RecentFiles = {QStringLiteral("/home/u/Projects/Case1.qcp"), QStringLiteral("/home/u/b.qcp")};
    s.EnvVarList = {QStringLiteral("ZODLIB=/opt/zod/lib"), QStringLiteral("TMP=/tmp")};
    s.SolverSettings.InterpolTol = 0.002;
    s.ForeignLibraryFolder = QStringLiteral("/home/u/models/foreign/");
}

// Saves into a new TRorazodINI and not over an earlier file, so the bytes hold just what SaveTo
// puts there.
QByteArray sampleFile()
{
    ScriptedUiServices ui;
    TSettings s(ui, kProgDir);
    fillSample(s);
    TRorazodINI ini;
    s.SaveTo(ini);
    return ini.ToBytes();
}

// A settings object read from `text` over the built-in defaults.
struct Loaded {
    // Must stay declared before s: members are built in declaration order, and s is constructed
    // from ui.
    ScriptedUiServices ui;
    TSettings s{ui, kProgDir};
    explicit Loaded(const QByteArray& text) { s.LoadFrom(TRorazodINI(text)); }
};

// Environment variables for the span of one test.
class EnvScope {
public:
    // An empty value removes the variable, so this class cannot set one to the empty string. Each
    // call records the state before it, even for a name already set in the same scope.
    void set(const char* name, const std::string& value)
    {
        // The pointer may go stale once setenv or unsetenv runs, so the text is copied into saved_
        // before either is called.
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    // Goes backwards so that a name set twice ends at its first recorded state. WhereTheFileIs
    // clears XDG_CONFIG_HOME and later sets it: the second record (unset) is applied first, then
    // the first record with the outer value. Forwards, the variable would be left unset.
    ~EnvScope()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // An empty optional means the variable did not exist, which differs from existing with empty
    // text.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

TEST(SettingsFile, GoldenFile)
{
    const QByteArray written = sampleFile();
    // Set to anything, even nothing, the variable makes this run write the golden file and then
    // compare with what it just wrote. The inner f is closed at the end of the block, so the bytes
    // are on file before the second one opens it.
    if (std::getenv("RZ_UPDATE_GOLDEN")) {
        QFile f(golden());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(written);
    }
    QFile f(golden());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(QString::fromUtf8(written).toStdString(), QString::fromUtf8(f.readAll()).toStdString());

    // And it reads back to the same settings.
    Loaded back(written);
    ScriptedUiServices ui;
    TSettings want(ui, kProgDir);
    fillSample(want);
    want.DefaultHeader.TimeStamp = back.s.DefaultHeader.TimeStamp;  // not stored
    EXPECT_EQ(back.s.DefaultHeader, want.DefaultHeader);
    EXPECT_EQ(back.s.SolverSettings, want.SolverSettings);
    EXPECT_EQ(back.s.BatchJobs, want.BatchJobs);
    EXPECT_EQ(back.s.BatchJobCount, 1);
    EXPECT_EQ(back.s.RecentFiles, want.RecentFiles);
    EXPECT_EQ(back.s.EnvVarList, want.EnvVarList);
    EXPECT_EQ(back.s.CircuitFont, want.CircuitFont);
    EXPECT_EQ(back.s.Back, want.Back);
    EXPECT_EQ(back.s.PSColors[1].Vmin, 47.5);
    EXPECT_EQ(back.s.PSColors[1].Color, 0x0000FFu);
    EXPECT_EQ(back.s.Variables.GetText(), want.Variables.GetText());
    EXPECT_EQ(back.s.AutoSaveTime, 15);
    EXPECT_EQ(back.s.ForeignLibraryFolder, want.ForeignLibraryFolder);
}

// The written form is a sign column (a space when not negative), one digit, a point, at least one
// decimal, and an exponent with its sign and four digits: 47.5 gives " 4.75E+0001".
TEST(SettingsFile, RealTexts)
{
    const struct {
        double v;
        bool single;
        const char* text;
    } cases[] = {
        {1e-6, false, " 1.0E-0006"},  {47.5, true, " 4.75E+0001"}, {16.7, false, " 1.67E+0001"},
        {0, false, " 0.0E+0000"},     {-0.001, false, "-1.0E-0003"}, {50, false, " 5.0E+0001"},
        {1500, true, " 1.5E+0003"},   {1.0 / 3, false, " 3.333333333333333E-0001"},
        {0.1f, true, " 1.0E-0001"},
    };
    for (const auto& c : cases) {
        // A single is written with only the digits a float needs. 0.1f widened to double is about
        // 0.100000001490116, yet its text is " 1.0E-0001".
        const QString t = IniRealText(c.single ? double(float(c.v)) : c.v, c.single);
        EXPECT_EQ(t.toStdString(), c.text) << c.v;
        double back = 0;
        ASSERT_TRUE(IniTextToReal(t, back));
        // A single has to be narrowed before comparing: " 1.0E-0001" reads back as the double 0.1,
        // which is not the widened 0.1f but becomes 0.1f again as a float.
        if (c.single)
            EXPECT_EQ(float(back), float(c.v));
        else
            EXPECT_EQ(back, c.v);
    }
    // The reader takes any number of digits, and the old two-digit files.
    double x = 0;
    EXPECT_TRUE(IniTextToReal(QStringLiteral(" 4.8E+0001"), x));
    EXPECT_EQ(x, 48);
    // No text, a decimal comma and an infinity are refused through the return value. The decimal
    // sign is a point whatever the user's locale.
    EXPECT_FALSE(IniTextToReal(QStringLiteral(""), x));
    EXPECT_FALSE(IniTextToReal(QStringLiteral("1,5"), x));
    EXPECT_FALSE(IniTextToReal(QStringLiteral("inf"), x));
}

TEST(SettingsFile, EdgeCasesOfReading)
{
    struct Case {
        const char* text;
        std::function<void(const TSettings&)> check;
    };
    // Numbers out of range are moved to a limit, while text that is no number leaves the default:
    // an interval of 0 gives 1, 61 gives 60 and x gives 5. Minus one lands on the upper limit, 60,
    // not the lower. Colour digits are hexadecimal even without a mark, so 255 is 0x255, and an
    // unknown colour name gives clWindow.
    const Case cases[] = {
        {"[Rorazod]\nAutoSaveInterval=0\n", [](const TSettings& s) { EXPECT_EQ(s.AutoSaveTime, 1); }},
        {"[Rorazod]\nAutoSaveInterval=61\n", [](const TSettings& s) { EXPECT_EQ(s.AutoSaveTime, 60); }},
        {"[Rorazod]\nAutoSaveInterval=-1\n", [](const TSettings& s) { EXPECT_EQ(s.AutoSaveTime, 60); }},
        {"[Rorazod]\nAutoSaveInterval=x\n", [](const TSettings& s) { EXPECT_EQ(s.AutoSaveTime, 5); }},
        {"[Preferences]\nUndoBuffers=0\n", [](const TSettings& s) { EXPECT_EQ(s.UndoRedoSize, 1); }},
        {"[Preferences]\nUndoBuffers=250\n", [](const TSettings& s) { EXPECT_EQ(s.UndoRedoSize, 100); }},
        {"[Preferences]\nBackgroundColor=FF0000\n", [](const TSettings& s) { EXPECT_EQ(s.Back, 0xFF0000u); }},
        {"[Preferences]\nBackgroundColor=#FF0000\n", [](const TSettings& s) { EXPECT_EQ(s.Back, 0xFF0000u); }},
        {"[Preferences]\nBackgroundColor=Red\n", [](const TSettings& s) { EXPECT_EQ(s.Back, 0x0000FFu); }},
        {"[Preferences]\nBackgroundColor=255\n", [](const TSettings& s) { EXPECT_EQ(s.Back, 0x255u); }},
        {"[Preferences]\nBackgroundColor=ERROR\n", [](const TSettings& s) { EXPECT_EQ(s.Back, clWindow); }},
        {"[Preferences]\nBackgroundColor=Puce\n", [](const TSettings& s) { EXPECT_EQ(s.Back, clWindow); }},
        {"[Rorazod]\nAutoSave=yes\n", [](const TSettings& s) { EXPECT_TRUE(s.AutoSave); }},
        {"[Rorazod]\nAutoSave=maybe\n", [](const TSettings& s) { EXPECT_FALSE(s.AutoSave); }},
        {"[rorazod]\nsaveonexit=TRUE\n", [](const TSettings& s) { EXPECT_TRUE(s.SaveOnExit); }},
        {"[Reload]\nReload0=\nReload1=/Home/U/Case.QCP\n",
         [](const TSettings& s) { EXPECT_EQ(s.RecentFiles, QStringList{QStringLiteral("/Home/U/Case.QCP")}); }},
        {"[Zod Settings]\nVar.Count=3\nVar1.Name=a\nVar1.Value=1\nVar2.Name=\nVar2.Value=2\nVar3.Name=c\nVar3.Value=3\n",
         [](const TSettings& s) {
             // Var2 has an empty name and is passed over without ending the list, so two of the
             // three announced variables remain. Names come back in capitals.
             EXPECT_EQ(s.Variables.Count(), 2);
             EXPECT_EQ(s.Variables.GetText().toStdString(), "A=1\r\nC=3\r\n");
         }},
        {"[Rorazod]\nSaveToolbarState=Off\n[Objects]\nToolbar=Off\n", [](const TSettings& s) { EXPECT_TRUE(s.ToolbarOn); }},
        {"[Rorazod]\nSaveToolbarState=On\n[Objects]\nToolbar=Off\n", [](const TSettings& s) { EXPECT_FALSE(s.ToolbarOn); }},
        {"[Zod Settings]\nIOut=70000\nKSTOUT=$FFFF\n",
         [](const TSettings& s) {
             // Kept to 16 bits: 70000 - 65536 = 4464.
             EXPECT_EQ(s.DefaultHeader.IOut, uint16_t(70000 - 65536));
             // A leading $ marks hexadecimal, and $FFFF taken as a signed 16-bit number is -1.
             EXPECT_EQ(s.DefaultHeader.KSTOUT, -1);
         }},
        {"[Zod Settings]\nBatchJob2.Name=Two\nBatchJob2.Filename=/bin/two\nBatchJob2.Parameter=4\n",
         [](const TSettings& s) {
             // The job stays in the slot its number names, index 1, while the count tells how many
             // are filled. Code walking the jobs cannot take the count as the last index.
             EXPECT_EQ(s.BatchJobCount, 1);
             EXPECT_EQ(s.BatchJobs[1].Option, 4);
         }},
        {"[EnvVar]\nA=1\nB = two words \n",
         [](const TSettings& s) {
             // The space before the equals sign is dropped, but those after it belong to the
             // value, the trailing one included.
             EXPECT_EQ(s.EnvVarList, (QStringList{QStringLiteral("A=1"), QStringLiteral("B= two words ")}));
         }},
        {"[View Options]\nVmin2=47.5\nLables=Off\n",
         [](const TSettings& s) {
             // The file's key is spelled Lables, and this case holds the reader to that spelling.
             EXPECT_EQ(s.PSColors[1].Vmin, 47.5);
             EXPECT_FALSE(s.LabelOn);
         }},
        // A lone CR ends a line as well.
        {"[Rorazod]\rStyleName=Mac\rAutoSave=On\r", [](const TSettings& s) {
             EXPECT_EQ(s.StyleName, QStringLiteral("Mac"));
             EXPECT_TRUE(s.AutoSave);
         }},
        // The programs a file names are kept; this platform's defaults
        // (no engine, no fitter, Murvain beside the program) fill the rest.
        {"[Preferences]\nZodCommand=/opt/zod/runzod\n",
         [](const TSettings& s) {
             EXPECT_EQ(s.Zod_Cmd, QStringLiteral("/opt/zod/runzod"));
             // Naming one program leaves the others at their defaults.
             EXPECT_EQ(s.Plot_Cmd, kProgDir + QStringLiteral("murvain"));
             EXPECT_TRUE(s.Kelsmor_Cmd.isEmpty());
         }},
        {"[Preferences]\nPlotCommand=/usr/bin/plotter\nKelsmorCommand=/opt/zod/kelsmor\n",
         [](const TSettings& s) {
             EXPECT_TRUE(s.Zod_Cmd.isEmpty());
             EXPECT_EQ(s.Plot_Cmd, QStringLiteral("/usr/bin/plotter"));
             EXPECT_EQ(s.Kelsmor_Cmd, QStringLiteral("/opt/zod/kelsmor"));
         }},
        // Beyond single precision: the band keeps its limit.
        {"[View Options]\nVmax2=1e39\n", [](const TSettings& s) { EXPECT_EQ(s.PSColors[1].Vmax, 150); }},
        // Not UTF-8: the older files' code page.
        {"[Rorazod]\nStyleName=Caf\xe9\n",
         [](const TSettings& s) { EXPECT_EQ(s.StyleName, QString::fromUtf8("Caf\xc3\xa9")); }},
    };
    for (const Case& c : cases) {
        // The checks run inside lambdas, so the trace shows which text a failure belongs to.
        SCOPED_TRACE(c.text);
        // New settings for each case, so no value carries over from the one before.
        Loaded l{QByteArray(c.text)};
        c.check(l.s);
    }
}

TEST(SettingsFile, SaveKeepsForeignKeysAndDropsWhatTheWriterOwns)
{
    // One of each kind: a comment, an unknown key in a known section, a key written only under a
    // condition, a section replaced as a whole, and a section of another program.
    const QByteArray before =
        "; a comment\r\n[Rorazod]\r\nAutoSave=On\r\nTheirKey=kept\r\n[Objects]\r\nToolbar=On\r\n"
        "[EnvVar]\r\nGONE=1\r\n[Other Program]\r\nx=1\r\n";
    Loaded l(before);
    // With this off, the save must remove the Toolbar key already in the file, not just leave it
    // unwritten.
    l.s.SaveToolbar = false;
    l.s.EnvVarList = {QStringLiteral("NEW=2")};
    // SaveTo changes the ini it is given, so unknown keys survive only if that ini was first
    // filled from the old file.
    TRorazodINI ini(before);
    l.s.SaveTo(ini);
    // Parsed again from the bytes, so the checks see what a file would hold and not the state in
    // memory.
    TRorazodINI after(ini.ToBytes());
    EXPECT_EQ(after.ReadString(QStringLiteral("Rorazod"), QStringLiteral("TheirKey"), {}), QStringLiteral("kept"));
    EXPECT_EQ(after.ReadString(QStringLiteral("Other Program"), QStringLiteral("x"), {}), QStringLiteral("1"));
    EXPECT_FALSE(after.ValueExists(QStringLiteral("Objects"), QStringLiteral("Toolbar")));
    EXPECT_FALSE(after.ValueExists(QStringLiteral("EnvVar"), QStringLiteral("GONE")));
    EXPECT_EQ(after.ReadSectionValues(QStringLiteral("EnvVar")), QStringList{QStringLiteral("NEW=2")});
    EXPECT_TRUE(ini.ToBytes().startsWith("; a comment\r\n"));
}

// Checks the format against an independent reader: each key the script prints must have the same
// value in TRorazodINI.
TEST(SettingsFile, PythonConfigparserReadsTheSameKeys)
{
    TempDir dir;
    writeFile(dir / "Rorazod.ini", sampleFile().toStdString());
    std::string out;
    ASSERT_EQ(runCommand({python(), (sourceDir() / "tests/settings/check_ini.py").string(),
                          (dir / "Rorazod.ini").string()},
                         &out, false),
              0)
        << out;
    const TRorazodINI ini(sampleFile());
    int keys = 0;
    for (const QString& line : QString::fromStdString(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Section, key and value. Empty parts are kept here, so a key with an empty value still
        // makes three fields.
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        // The fallback differs from empty text, so an absent key cannot pass for one with an empty
        // value.
        EXPECT_EQ(ini.ReadString(f[0], f[1], QStringLiteral("<missing>")).toStdString(), f[2].toStdString())
            << line.toStdString();
        ++keys;
    }
    // Without a floor, a script that printed nothing would pass.
    EXPECT_GT(keys, 150);
}

TEST(SettingsFile, WhereTheFileIs)
{
    TempDir dir;
    const QString home = QString::fromStdString((dir / "home").string());
    const QString work = QString::fromStdString((dir / "work").string());
    const QString prog = QString::fromStdString((dir / "prog").string()) + QLatin1Char('/');
    QDir().mkpath(home);
    QDir().mkpath(work);
    QDir().mkpath(prog);
    // Declared after dir, so the variables are restored before the folder they point into is
    // removed.
    EnvScope env;
    env.set("HOME", home.toStdString());
    // With both of these unset, HOME alone decides the user's folder.
    env.set("XDG_CONFIG_HOME", "");
    env.set("APPDATA", "");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(work);

    // A file in the working folder is never read: it could name any program.
    writeFile((dir / "work" / "Rorazod.ini").string(), "[Rorazod]\nStyleName=Planted\n");
    EXPECT_EQ(SettingsFileForReading(prog), QString());
    EXPECT_EQ(ReadStyleName(), QString());
    ScriptedUiServices ui;
    // Has to be built after the variables are set, as its default library folder is derived from
    // HOME.
    TSettings s(ui, prog);
    // Model libraries come from a folder beside the settings file.
    EXPECT_EQ(s.ForeignLibraryFolder, home + QStringLiteral("/.config/rorazod/foreign/"));
    EXPECT_FALSE(LoadAllSettings(s));

    // One beside the program is read, and the save goes to the user's folder.
    writeFile((dir / "prog" / "Rorazod.ini").string(), "[Rorazod]\nStyleName=Beside\n");
    EXPECT_EQ(SettingsFileForReading(prog), prog + QStringLiteral("Rorazod.ini"));
    EXPECT_EQ(ReadStyleName(), QString());  // before the main window only the user's folder counts
    ASSERT_TRUE(LoadAllSettings(s));
    EXPECT_EQ(s.StyleName, QStringLiteral("Beside"));
    s.StyleName = QStringLiteral("Mine");
    s.ForeignLibraryFolder = QStringLiteral("/srv/model-libs/");
    // The user's folder does not exist yet, so the save has to create it as well.
    ASSERT_TRUE(SaveAllSettings(s, ui));
    {
        // New settings, so the folder can only have come from the saved file.
        TSettings again(ui, prog);
        ASSERT_TRUE(LoadAllSettings(again));
        EXPECT_EQ(again.ForeignLibraryFolder, QStringLiteral("/srv/model-libs/"));
    }
    const QString own = home + QStringLiteral("/.config/rorazod/Rorazod.ini");
    EXPECT_TRUE(QFile::exists(own));
    // Both files exist now, and the user's own goes before the one beside the program.
    EXPECT_EQ(SettingsFileForReading(prog), own);
    EXPECT_EQ(ReadStyleName(), QStringLiteral("Mine"));

    env.set("XDG_CONFIG_HOME", (dir / "xdg").string());
    EXPECT_EQ(SettingsFileForWriting(), QString::fromStdString((dir / "xdg" / "rorazod" / "Rorazod.ini").string()));
    // XDG_CONFIG_HOME is still set here, which shows that APPDATA goes before it, as it went
    // before HOME.
    env.set("APPDATA", (dir / "appdata").string());
    EXPECT_EQ(SettingsFileForWriting(),
              QString::fromStdString((dir / "appdata" / "rorazod" / "Rorazod.ini").string()));
    QDir::setCurrent(cwd);
}

TEST(SettingsFile, AFailedSaveChangesNothing)
{
    TempDir dir;
    EnvScope env;
    // Enough on its own, since APPDATA goes before the other two variables.
    env.set("APPDATA", dir.path().string());
    ScriptedUiServices ui;
    TSettings s(ui, kProgDir);
    // Something that cannot be replaced by a file stands where the file goes.
    const QString path = SettingsFileForWriting();
    // Makes a folder with the settings file's own name. The file put inside it keeps it from being
    // empty and later shows that its content was left alone.
    QDir().mkpath(path);
    writeFile((path + QStringLiteral("/inside")).toStdString(), "x");
    EXPECT_FALSE(SaveAllSettings(s, ui));
    // An assertion, because the next line indexes the list.
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0], QStringLiteral("Error while writing to ") + path);
    EXPECT_EQ(readFile((path + QStringLiteral("/inside")).toStdString()), "x");
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(SettingsFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

TEST(SettingsFile, MasterPasswordHashIsKeptOnlyWhileSet)
{
    Loaded unset("[Preferences]\nUndoBuffers=5\n");
    EXPECT_TRUE(unset.s.MasterPassword.isEmpty());
    TRorazodINI out;
    unset.s.SaveTo(out);
    // Searches the raw bytes, so even a key with an empty value would fail.
    EXPECT_FALSE(out.ToBytes().contains("MasterPassword"));

    // The value has equals signs of its own, so a line must be split at the first one only, and
    // its dollar signs have to pass through as plain text.
    Loaded set("[Preferences]\nMasterPassword=pbkdf2-sha256$1000$c2FsdA==$aGFzaA==\n");
    EXPECT_EQ(set.s.MasterPassword, QStringLiteral("pbkdf2-sha256$1000$c2FsdA==$aGFzaA=="));
    TRorazodINI again;
    set.s.SaveTo(again);
    EXPECT_EQ(again.ReadString(QStringLiteral("Preferences"), QStringLiteral("MasterPassword"), QString()),
              set.s.MasterPassword);
}

}  // namespace rorazod_ini_test
