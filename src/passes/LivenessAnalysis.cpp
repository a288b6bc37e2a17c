#include "LivenessAnalysis.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

namespace ICR {

namespace {

LivenessAnnotation* factsOf(StmtBase* s) {
    return dynamic_cast<LivenessAnnotation*>(s->getAnnotation());
}

// Reuses the facts a statement already carries, so a second run only adds.
LivenessAnnotation* ensureFacts(StmtBase* s) {
    LivenessAnnotation* a = factsOf(s);
    if (!a) {
        a = new LivenessAnnotation;
        s->setAnnotation(a, true);
    }
    return a;
}

bool isJump(StmtBase* s) {
    return s->getNodeType() == NODE_JUMP || s->getNodeType() == NODE_CJUMP;
}

bool isComputedJump(StmtBase* s) {
    return s->getNodeType() == NODE_JUMP && static_cast<JUMP*>(s)->getKind() == DIRECT_EXPR;
}

// in gains (out minus `killed`); answers whether it grew.
// With shared sets these cost the difference, not the size: `in` usually
// holds all of `out` but the killed ones already and gives itself back.
bool gainLiveThrough(Set& in, const Set& out, TreeBase* killed) {
    const unsigned before = in.size();
    Set through = out;
    if (killed) through.remove(killed);
    in.unite(through);
    return in.size() != before;
}

bool gainLiveThrough(Set& in, const Set& out, const Set& killed) {
    const unsigned before = in.size();
    Set through = out;
    through.subtract(killed);
    in.unite(through);
    return in.size() != before;
}

void printLine(const char* title, const Set& s) {
    std::cout << title;
    s.print();
    std::cout << std::endl;
}

} // namespace

void LivenessAnnotation::print() const {
    std::cout << "DEF TEMP: ";
    if (defTemp)
        std::cout << defTemp->getId();
    else
        std::cout << "none";
    std::cout << std::endl;
    printLine("USE SET: ", useSet);
    printLine("IN SET: ", inSet);
    printLine("OUT SET: ", outSet);
    std::cout << "----------" << std::endl;
}

// The base is given no root: a walk with the default visits only would
// change nothing.
LivenessAnalysis::LivenessAnalysis(SUBPROG* subprog) : AllVisitor(nullptr), subprog(subprog) {
    for (const auto& entry : subprog->getAllLabels()) labels.push_back(entry.second);
    phase = LOCAL;
    for (LABEL* label : labels) analyseLabel(label);
    phase = ACROSS_LABELS;
    addComputedJumpTargets();
    solveAcrossLabels();
    phase = FINAL;
    for (LABEL* label : labels) propagateFinal(label);
}

void LivenessAnalysis::visit(TEMP* n) {
    if (phase == LOCAL && currentStmt) currentStmt->useSet.insert(n);
}

void LivenessAnalysis::visit(NAME* n) {
    LABEL* target = n->getLabelRef();
    if (target && addressTakenSeen.insert(target).second) addressTaken.push_back(target);
    AllVisitor::visit(n);
}

// Local analysis of one label: what each statement reads and assigns, then
// liveness inside the label as if nothing were live at its end.
void LivenessAnalysis::analyseLabel(LABEL* label) {
    currentLabel = new LabelLivenessAnnotation;
    label->setAnnotation(currentLabel, true);
    labelFacts[label] = currentLabel;
    collectLeaves(label, leaves);
    leafFacts.clear();
    // Statements are met last first, as a backward analysis reads them.
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
        currentStmt = ensureFacts(it->stmt);
        collect(it->stmt);
        if (takesPartInDataFlow(it->stmt)) leafFacts.push_back(currentStmt);
    }
    currentStmt = nullptr;
    if (!leaves.empty() && isComputedJump(leaves.back().stmt)) computedJumpers.push_back(label);
    iterateLocally();
}

void LivenessAnalysis::collect(StmtBase* stmt) {
    switch (stmt->getNodeType()) {
    case NODE_MOVE:
        collectMove(static_cast<MOVE*>(stmt));
        break;
    case NODE_EXP:
        walkUses(static_cast<EXP*>(stmt)->getExpr());
        break;
    case NODE_JUMP: {
        JUMP* jump = static_cast<JUMP*>(stmt);
        if (jump->getKind() == DIRECT_EXPR)
            walkUses(jump->getExpr());
        else
            currentLabel->successors.push_back(jump->getTarget());
        currentLabel->lastJump = jump;
        break;
    }
    case NODE_CJUMP: {
        CJUMP* cjump = static_cast<CJUMP*>(stmt);
        walkUses(cjump->getLeft());
        walkUses(cjump->getRight());
        currentLabel->successors.push_back(cjump->getIfTrue());
        currentLabel->successors.push_back(cjump->getIfFalse());
        currentLabel->lastJump = cjump;
        break;
    }
    default:
        break;
    }
}

