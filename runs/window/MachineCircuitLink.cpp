#include "runs/window/MachineCircuitLink.h"

#include "deck/ZodFile.h"
#include "deck/machines/MachineCircuit.h"
#include "model/Components.h"
#include "transformers/machine/SyncCircuit.h"

namespace rz {

void InstallMachineCircuitWriter(TCardWriters& w)
{
    w.CalcMachineCircuitParams = [](const TRorazodComp& c, TMachineCircuit& out) {
        // The dialog's "Time const. short cir." box, kept in HighRes, says
        // which pair of time constants the data hold.
        const machines::TSyncMachineData d =
            machines::SyncMachineData([&c](int n) { return c.GetDataValue(n); }, c.HighRes);
        machines::TSyncCircuitParams p;
        const bool ok = machines::CalcMachineCircuitParams(d, p);
        out = TMachineCircuit{};
        out.Lmd = p.Lad;
        out.Lmq = p.Laq;
        out.Ll = p.Ll;
        out.Ra = p.Ra;
        out.Rf = p.Rf;
        out.Lf = p.Lf;
        out.Rkd = p.R1d;
        out.Lkd = p.L1d;
        out.Rkq1 = p.R1q;
        out.Lkq1 = p.L1q;
        out.Rkq2 = p.R2q;
        out.Lkq2 = p.L2q;
        if (!ok)
            out.Fault = machines::SyncCircuitFault(d);
        return ok;
    };
}

} // namespace rz
