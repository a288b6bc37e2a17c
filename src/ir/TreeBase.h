// Roots of the node hierarchy and of the annotations that passes attach to
// nodes. All of them live in the arena: `new` bumps, `delete` returns nothing.
#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "Export.h"
#include "Enums.h"
#include "MemMgr.h"
#include "SurgeryGrant.h"

namespace ICR {

class VisitorBase;

// Per-node working data of one pass or emitter. A node holds one at a time;
// each consumer recognises its own class by a dynamic type check.
class VORNICR_API TreeAnnotation {
public:
    virtual ~TreeAnnotation() = 0;
    static void* operator new(size_t size) { return MemMgr::allocate(size); }
    static void* operator new(size_t size, std::align_val_t a) { return MemMgr::allocate(size, size_t(a)); }
    static void operator delete(void*, size_t) {}
    static void operator delete(void*, size_t, std::align_val_t) {}
};

class VORNICR_API TreeBase {
public:
    virtual NodeType getNodeType() { return NODE_TREE_BASE; }
    // Releasing a child does nothing: memory comes back with the next rewind.
    virtual void freeNode() {}
    // Cloning shares the node; only copy constructors make new nodes.
    virtual TreeBase* cloneNode() { return this; }
    virtual TreeAnnotation* getAnnotation() const { return annotation; }
    // With `owned`, the annotation held so far is deleted (unless it is `a`
    // itself, which then simply stays).
    virtual void setAnnotation(TreeAnnotation* a, bool owned);
    virtual void accept(VisitorBase* v) = 0;

    static void* operator new(size_t size) { return MemMgr::allocate(size); }
    static void* operator new(size_t size, std::align_val_t a) { return MemMgr::allocate(size, size_t(a)); }
    static void operator delete(void*, size_t) {}
    static void operator delete(void*, size_t, std::align_val_t) {}

    // Comments are not kept; consumers treat the null answer as "none".
    void setComment(const std::string&) {}
    const char* getComment() const { return nullptr; }

protected:
    TreeBase() = default;
    TreeBase(const TreeBase& other) = default;
    TreeBase& operator=(const TreeBase& other) = default;
    virtual ~TreeBase() {}

private:
    TreeAnnotation* annotation = nullptr;
};

class VORNICR_API ExprBase : public TreeBase {
public:
    NodeType getNodeType() override { return NODE_EXPR_BASE; }
    virtual bool isLValue() const { return false; }

    DataType getDataType() const { return dataType; }
    bool isIntegerType() const { return isIntegerDataType(dataType); }
    bool isFloatType() const { return dataType == FLOAT || dataType == DOUBLE; }
    bool isPointerType() const { return dataType == POINTER; }
    unsigned getDataSize() const { return sizeOfDataType(dataType); }

    static unsigned sizeOfDataType(DataType t);
    static bool isIntegerDataType(DataType t);

protected:
    explicit ExprBase(DataType t) : dataType(t) {}
    ExprBase(const ExprBase& other) = default;
    ~ExprBase() override = 0;

private:
    DataType dataType;
};

class VORNICR_API StmtBase : public TreeBase {
public:
    NodeType getNodeType() override { return NODE_STMT_BASE; }

protected:
    StmtBase() = default;
    StmtBase(const StmtBase& other) = default;
    StmtBase& operator=(const StmtBase& other) = default;
    ~StmtBase() override = 0;
};

namespace detail {
// What every replace operation does: release the dropped child, store the new.
template <class Node>
void replaceChild(Node*& slot, Node* replacement) {
    if (slot) slot->freeNode();
    slot = replacement;
}
} // namespace detail

} // namespace ICR
