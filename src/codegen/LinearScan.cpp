#include "LinearScan.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "MachineLiveness.h"
#include "ReusedStorage.h"
#include "TargetDesc.h"

namespace ICR {

namespace {

const unsigned SPILL_BYTES = 8;

struct SortEntry {
    int key;
    unsigned interval;
};

// An interval that holds a register, with its end, the order in which it
// got the register (the oldest wins a tie when one must give its register
// up), and its first range that has not ended before the interval being
// allocated starts: intervals are allocated in order of start, so that one
// only moves forward.
struct Holder {
    const LiveInterval* iv = nullptr;
    const LiveRange* next = nullptr;
    int end = -1;
    unsigned order = 0;
};

// What the scan knows of one register: its holders and its fixed ranges.
// Every holder started no later than the interval being allocated, so one
// of a single range that has not ended is live where that interval starts:
// there is at most one such (a second would have found the register
// taken), and it is asked about without a walk over ranges. Those with
// holes may hold the register together, each in the others' holes; the
// earliest start and end of their next ranges are kept (an end of -1: to be
// found again), so an interval that starts before any of those ranges ends
// compares its end with their earliest start instead of asking each. Of
// the fixed ranges, those from `fixedNext` on have not ended before the
// interval being allocated starts; the start and end of that one are kept
// here too (NO_RANGE past the last), so most questions about it are
// answered without a look at the ranges.
struct RegisterState {
    static constexpr int NO_RANGE = INT_MAX;
    Holder single;
    std::vector<Holder> withHoles;
    int holesNextStart = NO_RANGE;
    int holesNextEnd = NO_RANGE;
    int fixedNextStart = NO_RANGE;
    int fixedNextEnd = NO_RANGE;
    const LiveRange* fixedNext = nullptr;
    const LiveRange* fixedEnd = nullptr;
};

// The lists of one allocation, kept from one subprogram to the next
// (ReusedStorage.h).
struct ScanStorage {
    std::vector<SortEntry> order, late, sorted;
    std::vector<size_t> first;
    std::vector<RegisterState> registers;

