// A plotter that keeps every plot a reader hands over, with the y-scale
// request as it came in; it changes the request as the plot routine does.
#pragma once

#include "postproc/studies/ModalPlots.h"

#include <cmath>
#include <vector>

namespace studytest {

struct Capture : pp::ModalPlotter {
    struct Call {
        pp::ParameterPlot plot;
        int yScaleIn;
        bool gnu;
    };
    std::vector<Call> calls;
    void draw(pp::ParameterPlot& p, bool gnu) override
    {
        const int in = p.yScale;
        // As CPPLOT does: a linear axis where a drawn value is not positive.
        for (const auto& c : p.curves)
            for (double v : c)
                if (!std::isnan(v) && v <= 0)
                    p.yScale = 1;
        calls.push_back({p, in, gnu});
    }
};

} // namespace studytest
