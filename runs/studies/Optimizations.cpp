#include "runs/studies/Optimizations.h"

#include "model/Variables.h"
#include "numerics/Lbfgsb.h"
#include "runs/studies/AnnealSimplex.h"
#include "services/CardFields.h"
#include "services/MsgBoxes.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace rz {

namespace {

double numberOr(const QString& text, double fallback)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

int integerOr(const QString& text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The default float text of a number (as a grid cell shows it).
QString floatText(double v) { return QString::number(v, 'g', 15); }

// Card-field form of a number, 10 columns, as a variable's expression.
QString cardNumber(double v) { return FormatCardReal(10, false, false, v).trimmed(); }

// Restores the Variables' text unless released.
class RestoreVariables {
public:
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
    ga_.OnGetSutability = [this](TChromosome&) {
        const double v = objFuncIndex_ >= 1 && objFuncIndex_ <= ga_.ChromosomeCount() &&
                                 size_t(objFuncIndex_) <= objFuncArr_.size()
                             ? objFuncArr_[size_t(objFuncIndex_ - 1)]
                             : worst();
        ++objFuncIndex_;
        return v;
    };
    ga_.SetGeneCount(4);
    ga_.SetChromosomeCount(10);
    ga_.SetGeneDegree(TGeneDegree::Short_8);
    ga_.OptimizeMethod = TOptimizeMethod::omMinimize;
}

int TOptimizationRun::BatchLimit(TOptimizationCase& circuit) { return circuit.Vars().UseParser() ? 1000 : 50; }

QString TOptimizationRun::FileNumber(double v)
{
    return QString::number(v, 'E', 16).rightJustified(20, QLatin1Char(' ')) + QLatin1Char(' ');
}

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
    if (n == 0 && s.Method == TSolutionMethod::Genetic) {
        ShowError(ui_, QStringLiteral("Gene count out of bounds"));
        return false;
    }
    for (size_t k = 0; k < xOpt_.size(); ++k)
        case_->Vars().SetExpression(xOpt_[k].VarNo, QStringLiteral("@FILE GA.txt ") + QString::number(k + 1));
    return true;
}

bool TOptimizationRun::Run(TOptimizationCase& circuit, std::vector<TOptRow>& rows, const QStringList& variableNames,
                           const TOptSettings& s)
{
    case_ = &circuit;
    rows_ = &rows;
    maximize_ = s.Maximize;
    escaped_ = false;
    RestoreVariables restore(case_->Vars());
    if (!prepare(rows, variableNames, s))
        return false;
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
    if (finished) {
        finish();
        restore.Release();
    }
    done();
    return finished;
}

bool TOptimizationRun::runGenetic(const TOptSettings& s, int maxIter)
{
    const int n = int(xOpt_.size());
    if (!s.Continue) {
        ga_.SetGeneCount(n);
        if (s.GeneDegree >= 0 && s.GeneDegree <= 2)
            ga_.SetGeneDegree(TGeneDegree(s.GeneDegree));
        ga_.SetChromosomeCount(std::clamp(integerOr(s.Population, 100), 1, 1000));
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

    const int per = BatchLimit(*case_) / n;
    for (int iter = 1; iter <= maxIter; ++iter) {
        const int count = ga_.ChromosomeCount();
        objFuncArr_.assign(size_t(count), worst());
        for (int first = 1; first <= count; first += per) {
            const int last = std::min(first + per - 1, count);
            std::vector<std::vector<double>> points;
            for (int c = first; c <= last; ++c) {
                const TChromosome& ch = ga_.Chromosome(c - 1);
                std::vector<double> p;
                for (int j = 0; j < n; ++j)
                    p.push_back(xOpt_[size_t(j)].Min + ch.GetGeneAsFloat(j) * (xOpt_[size_t(j)].Max - xOpt_[size_t(j)].Min));
                points.push_back(std::move(p));
            }
            if (!writeGaFile(points) || !runAndWait(int(points.size()))) {
                if (ShowContinue)
                    ShowContinue();
                return false;
            }
            readCosts(objFuncArr_, size_t(first - 1), points.size());
        }
        objFuncIndex_ = 1;
        ga_.OneEpoch();
        const TChromosome& best = *ga_.BestChromosome();
        if (ShowExtrema)
            ShowExtrema(floatText(best.Suitability));
        for (int j = 0; j < n; ++j) {
            const XOpt& x = xOpt_[size_t(j)];
            setBestFit(x, x.Min + best.GetGeneAsFloat(j) * (x.Max - x.Min));
        }
        if (SetProgress)
            SetProgress(iter);
    }
    if (ShowContinue)
        ShowContinue();
    return true;
}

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
    const double sign = maximize_ ? -1 : 1;
    TLBFGSBFunction cost = [&](const TReal1DArray& p, double& f, TReal1DArray& g, int32_t iter) {
        for (int i = 1; i <= n; ++i)
            setBestFit(xOpt_[size_t(i - 1)], p[size_t(i)]);
        std::vector<double> h(size_t(n) + 1, 0.0);
        std::vector<std::vector<double>> points;
        points.emplace_back(p.begin() + 1, p.end());
        for (int j = 1; j <= n; ++j) {
            h[size_t(j)] = std::abs(p[size_t(j)]) < 1e-6 ? 1e-6 : std::abs(p[size_t(j)]);
            for (double side : {-1.0, 1.0}) {
                std::vector<double> q(p.begin() + 1, p.end());
                q[size_t(j - 1)] += side * h[size_t(j)] * deltaX;
                points.push_back(std::move(q));
            }
        }
        objFuncArr_.assign(size_t(2 * n + 1), worst());
        f = sign * worst();
        std::fill(g.begin(), g.end(), 0.0);
        if (!writeGaFile(points) || !runAndWait(2 * n + 1))
            return;
        readCosts(objFuncArr_, 0, objFuncArr_.size());
        f = sign * objFuncArr_[0];
        if (ShowExtrema)
            ShowExtrema(floatText(objFuncArr_[0]));
        for (int j = 1; j <= n; ++j)
            g[size_t(j)] = (objFuncArr_[size_t(2 * j)] - objFuncArr_[size_t(2 * j - 1)]) /
                           (sign * 2 * h[size_t(j)] * deltaX);
        if (SetProgress)
            SetProgress(iter);
    };
    int32_t info = 0;
    double f = 0;
    MinimizeLBFGSB(n, std::min(n, 7), x, 1e-6, 1e-6, numberOr(s.EpsX, 0.001), maxIter, nbd, l, u, info, f, cost,
                   [this] { return escaped_ || case_->ProcessMessagesEscape(); });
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
    const bool abort = false;
    TAnnealCostFunction cost = [&](std::span<const double> p, int32_t e) {
        for (int i = 0; i < n; ++i) {
            const XOpt& o = xOpt_[size_t(i)];
            setBestFit(o, p[size_t(i)]);
            const double v = numberOr((*rows_)[size_t(o.Row)].BestFit, 0);
            case_->Vars().SetExpression(o.VarNo, cardNumber(v));
        }
        objFuncArr_.assign(1, worst());
        // Escape ends the wait without a value: the worst cost, and the
        // search ends at its next pass.
        if (!runAndWait(1))
            return 9e99;
        readCosts(objFuncArr_, 0, 1);
        if (ShowExtrema)
            ShowExtrema(floatText(objFuncArr_[0]));
        if (SetProgress)
            SetProgress(e);
        return sign * objFuncArr_[0];
    };
    double f = 0;
    int32_t nFunc = 0;
    if (SetBusy)
        SetBusy(true);
    AnnealSimplexMinimize(n, lower, upper, x, cost, f, nFunc, a, abort, rng_,
                          [this] { return escaped_ || case_->ProcessMessagesEscape(); });
}

void TOptimizationRun::finish()
{
    for (const XOpt& x : xOpt_)
        case_->Vars().SetExpression(x.VarNo, cardNumber(numberOr((*rows_)[size_t(x.Row)].BestFit, 0)));
    case_->Vars().SetNumSim(1);
}

bool TOptimizationRun::writeGaFile(const std::vector<std::vector<double>>& points)
{
    QString text;
    for (const auto& p : points) {
        for (double v : p)
            text += FileNumber(v);
        text += QStringLiteral("\r\n");
    }
    QFile f(case_->ResultDir() + QStringLiteral("GA.txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toLatin1()) < 0) {
        ShowError(ui_, QStringLiteral("Can not assign GA.txt in ") + case_->ResultDir());
        return false;
    }
    return true;
}

bool TOptimizationRun::runAndWait(int simulations)
{
    case_->Vars().SetNumSim(simulations);
    case_->Run();
    while (case_->Running()) {
        if (case_->ProcessMessagesEscape()) {
            escaped_ = true;
            return false;
        }
    }
    return true;
}

void TOptimizationRun::readCosts(std::vector<double>& values, size_t first, size_t count) const
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList lines = QString::fromLatin1(case_->ObjectiveText()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    size_t l = 0;
    for (const QString& line : lines) {
        if (l >= count || first + l >= values.size())
            break;
        if (line.trimmed().isEmpty() && &line == &lines.back())
            break;
        const QStringList fields = line.trimmed().split(separators, Qt::SkipEmptyParts);
        values[first + l] = fields.isEmpty() ? worst() : numberOr(fields[0], worst());
        ++l;
    }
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

} // namespace rz
