// The passes and emitters that rewrite trees. The replace operations of the
// node classes are private and granted to exactly these classes.
#pragma once

namespace ICR {

class FlattenExpr;
class LivenessAnalysis;
class LocalReachingDefs;
class OptimizeConst;
class Interpret;
class OptimizeJump;
class MergeBlocks;
class OptimizeMemAccess;
class RemoveDeadStmts;
class DecompileBase;
class DecompileC;
class DecompileASM;
class ICR_file;
struct TreeSurgeryAccess; // for the library's own tests

} // namespace ICR

#define ICR_GRANT_TREE_SURGERY            \
    friend class ::ICR::FlattenExpr;       \
    friend class ::ICR::LivenessAnalysis;  \
    friend class ::ICR::LocalReachingDefs; \
    friend class ::ICR::OptimizeConst;     \
    friend class ::ICR::Interpret;         \
    friend class ::ICR::OptimizeJump;      \
    friend class ::ICR::MergeBlocks;       \
    friend class ::ICR::OptimizeMemAccess; \
    friend class ::ICR::RemoveDeadStmts;   \
    friend class ::ICR::DecompileBase;     \
    friend class ::ICR::DecompileC;        \
    friend class ::ICR::DecompileASM;      \
    friend class ::ICR::ICR_file;          \
    friend struct ::ICR::TreeSurgeryAccess
