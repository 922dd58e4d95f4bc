// The surges given by a front time and a time to half value, at both
// Fitting settings, with the parameters of an older fit left in the
// component as a project saved before its times were changed holds them:
// the run's waveform (the built-in solver's, read off its samples) and the
// deck's card (read back by its columns and evaluated by surge_card_check.py)
// have the typed peak, front and half value, or both roads refuse the
// times, naming the component and the items.
#include "tests/library/LibraryRunFixture.h"

#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace surge_fitting_test {

using namespace librun;

namespace {

struct Member {
    const char* name;
    int definition;  // the item of T_fit
    int fitting;     // the item of Fitting
    // The parameters an older fit of other times left (items 8 to 10).
    std::map<int, double> stale;
};

const Member kMembers[] = {
    {"TWOEXPF", 5, 11, {{8, -2e4}, {9, -3e6}, {10, 0.7}}},
    {"HEIDLERF", 6, 11, {{5, 10}, {9, 3e-6}, {10, 2e-5}}},
    {"STANDLERF", 5, 11, {{8, 7}, {9, 3e-6}, {10, 0.5}}},
};

struct Pair {
    double tf, th;
    int definition;  // T_fit
};

// The front and tail times a waveform shows by a front-time definition,
// from its crossing times of 10 %, 30 % and 90 % of the peak on the front,
// its peak and its half value on the tail.
struct Times {
    double t10 = 0, t30 = 0, t90 = 0, tPeak = 0, t50 = 0, peak = 0;

    double Front(int definition) const
    {
        switch (definition) {
        case 10: return (t90 - t10) / 0.8;
        case 30: return (t90 - t30) / 0.6;
        case 50: return t90 - t10;
        default: return tPeak;
        }
    }
    double Tail(int definition) const
    {
        switch (definition) {
        case 10: return t50 - 1.125 * t10 + 0.125 * t90;
        case 30: return t50 - 1.5 * t30 + 0.5 * t90;
        default: return t50;
        }
    }
};

// Read off the samples: the crossings interpolated linearly, the peak by
// the parabola through the largest sample and its neighbours.
Times OffSamples(const std::vector<double>& v, double dt)
{
    Times t;
    std::size_t top = 0;
    for (std::size_t k = 0; k < v.size(); ++k)
        if (std::fabs(v[k]) > std::fabs(v[top]))
            top = k;
    const double a = std::fabs(v[top > 0 ? top - 1 : 0]), b = std::fabs(v[top]),
                 c = std::fabs(v[std::min(top + 1, v.size() - 1)]);
    const double bend = a - 2 * b + c;
    const double shift = bend != 0 ? 0.5 * (a - c) / bend : 0;
    t.tPeak = (static_cast<double>(top) + shift) * dt;
    t.peak = b - 0.25 * (a - c) * shift;
    const auto crossing = [&](double level, std::size_t from, std::size_t to, int step) {
        for (std::size_t k = from; k != to; k += static_cast<std::size_t>(step)) {
            const std::size_t j = k + static_cast<std::size_t>(step);
            const double x = std::fabs(v[k]) - level * t.peak, y = std::fabs(v[j]) - level * t.peak;
            if ((x < 0) != (y < 0))
                return (static_cast<double>(k) + step * x / (x - y)) * dt;
        }
        return -1.0;
    };
    t.t10 = crossing(0.1, 0, top, 1);
    t.t30 = crossing(0.3, 0, top, 1);
    t.t90 = crossing(0.9, 0, top, 1);
    t.t50 = crossing(0.5, top, v.size() - 1, 1);
    return t;
}

// The squared relative misses of the front and tail times, the fit's
// objective measured on what the user gets.
double Miss(const Times& got, const Pair& p)
{
    const double e1 = 1 - got.Front(p.definition) / p.tf, e2 = 1 - got.Tail(p.definition) / p.th;
    return e1 * e1 + e2 * e2;
}

} // namespace

