/*
 * Finds the variant code of a plot file and starts the reader that belongs to a code.
 */
#include "postproc/readers/PlotReaders.h"

#include "postproc/readers/Leec.h"
#include "postproc/readers/Leecff.h"
#include "postproc/readers/Leecom.h"
#include "postproc/readers/Leecsv.h"
#include "postproc/readers/Leef.h"
#include "postproc/readers/Leep.h"
#include "postproc/readers/Lees.h"
#include "postproc/readers/Leepss.h"
#include "postproc/readers/Leeu.h"
#include "postproc/readers/Leew.h"
#include "postproc/readers/Testti.h"

namespace pp {

int variantOf(std::string& name, std::ostream* log)
{
    // A nonzero code from the extension settles it without the file being tested; 0 passes the
    // name on to TESTTI.
    if (const int code = kformFromExtension(name))
        return code;
    return TESTTI(name, log);
}

ReadOutcome readPlotFile(SharedData& data, const ReaderIo& io)
{
    switch (data.KFORM) {
    case 1: return LEEW(data, io);
    case 2: return LEEC(data, io);
    case 3: return LEEU(data, io);
    case 4: return LEEF(data, io);
    case 5: return LEEP(data, io);
    case 6: return LEES(data, io);
    case 8: return LEEPSS(data, io);
    case 9: return LEECOM(data, io);
    case 10: return LEECFF(data, io);
    case 11: return LEECSV(data, io);
    // Code 7 has no case above, so it ends here like 0 or a negative code, with data untouched.
    default: return ReadOutcome::NoReader;
    }
}

} // namespace pp
