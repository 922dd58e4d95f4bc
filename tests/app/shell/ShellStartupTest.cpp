// Start-up's folders and the recent-file list: the empty and the absent
// project key, "All" at the first question, a folder that cannot be made,
// and recent files past five.
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "app/shell/Startup.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>

namespace shell_startup_test {

using namespace rz;
using namespace testsupport;

namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A settings folder of its own ($APPDATA/rorazod) and a base for the user's folders.
struct Env {
    TempDir dir;
    QByteArray oldAppData = qgetenv("APPDATA");
    QString base = q(dir.path()) + QStringLiteral("/user/");
    ScriptedUiServices ui;
    Env()
    {
        qputenv("APPDATA", dir.path().string().c_str());
        QDir().mkpath(q(dir.path()) + QStringLiteral("/rorazod"));
    }
    ~Env() { qputenv("APPDATA", oldAppData); }
    void writeIni(const std::string& text) { writeFile(dir.path() / "rorazod" / "Rorazod.ini", text); }
    int questions(ScriptedUiServices::Question::Kind kind) const
    {
        int n = 0;
        for (const auto& qn : ui.questions())
            n += qn.kind == kind;
        return n;
    }
};

// A home folder as a new user's: no settings, no XDG folders set up, no
// APPDATA; the environment is put back afterwards.
struct FreshHome {
    TempDir dir;
    QString home = q(dir.path()) + QStringLiteral("/home");
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
    FreshHome()
    {
        for (const char* name : {"HOME", "APPDATA", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"}) {
            saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
        QDir().mkpath(home);
        qputenv("HOME", home.toLocal8Bit());
    }
    ~FreshHome()
    {
        for (const auto& [name, value] : saved)
            value ? qputenv(name, *value) : qunsetenv(name);
    }
    void writeUserDirs(const std::string& text)
    {
        QDir().mkpath(home + QStringLiteral("/.config"));
        writeFile((home + QStringLiteral("/.config/user-dirs.dirs")).toStdString(), text);
    }
};

} // namespace

TEST(ShellStartup, FirstStartOffersTheProjectsFolderUnderTheDocumentsFolder)
{
    // Without the helper program every home has its documents in ~/Documents.
    const bool helper = !QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir")).isEmpty();
    struct Case {
        const char* userDirs;   // the user's XDG folder list, none when null
        const char* documents;  // the documents folder below the home folder
    } cases[] = {
        {nullptr, "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", helper ? "Dokumente" : "Documents"},
        // A documents folder switched off is the home folder itself.
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "Documents"},
    };
    for (const Case& c : cases) {
        FreshHome fresh;
        if (c.userDirs)
            fresh.writeUserDirs(c.userDirs);
        const QString user = fresh.home + QLatin1Char('/') + QLatin1String(c.documents) + QStringLiteral("/Rorazod/");
        EXPECT_EQ(UserFilesFolder(), user) << c.documents;

        ScriptedUiServices ui;
        TSettings s(ui);
        FolderChecker checker(ui);
        LoadStartupSettings(s, UserFilesFolder(), checker);
        ASSERT_FALSE(ui.questions().isEmpty());
        EXPECT_EQ(ui.questions()[0].text, QStringLiteral("The following system folder does not exist:\n") + user +
                                              QStringLiteral("Projects\nDo you want to create it now?"));
        EXPECT_EQ(s.ProFileDir, user + QStringLiteral("Projects/"));
        EXPECT_EQ(s.ZodFileDir, user + QStringLiteral("Zod/"));
        EXPECT_EQ(s.GrpFileDir, user + QStringLiteral("Grp/"));
        // Settings and state keep their own folders.
        EXPECT_EQ(SettingsFolder(), fresh.home + QStringLiteral("/.config/rorazod"));
        EXPECT_EQ(StateFolder(), fresh.home + QStringLiteral("/.local/state/rorazod/"));
    }

