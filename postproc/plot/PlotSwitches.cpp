/*
 * Copies the drawing settings field by field into a separate value, so a drawing works from a
 * fixed set of switches. The log switch and the two font texts come from the arguments instead of
 * the settings.
 */
#include "postproc/plot/PlotSwitches.h"

#include "postproc/commands/session.h"

namespace pp {

PlotSwitches plotSwitches(const Settings& c, const std::string& fontName, const std::string& fontFile, int nolog)
{
    // The result starts from the defaults of PlotSwitches. A switch added there needs its own line
    // below, or it would keep its default whatever the user had set.
    PlotSwitches d;
    d.NOHPGL = c.NOHPGL;
    d.NOCGM = c.NOCGM;
    d.NOWMF = c.NOWMF;
    d.NOJAVA = c.NOJAVA;
    d.NOPNG = c.NOPNG;
    d.NOPDF = c.NOPDF;
    d.NOPPM = c.NOPPM;
    d.NOPOST = c.NOPOST;
    d.NOBMP = c.NOBMP;
    d.NOGIF = c.NOGIF;
    d.NOSVG = c.NOSVG;
    d.NOSCREEN = c.NOSCREEN;
    d.NRPCX = c.NRPCX;
    d.NOREV = c.NOREV;
    d.JX = c.JX;
    d.JY = c.JY;
    d.NX = c.NX;
    d.NY = c.NY;
    d.NOGRID = c.NOGRID;
    d.NOCOLOR = c.NOCOLOR;
    d.NOCROSS = c.NOCROSS;
    d.NOFRAME = c.NOFRAME;
    d.NOZERO = c.NOZERO;
    d.NOBOX = c.NOBOX;
    d.NOSYMM = c.NOSYMM;
    d.NODATE = c.NODATE;
    d.NOFILE = c.NOFILE;
    d.NODASH = c.NODASH;
    d.NOSYMBOL = c.NOSYMBOL;
    d.NOBARS = c.NOBARS;
    d.NOPERC = c.NOPERC;
    d.NSHADF = c.NSHADF;
    d.NOLOG = nolog;
    d.CSIZE = c.CSIZE;
    d.SSIZE = c.SSIZE;
    d.PROP = c.PROP;
    d.FONTNAME = fontName;
    d.FONTFILE = fontFile;
    return d;
}

} // namespace pp
