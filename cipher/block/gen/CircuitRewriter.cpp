#include "CircuitRewriter.h"

#include "TruthTables.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace velk::gen {
namespace {

constexpr int kInputs = 6;

// How hard the pass tries (it runs on every build of the circuits, so seconds):
// chains of rounds, each round shaking the chain's best circuit and improving it
// again, then a few rounds that also try the slow selection form.
constexpr int kChains = 6;
constexpr int kRounds = 12;
constexpr int kDeepRounds = 1;
// Size-keeping rewrites per shake.
constexpr int kShakeMoves = 3;

struct Net {
    std::vector<TwoInputGate> gates;
    std::array<int, 4> outputs{};
};

// The circuit's size; a smaller one wins, then a shallower one, then one whose
// gates sit lower on the whole (which leaves room for later rewrites to cut depth).
struct Size {
    int gates = 0;
    int depth = 0;
    int levelSum = 0;

    bool operator<(const Size& other) const
    {
        if (gates != other.gates)
            return gates < other.gates;
        if (depth != other.depth)
            return depth < other.depth;
        return levelSum < other.levelSum;
    }
};

// xorshift64*, written out so that a seed rewrites a circuit the same way with
// any standard library.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(0x9E3779B97F4A7C15ull * (seed + 1))
    {
    }

    std::uint32_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return static_cast<std::uint32_t>((m_state * 0x2545F4914F6CDD1Dull) >> 32);
    }

    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

    void shuffle(std::vector<int>& v)
    {
        for (int i = static_cast<int>(v.size()) - 1; i > 0; --i)
            std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(below(i + 1))]);
    }

private:
    std::uint64_t m_state;
};

bool hasSecond(const TwoInputGate& gate)
{
    return gate.op != GateOp::Input && gate.op != GateOp::Not;
}

// Recomputes every table from the inputs; the gates must come after their operands.
void simulate(std::vector<TwoInputGate>& gates)
{
    for (std::size_t g = 0; g < gates.size(); ++g) {
        TwoInputGate& gate = gates[g];
        if (gate.op == GateOp::Input)
            gate.table = inputTable(gate.a);
        else
            gate.table = evaluateGate(gate.op, gates[gate.a].table, hasSecond(gate) ? gates[gate.b].table : 0);
    }
}

// Drops the gates no output needs and puts the rest in an order in which each
// comes after its operands (a rewrite may make a gate read a later signal),
// otherwise keeping their order.
void normalize(Net& net)
{
    const int n = static_cast<int>(net.gates.size());
    const std::vector<bool> alive = signalsNeeded(net.gates, {net.outputs.begin(), net.outputs.end()});
    std::vector<int> index(n, -1);
    std::vector<TwoInputGate> kept(net.gates.begin(), net.gates.begin() + kInputs);
    for (int i = 0; i < kInputs; ++i)
        index[i] = i;
    // Iterative depth-first placement: a rewrite can chain gates deeply, and the
    // generator runs on worker threads with small stacks.
    for (int root = kInputs; root < n; ++root) {
        if (!alive[root])
            continue;
        std::vector<std::pair<int, bool>> pending = {{root, false}};
        while (!pending.empty()) {
            auto [g, operandsPlaced] = pending.back();
            pending.pop_back();
            if (index[g] >= 0)
                continue;
            const TwoInputGate& gate = net.gates[g];
            if (!operandsPlaced) {
                pending.push_back({g, true});
                if (hasSecond(gate))
                    pending.push_back({gate.b, false});
                pending.push_back({gate.a, false});
                continue;
            }
            TwoInputGate placed = gate;
            placed.a = index[gate.a];
            if (hasSecond(gate))
                placed.b = index[gate.b];
            index[g] = static_cast<int>(kept.size());
            kept.push_back(placed);
        }
    }
    for (int& o : net.outputs)
        o = index[o];
    net.gates = std::move(kept);
    simulate(net.gates);
}

