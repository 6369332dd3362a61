#include "TwoInputCircuitBuilder.h"

#include <algorithm>
#include <utility>

namespace velk::gen {
namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// f = A ^ inner or f = A | inner: an AND or AND-NOT outer gate makes A carry
// nearly all of f, and the search then pays for f twice.
constexpr GateOp kOuterOps[] = {GateOp::Xor, GateOp::Or};

struct InnerForm {
    GateOp op;
    bool swap;
};

// s & B, s | B, ~s & B, ~B & s.
constexpr InnerForm kInnerForms[] = {
    {GateOp::And, false}, {GateOp::Or, false}, {GateOp::AndNot, false}, {GateOp::AndNot, true}};

// How wide the search is at each level of splitting: the best few splits by the
// look-ahead are built in full and the smallest kept; deeper levels take the best.
constexpr int kBeam[] = {24, 12, 8};

// How wide the search is that builds the later outputs to judge a split of this
// one (as wide as the real one: a narrower one judged worse than none).
constexpr int kLookAheadBeam[] = {24, 12, 4};

// Above this level a split may also be on a signal built before, the best few of
// them by the look-ahead tried beside the inputs'.
constexpr int kSignalSelectorDepth = 2;
constexpr std::size_t kSignalBeam = 8;

// Down to this level a function is also looked for as two new gates over three
// signals; deeper, the search would take minutes for little gain.
constexpr int kTripleDepth = 4;

// What a half that the look-ahead cannot find is taken to cost: more the more
// places it has to be right in.
int missCost(std::uint64_t care)
{
    return std::max(3, 1 + __builtin_popcountll(care) / 4);
}

} // namespace

std::uint64_t evaluateGate(GateOp op, std::uint64_t x, std::uint64_t y)
{
    switch (op) {
    case GateOp::Not: return ~x;
    case GateOp::And: return x & y;
    case GateOp::Or: return x | y;
    case GateOp::Xor: return x ^ y;
    case GateOp::AndNot: return ~x & y;
    case GateOp::Input: break;
    }
    return 0;
}

std::vector<int> signalLevels(const std::vector<TwoInputGate>& gates)
{
    std::vector<int> level(gates.size(), 0);
    for (std::size_t g = 0; g < gates.size(); ++g) {
        const TwoInputGate& gate = gates[g];
        if (gate.op == GateOp::Input)
            continue;
        level[g] = 1 + std::max(level[gate.a], gate.op != GateOp::Not ? level[gate.b] : 0);
    }
    return level;
}

std::vector<bool> signalsNeeded(const std::vector<TwoInputGate>& gates, const std::vector<int>& roots)
{
    std::vector<bool> needed(gates.size(), false);
    std::vector<int> stack = roots;
    while (!stack.empty()) {
        const int g = stack.back();
        stack.pop_back();
        if (needed[g])
            continue;
        needed[g] = true;
        const TwoInputGate& gate = gates[g];
        if (gate.op == GateOp::Input)
            continue;
        stack.push_back(gate.a);
        if (gate.op != GateOp::Not)
            stack.push_back(gate.b);
    }
    return needed;
}

// f = outer(A, inner(s, B)) with s an existing signal. Where inner does not depend on B
// (s = 0 for s & B, s = 1 for s | B), A alone decides f; elsewhere A and B decide
// it together. `swapInner` puts B first in an AND-NOT inner gate (B & ~s). A is
// built first, asked only for the places where its value is forced; B then takes
// what A leaves open.
struct TwoInputCircuitBuilder::Split {
    int selector;
    GateOp outer;
    GateOp inner;
    bool swapInner;
    int estimate;
    std::uint32_t tie;
    // ok[a][b]: the care places where A = a and B = b give f.
    std::uint64_t ok[2][2];
};

TwoInputCircuitBuilder::TwoInputCircuitBuilder(std::uint32_t seed, SplitPlan plan)
    : m_plan(plan)
    , m_seed(seed)
    , m_state(0x9E3779B97F4A7C15ull * (seed + 1))
{
    for (int i = 0; i < 6; ++i) {
        std::uint64_t t = 0;
        for (int x = 0; x < 64; ++x)
            if ((x >> (5 - i)) & 1)
                t |= std::uint64_t{1} << x;
        m_gates.push_back({t, GateOp::Input, i, -1});
    }
}

TwoInputCircuitBuilder::TwoInputCircuitBuilder(std::uint32_t seed, SplitPlan plan, std::vector<TwoInputGate> signals)
    : m_gates(std::move(signals))
    , m_plan(plan)
    , m_seed(seed)
    , m_state(0x9E3779B97F4A7C15ull * (seed + 1))
{
}

