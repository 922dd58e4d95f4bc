/*
 * Fits chosen Variables of a circuit to the best value of its objective by running simulations
 * under a genetic, gradient or simplex annealing search. Run checks the settings, lets prepare tie
 * rows to variables, calls one search, then finish writes the result or the guard puts the old
 * text back, and report tells what failed. The searches meet in evaluate, which runs a batch,
 * reads one objective per simulation and records the best point and the failures. They share the
 * Best fit cells, best_ and the flags escaped_ and stopped_; cellsEvaluated_ tells whether the
 * cells hold a point that has a value.
 */
#include "runs/studies/Optimizations.h"

#include "model/Variables.h"
#include "numerics/Lbfgsb.h"
#include "runs/studies/AnnealSimplex.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace rz {

namespace {

double numberOr(const QString& text, double fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// A text such as "12.0", or one too large for an int, fails toInt and gives the fallback.
int integerOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The checks of the settings' texts. An empty text takes the field's
// default; any other text must read as what the field holds.
class FieldCheck {
public:
    // Stops at the first refusal.
    bool Ok() const { return Why.isEmpty(); }

    // Does nothing once Why is set, so a caller can chain checks without testing each one, and the
    // first refusal is the one reported. The lead text goes in front of the message.
    void Whole(const QString& field, const QString& text, int lo, int hi, const QString& lead = {})
    {
        if (!Ok() || text.trimmed().isEmpty())
            return;
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok || v < lo || v > hi)
            Why = lead + QStringLiteral("%1 \"%2\" is not a whole number from %3 to %4.")
                             .arg(field, text.trimmed())
                             .arg(lo)
                             .arg(hi);
    }
    // A number in [lo, hi]; above lo alone with openLow.
    void Real(const QString& field, const QString& text, double lo, double hi, bool openLow = false)
    {
        // An empty text passes because the searches read it later through numberOr with a default
        // of their own.
        if (!Ok() || text.trimmed().isEmpty())
            return;
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (ok && std::isfinite(v) && (openLow ? v > lo : v >= lo) && v <= hi)
            return;
        const QString low = floatRange(lo), high = floatRange(hi);
        // The wording follows the limits: 0 to infinity reads "of at least 0", and 0 to 1 with
        // openLow reads "above 0 and at most 1".
        const QString what = std::isinf(hi) ? (openLow ? QStringLiteral("above %1").arg(low)
                                                       : QStringLiteral("of at least %1").arg(low))
                             : openLow ? QStringLiteral("above %1 and at most %2").arg(low, high)
                                       : QStringLiteral("from %1 to %2").arg(low, high);
        Why = QStringLiteral("%1 \"%2\" is not a number %3.").arg(field, text.trimmed(), what);
    }
    // A bound of a row: any finite number, never empty.
    bool Bound(const QString& field, const QString& text, double& v)
    {
        // After an earlier refusal this returns false without writing v, so v may be used only
        // when the result is true.
        if (!Ok())
            return false;
        bool ok = false;
        v = text.trimmed().toDouble(&ok);
        if (ok && std::isfinite(v))
            return true;
        Why = QStringLiteral("%1 \"%2\" is not a number.").arg(field, text.trimmed());
        return false;
    }

    QString Why;

private:
    static QString floatRange(double v) { return QString::number(v, 'g', 15); }
};

// The text after "KNT" and one more character, as a simulation number; 0
// when the line carries none.
int simulationTag(const QString& line)
{
    const qsizetype at = line.indexOf(QLatin1String("KNT"));
    if (at < 0)
        return 0;
    // Skips the three letters and one separator: "KNT= 12 A" leaves "12 A", whose two leading
    // digits give 12. With no digit there, or with a number too large for an int, toInt fails and
    // the line counts as unnamed.
    const QString rest = line.mid(at + 4).trimmed();
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits].isDigit())
        ++digits;
    bool ok = false;
    const int v = rest.left(digits).toInt(&ok);
    return ok && v > 0 ? v : 0;
}

// Lines of a multiple run's report, at most this many.
constexpr int kReportLines = 12;

// The default float text of a number (as a grid cell shows it).
QString floatText(double v) { return QString::number(v, 'g', 15); }

// Card-field form of a number, 10 columns, as a variable's expression.
QString cardNumber(double v) { return FormatCardReal(10, false, false, v).trimmed(); }

// Restores the Variables' text unless released.
class RestoreVariables {
public:
    // Takes its copy of the text and the simulation count at construction, so it must exist before
    // prepare writes the first @FILE expression. Each way out of Run that does not call Release,
    // an exception included, then puts both back.
    explicit RestoreVariables(TVariables& v) : vars_(v), text_(v.GetText()), numSim_(v.NumSim()) {}
    ~RestoreVariables()
    {
        if (!released_) {
            vars_.SetText(text_);
            vars_.SetNumSim(numSim_);
        }
    }
    void Release() { released_ = true; }

private:
    TVariables& vars_;
    QString text_;
    int numSim_;
    bool released_ = false;
};

} // namespace