std::vector<int> levels(const Net& net)
{
    return signalLevels(net.gates);
}

// The net must be normalized (every gate alive).
Size measure(const Net& net)
{
    const std::vector<int> level = levels(net);
    Size size;
    size.gates = static_cast<int>(net.gates.size()) - kInputs;
    for (int o : net.outputs)
        size.depth = std::max(size.depth, level[o]);
    for (int l : level)
        size.levelSum += l;
    return size;
}

bool computes(const Net& net, const std::array<std::uint64_t, 4>& targets)
{
    std::vector<TwoInputGate> gates = net.gates;
    simulate(gates);
    for (int m = 0; m < 4; ++m)
        if (gates[net.outputs[m]].table != targets[m])
            return false;
    return true;
}

// A way to compute gate g anew: as signal `alias` (count 0), or as `root` over
// existing signals and count - 1 new gates `fresh`, named kFirst, kSecond, ... in
// the operands of those after them.
struct Rewrite {
    int count = -1;
    int alias = -1;
    std::array<TwoInputGate, 3> fresh{};
    TwoInputGate root{};
    int gain = 0;
    int level = 0;
};

constexpr int kFirst = -2;
constexpr int kSecond = -3;

int freshIndex(int operand) { return kFirst - operand; }

// Longest list of candidate halves the three-gate form pairs up (each with each).
constexpr std::size_t kMaxHalves = 1500;
// Up to this many candidates for P, Q is found by a scan rather than an index.
constexpr std::size_t kScanCandidates = 16;

// One 1-gate function of existing signals, a candidate for the inner gate of a
// two-gate rewrite.
struct Pair {
    std::uint64_t table;
    GateOp op;
    int a;
    int b;
    std::uint64_t reach;
    int level;
};

class Rewriter {
public:
    Rewriter(Net net, std::array<std::uint64_t, 4> targets)
        : m_net(std::move(net))
        , m_targets(targets)
    {
    }

    const Net& net() const { return m_net; }
    /// Also looks for the selection form (four new gates at most; slow).
    void setDeep(bool deep) { m_deep = deep; }
    /// Also takes rewrites that keep the size and lower the rewritten gate.
    void setLowering(bool lowering) { m_levels = lowering; }
    void reset(const Net& net) { m_net = net; }

    /// Takes improving rewrites until none is left.
    void improve(Random& random)
    {
        for (bool changed = true; changed;) {
            changed = false;
            std::vector<int> order;
            for (int g = kInputs; g < static_cast<int>(m_net.gates.size()); ++g)
                order.push_back(g);
            random.shuffle(order);
            const Size before = measure(m_net);
            for (int g : order) {
                Rewrite best;
                if (!findRewrite(g, best, false, random))
                    continue;
                if (best.gain <= 0 && (!m_levels || best.level >= levels(m_net)[g]))
                    continue;
                const Net saved = m_net;
                if (apply(g, best) && measure(m_net) < before) {
                    changed = true;
                    break;
                }
                m_net = saved;
            }
        }
    }

