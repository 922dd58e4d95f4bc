/*
 * Finds a Fortran compiler by walking PATH, builds a reference program from its source into a
 * folder of the build tree, then runs it and captures its output. The built binary is reused by
 * later calls and other test processes until its source becomes newer. A failure at any checked
 * step ends the call with false and a message in `error`.
 */
#include "tests/postproc/commands/FortranRef.h"

#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pptest {

std::string gfortranPath()
{
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        const fs::path p = fs::path(dir) / "gfortran";
        if (!dir.empty() && access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    return {};
}

bool runFortranRef(const std::string& source, const std::string& workDir, std::string& output, std::string& error)
{
    const fs::path src = testsupport::sourceDir() / "tests/postproc/commands" / source;
    const fs::path outDir = testsupport::binaryDir() / "tests/postproc/commands/fortran_ref";
    std::error_code ec;
    fs::create_directories(outDir, ec);
    const fs::path exe = outDir / fs::path(source).stem();
    // The test short-circuits, so the time of a binary that does not exist is never asked for.
    if (!fs::exists(exe) || fs::last_write_time(exe) < fs::last_write_time(src)) {
        // Several test processes may get here at once: build under a private
        // name and rename it into place.
        const fs::path tmp = outDir / (fs::path(source).stem().string() + ".tmp" + std::to_string(getpid()));
        std::string log;
        const int rc = testsupport::runCommand({gfortranPath(), "-O0", "-J", outDir.string(), "-o", tmp.string(),
                                                src.string()},
                                               &log);
        if (rc != 0) {
            error = "gfortran failed: " + log;
            return false;
        }
        fs::rename(tmp, exe, ec);
        if (ec) {
            error = "cannot place " + exe.string();
            return false;
        }
    }
    // The working directory belongs to the whole process, so it is put back before the exit code
    // is examined; both outcomes then leave it as it was.
    const fs::path here = fs::current_path();
    fs::current_path(workDir);
    const int rc = testsupport::runCommand({exe.string()}, &output, false);
    fs::current_path(here);
    if (rc != 0) {
        error = "reference program failed";
        return false;
    }
    return true;
}

} // namespace pptest
