#pragma once
// Makes CreateObject build every component class by its own class (done when
// the object stream module loads).
namespace rz {

void RegisterComponentClasses();

} // namespace rz
