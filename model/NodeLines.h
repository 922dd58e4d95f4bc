#pragma once
// The library draws each node's connection line as a shape of kind 8
// tagged with the node's number. Components whose icons give the same
// numbers to drawing tags of their own (the transformers' winding marks)
// would show or hide those lines with their marks; after their tags are set
// they put the lines back in step with the nodes.

namespace rz {

class TRorazodComp;
class TRorazodIcon;

// Shows each node's connection line in `icon` exactly when the node is
// enabled and lies outside, drawn as wide as its phases (1 to 3).
void FollowNodeLines(const TRorazodComp& comp, TRorazodIcon& icon);

} // namespace rz
