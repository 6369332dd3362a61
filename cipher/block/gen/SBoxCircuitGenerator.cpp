// Writes the DES S-boxes of SBoxTable.cpp as Boolean circuits (C++ templates over a
// bitslice word type) for the bitsliced cipher. No build runs it: its output is
// checked in (cipher/block/generated/), the target velk_regenerate_circuits runs it
// to rewrite that file, and the test CircuitsCheckedIn.MatchTheGenerator runs it in
// the plain suite and fails when the checked-in circuits no longer follow the one
// S-box table. Every circuit is checked against the table on all 64 inputs before
// it is written.
//
// Method (two-input circuits, TwoInputCircuitBuilder): each output bit is a 6-input
// truth table (one uint64_t), built one output after another so that later outputs
// reuse earlier gates. A function, of which only the "care" places matter, is looked
// for among the signals built so far, then as one new gate over two of them, then
// (in the upper levels) as two new gates over three. Failing that it is split on a
// signal s as f = A ^ inner or f = A | inner, inner one of s & B, s | B, ~s & B,
// B & ~s: where inner does not depend on B, A alone must give f; elsewhere A and B
// together. s is an input, or in the top two levels also a signal built before, so
// that an output can split where an earlier one did. A look-ahead ranks the splits
// by looking their halves up; the best few in the upper levels are built in full
// and the smallest kept, deeper levels take the best. The four outputs may also be
// made to split first (and each half next) on the same input, so that their halves
// lie in the same part of the input space and share gates (S4 drops from 52 gates
// to about 40 so). Seeds other than 0 break ties at random and jitter the look-ahead.
//
// The search (--search N) tries every order of the four outputs with each such
// plan, then N - 1 further seeds under the best plan, and last the best choice
// with each output's top split judged by the later outputs built after it; it keeps
// the smallest circuit, on equal gates the shallowest (the bitsliced rounds wait
// on the longest chain). kChosenSearches records the choice, so that a plain run
// replays one circuit per S-box instead of searching (an hour). Each finished
// circuit is compacted (see compact) and rewritten (CircuitRewriter).
//
// Built one after another, the first outputs cannot use what the later ones
// build. So last, one, two or three outputs at a time are taken out (with the
// gates no other output needs) and built again over everything the others keep
// alive, under other seeds; a rebuild that shrinks the circuit stays
// (--reroute N searches them, kChosenRebuilds replays them). A plain run's replay
// costs about three minutes of CPU, two on two cores.
//
// The NOT gates go last (NotGateRemoval): signals are carried complemented where
// that saves them, and the inputs that are then taken complemented are recorded
// in kComplementedInputs, for the rounds to complement those inputs' key words.
// Each circuit is then written twice, in an order for two-operand code and in one
// for three-operand code (see evaluationOrder).

#include "CircuitRewriter.h"
#include "Lut3CircuitBuilder.h"
#include "NotGateRemoval.h"
#include "TruthTables.h"
#include "TwoInputCircuitBuilder.h"
#include "cipher/block/SBoxTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Gate = velk::gen::TwoInputGate;
using Op = velk::gen::GateOp;

constexpr std::uint64_t kAll = ~std::uint64_t{0};

using velk::gen::inputTable;

struct Circuit {
    std::vector<Gate> gates;
    std::array<int, 4> outputs{};
};

std::array<std::uint64_t, 4> outputTables(const velk::SBoxTable& table, int box)
{
    std::array<std::uint64_t, 4> out{};
    for (int x = 0; x < 64; ++x) {
        int row = ((x >> 4) & 2) | (x & 1);
        int column = (x >> 1) & 0xF;
        int value = table[64 * box + 16 * row + column];
        for (int m = 0; m < 4; ++m)
            if ((value >> (3 - m)) & 1)
                out[m] |= std::uint64_t{1} << x;
    }
    return out;
}

using velk::gen::evaluateGate;

// How often each signal is read, as an output and by the gates `counted` accepts.
template <class Counted>
std::vector<int> countReads(const Circuit& c, Counted counted)
{
    std::vector<int> reads(c.gates.size(), 0);
    for (std::size_t g = 6; g < c.gates.size(); ++g) {
        if (!counted(static_cast<int>(g)))
            continue;
        reads[c.gates[g].a]++;
        if (c.gates[g].b >= 0)
            reads[c.gates[g].b]++;
    }
    for (int o : c.outputs)
        reads[o]++;
    return reads;
}

