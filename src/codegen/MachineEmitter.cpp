#include "MachineEmitter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "LinearScan.h"
#include "MachineLiveness.h"
#include "TargetDesc.h"

namespace ICR {

namespace {

bool isSelfCopy(const MachineInstr& m) {
    return m.ops[0].kind == MachineOperand::REG && m.ops[1].kind == MachineOperand::REG && m.ops[0].reg == m.ops[1].reg;
}

bool jumpsToNext(const MachineInstr& m, size_t block) {
    return m.ops[0].kind == MachineOperand::BLOCK && m.ops[0].symbol == static_cast<int>(block + 1);
}

// A template's text cut at its operand places, once per function and row:
// the head (with the line's indent), then parts, each an operand (or none)
// and the text after it, the last ending in the newline. Every piece is
// padded, so a line is a few fixed-size copies; a piece longer than a
// padded text is cut into several. `room` is what a line of the row may
// take of the buffer: its pieces and its operands (each at most the
// target's fixed room and the function's longest symbol). `kind` says,
// from the row's flags, what the printer checks before it writes the line.
struct TemplateText {
    static constexpr int MAX_PARTS = 16;
    enum Kind : uint8_t {
        UNPARSED,
        PRINTED,
        MOVE,   // left out when it copies a register into itself
        JUMP,   // left out when it jumps to the block that follows
        SILENT, // no text of its own
        RETURN, // the target's epilogue
    };
    struct Part {
        int operand; // -1: none
        PaddedText text;
    };
    Kind kind = UNPARSED;
    PaddedText head;
    int parts = 0;
    size_t room = PaddedText::CAPACITY;
    Part part[MAX_PARTS];

    void parse(const InstrTemplate& t, size_t operandRoom) {
        kind = (t.flags & FLAG_RETURN)                                 ? RETURN
               : !*t.text                                              ? SILENT
               : (t.flags & FLAG_MOVE)                                 ? MOVE
               : (t.flags & FLAG_JUMP) && !(t.flags & FLAG_COMPUTED)   ? JUMP
                                                                       : PRINTED;
        std::string text = std::string("    ") + t.text + "\n";
        size_t start = 0;
        int operand = -1;
        for (size_t at = 0; at + 2 < text.size(); ++at) {
            char digit = text[at + 1];
            if (text[at] != '{' || digit < '0' || digit >= '0' + MAX_OPERANDS || text[at + 2] != '}') continue;
            add(operand, std::string_view(text).substr(start, at - start));
            operand = digit - '0';
            room += operandRoom;
            start = at + 3;
            at += 2;
        }
        add(operand, std::string_view(text).substr(start));
    }

private:
    // The head when no operand comes before `text`.
    void add(int operand, std::string_view text) {
        bool first = true;
        do {
            std::string_view piece = text.substr(0, PaddedText::CAPACITY);
            text.remove_prefix(piece.size());
            if (operand < 0 && first && parts == 0) {
                head.assign(piece);
            } else {
                if (parts == MAX_PARTS) throw std::logic_error("machine printer: template text too long");
                part[parts++] = {first ? operand : -1, paddedText(piece)};
                room += PaddedText::CAPACITY;
            }
            first = false;
        } while (!text.empty());
    }
};

// Which name of a register's row an operand of each width writes (1, 2, 4,
// 8 bytes; any other width the last).
constexpr uint8_t WIDTH_COLUMN[8] = {3, 0, 1, 3, 2, 3, 3, 3};

// The text of a frame slot operand with nothing added to it, the kind
// spill code reads and writes over and over: the target writes it once per
// slot, and later uses copy it. `width` 0: not written yet.
struct SlotText {
    static constexpr size_t CAPACITY = 32;
    char text[CAPACITY];
    uint8_t length;
    uint8_t width;
};

// An instruction line is written in one room of the buffer, the row's,
// with no check per piece. Register operands, most of them, are written
// straight from the target's table of names, plain frame slots from their
// texts kept here; the others by the target.
struct InstrWriter {
    const TargetDesc& target;
    const TargetDesc::RegisterTextRow* registers;
    int physRegCount;
    const MachineFunction& f;
    const FrameInfo& frame;
    std::vector<SlotText> slotTexts;

