#pragma once
// Numbers typed as expressions anywhere in the program: evaluated by the one
// shared parser, and never raising — a bad text gives "not OK" and 0.
#include "model/Parser.h"

#include <QString>

namespace rz {

// The program-wide parser of these helpers; it has no handler for unknown
// names, so only its own variables (PI) and functions are known.
TbcParser& ExprParser();

double EvaluateExpression(const QString& text, bool& ok);
bool TryEvaluate(const QString& text, double& value);
double EvaluateDefault(const QString& text, double defaultValue);

} // namespace rz
