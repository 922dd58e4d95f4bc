// Recording fakes of the routines the command loop calls: each call keeps
// its name, its arguments and a copy of the plot arrays as they were then.
#pragma once

#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/utilities.h"

#include <string>
#include <vector>

namespace pptest {

// Replaces the plot routines with fakes that append a Call to one shared list, in the order they
// are called. A test sets func, funcCount and autoFactors beforehand, runs commands against the
// table r, and then reads the list through names() and last(). Most fakes go through take(), which
// copies the plot arrays at that moment, so later changes to the session do not alter a recorded
// call.
struct Call {
    std::string name;
    std::string args;
    pp::DrawSettings draw;
    std::vector<double> x;
    // One vector for each curve, counted from 0 here although the plot counts from 1: curve 1 is
    // cols[0].
    std::vector<std::vector<double>> cols;
};

// The functions in r capture this object's address. A copy's table would still record into the
// original, so the object must stay in place while r or a copy of it is in use.
struct FakeRoutines {
    pp::PlotRoutines r;
    std::vector<Call> calls;
    pp::FuncRequest func;      // what GETFUNC hands back
    int funcCount = 0;
    pp::SignList autoFactors{}; // what AUTFACT sets

    FakeRoutines()
    {
        // Factors of 1 unless a test sets others before AUTFACT is called.
        autoFactors.fill(1.0);
        // The request parser reads signed numbers after "#" up to the first 0.
        r.GETVAR = [this](pp::Session& s, pp::Console& con, const std::string& line, pp::CurveList& k, pp::SignList& sg) {
            calls.push_back({"GETVAR", line, {}, {}, {}});
            std::array<double, 20> v{};
            // Without a "#" the whole line is read for numbers.
            const std::size_t at = line.find('#');
            pp::IW33(con, at == std::string::npos ? line : line.substr(at + 1), v);
            int n = 0;
            for (double d : v) {
                // The conversion cuts off fractions, so 0.5 counts as 0 and ends the list.
                const int q = static_cast<int>(d);
                if (q == 0)
                    break;
                // A number beyond the file's variables is passed over without using up a place.
                if (std::abs(q) > s.shared.hdr.NUMVAR)
                    continue;
                // With NUMVAR 10 and v holding 3, -5, 99, 0, k begins 3, 5 and sg begins 1, -1,
                // and the result is 2. Places after those keep what the caller had in them.
                k[static_cast<std::size_t>(n)] = std::abs(q);
                sg[static_cast<std::size_t>(n)] = q < 0 ? -1.0 : 1.0;
                ++n;
            }
            return n;
        };
        r.GETFUNC = [this](pp::Session&, pp::Console&, const std::string& line, pp::FuncRequest& req) {
            calls.push_back({"GETFUNC", line, {}, {}, {}});
            req = func;
            return funcCount;
        };
        // The bar keeps the two texts apart in the single args string.
        r.ZEROES = [this](pp::Session& s, pp::Console&, const std::string& a, const std::string& b) { take(s, "ZEROES", a + "|" + b); };
        r.PEAKS = [this](pp::Session& s, pp::Console&, const std::string& a, const std::string& b) { take(s, "PEAKS", a + "|" + b); };
        plain(r.RELAY, "RELAY");
        plain(r.CSV, "CSV");
        plain(r.MATLAB, "MATLAB");
        plain(r.SAVE, "SAVE");
        plain(r.TYPE1, "TYPE1");
        plain(r.MATHCAD, "MATHCAD");
        plain(r.MATKA, "MATKA");
        plain(r.WRITEPSS, "WRITEPSS");
        plain(r.EXTREMA, "EXTREMA");
        plain(r.JOIN, "JOIN");
        plain(r.KIZIL, "KIZIL");
        plain(r.IMPED, "IMPED");
        plain(r.harmonicSources, "harmonicSources");
        plain(r.comtradeExport, "comtradeExport");
        plain(r.shaftGo, "shaftGo");
        r.AUTFACT = [this](pp::Session& s, int n) {
            calls.push_back({"AUTFACT", std::to_string(n), {}, {}, {}});
            // Sets the first n factors and leaves the rest of FACT as it was.
            for (int k = 0; k < n; ++k)
                s.next.FACT[k] = autoFactors[static_cast<std::size_t>(k)];
        };
        r.AUTLIST = [this](pp::Session&, pp::Console&, int logSwitch) {
            calls.push_back({"AUTLIST", std::to_string(logSwitch), {}, {}, {}});
        };
        // Each slot is held as a pointer, so the assignment reaches r itself. The name is copied
        // into a new string because C++17 does not let a lambda capture a structured binding
        // directly.
        for (auto [slot, name] : {std::pair{&r.BODE, "BODE"}, {&r.GBODE, "GBODE"}, {&r.POLAR, "POLAR"},
                                  {&r.COMPLOT, "COMPLOT"}, {&r.MCCPLOT, "MCCPLOT"}, {&r.COMMCCPLOT, "COMMCCPLOT"},
                                  {&r.MGGPLOT, "MGGPLOT"}, {&r.GGPLOT, "GGPLOT"}, {&r.WRITECSV, "WRITECSV"}})
            *slot = [this, n = std::string(name)](pp::Session& s, pp::Console&, const pp::DrawSettings& d) {
                take(s, n, {});
                // Must follow take(), which appends the call that back() then refers to.
                calls.back().draw = d;
            };
        for (auto [slot, name] : {std::pair{&r.fourierPeriod, "fourierPeriod"}, {&r.fourierSources, "fourierSources"}})
            *slot = [this, n = std::string(name)](pp::Session& s, pp::Console&, const pp::FourierWindow& w) {
                take(s, n, std::to_string(w.ICERO) + " " + std::to_string(w.IPOINTS));
            };
    }

    void take(const pp::Session& s, const std::string& name, const std::string& args)
    {
        Call c{name, args, {}, s.shared.plot.XPLOT, {}};
        // The plot's rows and columns count from 1. With 3 rows and 2 columns this yields two
        // vectors of three values; with no columns, cols stays empty.
        for (int k = 1; k <= s.shared.plot.cols; ++k) {
            std::vector<double> col;
            for (int i = 1; i <= s.shared.plot.rows; ++i)
                col.push_back(s.shared.plot.y(i, k));
            c.cols.push_back(std::move(col));
        }
        calls.push_back(std::move(c));
    }
    void plain(pp::PlotRoutines::Plain& slot, const std::string& name)
    {
        // The name is captured by value, since the string built for the argument is gone once
        // plain() returns.
        slot = [this, name](pp::Session& s, pp::Console&) { take(s, name, {}); };
    }
    // Names of the calls from `from` on, joined by blanks.
    std::string names(std::size_t from = 0) const
    {
        std::string r;
        // A test can note calls.size() before a step and pass it as from. With GETVAR, CSV, SAVE
        // recorded, from 1 gives "CSV SAVE"; a from past the end gives an empty string.
        for (std::size_t k = from; k < calls.size(); ++k)
            r += (r.empty() ? "" : " ") + calls[k].name;
        return r;
    }
    const Call& last(const std::string& name) const
    {
        // Searches from the end, so the latest call of that name is found. The reference points
        // into calls and may dangle once another call is recorded.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name)
                return *it;
        throw std::runtime_error("no call of " + name);
    }
};

} // namespace pptest
