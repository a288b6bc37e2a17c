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
#include "SpillRewriter.h"
#include "TargetDesc.h"

namespace ICR {

namespace {

bool isSelfCopy(const MachineInstr& m) {
    return m.ops[0].kind == MachineOperand::REG && m.ops[1].kind == MachineOperand::REG && m.ops[0].reg == m.ops[1].reg;
}

bool jumpsToNext(const MachineInstr& m, size_t block) {
    return m.ops[0].kind == MachineOperand::BLOCK && m.ops[0].symbol == static_cast<int>(block + 1);
}

// A column for each width an operand may hold: 1, 2, 4 and 8 bytes get
// columns 0 to 3, any other width `other`.
struct WidthColumns {
    uint8_t column[256];
};

constexpr WidthColumns makeWidthColumns(uint8_t other) {
    WidthColumns c{};
    for (int w = 0; w < 256; ++w) c.column[w] = w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : w == 8 ? 3 : other;
    return c;
}

// Which name of a register's row an operand writes: any width but 1, 2
// and 4 bytes the last (8 bytes).
constexpr WidthColumns WIDTH_COLUMNS = makeWidthColumns(3);

// The text of a frame slot operand with nothing added to it, the kind
// spill code reads and writes over and over: the target writes it once per
// slot and width, and later uses copy it whole (32 bytes, the text and
// what follows it). A slot keeps one text for each of the widths 1, 2, 4
// and 8 and one for any other; `width` 0: not written yet.
struct SlotText {
    static constexpr size_t CAPACITY = 30;
    static constexpr int WIDTHS = 5;
    char text[CAPACITY];
    uint8_t length;
    uint8_t width;
};
static_assert(sizeof(SlotText) == 32, "a slot text is copied as 32 bytes");

constexpr WidthColumns SLOT_COLUMNS = makeWidthColumns(SlotText::WIDTHS - 1);

// A frame slot with no register and no displacement: base and index both
// negative, so that the and of the two is.
bool isPlainSlot(const MachineOperand& o) {
    return o.kind == MachineOperand::MEM && o.frame == FRAME_SLOT && (o.reg & o.index) < 0 && o.value == 0 &&
           o.width != 0;
}

// An instruction line is written in one room of the buffer with no check
// per piece. Register operands, most of them, are written straight from
// the target's table of names, immediates with the target's prefix, plain
// frame slots from their texts kept here; the others by the target.
struct InstrWriter {
    const TargetDesc& target;
    const TargetDesc::RegisterTextRow* registers;
    unsigned physRegCount;
    const MachineFunction& f;
    const FrameInfo& frame;
    PaddedText immediatePrefix;
    std::vector<SlotText> slotTexts; // SlotText::WIDTHS per slot of `f`
    unsigned slotCount;

    char* operand(char* p, const MachineOperand& o) {
        if (o.kind == MachineOperand::REG && static_cast<unsigned>(o.reg) < physRegCount)
            return asmtext::put(p, registers[o.reg][WIDTH_COLUMNS.column[o.width]]);
        if (o.kind == MachineOperand::IMM) return asmtext::putDecimal(asmtext::put(p, immediatePrefix), o.value);
        if (isPlainSlot(o)) return slot(p, o);
        return target.writeOperand(p, o, f, frame);
    }

    // The room the operand is given holds a slot's whole text.
    char* slot(char* p, const MachineOperand& o) {
        if (static_cast<unsigned>(o.slot()) >= slotCount) return target.writeOperand(p, o, f, frame);
        SlotText& s = slotTexts[static_cast<size_t>(o.slot()) * SlotText::WIDTHS + SLOT_COLUMNS.column[o.width]];
        if (s.width == o.width) {
            std::memcpy(p, &s, sizeof(SlotText));
            return p + s.length;
        }
        return keepSlot(p, o, s);
    }

    // The first use of a slot at a width: written by the target, and kept
    // when it fits.
    char* keepSlot(char* p, const MachineOperand& o, SlotText& s) {
        char* end = target.writeOperand(p, o, f, frame);
        size_t length = static_cast<size_t>(end - p);
        if (length > SlotText::CAPACITY) return end;
        std::memcpy(s.text, p, length);
        s.length = static_cast<uint8_t>(length);
        s.width = o.width;
        return end;
    }

    // A row of two parts after operands 0 and 1 in that order, the form
    // of most rows.
    char* inOrder(char* p, const MachineInstr& m, const TemplateText& t) {
        p = asmtext::put(p, t.head);
        p = asmtext::put(operand(p, m.ops[0]), t.part[0].text);
        return asmtext::put(operand(p, m.ops[1]), t.part[1].text);
    }

    // Any other row of at most two parts, each after an operand.
    char* simple(char* p, const MachineInstr& m, const TemplateText& t) {
        p = asmtext::put(p, t.head);
        if (t.parts == 2) {
            p = asmtext::put(operand(p, m.ops[t.part[0].operand]), t.part[0].text);
            return asmtext::put(operand(p, m.ops[t.part[1].operand]), t.part[1].text);
        }
        if (t.parts == 0) return p;
        return asmtext::put(operand(p, m.ops[t.part[0].operand]), t.part[0].text);
    }