TEST(SurgeFitting, EveryMemberAtBothFittingsRunsItsTypedTimesOrIsRefusedOnBothRoads)
{
    OpenLibrary();
    const Pair pairs[] = {{1.2e-6, 50e-6, 0}, {8e-6, 20e-6, 0}, {250e-6, 2500e-6, 0}, {10e-6, 350e-6, 0},
                          {1.2e-6, 50e-6, 10}, {50e-6, 20e-6, 0}};
    // The pairs a waveform cannot make: no tail ends before its front, and
    // a double exponential's half value lies at least 2.68 times its peak
    // time out (that of t·e^(-t), the limit its two rates approach as they
    // meet).
    const auto meets = [](const std::string& member, const Pair& p) {
        if (p.th <= p.tf)
            return false;
        return !(member == "TWOEXPF" && p.th / p.tf < 2.68 && p.definition == 0);
    };
    testsupport::TempDir dir;
    struct Written {
        std::filesystem::path deck;
        std::string member;
        Pair pair;
        int fitting;
        Times run;
        std::string what;
    };
    std::vector<Written> written;
    int runs = 0, refusals = 0;
    double worst = 0;
    for (const Member& m : kMembers) {
        for (const Pair& p : pairs) {
            for (int fitting : {0, 1}) {
                const std::string what = std::string(m.name) + " " + std::to_string(p.tf * 1e6) + "/" +
                                         std::to_string(p.th * 1e6) + " us, T_fit " + std::to_string(p.definition) +
                                         ", Fitting " + std::to_string(fitting);
                SCOPED_TRACE(what);
                std::map<int, double> data = m.stale;
                data[1] = -1;
                data[2] = 10000;
                data[3] = p.tf;
                data[4] = p.th;
                data[m.definition] = p.definition;
                data[m.fitting] = fitting;
                Circuit c;
                TRorazodComp* surge = c.Add(m.name, {"S"}, data);
                ASSERT_NE(surge, nullptr);
                surge->Id = QStringLiteral("SURGE1");
                c.Add("RESISTOR", {"S", ""}, {{1, 1}});
                c.Probe("S");
                const std::filesystem::path deckFile = dir / ("case" + std::to_string(runs + refusals) + ".zod");
                std::string said;
                const std::string deck = c.Deck(said, deckFile);
                const double dt = std::min(p.tf, p.th) / 200;
                const int steps = int(std::lround(1.6 * std::max(p.tf, p.th) / dt));
                const RunResult r = c.Run(dt, steps);
                if (!meets(m.name, p)) {
                    ++refusals;
                    // One refusal on both roads, naming the component and
                    // the times' items.
                    EXPECT_TRUE(deck.empty());
                    EXPECT_FALSE(r.Refused.empty()) << "the run went on";
                    for (const std::string& why : {said, r.Refused}) {
                        EXPECT_NE(why.find("SURGE1 (" + std::string(m.name) + ")"), std::string::npos) << why;
                        EXPECT_NE(why.find("data item 3 T_f"), std::string::npos) << why;
                        EXPECT_NE(why.find("data item 4 T_h"), std::string::npos) << why;
                    }
                    continue;
                }
                ++runs;
                ASSERT_FALSE(deck.empty()) << said;
                ASSERT_TRUE(r.Refused.empty()) << r.Refused;
                ASSERT_FALSE(r.Failed) << r.Log;
                // The run: what the solver's samples show.
                const Times run = OffSamples(r.Series("v: S"), dt);
                EXPECT_NEAR(run.peak, 10000, 10000 * 2e-3);
                const double runMiss = Miss(run, p);
                EXPECT_LT(runMiss, 1e-4) << "front " << run.Front(p.definition) << " s, tail "
                                                << run.Tail(p.definition) << " s";
                worst = std::max(worst, runMiss);
                // The deck: its card, read back by its columns below.
                written.push_back({deckFile, m.name, p, fitting, run, what});
            }
        }
    }
    std::vector<std::string> args = {testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/surge_card_check.py").string()};
    for (const Written& w : written) {
        args.push_back(w.deck.string());
        args.push_back(w.member);
    }
    std::string out;
    ASSERT_EQ(testsupport::runCommand(args, &out), 0) << out;
    const QJsonArray decks = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
    ASSERT_EQ(decks.size(), qsizetype(written.size())) << out;
    for (std::size_t k = 0; k < written.size(); ++k) {
        const Written& w = written[k];
        SCOPED_TRACE(w.what);
        const QJsonArray cards = decks[qsizetype(k)].toArray();
        ASSERT_EQ(cards.size(), 1);
        const QJsonObject card = cards[0].toObject();
        const QJsonObject f = card["fields"].toObject();
        if (w.fitting == 0) {
            // The engine fits the typed times itself: they stand in the
            // card as typed.
            EXPECT_TRUE(card["form"].toString().endsWith("in_line")) << card["form"].toString().toStdString();
            EXPECT_DOUBLE_EQ(f["tau1"].toDouble(), w.pair.tf);
            EXPECT_DOUBLE_EQ(f["tau2"].toDouble(), w.pair.th);
            EXPECT_DOUBLE_EQ(f["amplitude"].toDouble(), 10000);
            EXPECT_EQ(f["third"].toDouble(), w.pair.definition);
            continue;
        }
        ASSERT_EQ(card["form"].toString(), "surge");
        Times cardTimes;
        cardTimes.peak = card["peak"].toDouble();
        cardTimes.tPeak = card["t_peak"].toDouble();
        cardTimes.t10 = card["t10"].toDouble();
        cardTimes.t30 = card["t30"].toDouble();
        cardTimes.t90 = card["t90"].toDouble();
        cardTimes.t50 = card["t50"].toDouble();
        EXPECT_NEAR(cardTimes.peak, 10000, 10000 * 1e-5);
        EXPECT_LT(Miss(cardTimes, w.pair), 1e-4);
        // Both roads run one waveform.
        EXPECT_NEAR(cardTimes.Front(w.pair.definition), w.run.Front(w.pair.definition), 5e-3 * w.pair.tf);
        EXPECT_NEAR(cardTimes.Tail(w.pair.definition), w.run.Tail(w.pair.definition), 5e-3 * w.pair.th);
    }
    std::cout << "[ surges   ] " << runs << " runs at their typed times (largest squared miss " << worst << "), "
              << refusals << " refused on both roads\n";
    CloseLibrary();
}

} // namespace surge_fitting_test