void LivenessAnalysis::collectMove(MOVE* move) {
    ExprBase* dst = move->getDst();
    walkUses(move->getSrc());
    switch (dst->getNodeType()) {
    case NODE_TEMP: {
        TEMP* t = static_cast<TEMP*>(dst);
        currentLabel->defSet.insert(t);
        currentStmt->defTemp = t;
        break;
    }
    case NODE_BUF_TEMP:
        break;
    default:
        // A memory access reads its address; so does a pointer conversion
        // that designates a location.
        walkUses(dst);
        break;
    }
}

void LivenessAnalysis::iterateLocally() {
    do {
        stable = true;
        successorStmt = nullptr;
        for (LivenessAnnotation* facts : leafFacts) {
            if (successorStmt && facts->outSet != successorStmt->inSet) {
                facts->outSet = successorStmt->inSet;
                stable = false;
            }
            if (gainLiveThrough(facts->inSet, facts->outSet, facts->defTemp)) stable = false;
            const unsigned before = facts->inSet.size();
            facts->inSet.unite(facts->useSet);
            if (facts->inSet.size() != before) stable = false;
            successorStmt = facts;
        }
    } while (!stable);
    if (!leafFacts.empty()) currentLabel->inSet.unite(leafFacts.back()->inSet);
    successorStmt = nullptr;
}

// A jump to a computed address may reach any label whose address the
// subprogram takes; without these edges, values read after such a jump
// would look dead before it.
void LivenessAnalysis::addComputedJumpTargets() {
    for (LABEL* label : computedJumpers) {
        ArenaList<LABEL*>& successors = labelFacts[label]->successors;
        std::unordered_set<LABEL*> present(successors.begin(), successors.end());
        for (LABEL* target : addressTaken)
            if (present.insert(target).second) successors.push_back(target);
    }
}

// Label entry and exit sets to their least fixed point. A worklist gives
// the same fixed point as repeated sweeps in label order, without a sweep
// per label on long chains.
void LivenessAnalysis::solveAcrossLabels() {
    LABEL* start = subprog->getStartLabel();
    auto startFacts = labelFacts.find(start);
    const bool startJumpsComputed =
        std::find(computedJumpers.begin(), computedJumpers.end(), start) != computedJumpers.end();
    if (startFacts != labelFacts.end() && startJumpsComputed)
        startFacts->second->outSet.unite(startFacts->second->defSet);

    const size_t n = labels.size();
    std::unordered_map<LABEL*, size_t> index;
    for (size_t i = 0; i < n; ++i) index[labels[i]] = i;
    // Successors outside the subprogram contribute nothing.
    std::vector<std::vector<size_t>> succ(n), pred(n);
    for (size_t i = 0; i < n; ++i)
        for (LABEL* s : labelFacts[labels[i]]->successors) {
            auto it = index.find(s);
            if (it == index.end()) continue;
            succ[i].push_back(it->second);
            pred[it->second].push_back(i);
        }

    std::vector<size_t> work;
    std::vector<char> queued(n, 1);
    for (size_t i = n; i-- > 0;) work.push_back(i);
    while (!work.empty()) {
        const size_t i = work.back();
        work.pop_back();
        queued[i] = 0;
        LabelLivenessAnnotation* facts = labelFacts[labels[i]];
        for (size_t s : succ[i]) facts->outSet.unite(labelFacts[labels[s]]->inSet);
        if (!gainLiveThrough(facts->inSet, facts->outSet, facts->defSet)) continue;
        for (size_t p : pred[i])
            if (!queued[p]) {
                queued[p] = 1;
                work.push_back(p);
            }
    }
}

// One backward pass per label, now with the label's exit set at its jumps.
void LivenessAnalysis::propagateFinal(LABEL* label) {
    currentLabel = labelFacts[label];
    collectLeaves(label, leaves);
    successorStmt = nullptr;
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it) {
        if (!takesPartInDataFlow(it->stmt)) continue;
        LivenessAnnotation* facts = factsOf(it->stmt);
        if (isJump(it->stmt)) facts->outSet.unite(currentLabel->outSet);
        if (successorStmt) facts->outSet.unite(successorStmt->inSet);
        gainLiveThrough(facts->inSet, facts->outSet, facts->defTemp);
        successorStmt = facts;
    }
    successorStmt = nullptr;
}

} // namespace ICR