    // Any other row.
    char* general(char* p, const MachineInstr& m, const TemplateText& t) {
        p = asmtext::put(p, t.head);
        for (int k = 0; k < t.parts; ++k) {
            const TemplateText::Part& part = t.part[k];
            if (part.operand >= 0) p = operand(p, m.ops[part.operand]);
            p = asmtext::put(p, part.text);
        }
        return p;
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
    // Must follow the allocation, which adds the spill slots to `f` that are placed here.
    allocated.frame = layoutFrame(f, allocated.assignment.usedCalleeSaved, wordBytes, stackAlign);
    return allocated;
}

namespace {

class MachinePrinter {
public:
    MachinePrinter(TextSink& sink, const MachineFunction& f, const TargetDesc& target,
                   const AllocatedFunction& allocated)
        : out(sink), f(f), target(target), frame(allocated.frame), rewriter(f, target, allocated.assignment),
          writer{target,
                 target.registerTexts(),
                 static_cast<unsigned>(target.physRegCount()),
                 f,
                 allocated.frame,
                 target.immediatePrefix(),
                 std::vector<SlotText>(f.slots.size() * SlotText::WIDTHS, SlotText{{}, 0, 0}),
                 static_cast<unsigned>(f.slots.size())},
          rows(target.templateTexts()), rowCount(static_cast<unsigned>(target.templateCount())),
          lineRoom(target.lineRoom(TargetDesc::OPERAND_ROOM + longestSymbol(f))) {}

    void write() {
        out.reserveLines(lineRoom);
        target.writePrologue(out, frame);
        for (size_t b = 0; b < f.blocks.size(); ++b) {
            const MachineBlock& block = f.blocks[b];
            if (!block.label.empty()) writeLabel(block.label);
            for (const MachineInstr& original : block.instrs) {
                MachineInstr m = original;
                if (!rewriter.rewrite(m, spill) || (spill.beforeCount == 0 && spill.afterCount == 0)) {
                    write(m, b);
                    continue;
                }
                writeWithSpillCode(m, b);
            }
        }
    }

private:
    // A block's label line, in one room.
    void writeLabel(std::string_view label) {
        char* p = asmtext::put(out.room(label.size() + 2), label);
        p[0] = ':';
        p[1] = '\n';
        out.advance(p + 2);
    }

    // Out of the way of the loop: few instructions have spill code.
    [[gnu::noinline]] void writeWithSpillCode(const MachineInstr& m, size_t block) {
        const MachineInstr* lines[SpillCode::MAX_BEFORE + 1 + SpillCode::MAX_AFTER];
        int count = 0;
        for (int k = 0; k < spill.beforeCount; ++k) lines[count++] = &spill.before[k];
        lines[count++] = &m;
        for (int k = 0; k < spill.afterCount; ++k) lines[count++] = &spill.after[k];
        for (int k = 0; k < count; ++k) write(*lines[k], block);
    }

    // Inline in the loop over a block: it runs once per instruction.
    [[gnu::always_inline]] void write(const MachineInstr& m, size_t block) {
        if (m.op >= rowCount) throw std::logic_error("machine printer: no template row " + std::to_string(m.op));
        const TemplateText& t = rows[m.op];
        // A move, the most common kind after PRINTED, with no switch.
        if (t.kind != TemplateText::PRINTED && (t.kind == TemplateText::MOVE ? isSelfCopy(m) : leftOut(m, t, block)))
            return;
        char* p = out.lineRoom();
        out.advance(t.inOrder  ? writer.inOrder(p, m, t)
                    : t.simple ? writer.simple(p, m, t)
                               : writer.general(p, m, t));
    }

    // Whether a row of a kind other than PRINTED or MOVE writes no line of
    // its own here; the epilogue is written for a return.
    bool leftOut(const MachineInstr& m, const TemplateText& t, size_t block) {
        if (t.kind == TemplateText::JUMP) return jumpsToNext(m, block); // the next most common
        if (t.kind == TemplateText::RETURN) target.writeEpilogue(out, frame);
        return t.kind == TemplateText::RETURN || t.kind == TemplateText::SILENT;
    }

    AsmText out;
    const MachineFunction& f;
    const TargetDesc& target;
    const FrameInfo& frame;
    SpillRewriter rewriter;
    InstrWriter writer;
    SpillCode spill;
    const TemplateText* rows;
    unsigned rowCount;
    size_t lineRoom; // what any line may take
};

} // namespace

void writeMachineFunction(TextSink& sink, const MachineFunction& f, const TargetDesc& target,
                          const AllocatedFunction& allocated) {
    // The temporary's end flushes the text still buffered in `out` to the sink.
    MachinePrinter(sink, f, target, allocated).write();
}

} // namespace ICR
