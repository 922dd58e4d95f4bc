// The files of a model made through the engine: base names from outside
// model names, the case folder of a run, the clean-up that spares what the
// run did not make, and the punch text as the component keeps it.
#include "linecable/engine/LccEngine.h"

#include "linecable/engine/Punch.h"
#include "tests/linecable/engine/LccCaseFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace rz;
using lcctest::LccCase;

namespace {

// The result ends in a slash, so the tests below name files by plain concatenation, as in p +
// "m.dat".
QString dirOf(const testsupport::TempDir& t) { return QString::fromStdString(t.path().string()) + "/"; }

// The ASSERT leaves only this helper, not the calling test, and needs a void return type. The file
// is closed as f goes out of scope, so its bytes are on disk when the caller goes on.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

TEST(lcc_engine, BaseNamesAndCaseFolders)
{
    // Each pair is a model name and its expected base. Both slash and backslash separate folders,
    // only the last extension is dropped ("x.y.z" gives "x.y"), and names ending in "." or ".." as
    // a whole part give an empty base.
    const std::pair<const char*, const char*> names[] = {
        {"LCC1", "LCC1"}, {"../x", "x"},   {"a/b", "b"}, {"a\\b.lib", "b"}, {"my line", "my line"},
        {"x.y.z", "x.y"}, {"", ""},        {".", ""},    {"..", ""},         {"dir/..", ""},
    };
    for (const auto& [name, base] : names)
        EXPECT_EQ(LccModelBaseName(QString::fromLatin1(name)), QString::fromLatin1(base)) << name;
    // Run numbers of 0 and below mean the result folder itself; a positive one adds a subfolder,
    // and a missing slash is put in first.
    EXPECT_EQ(LccCaseFolder("/res/", 0), "/res/");
    EXPECT_EQ(LccCaseFolder("/res/", -1), "/res/");
    EXPECT_EQ(LccCaseFolder("/res/", 3), "/res/3/");
    EXPECT_EQ(LccCaseFolder("/res", 3), "/res/3/");
}

TEST(lcc_engine, CaseFilesOfOutsideNamesStayInTheFolder)
{
    testsupport::TempDir t;
    const QString p = dirOf(t);
    // The parent of the temporary folder, where "../x" would land if the name were joined to the
    // path unchanged.
    const QString outside = QFileInfo(p + "..").absoluteFilePath() + "/";
    for (const char* name : {"../x", "a/b", "my line"}) {
        LccCase c(3);
        c.addRow(1, 0, 1, 0.1, -1, 20, 10);
        c.addRow(2, 0, 1, 0.1, 0, 20, 10);
        c.addRow(3, 0, 1, 0.1, 1, 20, 10);
        c.lcc->Id = QString::fromLatin1(name);
        TLccErrorState error;
        const QString b = LccModelBaseName(c.lcc->Id);
        // A punch file from an earlier run is planted here; making the case has to remove it, so
        // that it can't pass for the new run's result.
        touch(p + b + ".pch");
        ASSERT_TRUE(MakeLccDataCase(*c.lcc, p, 0, c.ui, error, 0)) << name;
        EXPECT_TRUE(QFileInfo::exists(p + b + ".dat")) << name;
        EXPECT_FALSE(QFileInfo::exists(p + b + ".pch")) << name;
        // Nothing in the test creates the folder "2", so the call must make it as well.
        ASSERT_TRUE(MakeLccDataCase(*c.lcc, p, 2, c.ui, error, 0)) << name;
        EXPECT_TRUE(QFileInfo::exists(p + "2/" + b + ".dat")) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(outside + "x.dat"));
    EXPECT_FALSE(QDir(p + "a").exists());
    // Names that give no file: an error naming them, nothing written or deleted.
    for (const char* name : {"", ".", ".."}) {
        LccCase c(3);
        c.lcc->Id = QString::fromLatin1(name);
        QStringList log;
        TLccErrorState error(&log);
        // The folder still holds the .dat files of the loop above, so a count that stays equal
        // rules out a net gain or loss.
        const int before = int(QDir(p).entryList(QDir::Files).size());
        EXPECT_FALSE(MakeLccDataCase(*c.lcc, p, 0, c.ui, error, 0));
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"") + name + "\"")) << error.Message().toStdString();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(int(QDir(p).entryList(QDir::Files).size()), before);
    }
}

TEST(lcc_engine, DeleteCaseFilesSparesOthers)
{
    testsupport::TempDir t;
    const QString p = dirOf(t);
    // "mm.pch" guards against matching by prefix, while temp.aft and temp.agf go although they
    // don't carry the model's name.
    for (const char* f : {"m.dbg", "m.lis", "m.pch", "m.lib", "temp.aft", "temp.agf", "m.dat", "x.tmp",
                          "xVerify notes.txt", "mm.pch"})
        touch(p + f);
    DeleteCaseFiles(p + "m");
    QStringList left = QDir(p).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({"m.dat", "mm.pch", "x.tmp", "xVerify notes.txt"}));
    DeleteCaseFiles(p + "m");  // missing files are no error
}

