// The office suite as an independent reader of the files the layer writes:
// one conversion to PDF, with nothing shared with any other run beside it.
#pragma once

#include "tests/support/TestFiles.h"

#include <filesystem>
#include <string>

namespace plotkit_test {

// Converts `input` to a PDF in `outDir` with soffice; true when the PDF is
// there. Every run gets its own profile, home, cache and temporary folders under
// `outDir`, so concurrent runs (other tests, other test runs) never meet. The
// suite at times dies while starting up beside other processes, before it has
// looked at the file; a run that made no PDF is tried again, up to three
// times, and `log` keeps what every try printed.
inline bool convertToPdfWithOffice(const std::filesystem::path& input, const std::filesystem::path& outDir,
                                   std::string& log)
{
    namespace fs = std::filesystem;
    const fs::path pdf = outDir / (input.stem().string() + ".pdf");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const fs::path own = outDir / ("office-" + std::to_string(attempt));
        for (const char* sub : {"home", "cache", "tmp"})
            fs::create_directories(own / sub);
        std::string out;
        const int rc = testsupport::runCommand(
            {"env", "HOME=" + (own / "home").string(), "XDG_CACHE_HOME=" + (own / "cache").string(),
             "XDG_CONFIG_HOME=" + (own / "home").string(), "TMPDIR=" + (own / "tmp").string(), "soffice",
             "-env:UserInstallation=file://" + (own / "profile").string(), "--headless", "--norestore",
             "--convert-to", "pdf", "--outdir", outDir.string(), input.string()},
            &out);
        log += "try " + std::to_string(attempt) + " (exit " + std::to_string(rc) + "):\n" + out;
        if (fs::exists(pdf))
            return true;
    }
    return false;
}

} // namespace plotkit_test