std::uint32_t TwoInputCircuitBuilder::nextRandom()
{
    // xorshift64*: fixed, so that a recorded seed gives the same circuit anywhere.
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return static_cast<std::uint32_t>((m_state * 0x2545F4914F6CDD1Dull) >> 32);
}

int TwoInputCircuitBuilder::buildOutput(std::uint64_t target, const std::vector<std::uint64_t>& later)
{
    m_later = later;
    const int signal = build(target, kAll, 0);
    m_later.clear();
    return signal;
}

int TwoInputCircuitBuilder::combine(GateOp op, int a, int b)
{
    const std::uint64_t y = b >= 0 ? m_gates[b].table : 0;
    m_gates.push_back({evaluateGate(op, m_gates[a].table, y), op, a, b});
    return static_cast<int>(m_gates.size() - 1);
}

int TwoInputCircuitBuilder::findOne(std::uint64_t target, std::uint64_t care) const
{
    for (std::size_t g = 0; g < m_gates.size(); ++g)
        if (((m_gates[g].table ^ target) & care) == 0)
            return static_cast<int>(g);
    return -1;
}

int TwoInputCircuitBuilder::findPair(std::uint64_t target, std::uint64_t care)
{
    const std::size_t n = m_gates.size();
    const std::uint64_t t = target & care;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = m_gates[i].table;
        if (((~x ^ target) & care) == 0)
            return combine(GateOp::Not, static_cast<int>(i), -1);
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            const std::uint64_t y = m_gates[j].table;
            if (j > i) {
                if (((x & y) & care) == t)
                    return combine(GateOp::And, static_cast<int>(i), static_cast<int>(j));
                if (((x | y) & care) == t)
                    return combine(GateOp::Or, static_cast<int>(i), static_cast<int>(j));
                if (((x ^ y) & care) == t)
                    return combine(GateOp::Xor, static_cast<int>(i), static_cast<int>(j));
            }
            if (((~x & y) & care) == t)
                return combine(GateOp::AndNot, static_cast<int>(i), static_cast<int>(j));
        }
    }
    return -1;
}

bool TwoInputCircuitBuilder::findPairCost(std::uint64_t target, std::uint64_t care) const
{
    const std::size_t n = m_gates.size();
    const std::uint64_t t = target & care;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = m_gates[i].table;
        if (((~x ^ target) & care) == 0)
            return true;
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::uint64_t y = m_gates[j].table;
            if (((x & y) & care) == t || ((x | y) & care) == t || ((x ^ y) & care) == t
                || ((~x & y) & care) == t || ((x & ~y) & care) == t)
                return true;
        }
    }
    return false;
}

void TwoInputCircuitBuilder::updatePairs()
{
    // The cache holds every one-gate function of the signals 0 .. m_pairGates - 1,
    // those of signal k after those of the signals before it; signals that changed
    // since (the search takes gates back and builds others) drop their part.
    const int n = static_cast<int>(m_gates.size());
    int valid = 0;
    while (valid < m_pairGates && valid < n && m_pairSources[valid].table == m_gates[valid].table
           && m_pairSources[valid].op == m_gates[valid].op && m_pairSources[valid].a == m_gates[valid].a
           && m_pairSources[valid].b == m_gates[valid].b)
        ++valid;
    m_pairs.resize(valid > 0 ? m_pairEnds[valid - 1] : 0);
    m_pairSources.resize(valid);
    m_pairEnds.resize(valid);
    for (int k = valid; k < n; ++k) {
        const std::uint64_t y = m_gates[k].table;
        m_pairs.push_back({~y, GateOp::Not, k, -1});
        for (int i = 0; i < k; ++i) {
            const std::uint64_t x = m_gates[i].table;
            m_pairs.push_back({x & y, GateOp::And, i, k});
            m_pairs.push_back({x | y, GateOp::Or, i, k});
            m_pairs.push_back({x ^ y, GateOp::Xor, i, k});
            m_pairs.push_back({~x & y, GateOp::AndNot, i, k});
            m_pairs.push_back({x & ~y, GateOp::AndNot, k, i});
        }
        m_pairSources.push_back(m_gates[k]);
        m_pairEnds.push_back(m_pairs.size());
    }
    m_pairGates = n;
}