TEST(lcc_engine, VerifyFilesNamedByTheCasesOnly)
{
    testsupport::TempDir t;
    const QString p = dirOf(t);
    // The list mixes letter case and near misses: digits between "xVerifyf" and ".pch" mark a file
    // of the check, so XVERIFYF12.PCH goes, but xVerifyf1a.pch stays.
    const char* files[] = {"xVerify.dat",  "xVerifyf.dat", "xVerifyZ.dat", "XVERIFYP.DAT", "xVerifyM.dat",
                           "xVerify.lis",  "xVerifyf.lis", "xVerify.pl4",  "xVerifyf.dbg", "xVerify.pch",
                           "dum.dat",      "xVerify notes.txt", "xVerifyOld.dat", "m.dat",
                           "xVerifyf0.pch", "XVERIFYF12.PCH", "xVerifyf1a.pch", "m0.pch"};
    for (const char* f : files)
        touch(p + f);
    // The folder is given without its final slash here and with it in the next call; both must
    // work. With false the listings are kept.
    DeleteVerifyFiles(t.path().string().c_str(), false);
    QStringList left = QDir(p).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({"m.dat", "m0.pch", "xVerify notes.txt", "xVerify.lis", "xVerifyOld.dat",
                                 "xVerifyf.lis", "xVerifyf1a.pch"}));
    DeleteVerifyFiles(p, true);
    left = QDir(p).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({"m.dat", "m0.pch", "xVerify notes.txt", "xVerifyOld.dat", "xVerifyf1a.pch"}));
    // With the case files of a model.
    touch(p + "dum.dat");
    touch(p + "m.lis");
    // The second argument adds the verification files to the clean-up: dum.dat goes along with
    // m.lis, while m0.pch stays.
    DeleteCaseFiles(p + "m", true);
    left = QDir(p).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, QStringList({"m.dat", "m0.pch", "xVerify notes.txt", "xVerifyOld.dat", "xVerifyf1a.pch"}));
}

TEST(lcc_engine, PunchTextAsTheComponentKeepsIt)
{
    // Single-phase cable Bergeron: column 79 of the first "-1" card, when longer than 78.
    LccCase c(1);
    c.addCable(1, {0, 0.01}, 0.02, 0, 1);
    // The card's head has 14 characters, so 64 blanks fill it to 78 and the "1" stands in column
    // 79. Only that character turns into "0"; the "X" after it is kept.
    const QByteArray long80 = "-1IN___AOUT__A" + QByteArray(64, ' ') + "1X";
    const QByteArray long78 = "-1IN___AOUT__A" + QByteArray(64, ' ');
    EXPECT_EQ(PunchTextForModel(*c.lcc, "C x\r\n" + long80 + "\r\n-1second" + QByteArray(75, ' ') + "9\r\n"),
              "C x\r\n" + long80.left(78) + "0X\r\n-1second" + QByteArray(75, ' ') + "9\r\n");
    EXPECT_EQ(PunchTextForModel(*c.lcc, long78 + "\n"), long78 + "\r\n");
    // A transposed overhead PI: the matrices averaged; untransposed: unchanged.
    LccCase pi(2);
    pi.addRow(1, 0, 1, 0.1, -1, 20, 10);
    pi.addRow(2, 0, 1, 0.1, 1, 20, 10);
    pi.d().ModelType = 1;
    // The rows form a lower triangle of three-value groups, the last line continuing row 2 with
    // its diagonal. Averaging the diagonals gives (1+3)/2 = 2, (2+4)/2 = 3 and (3+5)/2 = 4.
    const QByteArray text = " 1IN___AOUT__A" + QByteArray(12, ' ') + "             1.0             2.0             3.0\r\n"
                            " 2IN___BOUT__B" + QByteArray(12, ' ') + "             0.5             0.5             0.5\r\n"
                            "  " + QByteArray(24, ' ') + "             3.0             4.0             5.0\r\n";
    EXPECT_EQ(PunchTextForModel(*pi.lcc, text), text);
    pi.d().Transposed = 1;
    QByteArray averaged;
    ReblockPiPunch(text, false, 2, averaged);
    EXPECT_EQ(PunchTextForModel(*pi.lcc, text), averaged);
    EXPECT_NE(averaged, text);
    // The expected text comes from ReblockPiPunch itself, so this check against hand-worked
    // numbers keeps the comparison from proving only that two calls agree.
    EXPECT_TRUE(averaged.contains("              2.              3.              4.")) << averaged.toStdString();
}

} // namespace