// The split search fixes each gate's operands while only part of its truth table
// matters; once the whole circuit stands, every table is known in full. A gate
// whose operands are used by nothing else can then often be rebuilt as one gate
// (or found as one signal) over other signals that exist anyway, and its old
// operands disappear. Repeated until no gate gets cheaper; any signal that does
// not itself need the gate may serve, and the gates are put back in an order in
// which each comes after its operands.
void compact(Circuit& c)
{
    std::vector<bool> dead(c.gates.size(), false);
    for (bool changed = true; changed;) {
        changed = false;
        const int n = static_cast<int>(c.gates.size());
        const std::vector<int> uses = countReads(c, [&](int g) { return !dead[g]; });
        for (int g = 6; g < n && !changed; ++g) {
            if (dead[g])
                continue;
            // What dies if g stops using its operands.
            std::vector<bool> freed(n, false);
            std::vector<int> left = uses;
            std::vector<int> stack = {c.gates[g].a};
            if (c.gates[g].b >= 0)
                stack.push_back(c.gates[g].b);
            int gain = 0;
            while (!stack.empty()) {
                int x = stack.back();
                stack.pop_back();
                if (x < 6 || --left[x] > 0 || freed[x])
                    continue;
                freed[x] = true;
                ++gain;
                stack.push_back(c.gates[x].a);
                if (c.gates[x].b >= 0)
                    stack.push_back(c.gates[x].b);
            }
            const std::uint64_t target = c.gates[g].table;
            // Signals that need g cannot stand in for it.
            std::vector<bool> needsG(n, false);
            needsG[g] = true;
            for (bool grew = true; grew;) {
                grew = false;
                for (int h = 6; h < n; ++h)
                    if (!dead[h] && !needsG[h] && (needsG[c.gates[h].a] || (c.gates[h].b >= 0 && needsG[c.gates[h].b])))
                        needsG[h] = grew = true;
            }
            auto usable = [&](int x) { return !dead[x] && !freed[x] && !needsG[x]; };
            bool found = false;
            for (int x = 0; x < n && !found; ++x) {
                if (!usable(x))
                    continue;
                if (c.gates[x].table == target) {
                    // g is x already: its users take x, and g goes with its operands.
                    for (int h = 6; h < n; ++h) {
                        if (dead[h])
                            continue;
                        if (c.gates[h].a == g)
                            c.gates[h].a = x;
                        if (c.gates[h].b == g)
                            c.gates[h].b = x;
                    }
                    for (int& o : c.outputs)
                        if (o == g)
                            o = x;
                    dead[g] = true;
                    found = true;
                    break;
                }
                // Rebuilding g as a gate only pays when operands of its go.
                if (gain == 0)
                    continue;
                if (~c.gates[x].table == target) {
                    c.gates[g] = {target, Op::Not, x, -1};
                    found = true;
                    break;
                }
                for (int y = 0; y < n && !found; ++y) {
                    if (y == x || !usable(y))
                        continue;
                    for (Op op : {Op::And, Op::Or, Op::Xor, Op::AndNot}) {
                        if (op != Op::AndNot && y < x)
                            continue;
                        if (evaluateGate(op, c.gates[x].table, c.gates[y].table) == target) {
                            c.gates[g] = {target, op, x, y};
                            found = true;
                            break;
                        }
                    }
                }
            }
            if (found) {
                for (int x = 0; x < n; ++x)
                    if (freed[x])
                        dead[x] = true;
                changed = true;
            }
        }
    }
    // Renumber the living gates, each after its operands (a gate may now read
    // a signal that used to come after it).
    const int n = static_cast<int>(c.gates.size());
    std::vector<int> index(n, -1);
    std::vector<Gate> kept;
    std::function<void(int)> place = [&](int g) {
        if (index[g] >= 0)
            return;
        Gate gate = c.gates[g];
        if (g >= 6) {
            place(gate.a);
            gate.a = index[gate.a];
            if (gate.b >= 0) {
                place(gate.b);
                gate.b = index[gate.b];
            }
        }
        index[g] = static_cast<int>(kept.size());
        kept.push_back(gate);
    };
    for (int g = 0; g < n; ++g)
        if (!dead[g])
            place(g);
    for (int& o : c.outputs)
        o = index[o];
    c.gates = std::move(kept);
}

// The gates the outputs need, and the longest path from an input to an output.
struct CircuitSize {
    int gates = 0;
    int depth = 0;

    bool operator<(const CircuitSize& other) const
    {
        return gates != other.gates ? gates < other.gates : depth < other.depth;
    }
};

CircuitSize measure(const Circuit& c)
{
    const std::vector<int> level = velk::gen::signalLevels(c.gates);
    const std::vector<bool> needed = velk::gen::signalsNeeded(c.gates, {c.outputs.begin(), c.outputs.end()});
    CircuitSize size;
    for (int o : c.outputs)
        size.depth = std::max(size.depth, level[o]);
    size.gates = static_cast<int>(std::count(needed.begin() + 6, needed.end(), true));
    return size;
}

