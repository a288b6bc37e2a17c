#include "MachineEmitter.h"

#include "LinearScan.h"
#include "MachineLiveness.h"
#include "TargetDesc.h"

namespace ICR {

namespace {

bool isSelfCopy(const MachineInstr& m, const InstrTemplate& t) {
    return (t.flags & FLAG_MOVE) && m.ops[0].kind == MachineOperand::REG && m.ops[1].kind == MachineOperand::REG &&
           m.ops[0].reg == m.ops[1].reg;
}

bool jumpsToNext(const MachineInstr& m, const InstrTemplate& t, size_t block) {
    return (t.flags & FLAG_JUMP) && !(t.flags & FLAG_COMPUTED) && m.ops[0].kind == MachineOperand::BLOCK &&
           m.ops[0].symbol == static_cast<int>(block + 1);
}

// The template's text in runs between its operand places.
void writeInstr(TextSink& out, const MachineInstr& m, const InstrTemplate& t, const MachineFunction& f,
                const TargetDesc& target, const FrameInfo& frame) {
    out.write("    ", 4);
    const char* run = t.text;
    const char* p = t.text;
    for (; *p; ++p) {
        if (p[0] != '{' || p[1] < '0' || p[1] >= '0' + MAX_OPERANDS || p[2] != '}') continue;
        out.write(run, static_cast<size_t>(p - run));
        target.writeOperand(out, m.ops[p[1] - '0'], f, frame);
        p += 2;
        run = p + 1;
    }
    out.write(run, static_cast<size_t>(p - run));
    out.put('\n');
}

} // namespace

FrameInfo allocateAndLayout(MachineFunction& f, const TargetDesc& target, unsigned wordBytes, unsigned stackAlign) {
    MachineLiveness live(f, target);
    RegisterAssignment assignment = allocateRegisters(f, target, live);
    rewriteWithAssignment(f, target, assignment);
    return layoutFrame(f, assignment.usedCalleeSaved, wordBytes, stackAlign);
}

void writeMachineFunction(TextSink& out, const MachineFunction& f, const TargetDesc& target,
                          const FrameInfo& frame) {
    target.writePrologue(out, frame);
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const MachineBlock& block = f.blocks[b];
        if (!block.label.empty()) out << block.label << ":\n";
        for (const MachineInstr& m : block.instrs) {
            const InstrTemplate& t = target.instrTemplate(m.op);
            if (t.flags & FLAG_RETURN) target.writeEpilogue(out, frame);
            else if (*t.text && !isSelfCopy(m, t) && !jumpsToNext(m, t, b)) writeInstr(out, m, t, f, target, frame);
        }
    }
}

} // namespace ICR
