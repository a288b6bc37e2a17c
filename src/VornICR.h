// libVornICR: everything a front end needs, in one include.
#pragma once

#include "ir/Enums.h"
#include "ir/MemMgr.h"
#include "ir/TreeBase.h"
#include "ir/Expr.h"
#include "ir/Stmt.h"
#include "ir/SUBPROG.h"
#include "ir/Visitor.h"
#include "ir/ICR_file.h"
#include "dump/DumpTree.h"
#include "dump/DumpDot.h"
#include "passes/Set.h"
#include "passes/UsedNodes.h"
#include "passes/FlattenExpr.h"
#include "emit/DecompileBase.h"
#include "emit/c/DecompileC.h"
