#pragma once
// Installs the interpreted MODELS and type-94 elements in the solver's
// element factory; a program that runs circuits calls it once at start.
namespace rz::solver {

void InstallModelElements();

} // namespace rz::solver
