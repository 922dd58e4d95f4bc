// Variables text: NAME = expression lines with comments and the special
// forms, evaluated over three simulations with the expression parser off
// and on.
#include "services/ScriptedUiServices.h"
#include "common/Cp1252.h"
#include "model/Variables.h"

#include <cstdint>

namespace fuzz_variables {

namespace {

// The attached file is a small table, so the file form's column and line
// picking runs without any file on disk.
class Owner : public rz::VariablesOwner {
public:
    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return QStringLiteral("/nonexistent/"); }
    bool attachedFileContent(const QString&, QString& content) const override
    {
        content = QStringLiteral("1 2 3\r\n4.5 -6 7e3\r\n\r\nx 8 9\r\n");
        return true;
    }
    QStringList variableReferenceNames() const override { return {QStringLiteral("A"), QStringLiteral("REF")}; }
};

// @FILE reads the named file from disk: any path would do, /dev/zero
// included, so texts that name one are left to the tests.
bool readsDiskFile(const QString& text)
{
    QString squeezed;
    for (QChar c : text)
        if (c.unicode() > u' ')
            squeezed += c;
    squeezed = squeezed.toUpper();
    for (qsizetype at = squeezed.indexOf(QStringLiteral("@FILE")); at >= 0;
         at = squeezed.indexOf(QStringLiteral("@FILE"), at + 1))
        if (at + 5 >= squeezed.size() || squeezed[at + 5] != u'A')
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromStdU16String(
        common::cp1252ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (readsDiskFile(text))
        return 0;
    for (bool parser : {false, true}) {
        rz::ScriptedUiServices ui;
        Owner owner;
        rz::TVariables vars(ui, &owner, 0);
        vars.SetUseParser(parser);
        vars.SetNumSim(3);
        vars.SetText(text);
        for (int knt = 1; knt <= 3; ++knt)
            if (!vars.Evaluate(knt, true, -1, -1))
                break;
        vars.MakeDeckNames();
        QString message;
        vars.Check(message);
    }
    return 0;
}

} // namespace fuzz_variables
