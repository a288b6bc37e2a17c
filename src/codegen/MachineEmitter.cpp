#include "MachineEmitter.h"

#include <string_view>
#include <vector>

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

// A template's text cut at its operand places, once per function and row:
// runs of text, each followed by the operand written after it (none after
// the last). The first run carries the line's indent. A run is kept
// padded for the printer when it fits, as nearly all do.
struct TemplateText {
    static constexpr int MAX_RUNS = 8;
    struct Run {
        PaddedText padded;
        std::string whole; // when it does not fit padded
        int operand;
    };
    bool ready = false;
    int runs = 0;
    Run run[MAX_RUNS];

    void parse(const char* text) {
        ready = true;
        const char* start = text;
        const char* p = text;
        for (; *p; ++p) {
            if (p[0] != '{' || p[1] < '0' || p[1] >= '0' + MAX_OPERANDS || p[2] != '}' || runs + 1 >= MAX_RUNS) continue;
            add(std::string_view(start, static_cast<size_t>(p - start)), p[1] - '0');
            p += 2;
            start = p + 1;
        }
        add(std::string_view(start, static_cast<size_t>(p - start)), -1);
    }

private:
    void add(std::string_view text, int op) {
        Run& r = run[runs++];
        r.whole = runs == 1 ? "    " + std::string(text) : std::string(text);
        if (r.padded.assign(r.whole)) r.whole.clear();
        r.operand = op;
    }
};

// Which name of a register's row an operand of each width writes (1, 2, 4,
// 8 bytes; any other width the last).
constexpr uint8_t WIDTH_COLUMN[8] = {3, 0, 1, 3, 2, 3, 3, 3};

// Register operands, most of them, are written straight from the target's
// table of names; the others by the target.
struct OperandWriter {
    const TargetDesc& target;
    const TargetDesc::RegisterTextRow* registers;
    int physRegCount;

    void write(AsmText& out, const MachineOperand& o, const MachineFunction& f, const FrameInfo& frame) const {
        if (o.kind == MachineOperand::REG && o.reg >= 0 && o.reg < physRegCount)
            out << registers[o.reg][o.width < 8 ? WIDTH_COLUMN[o.width] : 3];
        else
            target.writeOperand(out, o, f, frame);
    }
};

void writeInstr(AsmText& out, const MachineInstr& m, const TemplateText& t, const MachineFunction& f,
                const OperandWriter& operands, const FrameInfo& frame) {
    for (int k = 0; k < t.runs; ++k) {
        const TemplateText::Run& r = t.run[k];
        if (r.whole.empty()) out << r.padded;
        else out << r.whole;
        if (r.operand >= 0) operands.write(out, m.ops[r.operand], f, frame);
    }
    out << '\n';
}

} // namespace

AllocatedFunction allocateAndLayout(MachineFunction& f, const TargetDesc& target, unsigned wordBytes,
                                    unsigned stackAlign) {
    AllocatedFunction allocated;
    {
        MachineLiveness live(f, target);
        allocated.assignment = allocateRegisters(f, target, live);
    }
    allocated.frame = layoutFrame(f, allocated.assignment.usedCalleeSaved, wordBytes, stackAlign);
    return allocated;
}

namespace {

class MachinePrinter {
public:
    MachinePrinter(TextSink& sink, const MachineFunction& f, const TargetDesc& target,
                   const AllocatedFunction& allocated)
        : out(sink), f(f), target(target), frame(allocated.frame), rewriter(f, target, allocated.assignment),
          operands{target, target.registerTexts(), target.physRegCount()} {}

    void write() {
        target.writePrologue(out, frame);
        for (size_t b = 0; b < f.blocks.size(); ++b) {
            const MachineBlock& block = f.blocks[b];
            if (!block.label.empty()) out << block.label << ":\n";
            for (const MachineInstr& m : block.instrs) writeRewritten(m, b);
        }
    }

private:
    void writeRewritten(MachineInstr m, size_t block) {
        rewriter.rewrite(m, before, after);
        for (const MachineInstr& s : before) write(s, block);
        write(m, block);
        for (const MachineInstr& s : after) write(s, block);
    }

    void write(const MachineInstr& m, size_t block) {
        const InstrTemplate& t = target.instrTemplate(m.op);
        if (t.flags & FLAG_RETURN) {
            target.writeEpilogue(out, frame);
            return;
        }
        if (!*t.text || isSelfCopy(m, t) || jumpsToNext(m, t, block)) return;
        if (static_cast<size_t>(m.op) >= texts.size()) texts.resize(static_cast<size_t>(m.op) + 1);
        if (!texts[m.op].ready) texts[m.op].parse(t.text);
        writeInstr(out, m, texts[m.op], f, operands, frame);
    }

    AsmText out;
    const MachineFunction& f;
    const TargetDesc& target;
    const FrameInfo& frame;
    SpillRewriter rewriter;
    OperandWriter operands;
    std::vector<MachineInstr> before, after;
    std::vector<TemplateText> texts;
};

} // namespace

void writeMachineFunction(TextSink& sink, const MachineFunction& f, const TargetDesc& target,
                          const AllocatedFunction& allocated) {
    MachinePrinter(sink, f, target, allocated).write();
}

} // namespace ICR
