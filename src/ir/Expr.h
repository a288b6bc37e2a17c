// The eight expression node classes. Children are referenced, never owned;
// a TEMP is one node shared by all its uses, and so are matching NAMEs.
#pragma once

#include <list>
#include <type_traits>
#include <vector>

#include "Export.h"
#include "TreeBase.h"

namespace ICR {

class LABEL;

class VORNICR_API BINOP : public ExprBase {
public:
    // `left` `op` `right`, computed as type `t` (a relation gives 0 or 1).
    BINOP(DataType t, BinopKind op, ExprBase* left, ExprBase* right)
        : ExprBase(t), op(op), left(left), right(right) {}
    BINOP(const BINOP&) = default;
    NodeType getNodeType() override { return NODE_BINOP; }
    void accept(VisitorBase* v) override;

    BinopKind getOp() const { return op; }
    ExprBase* getLeft() const { return left; }
    ExprBase* getRight() const { return right; }

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceLeft(ExprBase* e);
    void replaceRight(ExprBase* e);
    void checkExprs() {}

    BinopKind op;
    ExprBase* left;
    ExprBase* right;
};

class VORNICR_API UNOP : public ExprBase {
public:
    // `op` applied to `e`, of type `t`; the conversions are listed in
    // docs/conversions.md.
    UNOP(DataType t, UnopKind op, ExprBase* e) : ExprBase(t), op(op), expr(e) {}
    UNOP(const UNOP&) = default;
    NodeType getNodeType() override { return NODE_UNOP; }
    void accept(VisitorBase* v) override;
    // Only the pointer conversions of an lvalue designate a location.
    bool isLValue() const override;

    UnopKind getOp() const { return op; }
    ExprBase* getExpr() const { return expr; }

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceExpr(ExprBase* e);

    UnopKind op;
    ExprBase* expr;
};

// A local variable of a subprogram, made by SUBPROG::getTemp or getArgTemp.
class VORNICR_API TEMP : public ExprBase {
public:
    TEMP(const TEMP&) = default;
    NodeType getNodeType() override { return NODE_TEMP; }
    void accept(VisitorBase* v) override;
    bool isLValue() const override { return true; }

    unsigned getId() const { return id; }
    // Variable, parameter, return temporary or global (not the data type).
    TempKind getType() const { return kind; }
    TempState getState() const { return state; }
    void setState(TempState s) { state = s; }

protected:
    friend class SUBPROG;
    TEMP(unsigned id, DataType t) : ExprBase(t), id(id), kind(REGULAR_TEMP), state(IN_USE_TEMP) {}
    TEMP(unsigned id, DataType t, TempKind k) : ExprBase(t), id(id), kind(k), state(PERMANENT_TEMP) {}

private:
    unsigned id;
    TempKind kind;
    TempState state;
};

// The address of a stack buffer of `arraySize` bytes owned by the subprogram
// (SUBPROG::getTemp with a size); its bytes start undefined.
class VORNICR_API BUF_TEMP : public TEMP {
public:
    BUF_TEMP(unsigned id, unsigned size) : TEMP(id, POINTER), arraySize(size) {}
    BUF_TEMP(const BUF_TEMP&) = default;
    NodeType getNodeType() override { return NODE_BUF_TEMP; }
    void accept(VisitorBase* v) override;

    unsigned getArraySize() const { return arraySize; }
    void growBufSize(unsigned n) { arraySize += n; }

private:
    unsigned arraySize;
};

class VORNICR_API CALL : public ExprBase {
public:
    // A call of the function `name`, or of the address in `fp`, with
    // `args`, giving a value of type `t` (VOID for none). A call of a
    // function the unit does not define needs a prototype: declareFunction,
    // or ICR_file::addFunctionPrototype to derive one from this call.
    CALL(DataType t, const char* name, const std::vector<ExprBase*>& args);
    CALL(DataType t, const char* name);
    CALL(DataType t, TEMP* fp, const std::vector<ExprBase*>& args);
    CALL(DataType t, TEMP* fp);
    CALL(const CALL&) = default;
    NodeType getNodeType() override { return NODE_CALL; }
    void accept(VisitorBase* v) override;

    const ArenaString& getFunctionName() const { return functionName; }
    TEMP* getFunctionPointer() const { return functionPointer; }
    const ArenaVector<ExprBase*>& getArgs() const { return args; }
    bool isCallStatic() const { return callStatic; }
    // Marks a call of a static function of the unit.
    void setStaticCall(bool s) { callStatic = s; }

private:
    ICR_GRANT_TREE_SURGERY;
    // Entry i replaces argument i unless it is null; the count never changes.
    void replaceArgs(const std::vector<ExprBase*>& v);