// Two new gates over three existing signals: op2(op1(x, y), z), or NOT of one gate.
int TwoInputCircuitBuilder::findTriple(std::uint64_t target, std::uint64_t care)
{
    updatePairs();
    const int n = static_cast<int>(m_gates.size());
    auto make = [&](const PairGate& e) { return combine(e.op, e.a, e.b); };
    // op1(x, y) ^ z: the signals by their value on the care set, looked up for each
    // pair instead of the other way round (far fewer signals than pairs).
    std::vector<std::pair<std::uint64_t, int>> byValue;
    byValue.reserve(static_cast<std::size_t>(n));
    for (int z = 0; z < n; ++z)
        byValue.push_back({m_gates[z].table & care, z});
    std::sort(byValue.begin(), byValue.end());
    const std::uint64_t t = target & care;
    for (const PairGate& e : m_pairs) {
        if ((~e.table & care) == t)
            return combine(GateOp::Not, make(e), -1);
        const std::uint64_t key = (e.table ^ target) & care;
        auto it = std::lower_bound(byValue.begin(), byValue.end(), std::pair<std::uint64_t, int>{key, -1});
        if (it != byValue.end() && it->first == key) {
            const int z = it->second;
            return combine(GateOp::Xor, make(e), z);
        }
    }
    for (int z = 0; z < n; ++z) {
        const std::uint64_t zt = m_gates[z].table;
        const bool covers = (t & ~zt) == 0;          // z is 1 wherever f is
        const bool within = (zt & care & ~t) == 0;   // z is 0 wherever f is
        const bool disjoint = (zt & t) == 0;         // z is 0 wherever f is 1
        if (!covers && !within && !disjoint)
            continue;
        for (const PairGate& e : m_pairs) {
            const std::uint64_t u = e.table;
            if (covers && ((u ^ target) & care & zt) == 0)
                return combine(GateOp::And, make(e), z);
            if (covers && ((~u ^ target) & care & zt) == 0)
                return combine(GateOp::AndNot, make(e), z);
            if (within && ((u ^ target) & care & ~zt) == 0)
                return combine(GateOp::Or, make(e), z);
            if (disjoint && ((u ^ target) & care & ~zt) == 0)
                return combine(GateOp::AndNot, z, make(e));
        }
    }
    return -1;
}

int TwoInputCircuitBuilder::lookUp(std::uint64_t target, std::uint64_t care, int depth)
{
    if (int g = findOne(target, care); g >= 0)
        return g;
    if (int g = findPair(target, care); g >= 0)
        return g;
    return depth <= kTripleDepth ? findTriple(target, care) : -1;
}

namespace {

// Which half is forced where: bits that must be 1 and bits that must be 0 for the
// half `first` (0 = A, 1 = B) whatever the other half does.
struct Need {
    std::uint64_t one;
    std::uint64_t zero;
};

Need forcedFirst(const std::uint64_t ok[2][2], std::uint64_t care)
{
    return {care & ~(ok[0][0] | ok[0][1]), care & ~(ok[1][0] | ok[1][1])};
}

// What the second half must be once the first has the value `first`.
Need forcedSecond(const std::uint64_t ok[2][2], std::uint64_t first, std::uint64_t care)
{
    const std::uint64_t ok0 = (first & ok[1][0]) | (~first & ok[0][0]);
    const std::uint64_t ok1 = (first & ok[1][1]) | (~first & ok[0][1]);
    return {care & ~ok0, care & ~ok1};
}

std::uint64_t innerValue(GateOp op, bool swap, std::uint64_t s, std::uint64_t b)
{
    return swap ? evaluateGate(op, b, s) : evaluateGate(op, s, b);
}

} // namespace

int TwoInputCircuitBuilder::estimateCost(const Split& split, std::uint64_t care)
{
    const Need first = forcedFirst(split.ok, care);
    const std::uint64_t firstCare = first.one | first.zero;
    int cost = 2;
    std::uint64_t firstValue;
    if (firstCare == 0) {
        firstValue = 0;
    } else if (int g = findOne(first.one, firstCare); g >= 0) {
        firstValue = m_gates[g].table;
    } else {
        cost += findPairCost(first.one, firstCare) ? 1 : missCost(firstCare);
        firstValue = first.one;
    }
    const Need second = forcedSecond(split.ok, firstValue, care);
    const std::uint64_t secondCare = second.one | second.zero;
    if (second.one & second.zero)
        return cost + 64;
    if (secondCare != 0 && findOne(second.one, secondCare) < 0)
        cost += findPairCost(second.one, secondCare) ? 1 : missCost(secondCare);
    return cost;
}

int TwoInputCircuitBuilder::applySplit(const Split& split, std::uint64_t target, std::uint64_t care, int depth)
{
    const Need first = forcedFirst(split.ok, care);
    const int firstSignal = build(first.one, first.one | first.zero, depth + 1);
    if (firstSignal < 0)
        return -1;
    // Once one half stands the whole may be near at hand.
    if (int g = findOne(target, care); g >= 0)
        return g;
    const Need second = forcedSecond(split.ok, m_gates[firstSignal].table, care);
    // Each half must be asked for less than the whole, or the search would go round.
    if ((second.one & second.zero) != 0 || (second.one | second.zero) == care)
        return -1;
    const int secondSignal = build(second.one, second.one | second.zero, depth + 1);
    if (secondSignal < 0)
        return -1;
    const int inner = split.swapInner ? combine(split.inner, secondSignal, split.selector)
                                      : combine(split.inner, split.selector, secondSignal);
    return combine(split.outer, firstSignal, inner);
}