    // A settings file that names a folder keeps it.
    FreshHome fresh;
    const QString mine = q(fresh.dir.path()) + QStringLiteral("/mine/");
    QDir().mkpath(mine);
    QDir().mkpath(fresh.home + QStringLiteral("/.config/rorazod"));
    writeFile((fresh.home + QStringLiteral("/.config/rorazod/Rorazod.ini")).toStdString(),
              "[Directories]\nProjects=" + mine.toStdString() + "\n");
    ScriptedUiServices ui;
    TSettings s(ui);
    FolderChecker checker(ui);
    LoadStartupSettings(s, UserFilesFolder(), checker);
    EXPECT_EQ(s.ProFileDir, mine);
    EXPECT_EQ(s.ZodFileDir, fresh.home + QStringLiteral("/Documents/Rorazod/Zod/"));
}

TEST(ShellStartup, ProjectFolderFromTheSettingsFile)
{
    struct Case {
        const char* ini;
        const char* projects;
    } cases[] = {
        {"[Directories]\nProjects=\n", "Project/"},
        {"[Directories]\nZod=\n", "Projects/"},
        {nullptr, "Projects/"},
    };
    for (const Case& c : cases) {
        Env env;
        if (c.ini)
            env.writeIni(c.ini);
        TSettings s(env.ui);
        FolderChecker checker(env.ui);
        LoadStartupSettings(s, env.base, checker);
        EXPECT_EQ(s.ProFileDir, env.base + QLatin1String(c.projects)) << (c.ini ? c.ini : "no file");
        EXPECT_EQ(s.ZodFileDir, env.base + QStringLiteral("Zod/"));
        EXPECT_EQ(s.LccFileDir, env.base + QStringLiteral("LCC/"));
        // Both checked folders were missing: two questions, answered Yes.
        EXPECT_EQ(env.questions(ScriptedUiServices::Question::Kind::Message), 2);
        EXPECT_EQ(env.ui.questions()[0].text,
                  QStringLiteral("The following system folder does not exist:\n") + env.base +
                      QLatin1String(c.projects).chopped(1) + QStringLiteral("\nDo you want to create it now?"));
        EXPECT_TRUE(QFileInfo(s.ProFileDir).isDir());
        EXPECT_TRUE(QFileInfo(s.ZodFileDir).isDir());
        // Only those two are made.
        EXPECT_FALSE(QFileInfo(s.ModFileDir).exists());
    }
}

// The folders still at their defaults are the program's own: they are made,
// without a question, so that its editors can save into them; a folder the
// settings moved elsewhere, and the two folders asked about, are left.
TEST(ShellStartup, TheProgramsOwnFoldersAreMadeAndTheUsersAreLeft)
{
    Env env;
    const QString elsewhere = q(env.dir.path()) + QStringLiteral("/elsewhere/models/");
    env.writeIni(("[Directories]\nModels=" + elsewhere.toStdString() + "\n"));
    env.ui.queueResult(ModalResult::No);
    env.ui.queueResult(ModalResult::No);
    TSettings s(env.ui);
    FolderChecker checker(env.ui);
    LoadStartupSettings(s, env.base, checker);
    env.ui.clear();
    CreateOwnFolders(s, env.base);
    EXPECT_TRUE(env.ui.questions().isEmpty());
    for (const QString& own : {s.UspFileDir, s.HlpFileDir, s.LccFileDir, s.BctFileDir, s.GrpFileDir, s.PluginsDir})
        EXPECT_TRUE(QFileInfo(own).isDir()) << own.toStdString();
    EXPECT_EQ(s.ModFileDir, elsewhere);
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    // Answered No at start-up: still not there.
    EXPECT_FALSE(QFileInfo::exists(s.ProFileDir));
    EXPECT_FALSE(QFileInfo::exists(s.ZodFileDir));
}

// A settings file that is there but larger than one can be is not dropped
// without a word: the user is told which file and why, and the defaults stay.
TEST(ShellStartup, ASettingsFileOverItsCapIsNamed)
{
    Env env;
    env.writeIni("[Directories]\nProjects=/nowhere/\n");
    std::filesystem::resize_file(env.dir.path() / "rorazod" / "Rorazod.ini", (std::uintmax_t(16) << 20) + 1);
    env.ui.queueResult(ModalResult::OK);
    TSettings s(env.ui);
    FolderChecker checker(env.ui);
    LoadStartupSettings(s, env.base, checker);
    ASSERT_FALSE(env.ui.questions().isEmpty());
    const QString first = env.ui.questions()[0].text;
    EXPECT_TRUE(first.contains(QStringLiteral("Rorazod.ini: larger than the 16 MiB a settings file can hold")))
        << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral("The program's default settings are used."))) << first.toStdString();
    EXPECT_EQ(s.ProFileDir, env.base + QStringLiteral("Projects/"));
}

