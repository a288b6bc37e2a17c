// The node classes keep their tree-rewriting operations (replaceLeft,
// replaceExpr, ...) private and grant them to TreeSurgery alone
// (TreeSurgery.h), so that only the passes and emitters that include it
// rewrite trees.
#pragma once

namespace ICR {

class TreeSurgery;

} // namespace ICR

#define ICR_GRANT_TREE_SURGERY friend class ::ICR::TreeSurgery