    /// Takes `moves` rewrites at random that keep the circuit's size.
    void shake(Random& random, int moves)
    {
        for (int tries = 0; moves > 0 && tries < 8 * moves; ++tries) {
            const int n = static_cast<int>(m_net.gates.size());
            if (n <= kInputs)
                return;
            const int g = kInputs + random.below(n - kInputs);
            Rewrite pick;
            if (!findRewrite(g, pick, true, random))
                continue;
            const Net saved = m_net;
            if (apply(g, pick) && measure(m_net).gates <= measure(saved).gates)
                --moves;
            else
                m_net = saved;
        }
    }

private:
    // Finds the best rewrite of gate g (or, with `anyEven`, a random one among those
    // that lose no gates and change something). Returns false when there is none.
    bool findRewrite(int g, Rewrite& out, bool anyEven, Random& random)
    {
        const std::vector<TwoInputGate>& gates = m_net.gates;
        const int n = static_cast<int>(gates.size());
        const std::vector<int> level = levels(m_net);

        // Where g matters, and which signals depend on it.
        std::vector<std::uint64_t> value(n);
        std::vector<bool> dependent(n, false);
        for (int x = 0; x < n; ++x)
            value[x] = gates[x].table;
        value[g] = ~value[g];
        dependent[g] = true;
        for (int h = g + 1; h < n; ++h) {
            const TwoInputGate& gate = gates[h];
            if (gate.op == GateOp::Input)
                continue;
            if (dependent[gate.a] || (hasSecond(gate) && dependent[gate.b])) {
                dependent[h] = true;
                value[h] = evaluateGate(gate.op, value[gate.a], hasSecond(gate) ? value[gate.b] : 0);
            }
        }
        std::uint64_t care = 0;
        for (int o : m_net.outputs)
            care |= value[o] ^ gates[o].table;
        const std::uint64_t target = gates[g].table & care;

        // The cone that only g keeps alive (g included), and what of it each
        // signal would keep alive as an operand of the new gates.
        std::vector<int> uses(n, 0);
        for (int h = kInputs; h < n; ++h) {
            uses[gates[h].a]++;
            if (hasSecond(gates[h]))
                uses[gates[h].b]++;
        }
        for (int o : m_net.outputs)
            uses[o]++;
        std::vector<int> member(n, -1);
        int cone = 0;
        member[g] = cone++;
        {
            std::vector<int> stack = {gates[g].a};
            if (hasSecond(gates[g]))
                stack.push_back(gates[g].b);
            while (!stack.empty()) {
                const int x = stack.back();
                stack.pop_back();
                if (x < kInputs || --uses[x] > 0)
                    continue;
                if (cone >= 64)
                    return false;
                member[x] = cone++;
                stack.push_back(gates[x].a);
                if (hasSecond(gates[x]))
                    stack.push_back(gates[x].b);
            }
        }
        std::vector<std::uint64_t> reach(n, 0);
        for (int x = kInputs; x < n; ++x) {
            if (member[x] < 0 || x == g)
                continue;
            reach[x] = std::uint64_t{1} << member[x];
            reach[x] |= reach[gates[x].a];
            if (hasSecond(gates[x]))
                reach[x] |= reach[gates[x].b];
        }

        std::vector<int> usable;
        for (int x = 0; x < n; ++x)
            if (!dependent[x])
                usable.push_back(x);

        const TwoInputGate& current = gates[g];
        bool found = false;
        int seen = 0;
        // Keeps the better rewrite, or with `anyEven` one of the even ones at random
        // (each equally likely).
        auto offer = [&](Rewrite r) {
            if (anyEven) {
                if (r.gain < 0)
                    return;
                if (r.count == 1 && r.root.op == current.op && r.root.a == current.a && r.root.b == current.b)
                    return;
                ++seen;
                if (random.below(seen) == 0) {
                    out = r;
                    found = true;
                }
                return;
            }
            if (!found || r.gain > out.gain || (r.gain == out.gain && r.level < out.level)) {
                out = r;
                found = true;
            }
        };
        auto bits = [](std::uint64_t m) { return __builtin_popcountll(m); };

        // As one existing signal, or as its complement.
        for (int x : usable) {
            const std::uint64_t t = gates[x].table;
            Rewrite r;
            if (((t & care) ^ target) == 0) {
                r.count = 0;
                r.alias = x;
                r.gain = cone - bits(reach[x]);
                r.level = level[x];
                offer(r);
            } else if (cone >= 2 && ((~t & care) ^ target) == 0) {
                r.count = 1;
                r.root = {0, GateOp::Not, x, -1};
                r.gain = cone - 1 - bits(reach[x]);
                r.level = level[x] + 1;
                offer(r);
            }
        }
        if (cone < 2 && !anyEven)
            return found;

        // As one new gate over two signals; the pairs are kept for the two-gate form.
        std::vector<Pair> pairs;
        const bool twoGates = cone >= 3 || anyEven;
        for (std::size_t i = 0; i < usable.size(); ++i) {
            const int x = usable[i];
            const std::uint64_t tx = gates[x].table;
            if (twoGates)
                pairs.push_back({~tx, GateOp::Not, x, -1, reach[x], level[x] + 1});
            for (std::size_t j = 0; j < usable.size(); ++j) {
                if (j == i)
                    continue;
                const int y = usable[j];
                const std::uint64_t ty = gates[y].table;
                const std::uint64_t r = reach[x] | reach[y];
                const int l = 1 + std::max(level[x], level[y]);
                auto consider = [&](GateOp op, std::uint64_t t) {
                    if (((t & care) ^ target) == 0) {
                        Rewrite rw;
                        rw.count = 1;
                        rw.root = {0, op, x, y};
                        rw.gain = cone - 1 - bits(r);
                        rw.level = l;
                        offer(rw);
                    }
                    if (twoGates)
                        pairs.push_back({t, op, x, y, r, l});
                };
                if (j > i) {
                    consider(GateOp::And, tx & ty);
                    consider(GateOp::Or, tx | ty);
                    consider(GateOp::Xor, tx ^ ty);
                }
                consider(GateOp::AndNot, ~tx & ty);
            }
        }
        if (!twoGates)
            return found;
        if (!anyEven && found && out.gain >= cone - 2)
            return found;

        // As two new gates: root(first(x, y), z), or the complement of first.
        // The XOR and NOT forms ask for the pair on the whole care mask: look them up.
        std::vector<std::pair<std::uint64_t, int>> byValue;
        byValue.reserve(pairs.size());
        for (std::size_t k = 0; k < pairs.size(); ++k)
            byValue.push_back({pairs[k].table & care, static_cast<int>(k)});
        std::sort(byValue.begin(), byValue.end());
        auto lookUp = [&](std::uint64_t key, auto&& each) {
            auto it = std::lower_bound(byValue.begin(), byValue.end(), std::make_pair(key, -1));
            for (; it != byValue.end() && it->first == key; ++it)
                each(pairs[static_cast<std::size_t>(it->second)]);
        };
        // Calls match(pair, op, z, pairFirst) for each two-gate form of `want` (on
        // the care mask); `spare` is what the caller's own gates leave of the gain.
        auto searchTwo = [&](std::uint64_t want, int spare, auto&& match) {
            lookUp(~want & care, [&](const Pair& p) { match(p, GateOp::Not, -1, true); });
            for (int z : usable) {
                const std::uint64_t tz = gates[z].table;
                lookUp((want ^ tz) & care, [&](const Pair& p) { match(p, GateOp::Xor, z, true); });
                const bool covers = (want & ~tz) == 0;         // z is 1 wherever g must be
                const bool within = (~want & care & tz) == 0;  // z is 0 wherever g must not be
                const bool disjoint = (want & tz) == 0;        // z is 0 wherever g must be
                if (!covers && !within && !disjoint)
                    continue;
                // No pair can beat what is found when z alone keeps too much alive.
                if (!anyEven && found && out.gain > spare - bits(reach[z]))
                    continue;
                const std::uint64_t on = care & tz;
                const std::uint64_t off = care & ~tz;
                for (const Pair& p : pairs) {
                    const std::uint64_t u = p.table;
                    if (covers && ((u ^ want) & on) == 0)
                        match(p, GateOp::And, z, true);
                    if (covers && ((~u ^ want) & on) == 0)
                        match(p, GateOp::AndNot, z, true);
                    if (within && ((u ^ want) & off) == 0)
                        match(p, GateOp::Or, z, true);
                    if (disjoint && ((u ^ want) & off) == 0)
                        match(p, GateOp::AndNot, z, false);
                }
            }
        };
        auto secondGate = [&](GateOp op, int z, bool pairFirst) {
            if (op == GateOp::Not)
                return TwoInputGate{0, op, kFirst, -1};
            return pairFirst ? TwoInputGate{0, op, kFirst, z} : TwoInputGate{0, op, z, kFirst};
        };
        searchTwo(target, cone - 2, [&](const Pair& p, GateOp op, int z, bool pairFirst) {
            Rewrite rw;
            rw.count = 2;
            rw.fresh[0] = {0, p.op, p.a, p.b};
            rw.root = secondGate(op, z, pairFirst);
            rw.gain = cone - 2 - bits(p.reach | (z >= 0 ? reach[z] : 0));
            rw.level = 1 + std::max(p.level, z >= 0 ? level[z] : 0);
            offer(rw);
        });
        if (cone < 4 && !anyEven)
            return found;

        // As three new gates: root(first(x, y), second(z, w)).
        auto offerThree = [&](const Pair& p, const Pair& q, GateOp op) {
            Rewrite rw;
            rw.count = 3;
            rw.fresh[0] = {0, p.op, p.a, p.b};
            rw.fresh[1] = {0, q.op, q.a, q.b};
            rw.root = {0, op, kFirst, kSecond};
            rw.gain = cone - 3 - bits(p.reach | q.reach);
            rw.level = 1 + std::max(p.level, q.level);
            offer(rw);
        };
        if (!anyEven && found && out.gain >= cone - 3)
            return found;
        for (const Pair& p : pairs)
            lookUp((target ^ p.table) & care, [&](const Pair& q) {
                if (&q > &p)
                    offerThree(p, q, GateOp::Xor);
            });
        // The other roots need each half right on part of the care mask only; the
        // halves that can serve are few, so they are paired up one by one.
        std::vector<const Pair*> cover, within, disjoint;
        for (const Pair& p : pairs) {
            if ((target & ~p.table) == 0)
                cover.push_back(&p);
            if ((p.table & care & ~target) == 0)
                within.push_back(&p);
            if ((p.table & target) == 0)
                disjoint.push_back(&p);
        }
        if (cover.size() <= kMaxHalves) {
            for (std::size_t i = 0; i < cover.size(); ++i)
                for (std::size_t j = i + 1; j < cover.size(); ++j)
                    if ((cover[i]->table & cover[j]->table & care) == target)
                        offerThree(*cover[i], *cover[j], GateOp::And);
        }
        if (within.size() <= kMaxHalves) {
            for (std::size_t i = 0; i < within.size(); ++i)
                for (std::size_t j = i + 1; j < within.size(); ++j)
                    if (((within[i]->table | within[j]->table) & care) == target)
                        offerThree(*within[i], *within[j], GateOp::Or);
        }
        if (cover.size() <= kMaxHalves && disjoint.size() <= kMaxHalves) {
            for (const Pair* d : disjoint)
                for (const Pair* c : cover)
                    if ((~d->table & c->table & care) == target)
                        offerThree(*d, *c, GateOp::AndNot);
        }
        // As a chain w ^ second(first(x, y), z): the XOR form of a multiplexer
        // among others.
        for (int w : usable) {
            if (!anyEven && found && out.gain >= cone - 3 - bits(reach[w]))
                continue;
            searchTwo((target ^ gates[w].table) & care, cone - 3 - bits(reach[w]),
                      [&](const Pair& p, GateOp op, int z, bool pairFirst) {
                          Rewrite rw;
                          rw.count = 3;
                          rw.fresh[0] = {0, p.op, p.a, p.b};
                          rw.fresh[1] = secondGate(op, z, pairFirst);
                          rw.root = {0, GateOp::Xor, kSecond, w};
                          rw.gain = cone - 3 - bits(p.reach | (z >= 0 ? reach[z] : 0) | reach[w]);
                          const int inner = 1 + std::max(p.level, z >= 0 ? level[z] : 0);
                          rw.level = 1 + std::max(inner, level[w]);
                          offer(rw);
                      });
        }
        if (anyEven || cone < 4 || !m_deep)
            return found;

        // As a selection P ^ (z & Q) or P ^ (~z & Q), P and Q each an existing signal
        // or a new gate: where z lets Q through P alone must give g, elsewhere Q
        // corrects P. The candidates for P are few once z is fixed, so Q is found
        // by a scan for each.
        struct Term {
            std::uint64_t table;
            GateOp op; // Input: the existing signal a
            int a;
            int b;
            std::uint64_t reach;
            int level;
            int cost;
        };
        std::vector<Term> terms;
        terms.reserve(usable.size() + pairs.size());
        for (int x : usable)
            terms.push_back({gates[x].table, GateOp::Input, x, -1, reach[x], level[x], 0});
        for (const Pair& p : pairs)
            terms.push_back({p.table, p.op, p.a, p.b, p.reach, p.level, 1});
        std::vector<const Term*> candidates;
        std::vector<std::pair<std::uint64_t, int>> byPass;
        for (int z : usable) {
            if (found && out.gain >= cone - 3 - bits(reach[z]))
                continue;
            for (const bool through : {true, false}) {
                const std::uint64_t pass = through ? gates[z].table : ~gates[z].table;
                const std::uint64_t on = care & pass;
                const std::uint64_t off = care & ~pass;
                if (on == 0 || off == 0)
                    continue;
                candidates.clear();
                for (const Term& t : terms)
                    if (((t.table ^ target) & off) == 0)
                        candidates.push_back(&t);
                // Many candidates: look Q up by its value where z lets it through.
                const bool indexed = candidates.size() > kScanCandidates;
                if (indexed) {
                    byPass.clear();
                    for (std::size_t k = 0; k < terms.size(); ++k)
                        byPass.push_back({terms[k].table & on, static_cast<int>(k)});
                    std::sort(byPass.begin(), byPass.end());
                }
                for (const Term* p : candidates) {
                    // The best gain P allows (Q a new gate if P is not).
                    const int bound = cone - 3 - p->cost - bits(p->reach | reach[z]) + (p->cost == 1 ? 1 : 0);
                    if (bound <= 0 || (found && bound < out.gain))
                        continue;
                    const std::uint64_t want = (p->table ^ target) & on;
                    std::size_t from = 0;
                    std::size_t to = terms.size();
                    if (indexed) {
                        auto range = std::equal_range(byPass.begin(), byPass.end(), std::make_pair(want, 0),
                                                      [](const auto& x, const auto& y) { return x.first < y.first; });
                        from = static_cast<std::size_t>(range.first - byPass.begin());
                        to = static_cast<std::size_t>(range.second - byPass.begin());
                    }
                    for (std::size_t k = from; k < to; ++k) {
                        const Term& q = indexed ? terms[static_cast<std::size_t>(byPass[k].second)] : terms[k];
                        if (((q.table & on) ^ want) != 0 || p->cost + q.cost < 2)
                            continue;
                        Rewrite rw;
                        rw.count = 2 + p->cost + q.cost;
                        int made = 0;
                        auto operand = [&](const Term& t) {
                            if (t.op == GateOp::Input)
                                return t.a;
                            rw.fresh[static_cast<std::size_t>(made)] = {0, t.op, t.a, t.b};
                            return kFirst - made++;
                        };
                        const int pSignal = operand(*p);
                        const int qSignal = operand(q);
                        rw.fresh[static_cast<std::size_t>(made)] = {0, through ? GateOp::And : GateOp::AndNot, z, qSignal};
                        rw.root = {0, GateOp::Xor, pSignal, kFirst - made};
                        rw.gain = cone - rw.count - bits(p->reach | q.reach | reach[z]);
                        rw.level = 1 + std::max(p->level, 1 + std::max(q.level, level[z]));
                        offer(rw);
                    }
                }
            }
        }
        return found;
    }

