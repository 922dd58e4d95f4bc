#pragma once
// Equal texts of the components one read brings in, handed out as one
// shared copy instead of a copy each.
#include "model/Objects.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

namespace rz {

class TRorazodComp;

class TTextSharing {
public:
    void Share(QString& text);
    void Share(QByteArray& bytes);
    void Share(TSharedText& text);
    // The texts of a component that other components repeat; its name is
    // its own and is left alone.
    void ShareComp(TRorazodComp& c);

private:
    QSet<QString> texts_;
    QSet<QByteArray> bytes_;
    QHash<QString, TSharedText> shared_;
};

} // namespace rz
