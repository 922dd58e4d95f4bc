// Tessiva: one plot file converted into COMTRADE files.
#include "converter/Tessiva.h"

#include <iostream>

int main(int argc, char** argv)
{
    pp::StreamLineSource keyboard(std::cin);
    pp::Console con(std::cout, std::cerr, keyboard);
    con.args.assign(argv, argv + argc);
    int rc = 0;
    try {
        rc = cv::runTessiva(con);
    } catch (const pp::ProgramStop& stop) {
        // An empty message prints nothing, but the stop's code still becomes the exit status;
        // anything else thrown passes through main uncaught, without the flush below.
        if (!stop.message().empty())
            con.print(" " + stop.message() + "\n");
        rc = stop.code();
    }
    std::cout.flush();
    return rc;
}