// The order of the four outputs each circuit is built in (later outputs reuse
// earlier gates) and the seed of its random choices, as the search over all 24
// orders and many seeds (--search) chose them: with them the generator builds one
// circuit instead of thousands, in seconds, and makes the same circuits. A
// circuit missing here, or a choice that no longer suits a changed table, still
// gives a correct circuit (every one is checked), if maybe a larger one; run with
// --search then and update this table.
struct ChosenOrder {
    const char* function;
    std::array<int, 4> order;
};

using velk::gen::TwoInputCircuitBuilder;

struct ChosenSearch {
    const char* function;
    std::array<int, 4> order;
    TwoInputCircuitBuilder::SplitPlan plan;
    std::uint32_t seed;
    bool lookAhead; ///< judge each output's top split with the later outputs built
};

constexpr ChosenSearch kChosenSearches[] = {
    {"circuitS1Velk", {0, 3, 1, 2}, {-1, -1}, 1, false},
    {"circuitS1Published", {3, 0, 2, 1}, {-1, -1}, 0, false},
    {"circuitS2", {1, 0, 3, 2}, {0, -1}, 0, false},
    {"circuitS3", {3, 0, 1, 2}, {-1, -1}, 1, false},
    {"circuitS4", {0, 3, 2, 1}, {5, -1}, 1, false},
    {"circuitS5", {2, 1, 3, 0}, {-1, -1}, 1, true},
    {"circuitS6", {1, 0, 3, 2}, {-1, -1}, 0, false},
    {"circuitS7", {1, 0, 2, 3}, {5, -1}, 0, false},
    {"circuitS8", {3, 1, 0, 2}, {5, -1}, 1, true},
};

bool g_allOrders = false;
std::uint32_t g_searchSeeds = 0;
std::vector<std::string> g_only;
std::vector<int> g_firsts = {-1, 0, 1, 2, 3, 4, 5};
bool g_seconds = true;
std::uint32_t g_reroute = 0;
bool g_rerouteTriples = false;

std::vector<std::string> splitList(const std::string& list)
{
    std::vector<std::string> items;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        items.push_back(item);
    return items;
}

Circuit buildInOrder(const std::array<std::uint64_t, 4>& targets, const std::array<int, 4>& order,
                     TwoInputCircuitBuilder::SplitPlan plan, std::uint32_t seed, bool lookAhead)
{
    TwoInputCircuitBuilder builder(seed, plan);
    std::array<int, 4> outputs{};
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::vector<std::uint64_t> later;
        if (lookAhead)
            for (std::size_t l = k + 1; l < order.size(); ++l)
                later.push_back(targets[order[l]]);
        outputs[order[k]] = builder.buildOutput(targets[order[k]], later);
    }
    Circuit c{builder.gates(), outputs};
    compact(c);
    velk::gen::rewriteCircuit(c.gates, c.outputs);
    return c;
}

// The circuit with the outputs in `ripped` taken out: only the gates the other
// outputs need stay, renumbered in order.
std::vector<Gate> keptSignals(const Circuit& c, const std::vector<int>& ripped, std::array<int, 4>& outputs)
{
    const int n = static_cast<int>(c.gates.size());
    std::vector<int> roots;
    for (int m = 0; m < 4; ++m)
        if (std::find(ripped.begin(), ripped.end(), m) == ripped.end())
            roots.push_back(c.outputs[m]);
    const std::vector<bool> needed = velk::gen::signalsNeeded(c.gates, roots);
    std::vector<int> index(n, -1);
    std::vector<Gate> signals;
    for (int g = 0; g < n; ++g) {
        if (g >= 6 && !needed[g])
            continue;
        Gate gate = c.gates[g];
        if (g >= 6) {
            gate.a = index[gate.a];
            if (gate.b >= 0)
                gate.b = index[gate.b];
        }
        index[g] = static_cast<int>(signals.size());
        signals.push_back(gate);
    }
    for (int m = 0; m < 4; ++m)
        outputs[m] = index[c.outputs[m]];
    return signals;
}

// Rebuilds the outputs in `ripped` (in that order) over what the others keep alive.
Circuit rebuildOutputs(const Circuit& c, const std::array<std::uint64_t, 4>& targets, const std::vector<int>& ripped,
                       std::uint32_t seed, TwoInputCircuitBuilder::SplitPlan plan)
{
    std::array<int, 4> outputs{};
    TwoInputCircuitBuilder builder(seed, plan, keptSignals(c, ripped, outputs));
    for (std::size_t k = 0; k < ripped.size(); ++k) {
        std::vector<std::uint64_t> later;
        outputs[ripped[k]] = builder.buildOutput(targets[ripped[k]], later);
    }
    Circuit r{builder.gates(), outputs};
    compact(r);
    velk::gen::rewriteCircuit(r.gates, r.outputs);
    return r;
}

