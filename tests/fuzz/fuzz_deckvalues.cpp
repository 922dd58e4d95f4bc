// The value files of the deck's parameter block ("@FILE"): any bytes as the
// file, read for up to 40 simulations from a column that the first byte
// picks, written as value lists both ways (SELECT and sum lines).
#include "services/ScriptedUiServices.h"
#include "deck/ZodFile.h"
#include "model/Variables.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cstdint>

namespace fuzz_deckvalues {

namespace {

class Owner : public rz::VariablesOwner {
public:
    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return QDir::currentPath() + u'/'; }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int column = 1 + data[0] % 4;
    const int numSim = 1 + (data[0] >> 2) % 40;
    {
        QFile f(QStringLiteral("values.txt"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    rz::ScriptedUiServices ui;
    Owner owner;
    rz::TVariables vars(ui, &owner, 0);
    vars.SetNumSim(numSim);
    vars.SetText("V = @FILE values.txt " + QString::number(column) + "\n");
    vars.MakeDeckNames();
    for (bool select : {false, true}) {
        rz::TZodOptions options;
        options.SelectAvail = select;
        options.ResultDir = owner.ResultDir();
        rz::TZodFile zod(vars, options);
        zod.ParamList.emplace(QStringLiteral("V_____"), QStringLiteral("V"));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        rz::TCardStream stream(out);
        try {
            zod.WriteParameters(stream);
        } catch (const rz::EDeckError&) {
            // A value that is not a number, or a missing column: a clear error is the right end.
        }
    }
    return 0;
}

} // namespace fuzz_deckvalues
