/*
 * Lets an optimisation drive one circuit: it starts the runs, polls while they are under way, and
 * reads the objective from text collected by a writer component. The candidate writers are
 * gathered once, at construction, and one of them or none is chosen. An event filter on the
 * application keeps the Escape state that the waiting loop polls. The document, the runs and the
 * components are referenced, not owned, so they must outlive this object.
 */
#include "runs/gui/CircuitOptimization.h"

#include "editor/CircuitDocument.h"
#include "model/ComponentKind.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "runs/window/CircuitRuns.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace rz {

TCircuitOptimization::TCircuitOptimization(CircuitDocument& doc, TCircuitRuns& runs) : doc_(doc), runs_(runs)
{
    TCompScan scan(doc_.RootList);
    while (TRorazodComp* c = scan.Next()) {
        auto* m = dynamic_cast<TRorazodModel*>(c);
        if (!m || c->Kind != ckModelWrite)
            continue;
        // The model name is compared without regard to case or surrounding blanks.
        const QString id = m->GetModelName().trimmed().toUpper();
        if (id == QLatin1String("WRITEMAXMIN") || id == QLatin1String("EXTRACT1"))
            objectives_.push_back(m);
    }
    if (!objectives_.empty())
        chosen_ = objectives_.front();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TCircuitOptimization::~TCircuitOptimization()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

TVariables& TCircuitOptimization::Vars() { return doc_.Vars; }

QString TCircuitOptimization::ResultDir() const
{
    // An empty folder stays empty, because a lone slash would name the root directory.
    QString dir = doc_.Settings.ResultDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(u'\\'))
        dir += u'/';
    return dir;
}

void TCircuitOptimization::Run()
{
    runs_.RunZod();
    // The engine's runs end on this thread's event loop: one that started
    // is still running here.
    started_ = runs_.Running();
}

void TCircuitOptimization::ClearObjective()
{
    if (chosen_)
        chosen_->WriteText.clear();
}

QString TCircuitOptimization::RunFault(int knt) const
{
    // With the engine's parser one deck runs every simulation.
    const int run = doc_.Vars.UseParser() ? knt - 1 : 0;
    const QString fault = runs_.RunFault(run);
    if (fault.isEmpty())
        return {};
    // The run number is added only when there are several to tell apart: knt = 3 gives run index 2
    // and the text "run 3: ...".
    return doc_.Vars.UseParser() && doc_.Vars.NumSim() > 1 ? QStringLiteral("run %1: %2").arg(run + 1).arg(fault)
                                                          : fault;
}

void TCircuitOptimization::VariablesOptimised()
{
    // The project holds new values: Save offers itself, and closing asks.
    doc_.SetModified(true);
}

bool TCircuitOptimization::Running() const { return runs_.Running(); }

bool TCircuitOptimization::ProcessMessagesEscape()
{
    // Key events reach eventFilter only while events are processed, so the flag is read
    // afterwards. The 20 ms limit returns control to the caller's loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return escape_;
}

QByteArray TCircuitOptimization::ObjectiveText() const { return chosen_ ? chosen_->WriteText : QByteArray(); }

QStringList TCircuitOptimization::ObjectiveNames() const
{
    QStringList names;
    for (const TRorazodModel* m : objectives_)
        names << m->UseAs.text();
    return names;
}

void TCircuitOptimization::SelectObjective(int index)
{
    // An index out of range leaves nothing chosen; HasObjective is then false and ObjectiveText
    // empty.
    chosen_ = index >= 0 && size_t(index) < objectives_.size() ? objectives_[size_t(index)] : nullptr;
}

bool TCircuitOptimization::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The flag is set on the press and cleared on the release, with auto-repeat ignored. The
        // event is still passed on, so Escape keeps its usual effect elsewhere.
        if (k->key() == Qt::Key_Escape && !k->isAutoRepeat())
            escape_ = e->type() == QEvent::KeyPress;
    }
    return QObject::eventFilter(watched, e);
}

} // namespace rz