    // Rewrites gate g; false (and the net in an unknown state) if an output changed.
    bool apply(int g, const Rewrite& r)
    {
        std::vector<TwoInputGate>& gates = m_net.gates;
        if (r.count == 0) {
            for (std::size_t h = kInputs; h < gates.size(); ++h) {
                if (gates[h].a == g)
                    gates[h].a = r.alias;
                if (hasSecond(gates[h]) && gates[h].b == g)
                    gates[h].b = r.alias;
            }
            for (int& o : m_net.outputs)
                if (o == g)
                    o = r.alias;
        } else {
            // The new gates go to the end; normalize puts them before their readers.
            const int base = static_cast<int>(gates.size());
            auto place = [&](TwoInputGate gate) {
                if (gate.a <= kFirst)
                    gate.a = base + freshIndex(gate.a);
                if (hasSecond(gate) && gate.b <= kFirst)
                    gate.b = base + freshIndex(gate.b);
                return gate;
            };
            for (int k = 0; k + 1 < r.count; ++k)
                gates.push_back(place(r.fresh[static_cast<std::size_t>(k)]));
            const TwoInputGate root = place(r.root);
            gates[static_cast<std::size_t>(g)] = root;
        }
        normalize(m_net);
        return computes(m_net, m_targets);
    }

