// FOREIGN calls: libraries load only by a bare name from the configured
// folder, as lib<name>.so or <name>.so.
#include "solver/models/ForeignLibrary.h"
#include "solver/models/ModelsParser.h"
#include "tests/solver/models/compile/ModelTexts.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace models_foreign_test {

using namespace rz::models;
using rz::models::modeltests::TCompiled;
namespace fs = std::filesystem;

// Each test hands this folder, set by the build, to the owner before compiling, because the
// library is looked up while the model compiles.
const std::string kFolder = RZ_MODELS_FOREIGN_DIR;

std::string Model(const std::string& library, const std::string& procedure = "modelsum")
{
    return "MODEL m VAR x[1..3], y[1..2]\nEXEC foreign('" + library + "', '" + procedure +
           "', x[1], 3, y[1], 2) ENDEXEC";
}

// The call must be the first statement of EXEC; a statement of another type gives null.
TParserForeignNode* Node(TCompiled& m)
{
    return dynamic_cast<TParserForeignNode*>(m.Parser->Statements.Items(0));
}

TEST(Foreign, LoadsFromTheConfiguredFolderAndCalls)
{
    // A .dll ending, in either case, must not keep the name from reaching the same library.
    for (const char* name : {"modelsum", "modelsum.dll", "modelsum.DLL"}) {
        TPlainModelOwner owner;
        owner.ForeignFolder = kFolder;
        TCompiled m(Model(name), owner);
        EXPECT_EQ(m.Messages(), "") << name;
        TParserForeignNode* f = Node(m);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->Proc, nullptr) << name;
        // Children follow the order of the arguments after the two names: 0 and 2 are the arrays,
        // 1 and 3 their sizes.
        EXPECT_EQ(f->Child(0)->Name, "X[1]");
        EXPECT_EQ(f->Child(2)->Name, "Y[1]");
        double x[3] = {1, 2, 3.5}, y[2] = {0, 0};
        // The procedure writes through y: 1 + 2 + 3.5 gives 6.5 in y[0], and y[1] receives the 3
        // passed as the size of x.
        f->Proc(x, 3, y, 2);
        EXPECT_EQ(y[0], 6.5);
        EXPECT_EQ(y[1], 3);
    }
}

TEST(Foreign, PlainSoNameLoadsToo)
{
    testsupport::TempDir dir;
    // The copy lacks the lib prefix, so only the <name>.so form can match in this folder.
    fs::copy_file(fs::path(kFolder) / "libmodelsum.so", dir.path() / "other.so");
    TPlainModelOwner owner;
    owner.ForeignFolder = dir.path().string();
    TCompiled m(Model("other"), owner);
    EXPECT_EQ(m.Messages(), "");
    EXPECT_NE(Node(m)->Proc, nullptr);
}

TEST(Foreign, AnythingButABareNameInTheFolderIsNotFound)
{
    testsupport::TempDir elsewhere;
    // This path names an existing file, so the refusal comes from the form of the name and not
    // from a missing file.
    const std::string absolute = (fs::path(kFolder) / "libmodelsum.so").string();
    const std::pair<std::string, std::string> cases[] = {
        {absolute, kFolder},
        {"../foreign/modelsum", kFolder},
        {"foreign/modelsum", (fs::path(kFolder).parent_path()).string()},
        {"..", kFolder},
        {"sub\\\\modelsum", kFolder},
        {"", kFolder},
        {"modelsum", elsewhere.path().string()},  // another folder: the library is not there
        {"modelsum", ""},
        {"c:modelsum", kFolder},
    };
    for (const auto& [name, folder] : cases) {
        TPlainModelOwner owner;
        owner.ForeignFolder = folder;
        TCompiled m(Model(name), owner);
        TParserForeignNode* f = Node(m);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->Library, nullptr) << name;
        EXPECT_EQ(f->Proc, nullptr) << name;
        // One error only: a library that is not found must not also be reported as a missing
        // procedure.
        ASSERT_EQ(m.Parser->Errors.Count(), 1) << name << "\n" << m.Messages();
        EXPECT_EQ(m.Parser->Errors.Strings(0), "DLL \"" + name + "\" not found!")
            << name;
        EXPECT_EQ(m.Messages().substr(0, 4), "2:6 ") << name;
    }
}

TEST(Foreign, MissingProcedure)
{
    TPlainModelOwner owner;
    owner.ForeignFolder = kFolder;
    TCompiled m(Model("modelsum", "nothing"), owner);
    EXPECT_EQ(m.Messages(), "2:6 DLL procedure \"nothing\" not found!\n");
    // The library stays loaded on the node even though the procedure lookup failed.
    EXPECT_NE(Node(m)->Library, nullptr);
}

TEST(Foreign, BareNames)
{
    // Hyphens, underscores and digits are allowed; separators, a colon and a leading or trailing
    // pair of dots are not.
    EXPECT_TRUE(TForeignLibrary::IsBareName("model_lib-2"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "..x", "x..", "c:x"})
        EXPECT_FALSE(TForeignLibrary::IsBareName(bad)) << bad;
}

} // namespace models_foreign_test
