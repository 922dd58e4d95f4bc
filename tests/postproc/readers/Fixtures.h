#pragma once
// Plot-file fixtures made by tests/tools/gen_pl4.py into one folder per test
// program run.
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace readertest {

// `set` is "all" (the fixtures that read) or "faults" (the damaged files).
inline std::filesystem::path generate(const char* set, std::unique_ptr<testsupport::TempDir>& dir)
{
    if (!dir) {
        dir = std::make_unique<testsupport::TempDir>();
        std::string out;
        const int rc = testsupport::runCommand(
            {testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(), set,
             dir->path().string()},
            &out);
        if (rc != 0)
            throw std::runtime_error("gen_pl4.py failed: " + out);
    }
    return dir->path();
}

inline const std::filesystem::path& fixtureDir()
{
    static std::unique_ptr<testsupport::TempDir> dir;
    static const std::filesystem::path path = generate("all", dir);
    return path;
}

inline std::string fixture(const std::string& name)
{
    return (fixtureDir() / (name + ".pl4")).string();
}

inline std::string faultFile(const std::string& name)
{
    static std::unique_ptr<testsupport::TempDir> dir;
    static const std::filesystem::path path = generate("faults", dir);
    return (path / (name + ".pl4")).string();
}

} // namespace readertest