    size_t heldBytes() const {
        using reused::heldBytes;
        size_t bytes =
            heldBytes(order) + heldBytes(late) + heldBytes(sorted) + heldBytes(first) + heldBytes(registers);
        for (const RegisterState& r : registers) bytes += heldBytes(r.withHoles);
        return bytes;
    }
    // Each register's state is set afresh when a scan starts.
    void clear() {
        for (RegisterState& r : registers) r.withHoles.clear();
    }
};

// Sorts `entries` by key, stably: a radix sort by digits of up to 11 bits,
// so its work and room grow with the entries, not with the positions. `top`
// is their largest key.
void radixSort(std::vector<SortEntry>& entries, int top, ScanStorage& s) {
    constexpr int DIGIT_BITS = 11;
    std::vector<SortEntry>& sorted = s.sorted;
    sorted.resize(entries.size());
    std::vector<size_t>& first = s.first;
    // As few passes as digits of DIGIT_BITS need, their bits shared out
    // evenly, so a small function does not count into 2^DIGIT_BITS buckets.
    int bits = top > 0 ? 32 - __builtin_clz(static_cast<unsigned>(top)) : 0;
    int passes = (bits + DIGIT_BITS - 1) / DIGIT_BITS;
    int digit = passes > 0 ? (bits + passes - 1) / passes : 0;
    size_t mask = (size_t(1) << digit) - 1;
    for (int pass = 0, shift = 0; pass < passes; ++pass, shift += digit) {
        first.assign(mask + 1, 0);
        for (const SortEntry& e : entries) ++first[(e.key >> shift) & mask];
        size_t sum = 0;
        for (size_t& f : first) sum += std::exchange(f, sum);
        for (const SortEntry& e : entries) sorted[first[(e.key >> shift) & mask]++] = e;
        entries.swap(sorted);
    }
}

// The intervals that occur, with their starts, in order of start and of
// register number on a tie; they are left in `s.order`. Virtual registers
// are numbered as lowering meets them, so nearly every interval starts no
// earlier than all those before it: those are in order as they come, and
// only the few others (a value live before the instruction that first
// names it, such as one read around a loop's back edge) are sorted, then
// merged in.
void sortByStart(const std::vector<LiveInterval>& intervals, ScanStorage& s) {
    std::vector<SortEntry>& order = s.order;
    std::vector<SortEntry>& late = s.late;
    order.clear();
    late.clear();
    order.reserve(intervals.size());
    int top = 0, lateTop = 0;
    // Not read again through the vector after each push.
    const LiveInterval* all = intervals.data();
    const size_t count = intervals.size();
    for (size_t k = 0; k < count; ++k) {
        const LiveInterval& iv = all[k];
        if (iv.start < 0) continue;
        SortEntry e{iv.start, static_cast<unsigned>(k)};
        if (iv.start >= top) {
            top = iv.start;
            order.push_back(e);
        } else {
            lateTop = std::max(lateTop, iv.start);
            late.push_back(e);
        }
    }
    if (late.empty()) return;
    radixSort(late, lateTop, s);
    std::vector<SortEntry>& merged = s.sorted;
    merged.resize(order.size() + late.size());
    std::merge(late.begin(), late.end(), order.begin(), order.end(), merged.begin(),
               [](const SortEntry& a, const SortEntry& b) {
                   return a.key < b.key || (a.key == b.key && a.interval < b.interval);
               });
    order.swap(merged);
}

// The first of `ranges` from `from` on that ends at or after `position`
// (they are sorted by end), found by galloping: the cost grows with the
// logarithm of the distance.
size_t firstReaching(LiveRanges ranges, size_t from, int position) {
    size_t n = ranges.size();
    if (from == n || ranges[from].end >= position) return from;
    size_t low = from, step = 1; // ranges[low] ends before position
    while (low + step < n && ranges[low + step].end < position) {
        low += step;
        step *= 2;
    }
    size_t high = std::min(low + step, n);
    return static_cast<size_t>(std::lower_bound(ranges.begin() + low + 1, ranges.begin() + high, position,
                                                [](const LiveRange& r, int p) { return r.end < p; }) -
                               ranges.begin());
}

class LinearScan {
public:
    LinearScan(MachineFunction& f, const TargetDesc& target, const MachineLiveness& live)
        : f(f), target(target), live(live) {
        result.physOf.assign(f.vregCount(), -1);
        physOf = result.physOf.data();
        int count = target.physRegCount();
        storage->registers.resize(count);
        registers = storage->registers.data();
        // Only the registers of a class that has virtual registers are
        // ever asked about.
        for (int c = 0; c < REG_CLASS_COUNT; ++c) {
            order[c] = &target.allocatable(static_cast<RegClass>(c));
            if (!((f.classesUsed >> c) & 1)) continue;
            for (int r : *order[c]) {
                if (r < 0 || r >= count) continue;
                if (target.classOfPhys(r) == c) allocatableMask[c] |= regBit(r);
                start(registers[r], live.fixedRanges(r));
            }
        }
    }

    RegisterAssignment run() {
        const std::vector<LiveInterval>& intervals = live.getIntervals();
        sortByStart(intervals, *storage);
        const LiveInterval* all = intervals.data();
        for (const SortEntry& e : storage->order) allocate(all[e.interval]);
        for (RegMask rest = used; rest; rest &= rest - 1) {
            int r = __builtin_ctzll(rest);
            if (target.calleeSaved(r)) result.usedCalleeSaved.push_back(r);
        }
        return std::move(result);
    }

private:
    // A register as a scan starts: held by none, its fixed ranges all ahead.
    static void start(RegisterState& state, LiveRanges fixed) {
        state.single = {};
        state.withHoles.clear();
        state.holesNextStart = state.holesNextEnd = RegisterState::NO_RANGE;
        state.fixedNext = fixed.begin();
        state.fixedEnd = fixed.end();
        noteFixedNext(state);
    }

    static void noteFixedNext(RegisterState& state) {
        bool last = state.fixedNext == state.fixedEnd;
        state.fixedNextStart = last ? RegisterState::NO_RANGE : state.fixedNext->start;
        state.fixedNextEnd = last ? RegisterState::NO_RANGE : state.fixedNext->end;
    }

    static void passFixedBefore(RegisterState& state, int position) {
        const LiveRange*& next = state.fixedNext;
        while (next != state.fixedEnd && next->end < position) ++next;
        noteFixedNext(state);
    }

