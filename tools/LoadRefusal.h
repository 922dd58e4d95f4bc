#pragma once
// Why a circuit read from an XML project is not the one in the file, for the
// command-line tools that refuse to go on with a different circuit.
#include "model/ObjectXml.h"

#include <QStringList>

#include <string>

namespace rz {

// Empty when the load took over everything.
inline std::string XmlLoadRefusal(const XmlLoadReport& report)
{
    std::string why;
    if (!report.LeftOut.isEmpty()) {
        QStringList names = report.LeftOut;
        names.removeDuplicates();
        why = std::to_string(report.LeftOut.size()) + " component(s) could not be placed, their support files (" +
              names.join(QStringLiteral(", ")).toStdString() +
              ") were not found: an XML project is read with the component library (--library FILE)";
    }
    if (!report.UnreadableSupports.isEmpty()) {
        if (!why.empty())
            why += "; ";
        why += "components could not be placed, their support files cannot be read (" +
               report.UnreadableSupports.join(QStringLiteral("; ")).toStdString() + ")";
    }
    if (report.FailedElements > 0) {
        if (!why.empty())
            why += "; ";
        why += std::to_string(report.FailedElements) + " element(s) could not be read";
        if (!report.FailedWhy.isEmpty())
            why += " (" + report.FailedWhy.join(QStringLiteral("; ")).toStdString() + ")";
    }
    return why;
}

} // namespace rz