TOptimizationRun::TOptimizationRun(UiServices& ui, TRandomGenerator& rng) : ui_(ui), rng_(rng), ga_(rng)
{
    // As the window sets it up.
    ga_.UseElita = true;
    // Evaluates nothing itself: it hands out the values runGenetic already gathered, one a call,
    // and ignores the chromosome it gets. This works only while OneEpoch asks once for each
    // chromosome in index order and objFuncIndex_, which counts from 1, is reset before each
    // epoch. An index outside the array gives worst().
    ga_.OnGetSutability = [this](TChromosome&) {
        const size_t i = size_t(objFuncIndex_ - 1);
        const double v = objFuncIndex_ >= 1 && objFuncIndex_ <= ga_.ChromosomeCount() && i < objFuncArr_.size()
                             ? objFuncArr_[i]
                             : worst();
        ++objFuncIndex_;
        return v;
    };
    // A starting layout only; runGenetic replaces it unless the run continues an earlier one.
    ga_.SetGeneCount(4);
    ga_.SetChromosomeCount(10);
    ga_.SetGeneDegree(TGeneDegree::Short_8);
    ga_.OptimizeMethod = TOptimizeMethod::omMinimize;
}

// Used in two ways: prepare refuses more variables than this, and runGenetic divides it by the
// number of variables to get the chromosomes of one batch. The first rule keeps that quotient at 1
// or more.
int TOptimizationRun::BatchLimit(TOptimizationCase& circuit) { return circuit.Vars().UseParser() ? 1000 : 50; }

// Scientific form with 16 decimals, enough to give a double back exactly. The trailing blank keeps
// neighbouring columns apart in GA.txt.
QString TOptimizationRun::FileNumber(double v)
{
    return QString::number(v, 'E', 16).rightJustified(20, QLatin1Char(' ')) + QLatin1Char(' ');
}