    char* operand(char* p, const MachineOperand& o) {
        if (o.kind == MachineOperand::REG && o.reg >= 0 && o.reg < physRegCount)
            return asmtext::put(p, registers[o.reg][o.width < 8 ? WIDTH_COLUMN[o.width] : 3]);
        if (o.kind == MachineOperand::MEM && o.frame == FRAME_SLOT && o.reg < 0 && o.index < 0 && o.value == 0 &&
            o.width != 0)
            return slot(p, o);
        return target.writeOperand(p, o, f, frame);
    }

    // The room the operand is given holds a slot's whole text.
    char* slot(char* p, const MachineOperand& o) {
        size_t k = static_cast<size_t>(o.slot());
        if (k >= slotTexts.size()) slotTexts.resize(f.slots.size() > k ? f.slots.size() : k + 1, SlotText{{}, 0, 0});
        SlotText& s = slotTexts[k];
        if (s.width != o.width) {
            char* end = target.writeOperand(p, o, f, frame);
            size_t length = static_cast<size_t>(end - p);
            if (length > SlotText::CAPACITY) return end;
            std::memcpy(s.text, p, length);
            s.length = static_cast<uint8_t>(length);
            s.width = o.width;
            return end;
        }
        std::memcpy(p, s.text, SlotText::CAPACITY);
        return p + s.length;
    }

    void write(AsmText& out, const MachineInstr& m, const TemplateText& t) {
        char* p = asmtext::put(out.room(t.room), t.head);
        for (int k = 0; k < t.parts; ++k) {
            const TemplateText::Part& part = t.part[k];
            if (part.operand >= 0) p = operand(p, m.ops[part.operand]);
            p = asmtext::put(p, part.text);
        }
        out.advance(p);
    }
};

// The longest text an operand of `f` may write besides the target's fixed
// room: its longest symbol or block label.
size_t longestSymbol(const MachineFunction& f) {
    size_t longest = 0;
    for (const std::string& s : f.symbols) longest = std::max(longest, s.size());
    for (const MachineBlock& b : f.blocks) longest = std::max(longest, b.label.size());
    return longest;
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
          writer{target, target.registerTexts(), target.physRegCount(), f, allocated.frame, {}},
          operandRoom(TargetDesc::OPERAND_ROOM + longestSymbol(f)) {}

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
        rewriter.rewrite(m, spill);
        for (int k = 0; k < spill.beforeCount; ++k) write(spill.before[k], block);
        write(m, block);
        for (int k = 0; k < spill.afterCount; ++k) write(spill.after[k], block);
    }

    void write(const MachineInstr& m, size_t block) {
        if (static_cast<size_t>(m.op) >= texts.size()) texts.resize(static_cast<size_t>(m.op) + 1);
        TemplateText& t = texts[m.op];
        if (t.kind == TemplateText::UNPARSED) t.parse(target.instrTemplate(m.op), operandRoom);
        switch (t.kind) {
        case TemplateText::RETURN: target.writeEpilogue(out, frame); return;
        case TemplateText::SILENT: return;
        case TemplateText::MOVE:
            if (isSelfCopy(m)) return;
            break;
        case TemplateText::JUMP:
            if (jumpsToNext(m, block)) return;
            break;
        default: break;
        }
        writer.write(out, m, t);
    }

    AsmText out;
    const MachineFunction& f;
    const TargetDesc& target;
    const FrameInfo& frame;
    SpillRewriter rewriter;
    InstrWriter writer;
    SpillCode spill;
    std::vector<TemplateText> texts;
    size_t operandRoom;
};

} // namespace

void writeMachineFunction(TextSink& sink, const MachineFunction& f, const TargetDesc& target,
                          const AllocatedFunction& allocated) {
    MachinePrinter(sink, f, target, allocated).write();
}

} // namespace ICR
