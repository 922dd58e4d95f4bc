// Evaluates a Variables file without the program's windows: prints the run
// messages of each simulation (NAME=value) and then the deck names and deck
// expressions the engine's parameter block would get.
#include "common/Cp1252.h"
#include "model/Variables.h"
#include "services/BoundedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Messages go to standard error; a question is answered No where No is
// offered (so nothing is switched or replaced behind the user's back), else
// with the first of OK, Yes and Close.
class ConsoleUi : public rz::UiServices {
public:
    rz::ModalResult messageBox(const QString& msg, rz::DlgType, rz::Buttons buttons) override
    {
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
        if (buttons & rz::mbNo)
            return rz::ModalResult::No;
        if (buttons & rz::mbOK)
            return rz::ModalResult::OK;
        if (buttons & rz::mbYes)
            return rz::ModalResult::Yes;
        if (buttons & rz::mbClose)
            return rz::ModalResult::Close;
        return rz::ModalResult::None;
    }
    int chooseFromList(const QString&, const QString&, const QStringList&, rz::ModalResult& r) override
    {
        r = rz::ModalResult::Cancel;
        return -1;
    }
    bool inputQuery(const QString&, const QString&, QString&) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

class ConsoleOwner : public rz::VariablesOwner {
public:
    explicit ConsoleOwner(QString dir) : dir_(std::move(dir)) {}
    void addRunMessage(const QString& line) override { std::printf("%s\n", line.toLocal8Bit().constData()); }
    QString ResultDir() const override { return dir_; }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }

private:
    QString dir_;
};

int usage()
{
    std::fprintf(stderr, "usage: rz-vars FILE.var [--knt N | --knt FIRST..LAST] [--use-parser]\n"
                         "  KNT runs from 1 to at most %d, the simulations a run takes on.\n",
                 rz::TVariables::kMaxNumSim);
    return 2;
}

} // namespace

static int run(int argc, char** argv)
{
    QString file;
    const char* fileArg = nullptr;
    int first = 1, last = 1;
    bool useParser = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QStringLiteral("--use-parser")) {
            useParser = true;
        } else if (a == QStringLiteral("--knt") && i + 1 < argc) {
            const QString r = QString::fromLocal8Bit(argv[++i]);
            const int dots = r.indexOf(QStringLiteral(".."));
            bool ok1 = true, ok2 = true;
            if (dots >= 0) {
                first = r.left(dots).toInt(&ok1);
                last = r.mid(dots + 2).toInt(&ok2);
            } else {
                last = r.toInt(&ok2);
            }
            if (!ok1 || !ok2 || first < 1 || last < first)
                return usage();
            // No run takes on more simulations: a larger number would only
            // have the Variables evaluated for runs that can never be.
            if (last > rz::TVariables::kMaxNumSim) {
                std::fprintf(stderr, "rz-vars: --knt %d: a run takes on at most %d simulations\n", last,
                             rz::TVariables::kMaxNumSim);
                return 2;
            }
        } else if (file.isEmpty() && !a.startsWith(QStringLiteral("--"))) {
            file = a;
            fileArg = argv[i];
        } else {
            return usage();
        }
    }
    if (file.isEmpty())
        return usage();

    // The name stays the bytes it was given as.
    QByteArray bytes;
    try {
        bytes = rz::ReadBoundedFile(std::filesystem::path(std::string(fileArg)), rz::kMaxVariablesFileBytes,
                                    "Variables file");
    } catch (const common::InputTooLarge& e) {
        std::fprintf(stderr, "rz-vars: %s\n", e.what());
        return 2;
    } catch (const common::FileReadError&) {
        std::fprintf(stderr, "Can't open %s\n", fileArg);
        return 2;
    }
    ConsoleUi ui;
    ConsoleOwner owner(QFileInfo(file).absolutePath() + QLatin1Char('/'));
    rz::TVariables vars(ui, &owner, 0);
    vars.SetUseParser(useParser);
    vars.SetNumSim(last);
    {
        // Every byte of the code page is one UTF-16 character: the text is
        // made at its size at once, and the Variables hold it as it is.
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype k = 0; k < bytes.size(); ++k)
            out[k] = QChar(static_cast<char16_t>(common::cp1252ToUnicode(static_cast<unsigned char>(bytes[k]))));
        bytes = QByteArray();
        vars.SetText(text);
    }
    bool ok = true;
    for (int knt = first; knt <= last; ++knt) {
        if (!vars.Evaluate(knt, true, -1, -1)) {
            ok = false;
            break;
        }
        ok = ok && vars.IsEvaluated();
    }
    vars.MakeDeckNames();
    std::printf("Deck names:\n");
    for (int i = 1; i <= vars.Count(); ++i)
        std::printf("%s %s=%s\n", vars.GetName(i).toLocal8Bit().constData(),
                    vars.GetDeckName(i).toLocal8Bit().constData(), vars.GetDeckExpression(i).toLocal8Bit().constData());
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    // Whatever a damaged input still gets past the checks ends here with its
    // message rather than as an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rz-vars: %s\n", e.what());
        return 1;
    }
}