// Returns the first refusal as text, or an empty string when the settings can be used. Only the
// fields of the chosen method are checked, so a bad text left in another method's field does not
// block a run.
QString TOptimizationRun::CheckSettings(const std::vector<TOptRow>& rows, const TOptSettings& s)
{
    FieldCheck c;
    c.Whole(QStringLiteral("Max iter"), s.MaxIter, 1, 1000000);
    for (const TOptRow& row : rows) {
        const QString name = row.Name.trimmed();
        if (name.isEmpty() || name == QLatin1String("None"))
            continue;
        // Leaving the loop on a refusal is enough: the method's checks further down see that Why
        // is set and do nothing.
        double lo = 0, hi = 0;
        if (!c.Bound(QStringLiteral("Minimum of ") + name, row.Minimum, lo) ||
            !c.Bound(QStringLiteral("Maximum of ") + name, row.Maximum, hi))
            break;
        if (lo > hi) {
            c.Why = QStringLiteral("Minimum of %1 (%2) is above its Maximum (%3).")
                        .arg(name, row.Minimum.trimmed(), row.Maximum.trimmed());
            break;
        }
        // The minimisers start from the best fit; an empty one from the middle.
        if (s.Method != TSolutionMethod::Genetic && !row.BestFit.trimmed().isEmpty()) {
            double v = 0;
            if (!c.Bound(QStringLiteral("Best fit of ") + name, row.BestFit, v))
                break;
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    switch (s.Method) {
    case TSolutionMethod::Genetic:
        c.Whole(QStringLiteral("Population"), s.Population, 1, 1000,
                QStringLiteral("Number of chromosome out of bounds: "));
        c.Real(QStringLiteral("Crossover_P"), s.Crossover_P, 0, 1);
        c.Real(QStringLiteral("Inversion_P"), s.Inversion_P, 0, 1);
        c.Real(QStringLiteral("Mutation_P"), s.Mutation_P, 0, 1);
        if (s.Selection == int(TSelectionMethod::smElitism))
            c.Real(QStringLiteral("Elite %"), s.RivalElite, 0, 100, true);
        else if (s.Selection == int(TSelectionMethod::smTournament) ||
                 s.Selection == int(TSelectionMethod::smStochasticTournament))
            c.Whole(QStringLiteral("Rival count"), s.RivalElite, 1, 1000);
        break;
    case TSolutionMethod::Gradient:
        c.Real(QStringLiteral("eps_X"), s.EpsX, 0, inf);
        c.Real(QStringLiteral("delta X"), s.DeltaX, 0, 1, true);
        break;
    case TSolutionMethod::SimplexAnnealing:
        c.Whole(QStringLiteral("Population"), s.SAM, 1, 10000);
        c.Real(QStringLiteral("Ftol"), s.SAFtol, 0, inf);
        c.Real(QStringLiteral("ratio"), s.SAratio, 0, 1);
        c.Real(QStringLiteral("beta"), s.SAbeta, 0, inf);
        c.Real(QStringLiteral("Mutation_P"), s.SAPmut, 0, 1);
        c.Whole(QStringLiteral("Max climbs"), s.SAMaxClimbs, 0, 1000);
        // This block assigns Why directly instead of going through a check, so without this test
        // it would overwrite an earlier refusal.
        if (c.Ok()) {
            // The first population is evaluated whole, and the best member
            // once more at the end: Max iter bounds them all.
            int n = 0;
            for (const TOptRow& row : rows)
                n += row.Name.trimmed().isEmpty() || row.Name.trimmed() == QLatin1String("None") ? 0 : 1;
            // A simplex in n dimensions needs n + 1 points, so a smaller population is raised to
            // that. With 3 variables and an empty population members is 4 and Max iter must be at
            // least 5; with a population of 20 it must be at least 21.
            const int members = std::max(integerOr(s.SAM, n + 1), n + 1);
            if (integerOr(s.MaxIter, 100) < members + 1)
                c.Why = QStringLiteral("Max iter \"%1\" is fewer than the simplex's first population (%2 points) "
                                       "and its last evaluation of the best: at least %3.")
                            .arg(s.MaxIter.trimmed())
                            .arg(members)
                            .arg(members + 1);
        }
        break;
    }
    return c.Why;
}

// Builds xOpt_, one entry for each chosen row, and then points each variable at its column of
// GA.txt. Errors are shown here, and false means that no expression was changed.
bool TOptimizationRun::prepare(std::vector<TOptRow>& rows, const QStringList& names, const TOptSettings& s)
{
    // Every chosen row must name a variable; nothing changes before that is known.
    xOpt_.clear();
    for (size_t r = 0; r < rows.size(); ++r) {
        const QString name = rows[r].Name.trimmed();
        if (name.isEmpty() || name == QLatin1String("None"))
            continue;
        XOpt x;
        x.Row = int(r);
        for (int i = 0; i < names.size(); ++i)
            if (names[i].trimmed() == name) {
                // Variable numbers count from 1, which leaves 0 free to mean not found. When a
                // name occurs twice the first one is taken.
                x.VarNo = i + 1;
                break;
            }
        if (x.VarNo == 0) {
            ShowError(ui_, QStringLiteral("Variable ") + name + QStringLiteral(" does not exist"));
            return false;
        }
        x.Min = numberOr(rows[r].Minimum, 0);
        x.Max = numberOr(rows[r].Maximum, 0);
        xOpt_.push_back(x);
    }
    if (!case_->HasObjective()) {
        ShowError(ui_, QStringLiteral("Select the Object Function"));
        return false;
    }
    const int n = int(xOpt_.size());
    if (n > BatchLimit(*case_)) {
        ShowError(ui_, QStringLiteral("At most ") + QString::number(BatchLimit(*case_)) +
                           QStringLiteral(" variables can be optimised in one run"));
        return false;
    }
    // runGenetic divides by the number of variables, so zero has to be caught before it.
    if (n == 0 && s.Method == TSolutionMethod::Genetic) {
        ShowError(ui_, QStringLiteral("Gene count out of bounds"));
        return false;
    }
    // Column k + 1 belongs to xOpt_[k]; writeGaFile writes each point in the same order, and the
    // two must stay in step.
    for (size_t k = 0; k < xOpt_.size(); ++k)
        case_->Vars().SetExpression(xOpt_[k].VarNo, QStringLiteral("@FILE GA.txt ") + QString::number(k + 1));
    return true;
}

// True means that the search ended normally, at least one simulation gave a value and the result
// is in the Variables. In the other cases the Variables get their old text and simulation count
// back when restore goes out of scope, which is after report has spoken.
bool TOptimizationRun::Run(TOptimizationCase& circuit, std::vector<TOptRow>& rows, const QStringList& variableNames,
                           const TOptSettings& s)
{
    // The helpers reach the circuit and the rows through these pointers, so both objects must
    // outlive the call. The state of the last run is cleared here, but ga_ is not, since a
    // continued run needs its population.
    case_ = &circuit;
    rows_ = &rows;
    names_.clear();
    maximize_ = s.Maximize;
    escaped_ = stopped_ = false;
    stopReason_.clear();
    evaluations_ = evaluated_ = 0;
    failed_.clear();
    best_.clear();
    cellsEvaluated_ = false;
    // The check comes before the guard and prepare, so a refused setting leaves the Variables
    // untouched.
    if (const QString why = CheckSettings(rows, s); !why.isEmpty()) {
        ShowError(ui_, why);
        return false;
    }
    RestoreVariables restore(case_->Vars());
    if (!prepare(rows, variableNames, s))
        return false;
    for (const XOpt& x : xOpt_)
        names_ << rows[size_t(x.Row)].Name.trimmed();
    const int maxIter = integerOr(s.MaxIter, 100);
    if (StartProgress)
        StartProgress(maxIter);
    auto done = [&] {
        if (SetBusy)
            SetBusy(false);
        if (EndProgress)
            EndProgress();
    };
    bool finished = true;
    // The range checks of the genetic optimiser, among others, report by throwing. Such an error
    // is shown and counts as an unfinished run, so the guard restores the Variables.
    try {
        switch (s.Method) {
        case TSolutionMethod::Genetic: finished = runGenetic(s, maxIter); break;
        case TSolutionMethod::Gradient: runGradient(s, maxIter); break;
        case TSolutionMethod::SimplexAnnealing: runSimplex(s, maxIter); break;
        }
    } catch (const std::exception& e) {
        ShowError(ui_, QString::fromStdString(e.what()));
        finished = false;
    }
    // What no simulation evaluated never becomes a Variable's value.
    finished = finished && evaluated_ > 0;
    // Release comes after finish, so an exception while the result is being written would still
    // restore the old text.
    if (finished) {
        finish();
        restore.Release();
    }
    // The busy state and the progress display end before report can open its message box.
    done();
    report(finished);
    if (finished)
        case_->VariablesOptimised();
    return finished;
}

// Returns false on Escape, a failed write or a stopped study, and Run then restores the Variables
// even if earlier generations gave values. The two other searches differ here: they keep the best
// found so far.
bool TOptimizationRun::runGenetic(const TOptSettings& s, int maxIter)
{
    const int n = int(xOpt_.size());
    // A continued run keeps the population, the gene layout and the direction of the earlier one.
    // The probabilities and the selection below are taken afresh each time.
    if (!s.Continue) {
        ga_.SetGeneCount(n);
        if (s.GeneDegree >= 0 && s.GeneDegree <= 2)
            ga_.SetGeneDegree(TGeneDegree(s.GeneDegree));
        ga_.SetChromosomeCount(integerOr(s.Population, 100));
        ga_.OptimizeMethod = maximize_ ? TOptimizeMethod::omMaximize : TOptimizeMethod::omMinimize;
        ga_.Init();
    }
    ga_.Crossover_P = numberOr(s.Crossover_P, 0.98);
    ga_.Inversion_P = numberOr(s.Inversion_P, 0.1);
    ga_.Mutation_P = numberOr(s.Mutation_P, 0.1);
    ga_.SelectionMethod = TSelectionMethod(std::clamp(s.Selection, 0, 4));
    if (ga_.SelectionMethod == TSelectionMethod::smElitism)
        ga_.ElitePct = numberOr(s.RivalElite, 10);
    else
        ga_.TournamentField = integerOr(s.RivalElite, 5);
    ga_.UseElita = s.PreserveFittest;
    if (SetBusy)
        SetBusy(true);

    // Each chromosome needs n values in GA.txt, so a limit of 50 with 4 variables gives batches of
    // 12; a population of 30 then runs as 1 to 12, 13 to 24 and 25 to 30.
    const int per = BatchLimit(*case_) / n;
    // Maps the gene's fraction from 0 to 1 linearly onto the row's range: an 8-bit gene of 51 is
    // 51/255 = 0.2, which between 10 and 20 gives 12.
    auto pointOf = [&](const TChromosome& ch) {
        std::vector<double> p;
        for (int j = 0; j < n; ++j)
            p.push_back(xOpt_[size_t(j)].Min + ch.GetGeneAsFloat(j) * (xOpt_[size_t(j)].Max - xOpt_[size_t(j)].Min));
        return p;
    };
    for (int iter = 1; iter <= maxIter; ++iter) {
        const int count = ga_.ChromosomeCount();
        objFuncArr_.assign(size_t(count), worst());
        gaEvaluated_.assign(size_t(count), false);
        // The chromosomes of this generation, for the one the epoch finds best.
        std::vector<const TChromosome*> members;
        for (int first = 1; first <= count; first += per) {
            const int last = std::min(first + per - 1, count);
            std::vector<std::vector<double>> points;
            QStringList where;
            for (int c = first; c <= last; ++c) {
                const TChromosome& ch = ga_.Chromosome(c - 1);
                members.push_back(&ch);
                points.push_back(pointOf(ch));
                where << QStringLiteral("generation %1, chromosome %2").arg(iter).arg(c);
            }
            std::vector<Objective> values;
            // evaluate can return true and still set stopped_, for instance when the run did not
            // start, so the flag is tested as well. The half-evaluated generation is dropped
            // without breeding from it.
            if (!writeGaFile(points) || !evaluate(points, where, values) || stopped_) {
                if (ShowContinue)
                    ShowContinue();
                return false;
            }
            for (size_t k = 0; k < values.size(); ++k) {
                objFuncArr_[size_t(first - 1) + k] = values[k].Value;
                gaEvaluated_[size_t(first - 1) + k] = values[k].Ok;
            }
        }
        // The callback walks objFuncArr_ from this index, so without the reset the second
        // generation would read past the end and get worst() throughout.
        objFuncIndex_ = 1;
        ga_.OneEpoch();
        // OneEpoch has already moved on to the new generation, but its best still points into the
        // one just evaluated. That is why comparing addresses with members works, and why the
        // point must be read before the next epoch overwrites it.
        const TChromosome& best = *ga_.BestChromosome();
        const auto at = std::find(members.begin(), members.end(), &best);
        const bool evaluated = at != members.end() && gaEvaluated_[size_t(at - members.begin())];
        // A best that no simulation evaluated is not shown: the best evaluated is.
        const std::vector<double> shown = evaluated ? pointOf(best) : best_;
        if (!shown.empty()) {
            if (ShowExtrema)
                ShowExtrema(floatText(evaluated ? best.Suitability : bestValue_));
            setBestFits(shown, true);
        }
        if (SetProgress)
            SetProgress(iter);
    }
    if (ShowContinue)
        ShowContinue();
    return true;
}

// Bounded quasi-Newton search with gradients from finite differences. The arrays are indexed from
// 1 as the minimiser expects, so element 0 is unused and each has n + 1 elements.
void TOptimizationRun::runGradient(const TOptSettings& s, int maxIter)
{
    const int n = int(xOpt_.size());
    TReal1DArray x(size_t(n) + 1, 0.0), l(size_t(n) + 1, 0.0), u(size_t(n) + 1, 0.0);
    TInteger1DArray nbd(size_t(n) + 1, kBothBounds);
    for (int i = 1; i <= n; ++i) {
        const XOpt& o = xOpt_[size_t(i - 1)];
        x[size_t(i)] = bestFitOr(o, (o.Min + o.Max) / 2);
        l[size_t(i)] = o.Min;
        u[size_t(i)] = o.Max;
    }
    const double deltaX = numberOr(s.DeltaX, 0.001);
    // The minimiser only goes downhill, so for a maximum both cost and gradient are negated.
    const double sign = maximize_ ? -1 : 1;
    // Gets the value and the whole gradient from one batch of 2n + 1 simulations. Point 0 is the
    // centre, and variable j has its lower neighbour at 2j - 1 and its upper one at 2j; the
    // reading loop below depends on that order.
    TLBFGSBFunction cost = [&](const TReal1DArray& p, double& f, TReal1DArray& g, int32_t iter) {
        const std::vector<double> centre(p.begin() + 1, p.end());
        setBestFits(centre, false);
        std::vector<double> h(size_t(n) + 1, 0.0);
        std::vector<std::vector<double>> points{centre};
        // The minimiser counts its iterations from 0.
        const QString step = QStringLiteral("gradient step %1").arg(iter + 1);
        QStringList where{step};
        for (int j = 1; j <= n; ++j) {
            // The step is relative to the variable: 200 with a delta X of 0.001 is tried at 199.8
            // and 200.2. Near zero a relative step would vanish and the difference would divide by
            // zero, so 1e-6 stands in for the size.
            h[size_t(j)] = std::abs(p[size_t(j)]) < 1e-6 ? 1e-6 : std::abs(p[size_t(j)]);
            for (double side : {-1.0, 1.0}) {
                std::vector<double> q = centre;
                q[size_t(j - 1)] += side * h[size_t(j)] * deltaX;
                points.push_back(std::move(q));
                where << QStringLiteral("%1, %2 %3 delta X").arg(step, names_.value(j - 1),
                                                                                    side < 0 ? QStringLiteral("-") : QStringLiteral("+"));
            }
        }
        // Set before anything can fail, so that an early return leaves the minimiser a defined
        // cost and a zero gradient.
        f = sign * worst();
        std::fill(g.begin(), g.end(), 0.0);
        std::vector<Objective> v;
        if (!writeGaFile(points) || !evaluate(points, where, v))
            return;
        if (v[0].Ok) {
            f = sign * v[0].Value;
            cellsEvaluated_ = true;
            if (ShowExtrema)
                ShowExtrema(floatText(v[0].Value));
        }
        // A neighbour that gave no value leaves the difference on the other side.
        for (int j = 1; j <= n; ++j) {
            // With 5 below and 5.4 above at a step of 0.2 the slope is 0.4 / 0.4 = 1, or -1 when
            // maximising. With the upper value missing, the centre and the lower one are divided
            // by a single step; with too few values the slope stays 0.
            const Objective &lo = v[size_t(2 * j - 1)], &hi = v[size_t(2 * j)];
            const double step = h[size_t(j)] * deltaX;
            if (lo.Ok && hi.Ok)
                g[size_t(j)] = (hi.Value - lo.Value) / (sign * 2 * step);
            else if (v[0].Ok && hi.Ok)
                g[size_t(j)] = (hi.Value - v[0].Value) / (sign * step);
            else if (v[0].Ok && lo.Ok)
                g[size_t(j)] = (v[0].Value - lo.Value) / (sign * step);
        }
        if (SetProgress)
            SetProgress(iter);
    };
    int32_t info = 0;
    double f = 0;
    // Neither x nor info is read afterwards: the outcome is what cost left in the cells and in
    // best_. Escape ends the search without an error, so Run still writes a result if any
    // simulation gave a value.
    MinimizeLBFGSB(n, std::min(n, 7), x, 1e-6, 1e-6, numberOr(s.EpsX, 0.001), maxIter, nbd, l, u, info, f, cost,
                   [this] { return escaped_ || stopped_ || case_->ProcessMessagesEscape(); });
}

void TOptimizationRun::runSimplex(const TOptSettings& s, int maxIter)
{
    const int n = int(xOpt_.size());
    std::vector<double> lower, upper, x;
    for (const XOpt& o : xOpt_) {
        lower.push_back(o.Min);
        upper.push_back(o.Max);
        x.push_back(bestFitOr(o, (o.Min + o.Max) / 2));
    }
    TAnnealSettings a;
    a.M = integerOr(s.SAM, n + 1);
    a.Ftol = numberOr(s.SAFtol, 0.001);
    a.MaxEval = maxIter;
    a.Ratio = numberOr(s.SAratio, 0);
    a.Pmut = numberOr(s.SAPmut, 0);
    a.Beta = numberOr(s.SAbeta, 0);
    a.MaxClimbs = integerOr(s.SAMaxClimbs, 0);
    a.UseStart = true;
    a.UseFtol = true;
    const double sign = maximize_ ? -1 : 1;
    int32_t lastStep = 0;
    // Runs one simulation per call and writes the values straight into the expressions, in place
    // of the GA.txt columns set by prepare.
    TAnnealCostFunction cost = [&](std::span<const double> p, int32_t e) {
        // The values as the Variables get them.
        std::vector<double> written;
        for (int i = 0; i < n; ++i) {
            const XOpt& o = xOpt_[size_t(i)];
            setBestFit(o, p[size_t(i)]);
            const QString expression = cardNumber(numberOr((*rows_)[size_t(o.Row)].BestFit, 0));
            // The card form has fewer digits than the cell, so it is read back and that value is
            // recorded with the objective; best_ and the failure list then hold the point that was
            // really simulated.
            written.push_back(numberOr(expression, 0));
            case_->Vars().SetExpression(o.VarNo, expression);
        }
        cellsEvaluated_ = false;
        std::vector<Objective> v;
        // No value, Escape or a stopped study: the worst cost; the search
        // ends at its next test.
        // The end step evaluates the best member once more, under the last number.
        const QString where = e > lastStep ? QStringLiteral("simplex step %1").arg(e)
                                           : QStringLiteral("the best point, once more");
        lastStep = std::max(lastStep, e);
        // Not multiplied by sign: the search minimises in both directions, so a large positive
        // cost is the worst for a maximum too.
        if (!evaluate({written}, {where}, v) || !v[0].Ok)
            return 9e99;
        cellsEvaluated_ = true;
        if (ShowExtrema)
            ShowExtrema(floatText(v[0].Value));
        if (SetProgress)
            SetProgress(e);
        return sign * v[0].Value;
    };
    double f = 0;
    int32_t nFunc = 0;
    if (SetBusy)
        SetBusy(true);
    // The genetic optimiser seeds the shared generator with a fixed number;
    // the simplex's first members are drawn from the clock instead, so that
    // no start-up leaves every search on the same points.
    rng_.Seed(ClockSeed ? ClockSeed() : TRandomGenerator::FromClock().State());
    AnnealSimplexMinimize(n, lower, upper, x, cost, f, nFunc, a, stopped_, rng_,
                          [this] { return escaped_ || case_->ProcessMessagesEscape(); });
}

void TOptimizationRun::finish()
{
    // The method's last point was not evaluated: the best that was, and
    // "Extrema" its value, never a point without its value.
    if (!cellsEvaluated_ && !best_.empty()) {
        setBestFits(best_, true);
        if (ShowExtrema)
            ShowExtrema(floatText(bestValue_));
    }
    // Replaces the @FILE expressions with plain numbers taken from the cells, so the cells must
    // hold their final point by now. The simulation count goes back to 1 because a batch leaves it
    // at its own size.
    for (const XOpt& x : xOpt_)
        case_->Vars().SetExpression(x.VarNo, cardNumber(numberOr((*rows_)[size_t(x.Row)].BestFit, 0)));
    case_->Vars().SetNumSim(1);
}

// Writes one line per point and one column per variable, in the order of xOpt_. The file closes on
// return, so the text is written out before evaluate starts the run that reads it.
bool TOptimizationRun::writeGaFile(const std::vector<std::vector<double>>& points)
{
    if (stopped_)
        return false;
    QString text;
    for (const auto& p : points) {
        for (double v : p)
            text += FileNumber(v);
        text += QStringLiteral("\r\n");
    }
    QFile f(case_->ResultDir() + QStringLiteral("GA.txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toLatin1()) < 0) {
        ShowError(ui_, QStringLiteral("Can not assign GA.txt in ") + case_->ResultDir());
        // Setting stopped_ also ends the gradient search, which tests it between its steps and has
        // no other way to learn of the failure.
        stopped_ = true;
        stopReason_ = QStringLiteral("GA.txt could not be written in ") + case_->ResultDir();
        return false;
    }
    return true;
}

bool TOptimizationRun::runAndWait(int simulations)
{
    if (stopped_)
        return false;
    case_->Vars().SetNumSim(simulations);
    // Cleared before the run, so that a run that writes nothing cannot be read as having the
    // previous batch's values.
    case_->ClearObjective();
    case_->Run();
    while (case_->Running()) {
        if (case_->ProcessMessagesEscape()) {
            escaped_ = true;
            return false;
        }
    }
    return true;
}

// Runs the points as one batch and gives one entry per point in the same order, also when it
// returns false. False means that the run was not carried through; a failed simulation still gives
// true, with Ok unset and worst() as its value.
bool TOptimizationRun::evaluate(const std::vector<std::vector<double>>& points, const QStringList& where,
                                std::vector<Objective>& values)
{
    const int count = int(points.size());
    values.assign(size_t(count), Objective{false, worst(), {}});
    if (!runAndWait(count))
        return false;
    values = readObjectives(count);
    // The count before the batch tells a useless first run from a later batch that failed as a
    // whole; only the first stops the study.
    const int before = evaluated_;
    for (int k = 0; k < count; ++k) {
        Objective& v = values[size_t(k)];
        ++evaluations_;
        if (v.Ok) {
            ++evaluated_;
            noteEvaluated(points[size_t(k)], v.Value);
            continue;
        }
        v.Value = worst();
        // evaluations_ has just been raised, so the numbers start at 1 and run on over all batches
        // of the study.
        failed_.push_back({evaluations_, where.value(k), points[size_t(k)], v.Why});
    }
    // A run that does not start will not start the next time either, and
    // one that gave nothing before anything was evaluated shows the study
    // cannot work as set up: no more runs.
    if (!case_->Started()) {
        stopped_ = true;
        stopReason_ = QStringLiteral("its run did not start");
    } else if (before == 0 && evaluated_ == 0) {
        stopped_ = true;
        stopReason_ = QStringLiteral("its first run gave no objective value");
    }
    return true;
}

// Gives each simulation its value or the reason it has none. A line that names its simulation is
// placed first, the unnamed ones fill what is left, and a fault of the simulation outweighs any
// line it has.
std::vector<TOptimizationRun::Objective> TOptimizationRun::readObjectives(int count) const
{
    std::vector<Objective> out(size_t(count), Objective{false, worst(), {}});
    if (!case_->Started()) {
        for (int k = 0; k < count; ++k) {
            const QString fault = case_->RunFault(k + 1);
            out[size_t(k)].Why = fault.isEmpty() ? QStringLiteral("its run did not start.") : fault;
        }
        return out;
    }
    static const QRegularExpression lineEnds(QStringLiteral("\r\n|\n|\r"));
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList lines = QString::fromLatin1(case_->ObjectiveText()).split(lineEnds);
    // The text ends with a line end.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    // A line that names its simulation belongs to it. The others are taken
    // in order, by place: one a simulation that has no named line, or, when
    // there are fewer, one a simulation of those that ran (a run that failed
    // wrote none). Any other count cannot be told to its simulations, and a
    // shifted line would give one simulation another's value: none is taken.
    std::vector<const QString*> lineOf(size_t(count), nullptr);
    // These pointers and those in lineOf point into lines, which must not change from here on.
    std::vector<const QString*> unnamed;
    for (const QString& line : lines) {
        const int knt = simulationTag(line);
        if (knt <= 0)
            unnamed.push_back(&line);
        else if (knt <= count && !lineOf[size_t(knt - 1)])
            lineOf[size_t(knt - 1)] = &line;
    }
    std::vector<int> places, ran;
    for (int k = 0; k < count; ++k)
        if (!lineOf[size_t(k)]) {
            places.push_back(k);
            if (case_->RunFault(k + 1).isEmpty())
                ran.push_back(k);
        }
    QString unmatched;
    // With 4 simulations and only the third named, three unnamed lines go to 1, 2 and 4. If
    // simulation 2 failed, two unnamed lines go to 1 and 4. A single one would fit neither count
    // and is not used.
    if (unnamed.size() == places.size() || unnamed.size() == ran.size()) {
        const std::vector<int>& into = unnamed.size() == places.size() ? places : ran;
        for (size_t i = 0; i < into.size(); ++i)
            lineOf[size_t(into[i])] = unnamed[i];
    } else if (!unnamed.empty()) {
        unmatched = QStringLiteral("the objective component wrote %1 lines that name no simulation (KNT) for %2 "
                                   "simulations, so none of them can be told to its simulation.")
                        .arg(unnamed.size())
                        .arg(places.size());
    }
    for (int k = 0; k < count; ++k) {
        Objective& o = out[size_t(k)];
        const QString fault = case_->RunFault(k + 1);
        const QString* line = lineOf[size_t(k)];
        if (!fault.isEmpty()) {
            o.Why = fault;
            continue;
        }
        const QString text = line ? line->trimmed() : QString();
        if (!line && !unmatched.isEmpty()) {
            o.Why = unmatched;
            continue;
        }
        if (text.isEmpty()) {
            o.Why = QStringLiteral("the objective component wrote no line for it.");
            continue;
        }
        // The value is the first field, split at commas or blanks, so "1.25, KNT=3" gives 1.25.
        const QStringList fields = text.split(separators, Qt::SkipEmptyParts);
        bool ok = false;
        const double v = fields.value(0).toDouble(&ok);
        if (ok && std::isfinite(v)) {
            o.Ok = true;
            o.Value = v;
            continue;
        }
        o.Why = QStringLiteral("its objective line \"%1\" holds no number.").arg(text.left(40));
    }
    return out;
}

void TOptimizationRun::noteEvaluated(const std::vector<double>& point, double value)
{
    // An empty best_ marks that nothing is recorded yet. Run clears best_ but not bestValue_, so
    // without this test the first value would be compared with one from an earlier run.
    if (best_.empty() || better(value, bestValue_)) {
        best_ = point;
        bestValue_ = value;
    }
}

QString TOptimizationRun::pointText(const std::vector<double>& point) const
{
    QStringList parts;
    // At most four variables are named, so a point of six reads as four pairs and "...".
    for (size_t i = 0; i < point.size() && i < 4; ++i)
        parts << names_.value(int(i)) + QStringLiteral(" = ") + floatText(point[i]);
    if (point.size() > 4)
        parts << QStringLiteral("...");
    return parts.join(QStringLiteral(", "));
}

void TOptimizationRun::report(bool finished)
{
    // Nothing was counted, as after Escape in the first run or a failed write of GA.txt, which has
    // shown its own error.
    if (evaluations_ == 0 && failed_.empty())
        return;
    QStringList text;
    const bool none = evaluated_ == 0;
    if (none) {
        text << QStringLiteral("No evaluation of the optimisation gave an objective value, so the Variables are "
                               "left as they were.");
    } else if (stopped_) {
        text << QStringLiteral("The optimisation stopped: %1. %2")
                    .arg(stopReason_, finished ? QStringLiteral("The best evaluated point is written into the Variables.")
                                               : QStringLiteral("The Variables are left as they were."));
    }
    if (!failed_.empty() && !none)
        text << QStringLiteral("%1 of %2 evaluations gave no objective value; the search took each as the worst "
                               "value, and none of them is written into the Variables:")
                    .arg(failed_.size())
                    .arg(evaluations_);
    // A run without failures that was not stopped ends without a message.
    if (text.isEmpty())
        return;
    for (size_t k = 0; k < failed_.size() && k < size_t(kReportLines); ++k) {
        const TFailedEvaluation& f = failed_[k];
        // The three texts go in by one arg call, which replaces them in a single pass, so a
        // percent sign inside one of them is not taken for a place to fill.
        text << QStringLiteral("Evaluation %1 (%2; %3): %4").arg(f.Number).arg(f.Where, pointText(f.Point), f.Why);
    }
    // With 14 failures the first 12 are listed and this line says "... and 2 more."
    if (failed_.size() > size_t(kReportLines))
        text << QStringLiteral("... and %1 more.").arg(failed_.size() - size_t(kReportLines));
    ShowMessageBox(ui_, text.join(QLatin1Char('\n')), none ? DlgType::Error : DlgType::Warning, mbOK);
}

double TOptimizationRun::bestFitOr(const XOpt& x, double fallback) const
{
    return numberOr((*rows_)[size_t(x.Row)].BestFit, fallback);
}

void TOptimizationRun::setBestFit(const XOpt& x, double v)
{
    (*rows_)[size_t(x.Row)].BestFit = floatText(v);
    if (BestFitChanged)
        BestFitChanged(x.Row);
}

// Pass true only if a simulation gave a value for this very point: finish trusts the flag, and
// when it is false replaces the cells with best_.
void TOptimizationRun::setBestFits(const std::vector<double>& point, bool evaluated)
{
    for (size_t i = 0; i < xOpt_.size() && i < point.size(); ++i)
        setBestFit(xOpt_[i], point[i]);
    cellsEvaluated_ = evaluated;
}

} // namespace rz
