// Feeds every file named on the command line (or found in a named folder) to
// one harness's entry point once: the ordinary build replays the seed corpus
// and the kept crash inputs this way, without clang or libFuzzer. All the
// harnesses are linked into this one program, each entry point under its own
// name (see CMakeLists.txt); the first argument names the harness.
#include "tests/fuzz/ReplayHarnesses.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const ReplayHarness* harness = nullptr;
    if (argc >= 2)
        for (std::size_t i = 0; i < kReplayHarnessCount; ++i)
            if (std::strcmp(kReplayHarnesses[i].name, argv[1]) == 0)
                harness = &kReplayHarnesses[i];
    if (!harness) {
        std::fprintf(stderr, "usage: %s HARNESS FILE-OR-FOLDER...\nharnesses:", argv[0]);
        for (std::size_t i = 0; i < kReplayHarnessCount; ++i)
            std::fprintf(stderr, " %s", kReplayHarnesses[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        const fs::path p(argv[i]);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else if (fs::is_regular_file(p, ec)) {
            files.push_back(p);
        }
        // A harness without kept crash inputs has no regressions folder yet.
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const fs::path& f : files) {
        std::fprintf(stderr, "replaying %s\n", f.string().c_str());
        std::ifstream in(f, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        harness->entry(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", files.size());
    return 0;
}
