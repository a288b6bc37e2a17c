// What the shared middle (liveness, allocation, frame, emission) needs to
// know about a target, as data: its registers and their classes, which ones
// the allocator may hand out and in what order, which survive a call, the
// scratch registers that spill code uses, and its template table. A target
// supplies one of these plus its lowering; nothing else in the middle is
// particular to a machine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "AsmText.h"
#include "MachineIR.h"
#include "TemplateText.h"

namespace ICR {

struct FrameInfo;

class TargetDesc {
public:
    virtual ~TargetDesc() = default;

    virtual int physRegCount() const = 0;
    virtual RegClass classOfPhys(int reg) const = 0;
    // Allocatable registers of a class in preference order: those a call
    // clobbers first (they cost no save), then the callee-saved ones.
    virtual const std::vector<int>& allocatable(RegClass c) const = 0;
    virtual bool calleeSaved(int reg) const = 0;
    // Registers never allocated, kept for reloading spilled values: two per
    // class (a memory operand may need a base and an index at once).
    virtual int scratch(RegClass c, int k) const = 0;

    // The row of the target's template table for `op`: the table is data
    // the target hands over once, read at every instruction of every step.
    const InstrTemplate& instrTemplate(int op) const { return templates[op]; }
    // The same row cut into the pieces the printer copies (made once, with
    // the target).
    const TemplateText* templateTexts() const { return texts.data(); }
    int templateCount() const { return static_cast<int>(texts.size()); }
    // The room any line of the table takes when each operand place takes
    // `operandRoom`.
    size_t lineRoom(size_t operandRoom) const { return longestText + mostOperands * operandRoom; }
    // The instructions spill code inserts, as rows of the template table:
    // the copy of a whole register of each class (of `wholeBytes` bytes)
    // and the address computation, which writes a register of
    // `addressBytes`.
    struct SpillOps {
        uint16_t move[REG_CLASS_COUNT];
        uint16_t address;
        uint8_t wholeBytes;
        uint8_t addressBytes;
    };
    // The copy of a whole register of class `c` from `src` into `dst`
    // (either may be a frame slot operand).
    MachineInstr spillMove(RegClass c, const MachineOperand& dst, const MachineOperand& src) const {
        return twoOperands(spillOps.move[c], dst.withWidth(spillOps.wholeBytes), src.withWidth(spillOps.wholeBytes));
    }
    // The address computation `dst` := address of `mem`.
    MachineInstr addressOf(const MachineOperand& dst, const MachineOperand& mem) const {
        return twoOperands(spillOps.address, dst.withWidth(spillOps.addressBytes), mem.withWidth(0));
    }

    // The name of each physical register as an operand writes it, at 1, 2,
    // 4 and 8 bytes (an operand of any other width is written as the last):
    // registerTexts()[reg][k]. The printer writes register operands from
    // this table, immediates as immediatePrefix() and the value in decimal,
    // and asks writeOperand for the rest.
    using RegisterTextRow = PaddedText[4];
    virtual const RegisterTextRow* registerTexts() const = 0;
    const PaddedText& immediatePrefix() const { return immediateText; }
    // Writes one operand of an allocated instruction at `p` and returns the
    // end of it. It may take OPERAND_ROOM bytes besides the text of the
    // operand's symbol or block label (which the printer adds to the room
    // it gives).
    static constexpr size_t OPERAND_ROOM = 96;
    virtual char* writeOperand(char* p, const MachineOperand& o, const MachineFunction& f,
                               const FrameInfo& frame) const = 0;
    virtual void writePrologue(AsmText& out, const FrameInfo& frame) const = 0;
    virtual void writeEpilogue(AsmText& out, const FrameInfo& frame) const = 0;

protected:
    TargetDesc(const InstrTemplate* templates, int templateCount, const SpillOps& spillOps,
               std::string_view immediatePrefix)
        : templates(templates), spillOps(spillOps), immediateText(paddedText(immediatePrefix)) {
        texts.reserve(static_cast<size_t>(templateCount));
        for (int op = 0; op < templateCount; ++op) {
            texts.push_back(compileTemplate(templates[op]));
            longestText = std::max<size_t>(longestText, texts.back().room);
            mostOperands = std::max<size_t>(mostOperands, texts.back().operands);
        }
    }

private:
    static MachineInstr twoOperands(uint16_t op, const MachineOperand& a, const MachineOperand& b) {
        MachineInstr m;
        m.op = op;
        m.count = 2;
        m.ops[0] = a;
        m.ops[1] = b;
        return m;
    }

    const InstrTemplate* templates;
    std::vector<TemplateText> texts;
    size_t longestText = 0;  // of the rows' pieces
    size_t mostOperands = 0; // places in a row
    SpillOps spillOps;
    PaddedText immediateText;
};

} // namespace ICR