    // Whether the holder is live anywhere `iv` is. Its next range decides
    // at once unless `iv` has holes and that range reaches into `iv`; then
    // both lists of ranges are walked together from there, which stops at
    // the first common position or once either list is past the other's
    // end: the walk covers only ranges inside `iv`'s life. The holder has
    // not ended before `iv` starts, so its next range is found before its
    // last one is passed.
    bool liveWithin(Holder& h, const LiveInterval& iv) const {
        while (h.next->end < iv.start) ++h.next;
        if (h.next->start > iv.end) return false;
        if (iv.rangeCount == 1) return true;
        LiveRanges mine = live.ranges(*h.iv), theirs = live.ranges(iv);
        for (const LiveRange *i = h.next, *j = theirs.begin(); i != mine.end() && j != theirs.end();) {
            if (i->end < j->start) ++i;
            else if (j->end < i->start) ++j;
            else return true;
        }
        return false;
    }

    // How many of the holders with holes of `state` are live where `iv`
    // is; `first` is one of them. Each is asked, and the earliest start and
    // end of their next ranges found again. A holder whose interval ended
    // before `iv` starts lets its register go on the way: intervals come in
    // order of start, so no later one could meet it either, and each is
    // passed over once. The order of the list does not matter (a tie
    // between holders is settled by their order of assignment).
    // The earliest start and end are kept in locals and stored once: the
    // stores of the walk (a holder moved over one that has ended) could
    // otherwise be taken to reach them.
    int liveWithHoles(RegisterState& state, const LiveInterval& iv, Holder** first) {
        std::vector<Holder>& list = state.withHoles;
        int nextStart = RegisterState::NO_RANGE, nextEnd = RegisterState::NO_RANGE;
        int count = 0;
        Holder* h = list.data();
        Holder* end = h + list.size();
        while (h != end) {
            if (h->end < iv.start) {
                *h = list.back();
                list.pop_back();
                --end;
                continue;
            }
            if (liveWithin(*h, iv)) {
                *first = h;
                ++count;
            }
            nextStart = std::min(nextStart, h->next->start);
            nextEnd = std::min(nextEnd, h->next->end);
            ++h;
        }
        state.holesNextStart = nextStart;
        state.holesNextEnd = nextEnd;
        return count;
    }

    // Whether physical register `reg` is needed anywhere `iv` is live. Each
    // register keeps a cursor on its first fixed range that has not ended
    // before the interval being allocated starts (intervals come in order of
    // start, so it only moves forward); from there each of `iv`'s ranges
    // finds the first fixed range that reaches it by galloping forward.
    bool fixedConflict(int reg, const LiveInterval& iv) {
        RegisterState& state = registers[reg];
        if (state.fixedNextEnd < iv.start) passFixedBefore(state, iv.start);
        if (iv.rangeCount == 1) return state.fixedNextStart <= iv.end;
        const LiveRange* next = state.fixedNext;
        if (next == state.fixedEnd) return false;
        LiveRanges fixed(next, static_cast<size_t>(state.fixedEnd - next));
        size_t k = 0;
        for (const LiveRange& r : live.ranges(iv)) {
            k = firstReaching(fixed, k, r.start);
            if (k == fixed.size()) return false;
            if (fixed[k].start <= r.end) return true;
        }
        return false;
    }

    // Whether an interval that holds `reg` is live where `iv` is; intervals
    // that are not live at the moment (in a hole) keep holding it, as they
    // may be live again later. Only the holders of `reg` are asked, so the
    // cost does not grow with the other registers.
    bool occupied(int reg, const LiveInterval& iv) {
        RegisterState& state = registers[reg];
        if (state.single.end >= iv.start) return true;
        if (iv.rangeCount == 1 && iv.start <= state.holesNextEnd) return state.holesNextStart <= iv.end;
        Holder* h;
        return liveWithHoles(state, iv, &h) > 0;
    }

    bool usable(RegClass c, int reg, const LiveInterval& iv) {
        if (reg < 0 || reg >= FIRST_VIRTUAL || !((allocatableMask[c] >> reg) & 1)) return false;
        return !occupied(reg, iv) && !fixedConflict(reg, iv);
    }

