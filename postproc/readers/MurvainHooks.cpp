#include "postproc/readers/MurvainHooks.h"

#include "postproc/commands/bad_samples.h"
#include "postproc/commands/utilities.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/Testti.h"

#include <ostream>
#include <streambuf>

namespace pp {

namespace {

// Hands every character to the run's log; the readers decide themselves
// which lines NOLOG keeps out, and the variant test logs whatever it holds.
class LogBuf : public std::streambuf {
public:
    explicit LogBuf(Console& con) : con_(con) {}

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof()) {
            const char ch = static_cast<char>(c);
            con_.log(std::string_view(&ch, 1), 0);
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        con_.log(std::string_view(s, static_cast<std::size_t>(n)), 0);
        return n;
    }

private:
    Console& con_;
};

} // namespace

int testtiForMurvain(Session& s, Console& con, const std::string& path)
{
    LogBuf buf(con);
    std::ostream log(&buf);
    std::string name = path;
    try {
        return TESTTI(name, &log);
    } catch (const PlotFileError& e) {
        // The reason is given here; the caller does not call the file of
        // unknown kind.
        con.error(std::string(e.what()) + "\n");
        return -1;
    }
}

void readForMurvain(Session& s, Console& con, int kform)
{
    LogBuf buf(con);
    std::ostream log(&buf);
    const ReaderIo io{con.out(), &log, false, [&con](double seconds) { WAIT(con, seconds); }};
    // The reader opens the name from the working folder; FILENAME keeps the
    // name as the user gave it.
    const std::string given = s.shared.FILENAME;
    s.shared.FILENAME = con.resolve(rtrim(given)).string();
    s.shared.KFORM = kform;
    try {
        readPlotFile(s.shared, io);
        con.message(badSampleNotice(s), s.shared.hdr.NOLOG);
    } catch (const PlotFileError& e) {
        con.message(std::string(e.what()) + "\n", s.shared.hdr.NOLOG);
    }
    s.shared.FILENAME = given;
    con.flush();
}

} // namespace pp
