#pragma once
// The version-5 project stream (version word 1280), the form that older
// program versions open: header, object, connection/shape, text and
// variable records.
#include "editor/oldformats/OldRecords.h"
#include "model/ProjectHeader.h"

#include <QByteArray>
#include <QPoint>

class QIODevice;

namespace rz {

class TRorazodCustomList;
class TVariables;
class UiServices;

inline constexpr int kV50HeaderSize = 2572;

// The 2572-byte header from a project header (positions and counts 0).
QByteArray ProjectHeaderToV50(const TProjectHeader& h);
// One component as its record; data values beyond 64 and nodes beyond 32
// are cut with a box saying so.
void ComponentToObjectV50(UiServices& ui, const TRorazodComp& comp, ObjectRecV50& r);
// The stream form of a record.
QByteArray ObjectRecV50Bytes(const ObjectRecV50& r);

// Writes the stream of `objects` (a circuit's top level or a selection).
// Throws EModelError naming the kind when a component has no form in this
// layout, or naming the protected components, whose password and model text
// it would hold in clear (nothing is written then). No password is written.
void WriteProjectStreamV5(UiServices& ui, const TProjectHeader& header, const TVariables& vars,
                          const TRorazodCustomList& objects, QPoint topLeft, QIODevice& s);

} // namespace rz