int TwoInputCircuitBuilder::build(std::uint64_t target, std::uint64_t care, int depth)
{
    if (care == 0)
        return 0;
    if (int g = lookUp(target, care, depth); g >= 0)
        return g;

    // Splits on inputs, and near the top also on signals built before: an output
    // may split where an earlier one already did.
    std::vector<Split> splits;
    std::vector<Split> signalSplits;
    const bool planned = depth < kPlannedLevels && m_plan[depth] >= 0;
    const int selectors = depth < kSignalSelectorDepth && !planned && !m_lookingAhead
                        ? static_cast<int>(m_gates.size()) : 6;
    for (int s = 0; s < selectors; ++s) {
        if (planned && s != m_plan[depth])
            continue;
        const std::uint64_t st = m_gates[s].table;
        const std::uint64_t region = care & st;
        if (region == 0 || region == care)
            continue;
        for (GateOp outer : kOuterOps) {
            for (const InnerForm& form : kInnerForms) {
                Split split{s, outer, form.op, form.swap, 0, 0, {}};
                std::uint64_t all = 0;
                for (int av = 0; av < 2; ++av)
                    for (int bv = 0; bv < 2; ++bv) {
                        const std::uint64_t inner = innerValue(form.op, form.swap, st, bv ? kAll : 0);
                        split.ok[av][bv] = ~(evaluateGate(outer, av ? kAll : 0, inner) ^ target) & care;
                        all |= split.ok[av][bv];
                    }
                if (all != care)
                    continue;
                const Need first = forcedFirst(split.ok, care);
                if ((first.one | first.zero) == care)
                    continue;
                split.estimate = estimateCost(split, care);
                // Other seeds also shake the look-ahead's ranking a little: it is
                // only a guess, and the circuits that share best are seldom the
                // ones it ranks first.
                if (m_seed != 0)
                    split.estimate += static_cast<int>(nextRandom() % 3);
                split.tie = m_seed ? nextRandom() : 0;
                (s < 6 ? splits : signalSplits).push_back(split);
            }
        }
    }
    auto byEstimate = [](const Split& x, const Split& y) {
        return x.estimate != y.estimate ? x.estimate < y.estimate : x.tie < y.tie;
    };
    std::stable_sort(splits.begin(), splits.end(), byEstimate);
    std::stable_sort(signalSplits.begin(), signalSplits.end(), byEstimate);
    int width = depth < static_cast<int>(std::size(kBeam)) ? kBeam[depth] : 1;
    if (m_lookingAhead)
        width = depth < static_cast<int>(std::size(kLookAheadBeam)) ? kLookAheadBeam[depth] : 1;
    // The inputs' splits come first, so that one that fails leaves room for the next.
    if (static_cast<int>(splits.size()) > width && !signalSplits.empty()) {
        const std::size_t keep = std::min<std::size_t>(signalSplits.size(), kSignalBeam);
        splits.insert(splits.begin() + width, signalSplits.begin(), signalSplits.begin() + static_cast<std::ptrdiff_t>(keep));
        width += static_cast<int>(keep);
    } else {
        splits.insert(splits.end(), signalSplits.begin(),
                      signalSplits.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(signalSplits.size(), kSignalBeam)));
    }
    const bool judgeWithLater = depth == 0 && !m_later.empty() && !m_lookingAhead;
    std::size_t bestCost = 0;
    const std::size_t mark = m_gates.size();
    std::vector<TwoInputGate> bestTail;
    int bestSignal = -1;
    for (int k = 0; k < width && k < static_cast<int>(splits.size()); ++k) {
        const int signal = applySplit(splits[k], target, care, depth);
        if (signal < 0) {
            m_gates.resize(mark);
            ++width;
            continue;
        }
        std::size_t cost = m_gates.size() - mark;
        if (judgeWithLater) {
            const std::size_t own = m_gates.size();
            m_lookingAhead = true;
            for (std::uint64_t t : m_later)
                build(t, kAll, 0);
            m_lookingAhead = false;
            cost = m_gates.size() - mark;
            m_gates.resize(own);
        }
        if (bestSignal < 0 || cost < bestCost) {
            bestTail.assign(m_gates.begin() + static_cast<std::ptrdiff_t>(mark), m_gates.end());
            bestSignal = signal;
            bestCost = cost;
        }
        m_gates.resize(mark);
    }
    m_gates.insert(m_gates.end(), bestTail.begin(), bestTail.end());
    return bestSignal;
}

} // namespace velk::gen
