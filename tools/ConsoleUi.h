#pragma once
// The messages of a console tool that works through the program's own
// steps: every message goes to stderr as it comes, and a question nobody
// can answer is answered Abort (else Cancel, else No), so that what the
// window would ask about stops the tool instead. Asked tells that one was.
#include "services/UiServices.h"

#include <QString>
#include <QStringList>

#include <iostream>
#include <utility>

namespace rz {

class ConsoleUi : public UiServices {
public:
    bool Asked = false;
    // A file written under a temporary name of the tool's own (rz-deck's
    // deck): a message about that file is a message about the file it
    // becomes.
    QString TempName, ShownName;

    ModalResult messageBox(const QString& given, DlgType, Buttons buttons) override
    {
        QString msg = given;
        if (!TempName.isEmpty())
            msg.replace(TempName, ShownName);
        std::cerr << msg.toLocal8Bit().constData() << "\n";
        for (const auto& [button, result] : {std::pair{mbAbort, ModalResult::Abort}, {mbCancel, ModalResult::Cancel},
                                             {mbNo, ModalResult::No}}) {
            if (buttons & button) {
                Asked = true;
                if (const char* how = CompileQuestionSetting(msg))
                    std::cerr << how << "\n";
                return result;
            }
        }
        if (buttons & ~(mbOK | mbClose))
            Asked = true;
        return buttons & mbClose ? ModalResult::Close : ModalResult::OK;
    }
    // The setting that lets a compile go on past a question about node
    // names, which nobody answers here; null for other messages.
    static const char* CompileQuestionSetting(const QString& msg)
    {
        if (msg.startsWith(QLatin1String("Same name on different nodes")))
            return "Answered Abort. To accept names shared by different nodes, tick \"Skip 'Same node name' "
                   "test\" for the project (CompileSkip2 of its header; an XML project without it takes "
                   "CompileSkip2=On under [Zod Settings] in the settings file)";
        if (msg.startsWith(QLatin1String("Duplicate node name")))
            return "Answered Abort. To accept the name chosen, tick \"Duplicate node name...\" for the project "
                   "(CompileSkip1 of its header; an XML project without it takes CompileSkip1=On under [Zod "
                   "Settings] in the settings file)";
        return nullptr;
    }

    int chooseFromList(const QString& caption, const QString&, const QStringList&, ModalResult& r) override
    {
        std::cerr << caption.toLocal8Bit().constData() << "\n";
        Asked = true;
        r = ModalResult::Cancel;
        return -1;
    }
    bool inputQuery(const QString& caption, const QString&, QString&) override
    {
        std::cerr << caption.toLocal8Bit().constData() << "\n";
        Asked = true;
        return false;
    }
    QString openFileName(const QString& caption, const QString&, const QString&) override
    {
        std::cerr << caption.toLocal8Bit().constData() << "\n";
        Asked = true;
        return {};
    }
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return openFileName(caption, folder, filter);
    }
};

} // namespace rz