TEST(ShellStartup, AllAtTheFirstQuestionCreatesTheSecondFolderWithoutAsking)
{
    Env env;
    env.ui.queueResult(ModalResult::All);
    TSettings s(env.ui);
    FolderChecker checker(env.ui);
    LoadStartupSettings(s, env.base, checker);
    EXPECT_EQ(env.ui.questions().size(), 1);
    EXPECT_TRUE(checker.CreateAllFolders);
    EXPECT_TRUE(QFileInfo(s.ProFileDir).isDir());
    EXPECT_TRUE(QFileInfo(s.ZodFileDir).isDir());
}

TEST(ShellStartup, FolderCheckAnswersAndUncreatableFolders)
{
    Env env;
    const QString root = q(env.dir.path());
    writeFile(env.dir.path() / "plain", "x");
    FolderChecker checker(env.ui);

    // No: nothing made, the path kept (with its delimiter).
    env.ui.queueResult(ModalResult::No);
    EXPECT_EQ(checker.Check(root + QStringLiteral("/no"), true), root + QStringLiteral("/no/"));
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/no")).exists());
    EXPECT_EQ(env.questions(ScriptedUiServices::Question::Kind::Folder), 0);

    // A folder below a plain file cannot be made: without the offer the path stays.
    EXPECT_EQ(checker.Check(root + QStringLiteral("/plain/sub"), false), root + QStringLiteral("/plain/sub/"));
    EXPECT_EQ(env.questions(ScriptedUiServices::Question::Kind::Folder), 0);

    // With the offer: a chosen folder that cannot be written is ignored ...
    env.ui.queueFileName(root + QStringLiteral("/missing"));
    EXPECT_EQ(checker.Check(root + QStringLiteral("/plain/sub"), true), root + QStringLiteral("/plain/sub/"));
    ASSERT_EQ(env.questions(ScriptedUiServices::Question::Kind::Folder), 1);
    EXPECT_EQ(env.ui.questions().back().text, QStringLiteral("Directory not created. Specify writable destination!"));
    // ... a writable one is taken.
    QDir().mkpath(root + QStringLiteral("/other"));
    env.ui.queueFileName(root + QStringLiteral("/other"));
    EXPECT_EQ(checker.Check(root + QStringLiteral("/plain/sub"), true), root + QStringLiteral("/other/"));

    // An existing folder asks nothing; a bare drive stays as it is.
    const auto before = env.ui.questions().size();
    EXPECT_EQ(checker.Check(root + QStringLiteral("/other//"), true), root + QStringLiteral("/other/"));
    EXPECT_EQ(checker.Check(QStringLiteral("C:"), true), QStringLiteral("C:"));
    EXPECT_EQ(env.ui.questions().size(), before);
}

TEST(ShellStartup, RecentFiles)
{
    QStringList list;
    for (const char* f : {"/p/a.qcp", "/p/b.qcp", "/p/c.qcp", "/p/d.qcp", "/p/e.qcp"})
        EXPECT_TRUE(UpdateRecentFiles(list, QString::fromLatin1(f), true));
    EXPECT_EQ(list, QStringList({"/p/e.qcp", "/p/d.qcp", "/p/c.qcp", "/p/b.qcp", "/p/a.qcp"}));
    // A sixth file pushes the oldest out.
    UpdateRecentFiles(list, QStringLiteral("/p/f.qcp"), true);
    EXPECT_EQ(list, QStringList({"/p/f.qcp", "/p/e.qcp", "/p/d.qcp", "/p/c.qcp", "/p/b.qcp"}));
    // A known file moves to the front; the others keep their order.
    UpdateRecentFiles(list, QStringLiteral("/p/c.qcp"), true);
    EXPECT_EQ(list, QStringList({"/p/c.qcp", "/p/f.qcp", "/p/e.qcp", "/p/d.qcp", "/p/b.qcp"}));
    // Another letter case is another file here.
    UpdateRecentFiles(list, QStringLiteral("/p/C.qcp"), true);
    EXPECT_EQ(list, QStringList({"/p/C.qcp", "/p/c.qcp", "/p/f.qcp", "/p/e.qcp", "/p/d.qcp"}));
    // A file that does not exist changes nothing.
    EXPECT_FALSE(UpdateRecentFiles(list, QStringLiteral("/p/d.qcp"), false));
    EXPECT_EQ(list.front(), QStringLiteral("/p/C.qcp"));
}

}  // namespace shell_startup_test