// The smallest, then shallowest, circuit found so far, and the choice that made it.
struct SearchBest {
    Circuit circuit;
    CircuitSize size{1 << 20, 0};
    std::array<int, 4> order{};
    TwoInputCircuitBuilder::SplitPlan plan{-1, -1};
    std::uint32_t seed = 0;
    bool lookAhead = false;
};

void report(const std::string& function, const SearchBest& best, const char* prefix)
{
    std::fprintf(stderr, "%s{\"%s\", {%d, %d, %d, %d}, {%d, %d}, %u, %s}, // %d gates, depth %d\n", prefix,
                 function.c_str(), best.order[0], best.order[1], best.order[2], best.order[3], best.plan[0],
                 best.plan[1], best.seed, best.lookAhead ? "true" : "false", best.size.gates, best.size.depth);
}

void tryEveryOrder(const std::string& function, const std::array<std::uint64_t, 4>& targets,
                   TwoInputCircuitBuilder::SplitPlan plan, std::uint32_t seed, SearchBest& best)
{
    std::array<int, 4> order = {0, 1, 2, 3};
    do {
        Circuit c = buildInOrder(targets, order, plan, seed, false);
        const CircuitSize size = measure(c);
        if (size < best.size) {
            best = {std::move(c), size, order, plan, seed, false};
            report(function, best, "    ");
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// Rebuilding outputs over what the others keep alive (see rebuildOutputs), as
// --reroute found it to shrink each circuit, in the order the steps were taken.
// They start from kChosenSearches' circuit: a new choice there needs a new
// --reroute (stale steps only cost gates, since a rebuild that does not shrink
// the circuit is dropped).
struct ChosenRebuild {
    const char* function;
    std::array<int, 3> outputs; ///< -1 past the last output rebuilt
    std::uint32_t seed;
    bool planned; ///< under the circuit's own split plan, else none
};

constexpr ChosenRebuild kChosenRebuilds[] = {
    {"circuitS1Velk", {1, -1, -1}, 1, false},
    {"circuitS1Velk", {1, -1, -1}, 2, false},
    {"circuitS2", {0, -1, -1}, 0, false},
    {"circuitS2", {2, -1, -1}, 0, false},
    {"circuitS2", {3, 2, -1}, 2, false},
    {"circuitS2", {0, 1, 3}, 0, false},
    {"circuitS2", {1, 3, 2}, 1, false},
    {"circuitS2", {3, 1, 2}, 2, false},
    {"circuitS2", {0, -1, -1}, 0, false},
    {"circuitS3", {0, -1, -1}, 0, false},
    {"circuitS3", {0, 2, -1}, 0, false},
    {"circuitS3", {1, 0, 2}, 1, false},
    {"circuitS4", {0, -1, -1}, 0, false},
    {"circuitS4", {0, -1, -1}, 0, true},
    {"circuitS4", {3, 2, -1}, 1, true},
    {"circuitS4", {3, 2, -1}, 2, false},
    {"circuitS4", {3, 2, -1}, 2, true},
    {"circuitS5", {0, -1, -1}, 0, false},
    {"circuitS5", {3, 0, -1}, 0, false},
    {"circuitS5", {3, 0, -1}, 0, true},
    {"circuitS5", {0, -1, -1}, 0, false},
    {"circuitS5", {0, 3, 2}, 1, false},
    {"circuitS6", {0, 2, -1}, 2, false},
    {"circuitS6", {0, 2, -1}, 3, false},
    {"circuitS6", {0, 2, 1}, 1, false},
    {"circuitS6", {0, 2, 3}, 0, false},
    {"circuitS6", {0, 3, 1}, 0, false},
    {"circuitS6", {0, 3, 1}, 2, false},
    {"circuitS7", {2, -1, -1}, 0, false},
    {"circuitS7", {2, -1, -1}, 0, true},
    {"circuitS7", {3, -1, -1}, 0, false},
    {"circuitS7", {2, 3, -1}, 0, false},
    {"circuitS7", {2, 1, 0}, 2, false},
    {"circuitS7", {3, 0, 2}, 1, false},
    {"circuitS7", {3, 2, 0}, 1, true},
    {"circuitS7", {0, -1, -1}, 0, false},
    {"circuitS7", {0, 2, -1}, 0, false},
    {"circuitS8", {0, -1, -1}, 0, false},
    {"circuitS8", {2, -1, -1}, 0, false},
    {"circuitS8", {0, 1, -1}, 0, false},
    {"circuitS8", {2, 0, 1}, 1, false},
    {"circuitS8", {2, 0, 3}, 0, false},
};

std::vector<int> rippedOutputs(const std::array<int, 3>& outputs)
{
    std::vector<int> ripped;
    for (int m : outputs)
        if (m >= 0)
            ripped.push_back(m);
    return ripped;
}

// The recorded choice, then its recorded rebuilds; with --reroute N, further
// rebuilds of every output and every ordered pair (--triples: and triple) of
// outputs under seeds below N, each kept when it shrinks the circuit, until none
// does (printing each kept one for kChosenRebuilds).
Circuit rebuildAsChosen(const std::string& function, const std::array<std::uint64_t, 4>& targets,
                        const ChosenSearch& chosen)
{
    Circuit c = buildInOrder(targets, chosen.order, chosen.plan, chosen.seed, chosen.lookAhead);
    CircuitSize size = measure(c);
    const TwoInputCircuitBuilder::SplitPlan unplanned{-1, -1};
    for (const ChosenRebuild& step : kChosenRebuilds) {
        if (function != step.function)
            continue;
        Circuit r = rebuildOutputs(c, targets, rippedOutputs(step.outputs), step.seed, step.planned ? chosen.plan : unplanned);
        if (const CircuitSize rs = measure(r); rs < size) {
            c = std::move(r);
            size = rs;
        }
    }
    if (g_reroute == 0)
        return c;
    std::vector<std::array<int, 3>> rips;
    for (int m = 0; m < 4; ++m)
        rips.push_back({m, -1, -1});
    for (int m = 0; m < 4; ++m)
        for (int l = 0; l < 4; ++l)
            if (l != m)
                rips.push_back({m, l, -1});
    if (g_rerouteTriples)
        for (int m = 0; m < 4; ++m)
            for (int l = 0; l < 4; ++l)
                for (int k = 0; k < 4; ++k)
                    if (l != m && k != m && k != l)
                        rips.push_back({m, l, k});
    for (bool improved = true; improved;) {
        improved = false;
        for (const std::array<int, 3>& rip : rips)
            for (std::uint32_t seed = 0; seed < g_reroute; ++seed)
                for (bool planned : {false, true}) {
                    if (planned && chosen.plan == unplanned)
                        continue;
                    Circuit r = rebuildOutputs(c, targets, rippedOutputs(rip), seed, planned ? chosen.plan : unplanned);
                    if (const CircuitSize rs = measure(r); rs < size) {
                        std::fprintf(stderr, "    {\"%s\", {%d, %d, %d}, %u, %s}, // %d gates, depth %d\n", function.c_str(),
                                     rip[0], rip[1], rip[2], seed, planned ? "true" : "false", rs.gates, rs.depth);
                        c = std::move(r);
                        size = rs;
                        improved = true;
                    }
                }
    }
    return c;
}

// Builds the circuit by its recorded choices, or searches: every output order with
// each first split input (or none fixed), then each second split input under the
// best fixed first one, then seeds 1 .. --search - 1 under the best plan, and last
// the best choice once more with the look-ahead over later outputs, which costs
// too much to try everywhere (printing each better choice for kChosenSearches).
Circuit buildCircuit(const std::string& function, const std::array<std::uint64_t, 4>& targets)
{
    const ChosenSearch* chosen = nullptr;
    for (const ChosenSearch& c : kChosenSearches)
        if (function == c.function)
            chosen = &c;
    if (chosen && g_searchSeeds == 0)
        return rebuildAsChosen(function, targets, *chosen);
    SearchBest best;
    std::vector<std::pair<CircuitSize, int>> firsts;
    for (int first : g_firsts) {
        SearchBest trial;
        tryEveryOrder(function, targets, {first, -1}, 0, trial);
        firsts.push_back({trial.size, first});
        if (trial.size < best.size)
            best = std::move(trial);
    }
    std::sort(firsts.begin(), firsts.end());
    for (const auto& [size, first] : firsts) {
        if (first < 0 || !g_seconds)
            continue;
        for (int second = 0; second < 6; ++second)
            if (second != first)
                tryEveryOrder(function, targets, {first, second}, 0, best);
        break;
    }
    const TwoInputCircuitBuilder::SplitPlan plan = best.plan;
    for (std::uint32_t seed = 1; seed < g_searchSeeds; ++seed)
        tryEveryOrder(function, targets, plan, seed, best);
    Circuit ahead = buildInOrder(targets, best.order, best.plan, best.seed, true);
    if (const CircuitSize size = measure(ahead); size < best.size) {
        best.circuit = std::move(ahead);
        best.size = size;
        best.lookAhead = true;
    }
    report(function, best, "chosen: ");
    return best.circuit;
}

// Whether c computes targets; the inputs in `complemented` (bit j for input j)
// are taken complemented.
bool check(const Circuit& c, const std::array<std::uint64_t, 4>& targets, unsigned complemented = 0)
{
    // Re-evaluate from the inputs, trusting nothing but the recorded operations.
    std::vector<std::uint64_t> v(c.gates.size());
    for (std::size_t g = 0; g < c.gates.size(); ++g) {
        const Gate& gate = c.gates[g];
        std::uint64_t x = gate.a >= 0 && gate.op != Op::Input ? v[gate.a] : 0;
        std::uint64_t y = gate.b >= 0 ? v[gate.b] : 0;
        switch (gate.op) {
        case Op::Input: v[g] = inputTable(gate.a) ^ ((complemented >> gate.a) & 1 ? kAll : 0); break;
        case Op::Not: v[g] = ~x; break;
        case Op::And: v[g] = x & y; break;
        case Op::Or: v[g] = x | y; break;
        case Op::Xor: v[g] = x ^ y; break;
        case Op::AndNot: v[g] = ~x & y; break;
        }
    }
    for (int m = 0; m < 4; ++m)
        if (v[c.outputs[m]] != targets[m])
            return false;
    return true;
}

std::string name(int g)
{
    return g < 6 ? "a" + std::to_string(g) : "t" + std::to_string(g);
}

// The order the gates are written in is the order the compiler keeps them in, so it
// decides how many values are alive at once; with 16 vector registers, every value
// beyond them is a spill, and on two-operand SSE2 every operand still needed after
// a gate is a copy. List scheduling: of the gates whose operands are all written,
// the one that ends the most live values goes next (ties: the earliest built),
// and an output is XORed into its slice as soon as it is known. About 2 % fewer
// instructions per round than writing each output depth first.
// For three-operand code (AVX2), where a value read again costs no copy, a tie goes
// to the gate with the longest chain of gates still after it: the processor's
// window then holds more work that can run (AVX2 rounds 2 % faster; SSE2, which
// copies, 1.5 % slower).
std::vector<int> evaluationOrder(const Circuit& c, std::vector<bool>& placed, bool deepFirst)
{
    const int n = static_cast<int>(c.gates.size());
    const std::vector<bool> needed = velk::gen::signalsNeeded(c.gates, {c.outputs.begin(), c.outputs.end()});
    // Each gate's height: the most gates on a path from it to an output, itself
    // included (every gate comes after its operands).
    std::vector<int> height(n, 0);
    for (int g = n - 1; g >= 6; --g) {
        if (!needed[g])
            continue;
        height[g] = std::max(height[g], 1);
        height[c.gates[g].a] = std::max(height[c.gates[g].a], height[g] + 1);
        if (c.gates[g].b >= 0)
            height[c.gates[g].b] = std::max(height[c.gates[g].b], height[g] + 1);
    }
    // Reads still to come of each signal, the output XORs included.
    std::vector<int> reads = countReads(c, [&](int g) { return needed[g]; });
    auto ready = [&](int x) { return x < 6 || placed[x]; };
    std::vector<int> order;
    for (;;) {
        int best = -1;
        int bestEnds = -1;
        for (int g = 6; g < n; ++g) {
            const Gate& gate = c.gates[g];
            if (!needed[g] || placed[g] || !ready(gate.a) || (gate.b >= 0 && !ready(gate.b)))
                continue;
            int ends = reads[gate.a] == 1 ? 1 : 0;
            if (gate.b >= 0 && gate.b != gate.a && reads[gate.b] == 1)
                ++ends;
            if (ends > bestEnds || (deepFirst && ends == bestEnds && height[g] > height[best])) {
                bestEnds = ends;
                best = g;
            }
        }
        if (best < 0)
            break;
        placed[best] = true;
        order.push_back(best);
        reads[c.gates[best].a]--;
        if (c.gates[best].b >= 0)
            reads[c.gates[best].b]--;
        if (std::find(c.outputs.begin(), c.outputs.end(), best) != c.outputs.end())
            order.push_back(-1 - best); // the output's XOR
    }
    // An output that is an input signal itself has no gate to follow.
    for (int o : c.outputs)
        if (o < 6 && std::find(order.begin(), order.end(), -1 - o) == order.end())
            order.push_back(-1 - o);
    return order;
}

// Returns the number of gates written (those no output needs are left out).
int emit(std::ostream& out, const std::string& function, const Circuit& c, bool deepFirst)
{
    std::vector<bool> placed(c.gates.size(), false);
    const std::vector<int> order = evaluationOrder(c, placed, deepFirst);
    const int gates = static_cast<int>(std::count(placed.begin(), placed.end(), true));
    out << "// " << gates << " gates, depth " << measure(c).depth << "\n";
    out << "template <class V>\ninline void " << function
        << "(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3)\n{\n";
    std::vector<bool> written(4, false);
    for (int g : order) {
        if (g < 0) {
            for (int m = 0; m < 4; ++m)
                if (!written[m] && c.outputs[m] == -1 - g) {
                    out << "    o" << m << " ^= " << name(-1 - g) << ";\n";
                    written[m] = true;
                }
            continue;
        }
        const Gate& gate = c.gates[g];
        std::string a = name(gate.a), b = gate.b >= 0 ? name(gate.b) : "";
        out << "    const V " << name(g) << " = ";
        switch (gate.op) {
        case Op::Not: out << "~" << a; break;
        case Op::And: out << a << " & " << b; break;
        case Op::Or: out << a << " | " << b; break;
        case Op::Xor: out << a << " ^ " << b; break;
        case Op::AndNot: out << "andNot(" << a << ", " << b << ")"; break;
        case Op::Input: break;
        }
        out << ";\n";
    }
    out << "}\n\n";
    return gates;
}

// The same for the three-input circuits (see kChosenOrders).
constexpr ChosenOrder kChosenLut3Orders[] = {
    {"circuitS1Velk", {2, 0, 3, 1}},
    {"circuitS1Published", {2, 0, 1, 3}},
    {"circuitS2", {0, 1, 2, 3}},
    {"circuitS3", {0, 1, 2, 3}},
    {"circuitS4", {0, 3, 1, 2}},
    {"circuitS5", {1, 2, 0, 3}},
    {"circuitS6", {0, 2, 1, 3}},
    {"circuitS7", {3, 0, 2, 1}},
    {"circuitS8", {1, 0, 3, 2}},
};

velk::gen::Lut3Circuit buildLut3(const std::string& function, const std::array<std::uint64_t, 4>& targets)
{
    for (const ChosenOrder& c : kChosenLut3Orders)
        if (function == c.function && !g_allOrders)
            return velk::gen::buildLut3Circuit(targets, &c.order);
    std::array<int, 4> order{};
    velk::gen::Lut3Circuit circuit = velk::gen::buildLut3Circuit(targets, nullptr, &order);
    std::fprintf(stderr, "    {\"%s\", {%d, %d, %d, %d}}, // three-input\n", function.c_str(), order[0], order[1],
                 order[2], order[3]);
    return circuit;
}

// Both circuits of one S-box as source text, each checked against the table.
struct CircuitText {
    std::string source;
    int gates = 0;
    unsigned complementedInputs = 0; ///< of the two-input circuit (see NotGateRemoval.h)
    int lut3Gates = 0;
    std::string error; ///< set when a circuit does not match
};

CircuitText buildCircuits(const std::string& function, const std::array<std::uint64_t, 4>& targets)
{
    CircuitText text;
    const Circuit built = buildCircuit(function, targets);
    velk::gen::NotFreeCircuit notFree = velk::gen::removeNotGates(built.gates, built.outputs);
    const Circuit c{std::move(notFree.gates), notFree.outputs};
    text.complementedInputs = notFree.complementedInputs;
    if (!check(built, targets) || !check(c, targets, text.complementedInputs)) {
        text.error = "circuit for " + function + " does not match the table";
        return text;
    }
    // The same circuit twice: in the order for two-operand code (SSE2, plain
    // words), and in the order for three-operand code.
    std::ostringstream source;
    text.gates = emit(source, function, c, false);
    emit(source, function + "ThreeOperand", c, true);

    const velk::gen::Lut3Circuit lut3 = buildLut3(function, targets);
    if (!velk::gen::checkLut3Circuit(lut3, targets)) {
        text.error = "three-input circuit for " + function + " does not match the table";
        return text;
    }
    source << velk::gen::emitLut3Circuit("lut3" + function, lut3);
    text.lut3Gates = lut3.gateCount();
    text.source = source.str();
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    // --all-orders: every output order of both kinds of circuit, seed 0;
    // --search N: the search for the two-input circuits (see buildCircuit), on two
    // threads, so that it leaves the rest of the machine alone; --only F1,F2 searches
    // those circuits alone (and writes only them), --firsts -1,0,5 tries only those
    // first split inputs (-1: none fixed), --no-seconds fixes no second one;
    // --reroute N searches rebuilds under seeds below N after the replay (see
    // rebuildAsChosen), --triples also of three outputs at a time.
    std::string outputPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--all-orders") {
            g_allOrders = true;
            g_searchSeeds = std::max<std::uint32_t>(g_searchSeeds, 1);
        } else if (arg == "--only" && i + 1 < argc) {
            g_only = splitList(argv[++i]);
        } else if (arg == "--firsts" && i + 1 < argc) {
            g_firsts.clear();
            for (const std::string& item : splitList(argv[++i]))
                g_firsts.push_back(std::atoi(item.c_str()));
        } else if (arg == "--reroute" && i + 1 < argc) {
            g_reroute = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--triples") {
            g_rerouteTriples = true;
        } else if (arg == "--no-seconds") {
            g_seconds = false;
        } else if (arg == "--search" && i + 1 < argc) {
            g_searchSeeds = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (outputPath.empty() && arg.rfind("--", 0) != 0) {
            outputPath = arg;
        } else {
            outputPath.clear();
            break;
        }
    }
    if (outputPath.empty()) {
        std::fprintf(stderr, "usage: %s [--all-orders] [--search SEEDS] [--reroute SEEDS [--triples]] [--only F1,F2] [--firsts I1,I2] "
                             "[--no-seconds] OUTPUT\n", argv[0]);
        return 2;
    }
    std::ofstream out(outputPath);
    out << "// Generated by SBoxCircuitGenerator from SBoxTable.cpp; do not edit.\n"
           "// Each function XORs the four outputs (first output bit in o0) of one S-box\n"
           "// into o0..o3 for the six input bits a0..a5 (a0 the group's first bit). The\n"
           "// two-input circuits take the inputs marked in kComplementedInputs (bit j for\n"
           "// a_j) complemented; the three-input ones take every input as it is.\n\n";
    struct Set {
        const char* suffix;
        const velk::SBoxTable& table;
    };
    const Set sets[] = {{"Velk", velk::velkSBoxes()}, {"Published", velk::publishedSBoxes()}};

    // The circuits of the S-boxes the two tables share, and of both versions of
    // those they do not.
    struct Job {
        std::string function;
        std::array<std::uint64_t, 4> targets;
        CircuitText text;
    };
    std::vector<Job> jobs;
    std::string dispatch[2];
    std::string threeOperandDispatch[2];
    std::string lut3Dispatch[2];
    std::string functions[2][8];
    for (int box = 0; box < 8; ++box) {
        bool shared = std::equal(sets[0].table.begin() + 64 * box, sets[0].table.begin() + 64 * box + 64,
                                 sets[1].table.begin() + 64 * box);
        for (int s = 0; s < 2; ++s) {
            std::string function = "circuitS" + std::to_string(box + 1) + (shared ? "" : sets[s].suffix);
            functions[s][box] = function;
            if ((!shared || s == 0) && (g_only.empty() || std::find(g_only.begin(), g_only.end(), function) != g_only.end()))
                jobs.push_back({function, outputTables(sets[s].table, box), {}});
            const std::string prefix = "    " + std::string(box ? "else " : "") + "if constexpr (Box == "
                                     + std::to_string(box) + ")\n        ";
            const std::string arguments = "(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);\n";
            dispatch[s] += prefix + function + arguments;
            threeOperandDispatch[s] += prefix + function + "ThreeOperand" + arguments;
            lut3Dispatch[s] += prefix + "lut3" + function + arguments;
        }
    }
    const std::size_t threads = g_searchSeeds > 0 ? 2 : jobs.size();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < threads; ++w)
        workers.emplace_back([&] {
            for (std::size_t j; (j = next++) < jobs.size();)
                jobs[j].text = buildCircuits(jobs[j].function, jobs[j].targets);
        });
    for (std::thread& worker : workers)
        worker.join();
    int total = 0;
    int lut3Total = 0;
    for (Job& job : jobs) {
        const CircuitText& text = job.text;
        if (!text.error.empty()) {
            std::fprintf(stderr, "%s\n", text.error.c_str());
            return 1;
        }
        out << text.source;
        total += text.gates;
        lut3Total += text.lut3Gates;
    }
    for (int s = 0; s < 2; ++s) {
        out << "inline constexpr std::uint8_t kComplementedInputs" << sets[s].suffix << "[8] = {";
        for (int box = 0; box < 8; ++box) {
            unsigned mask = 0;
            for (const Job& job : jobs)
                if (job.function == functions[s][box])
                    mask = job.text.complementedInputs;
            out << (box ? ", " : "") << mask;
        }
        out << "};\n\n";
        out << "template <int Box, class V>\ninline void applySBox" << sets[s].suffix
            << "(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3)\n{\n"
            << dispatch[s] << "}\n\n";
        out << "template <int Box, class V>\ninline void applySBoxThreeOperand" << sets[s].suffix
            << "(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3)\n{\n"
            << threeOperandDispatch[s] << "}\n\n";
        out << "template <int Box, class V>\ninline void applySBoxLut3" << sets[s].suffix
            << "(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3)\n{\n"
            << lut3Dispatch[s] << "}\n\n";
    }
    out << "// " << total << " two-input gates in all, " << lut3Total << " three-input gates\n";
    return out ? 0 : 1;
}