    bool callStatic = false; // in the base's padding
    ArenaString functionName;
    TEMP* functionPointer = nullptr;
    ArenaVector<ExprBase*> args;
};

class VORNICR_API CONST : public ExprBase {
public:
    // A constant of type `t` from an integer of any C++ type, so that
    // CONST(CHAR_U, 5) and CONST(INT64_U, 5u) say what they mean: an integer
    // type stores the value as its C++ type gives it (sign- or zero-
    // extended), FLOAT and DOUBLE store it converted to a double.
    CONST(DataType t, long long v) : ExprBase(t) { storeInteger(v); }
    template <typename I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    CONST(DataType t, I v) : ExprBase(t) { storeInteger(v); }
    CONST(DataType t, double v) : ExprBase(t) { value.d = v; }
    // Without a data type, the type follows the C++ type of the argument:
    // CONST(0) is INT_S, CONST(0u) INT_U, CONST('a') CHAR_S, CONST(0LL)
    // INT64_S. A front end that means a particular type says it.
    CONST(int v) : ExprBase(INT_S) { value.i = v; }
    CONST(char v) : ExprBase(CHAR_S) { value.i = static_cast<signed char>(v); }
    CONST(long long v) : ExprBase(INT64_S) { value.i = v; }
    CONST(unsigned int v) : ExprBase(INT_U) { value.i = v; }
    CONST(unsigned char v) : ExprBase(CHAR_U) { value.i = v; }
    CONST(unsigned long long v) : ExprBase(INT64_U) { value.i = static_cast<long long>(v); }
    CONST(float v) : ExprBase(FLOAT) { value.d = v; }
    CONST(double v) : ExprBase(DOUBLE) { value.d = v; }
    // A POINTER constant is one of two things. Made with a data type and a
    // number it is an address, a value like any other. Made from a host
    // pointer it is a text of the front end's making (a symbol or an address
    // expression, NUL-terminated and alive as long as the node) that the
    // emitters write as it stands; a null pointer is the null address. The
    // whole pointer is kept: a host address may be wider than 4 bytes.
    CONST(void* p) : ExprBase(POINTER), pointerText(true) { value.i = 0; value.p = p; }
    CONST(const CONST&) = default;
    NodeType getNodeType() override { return NODE_CONST; }
    void accept(VisitorBase* v) override;

    long long getIValue() const { return value.i; }
    double getFValue() const { return value.d; }
    const void* getPValue() const { return value.p; }
    // The text of a POINTER constant made from one; null for an address
    // (the null pointer included) and for every other data type.
    const char* getPointerText() const {
        return pointerText && getDataType() == POINTER ? static_cast<const char*>(value.p) : nullptr;
    }

private:
    template <typename I>
    void storeInteger(I v) {
        if (isFloatType()) value.d = static_cast<double>(v);
        else value.i = static_cast<long long>(v);
    }

    // Ahead of the value, in the base's padding: CONST is one of the most
    // numerous nodes, and the flag after the value would cost 8 bytes.
    bool pointerText = false;
    union {
        long long i;
        double d;
        void* p;
    } value;
};

// A named object: data, a string, a function, a label address (NameKind).
// Made only by the getName operations of ICR_file and SUBPROG.
class VORNICR_API NAME : public ExprBase {
public:
    NAME(const NAME&) = default;
    NodeType getNodeType() override { return NODE_NAME; }
    void accept(VisitorBase* v) override;

    unsigned getId() const { return id; }
    NameKind getKind() const { return kind; }
    LABEL* getLabelRef() const { return labelRef; }
    const ArenaList<ExprBase*>& getList() const { return list; }
    const ArenaString& getStringValue() const { return stringValue; }
    bool isLabelRef() const { return labelRef != nullptr; }
    bool isDeclaredLocal() const { return declaredLocal; }
    void setDeclaredLocal() { declaredLocal = true; }

protected:
    friend class SUBPROG;
    friend class ICR_file;
    NAME(unsigned id, NameKind k, const char* s);
    explicit NAME(LABEL* l);
    NAME(unsigned id, CONST* c);
    NAME(unsigned id, const std::list<ExprBase*>& elems);

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceLabelRef(LABEL* l);

    unsigned id;
    NameKind kind;
    bool declaredLocal : 1;
    LABEL* labelRef = nullptr;
    ArenaList<ExprBase*> list;
    ArenaString stringValue;
};

class VORNICR_API MEM : public ExprBase {
public:
    // The value of type `t` stored at `address` (a POINTER), read or written.
    MEM(DataType t, ExprBase* address) : ExprBase(t), expr(address) {}
    MEM(const MEM&) = default;
    NodeType getNodeType() override { return NODE_MEM; }
    void accept(VisitorBase* v) override;
    bool isLValue() const override { return true; }

    ExprBase* getExpr() const { return expr; }
    // Sets the state of the address temporary; false when the address is
    // not a temporary.
    bool setState(TempState s);
    TempState getState() const;

private:
    ICR_GRANT_TREE_SURGERY;
    void replaceExpr(ExprBase* e);

    ExprBase* expr;
};

} // namespace ICR