    void allocate(const LiveInterval& iv) {
        RegClass c = f.classOf(iv.vreg);
        // A copy between two registers costs nothing when both get the
        // same one: each side of a copy prefers the register of the other
        // (a virtual one's, once it has one).
        int preferred = live.copyPartner(iv.vreg);
        if (preferred >= FIRST_VIRTUAL) preferred = physOf[preferred - FIRST_VIRTUAL];
        if (usable(c, preferred, iv)) {
            assign(iv, preferred);
            return;
        }
        for (int reg : *order[c]) {
            if (occupied(reg, iv) || fixedConflict(reg, iv)) continue;
            assign(iv, reg);
            return;
        }
        spillOne(c, iv);
    }

    // The single-range holder `iv` may replace has ended: a live one would
    // have kept the register from it, or been spilled to free it.
    void assign(const LiveInterval& iv, int reg) {
        physOf[iv.vreg - FIRST_VIRTUAL] = reg;
        used |= regBit(reg);
        Holder h{&iv, live.ranges(iv).begin(), iv.end, assigned++};
        RegisterState& state = registers[reg];
        if (iv.rangeCount == 1) {
            state.single = h;
            return;
        }
        state.withHoles.push_back(h);
        state.holesNextStart = std::min(state.holesNextStart, h.next->start);
        state.holesNextEnd = std::min(state.holesNextEnd, h.next->end);
    }

    // The holding interval that ends last (the oldest of those that end
    // together) gives up its register when it outlives the new one and the
    // register is free of fixed uses over the new one's life; otherwise the
    // new one goes to the frame. Only a holder that is the one interval of
    // its register live where the new one is can free the register.
    void spillOne(RegClass c, const LiveInterval& iv) {
        const Holder* victim = nullptr;
        int victimReg = -1;
        for (int reg : *order[c]) {
            const Holder* h = onlyHolderLiveIn(reg, iv);
            if (!h || h->end <= iv.end || fixedConflict(reg, iv)) continue;
            if (!victim || h->end > victim->end || (h->end == victim->end && h->order < victim->order)) {
                victim = h;
                victimReg = reg;
            }
        }
        if (!victim) {
            toSlot(iv.vreg);
            return;
        }
        RegisterState& held = registers[victimReg];
        toSlot(victim->iv->vreg);
        if (victim == &held.single) {
            held.single = {};
        } else {
            held.withHoles.erase(held.withHoles.begin() + (victim - held.withHoles.data()));
            held.holesNextEnd = -1;
        }
        assign(iv, victimReg);
    }

    // The holder of `reg` live where `iv` is, when exactly one is.
    const Holder* onlyHolderLiveIn(int reg, const LiveInterval& iv) {
        RegisterState& state = registers[reg];
        Holder* h = nullptr;
        int count = liveWithHoles(state, iv, &h);
        if (state.single.end >= iv.start) return count == 0 ? &state.single : nullptr;
        return count == 1 ? h : nullptr;
    }

    // Out of the way of the scan: few values are spilled.
    [[gnu::noinline]] void toSlot(int vreg) {
        physOf[vreg - FIRST_VIRTUAL] = -1;
        if (result.spillSlot.empty()) result.spillSlot.assign(f.vregCount(), -1);
        result.spillSlot[vreg - FIRST_VIRTUAL] = f.newSlot(SPILL_BYTES, SPILL_BYTES);
    }

    MachineFunction& f;
    const TargetDesc& target;
    const MachineLiveness& live;
    RegisterAssignment result;
    Reused<ScanStorage> storage;
    int* physOf;              // of result, per virtual register
    RegisterState* registers; // per physical register
    // The target's allocatable registers of each class, in order and as a set.
    const std::vector<int>* order[REG_CLASS_COUNT] = {};
    RegMask allocatableMask[REG_CLASS_COUNT] = {};
    unsigned assigned = 0; // intervals given a register so far
    RegMask used = 0; // every register handed out
};

} // namespace

// The spill-slot list is filled at the first spill: with none, the widest
// reads are not needed.
RegisterAssignment allocateRegisters(MachineFunction& f, const TargetDesc& target, const MachineLiveness& live) {
    RegisterAssignment a = LinearScan(f, target, live).run();
    if (!a.spillSlot.empty()) a.widestRead = live.widestReads();
    return a;
}

} // namespace ICR