    Net m_net;
    std::array<std::uint64_t, 4> m_targets;
    bool m_deep = false;
    bool m_levels = false;
};

} // namespace

void rewriteCircuit(std::vector<TwoInputGate>& gates, std::array<int, 4>& outputs)
{
    Net original{gates, outputs};
    simulate(original.gates);
    std::array<std::uint64_t, 4> targets{};
    for (int m = 0; m < 4; ++m)
        targets[m] = original.gates[outputs[m]].table;
    normalize(original);

    Rewriter rewriter(original, targets);
    Random random(0);
    rewriter.improve(random);
    const Net start = rewriter.net();
    Net best = start;
    Size bestSize = measure(best);
    // Each chain of rounds shakes the best circuit it has found; the chains start
    // apart, so that one stuck in a poor valley does not hold the others.
    for (int chain = 0; chain < kChains; ++chain) {
        Net chainBest = start;
        Size chainSize = measure(start);
        for (int round = 1; round <= kRounds; ++round) {
            Random roundRandom(static_cast<std::uint64_t>(chain) * 1000 + static_cast<std::uint64_t>(round));
            rewriter.reset(chainBest);
            rewriter.shake(roundRandom, kShakeMoves);
            rewriter.improve(roundRandom);
            const Size size = measure(rewriter.net());
            if (size < chainSize) {
                chainBest = rewriter.net();
                chainSize = size;
            }
        }
        if (chainSize < bestSize) {
            best = chainBest;
            bestSize = chainSize;
        }
    }
    rewriter.setDeep(true);
    for (int round = 1; round <= kDeepRounds; ++round) {
        Random roundRandom(static_cast<std::uint64_t>(round) + 999999);
        rewriter.reset(best);
        if (round > 1)
            rewriter.shake(roundRandom, kShakeMoves);
        rewriter.improve(roundRandom);
        if (measure(rewriter.net()) < bestSize) {
            best = rewriter.net();
            bestSize = measure(best);
        }
    }
    // Lowering rewrites last: taken early they fix structure that later rewrites
    // could have used.
    rewriter.setLowering(true);
    rewriter.reset(best);
    rewriter.improve(random);
    if (measure(rewriter.net()) < bestSize) {
        best = rewriter.net();
        bestSize = measure(best);
    }
    // Every rewrite was checked, but a pass that handed back a wrong circuit would
    // cost the whole build; the original stands then.
    if (!computes(best, targets) || measure(best).gates > measure(original).gates)
        return;
    gates = std::move(best.gates);
    outputs = best.outputs;
}

} // namespace velk::gen
