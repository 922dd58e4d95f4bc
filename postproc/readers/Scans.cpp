#include "postproc/readers/Scans.h"

#include "postproc/commands/utilities.h"
#include "postproc/readers/ConsoleLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace pp {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A dump file of its own in the working folder: the plain name when it is
// free, else a numbered one, so that no existing file is overwritten.
File createDump(Console& con, const std::string& stem, std::filesystem::path& path)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n == 0 ? stem + ".XYZ" : stem + "_" + std::to_string(n) + ".XYZ";
        path = con.workDir / name;
        // "x": created here, or not at all when the name is taken.
        File f(std::fopen(path.c_str(), "wx"));
        if (f)
            return f;
        if (errno != EEXIST)
            break;
    }
    return nullptr;
}

void put(std::FILE* f, const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), f);
}

// Shows the dump with the pager, or on the console when there is none; then
// clears the console and deletes the dump.
void showAndDelete(Console& con, const std::filesystem::path& path, const std::string& osname)
{
    const int rc = con.runProgram({"less", path.string()});
    if (rc == -1 || rc == 127) {
        con.print("The pager \"less\" cannot be started; the dump follows.\n");
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        con.print(text.str());
    }
    con.flush();
    CLS(con, osname);
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Writes a dump through `write` into a file of its own, pages it and deletes it.
template <class Write>
void dump(Console& con, const SharedData& data, const std::string& stem, Write write)
{
    con.print("Wait a moment, please...\n");
    con.flush();
    std::filesystem::path path;
    {
        File f = createDump(con, stem, path);
        if (!f) {
            con.print("The scan file cannot be made in the working folder.\n");
            return;
        }
        write(f.get());
    }
    showAndDelete(con, path, data.OSNAME);
}

} // namespace

void SCANPL4(Console& con, const SharedData& data, double first, double last)
{
    dump(con, data, "SCANPL4", [&](std::FILE* f) {
        const CurveStore& c = data.curves;
        const int numvar = data.hdr.NUMVAR;
        std::int64_t steps = 0;
        std::string block;
        for (int i = 1; i <= data.hdr.NPOINT; ++i) {
            const double t = c.TPOINT[static_cast<std::size_t>(i - 1)];
            if (!(t >= first && t <= last))
                continue;
            ++steps;
            if (steps % 1000 == 0)
                TEXFIX(con.out(), "Step", " ", 0.0f, static_cast<int>(steps), 1);
            block = fmtI(steps, 9) + ".  ===  Begin next time step,  TSTEP =" + fmt1PE(t, 13, 5) + "\n";
            for (int j = 1; j <= numvar; ++j) {
                block += fmt1PE(c.y(i, j), 13, 5);
                if (j % 6 == 0 || j == numvar)
                    block += '\n';
            }
            put(f, block);
        }
    });
}

void SCANPLOT(Console& con, const SharedData& data, const std::vector<int>& curves, double first, double last)
{
    dump(con, data, "SCANPLOT", [&](std::FILE* f) {
        const CurveStore& c = data.curves;
        const int npoint = data.hdr.NPOINT;
        for (std::size_t n = 0; n < curves.size(); ++n) {
            put(f, "        *** Begin next curve number  = " + fmtI(static_cast<long long>(n) + 1, 3) + "\n");
            const int var = std::abs(curves[n]);
            // A request names variables of the store it was made on.
            if (var < 1 || var > data.hdr.NUMVAR)
                continue;
            for (int k = 1; k <= npoint / 4; ++k) {
                con.print("\rSTEP " + fmtI(k, 8));
                const double t0 = c.TPOINT[static_cast<std::size_t>(4 * k - 4)];
                const double t3 = c.TPOINT[static_cast<std::size_t>(4 * k - 1)];
                if (t0 < first || t3 > last)
                    continue;
                std::string line;
                for (int q = 4 * k - 3; q <= 4 * k; ++q)
                    line += fmt1PE(c.TPOINT[static_cast<std::size_t>(q - 1)], 9, 2) + fmt1PE(c.y(q, var), 11, 4);
                put(f, line + "\n");
            }
        }
    });
}

} // namespace pp
