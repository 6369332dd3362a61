// Writes the DES S-boxes of SBoxTable.cpp as Boolean circuits (C++ templates over a
// bitslice word type) for the bitsliced cipher. Run at build time, so the circuits
// always follow the one S-box table; every circuit is checked against the table on
// all 64 inputs before it is written.
//
// Method: each output bit is a 6-input truth table (one uint64_t). A function is
// looked for among the gates built so far, then as one gate over two of them (AND,
// OR, XOR, AND-NOT, NOT), where only the inputs still undecided matter ("care"
// set). Failing that it is split on an input v as f = f0 ^ (v & d) (or with ~v),
// where f0 only has to be right where v = 0 and d only where v = 1; which input to
// split on is chosen by trying each near the top and greedily further down.
// Every order of the four outputs is tried once (--all-orders) and the chosen
// order kept in kChosenOrders, so that a build runs one order per circuit; each
// finished circuit is compacted (see compact).

#include "Lut3CircuitBuilder.h"
#include "TruthTables.h"
#include "cipher/block/SBoxTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class Op { Input, Not, And, Or, Xor, AndNot };

struct Gate {
    std::uint64_t table;
    Op op;
    int a;
    int b;
};

constexpr std::uint64_t kAll = ~std::uint64_t{0};

using velk::gen::inputTable;

class CircuitBuilder {
public:
    CircuitBuilder()
    {
        for (int i = 0; i < 6; ++i)
            m_gates.push_back({inputTable(i), Op::Input, i, -1});
    }

    const std::vector<Gate>& gates() const { return m_gates; }
    std::size_t size() const { return m_gates.size(); }
    void truncate(std::size_t n) { m_gates.resize(n); }

    int build(std::uint64_t target, std::uint64_t care, unsigned freeInputs, int depth)
    {
        if (int g = findOne(target, care); g >= 0)
            return g;
        if (int g = findPair(target, care); g >= 0)
            return g;
        std::vector<int> candidates;
        for (int v = 0; v < 6; ++v)
            if ((freeInputs >> v) & 1)
                candidates.push_back(v);
        // Every split is tried in full down to kSearchDepth; below it each trial
        // looks one step ahead only (greedy).
        const bool shallow = depth >= kSearchDepth;
        int best = -1;
        bool bestInverted = false;
        std::size_t bestCost = ~std::size_t{0};
        for (int v : candidates) {
            for (bool inverted : {false, true}) {
                std::size_t mark = size();
                split(target, care, freeInputs, depth, v, inverted, shallow);
                std::size_t cost = size() - mark;
                truncate(mark);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = v;
                    bestInverted = inverted;
                }
            }
        }
        return split(target, care, freeInputs, depth, best, bestInverted, false);
    }

    // Splits tried on every input down to this depth, greedily below it: about 60
    // gates per S-box, a few seconds of build time.
    static constexpr int kSearchDepth = 3;

    // f = f0 ^ (v & d): f0 right where v = 0, d = f ^ f0 right where v = 1.
    // Inverted swaps the roles of v = 0 and v = 1 and uses ~v & d.
    // A shallow trial only builds f0 and d by lookup and counts a miss as 3 gates.
    int split(std::uint64_t target, std::uint64_t care, unsigned freeInputs, int depth, int v,
              bool inverted, bool shallow)
    {
        std::uint64_t vt = m_gates[v].table;
        std::uint64_t first = inverted ? vt : ~vt;
        unsigned rest = freeInputs & ~(1u << v);
        int f0;
        if (shallow) {
            f0 = findOne(target, care & first);
            if (f0 < 0)
                f0 = findPair(target, care & first);
            if (f0 < 0) {
                for (int i = 0; i < 3; ++i)
                    add({0, Op::Input, -1, -1});
                return -1;
            }
        } else {
            f0 = build(target, care & first, rest, depth + 1);
        }
        std::uint64_t dTarget = target ^ m_gates[f0].table;
        std::uint64_t dCare = care & ~first;
        if ((dTarget & dCare) == 0)
            return f0;
        int d;
        if (shallow) {
            d = findOne(dTarget, dCare);
            if (d < 0)
                d = findPair(dTarget, dCare);
            if (d < 0) {
                for (int i = 0; i < 3; ++i)
                    add({0, Op::Input, -1, -1});
                return -1;
            }
        } else {
            d = build(dTarget, dCare, rest, depth + 1);
        }
        int masked = inverted ? combine(Op::AndNot, v, d) : combine(Op::And, v, d);
        return combine(Op::Xor, f0, masked);
    }

    int findOne(std::uint64_t target, std::uint64_t care)
    {
        for (std::size_t g = 0; g < m_gates.size(); ++g)
            if (usable(g) && ((m_gates[g].table ^ target) & care) == 0)
                return static_cast<int>(g);
        return -1;
    }

    int findPair(std::uint64_t target, std::uint64_t care)
    {
        const std::size_t n = m_gates.size();
        std::uint64_t t = target & care;
        for (std::size_t i = 0; i < n; ++i) {
            if (!usable(i))
                continue;
            std::uint64_t x = m_gates[i].table;
            if (((~x ^ target) & care) == 0)
                return combine(Op::Not, static_cast<int>(i), -1);
            for (std::size_t j = 0; j < n; ++j) {
                if (!usable(j) || j == i)
                    continue;
                std::uint64_t y = m_gates[j].table;
                if (j > i) {
                    if (((x & y) & care) == t)
                        return combine(Op::And, static_cast<int>(i), static_cast<int>(j));
                    if (((x | y) & care) == t)
                        return combine(Op::Or, static_cast<int>(i), static_cast<int>(j));
                    if (((x ^ y) & care) == t)
                        return combine(Op::Xor, static_cast<int>(i), static_cast<int>(j));
                }
                if (((~x & y) & care) == t)
                    return combine(Op::AndNot, static_cast<int>(i), static_cast<int>(j));
            }
        }
        return -1;
    }

    bool usable(std::size_t g) const { return m_gates[g].op != Op::Input || m_gates[g].a >= 0; }

    int combine(Op op, int a, int b)
    {
        std::uint64_t x = m_gates[a].table;
        std::uint64_t y = b >= 0 ? m_gates[b].table : 0;
        std::uint64_t t = 0;
        switch (op) {
        case Op::Not: t = ~x; break;
        case Op::And: t = x & y; break;
        case Op::Or: t = x | y; break;
        case Op::Xor: t = x ^ y; break;
        case Op::AndNot: t = ~x & y; break;
        case Op::Input: break;
        }
        return add({t, op, a, b});
    }

    int add(Gate g)
    {
        m_gates.push_back(g);
        return static_cast<int>(m_gates.size() - 1);
    }

    std::vector<Gate> m_gates;
};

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

std::uint64_t evaluate(Op op, std::uint64_t x, std::uint64_t y)
{
    switch (op) {
    case Op::Not: return ~x;
    case Op::And: return x & y;
    case Op::Or: return x | y;
    case Op::Xor: return x ^ y;
    case Op::AndNot: return ~x & y;
    case Op::Input: break;
    }
    return 0;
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
    const int n = static_cast<int>(c.gates.size());
    std::vector<bool> dead(n, false);
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<int> uses(n, 0);
        for (int g = 6; g < n; ++g) {
            if (dead[g])
                continue;
            uses[c.gates[g].a]++;
            if (c.gates[g].b >= 0)
                uses[c.gates[g].b]++;
        }
        for (int o : c.outputs)
            uses[o]++;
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
                        if (evaluate(op, c.gates[x].table, c.gates[y].table) == target) {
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

// The order of the four outputs each circuit is built in (later outputs reuse
// earlier gates), as the full search over all 24 orders (--all-orders) chose it:
// with it the generator builds one order instead of 24, in seconds, and makes the
// same circuits. A circuit missing here, or an order that no longer suits a
// changed table, still gives a correct circuit (every one is checked), if maybe
// a larger one; run with --all-orders then and update this table.
struct ChosenOrder {
    const char* function;
    std::array<int, 4> order;
};

constexpr ChosenOrder kChosenOrders[] = {
    {"circuitS1Velk", {0, 3, 1, 2}},
    {"circuitS1Published", {2, 1, 3, 0}},
    {"circuitS2", {1, 0, 3, 2}},
    {"circuitS3", {3, 1, 0, 2}},
    {"circuitS4", {3, 2, 1, 0}},
    {"circuitS5", {2, 1, 0, 3}},
    {"circuitS6", {0, 1, 2, 3}},
    {"circuitS7", {0, 1, 2, 3}},
    {"circuitS8", {2, 0, 1, 3}},
};

bool g_allOrders = false;

Circuit buildInOrder(const std::array<std::uint64_t, 4>& targets, const std::array<int, 4>& order)
{
    CircuitBuilder builder;
    std::array<int, 4> outputs{};
    for (int m : order)
        outputs[m] = builder.build(targets[m], kAll, 0x3F, 0);
    Circuit c{builder.gates(), outputs};
    compact(c);
    return c;
}

// Builds the circuit in its chosen order, or tries every order and keeps the
// smallest (printing the order for kChosenOrders).
Circuit buildCircuit(const std::string& function, const std::array<std::uint64_t, 4>& targets)
{
    const ChosenOrder* chosen = nullptr;
    for (const ChosenOrder& c : kChosenOrders)
        if (function == c.function)
            chosen = &c;
    Circuit best;
    if (chosen && !g_allOrders) {
        best = buildInOrder(targets, chosen->order);
    } else {
        std::array<int, 4> order = {0, 1, 2, 3};
        std::array<int, 4> bestOrder = order;
        do {
            Circuit c = buildInOrder(targets, order);
            if (best.gates.empty() || c.gates.size() < best.gates.size()) {
                best = std::move(c);
                bestOrder = order;
            }
        } while (std::next_permutation(order.begin(), order.end()));
        std::fprintf(stderr, "    {\"%s\", {%d, %d, %d, %d}},\n", function.c_str(), bestOrder[0], bestOrder[1],
                     bestOrder[2], bestOrder[3]);
    }
    return best;
}

bool check(const Circuit& c, const std::array<std::uint64_t, 4>& targets)
{
    // Re-evaluate from the inputs, trusting nothing but the recorded operations.
    std::vector<std::uint64_t> v(c.gates.size());
    for (std::size_t g = 0; g < c.gates.size(); ++g) {
        const Gate& gate = c.gates[g];
        std::uint64_t x = gate.a >= 0 && gate.op != Op::Input ? v[gate.a] : 0;
        std::uint64_t y = gate.b >= 0 ? v[gate.b] : 0;
        switch (gate.op) {
        case Op::Input: v[g] = inputTable(gate.a); break;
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
// decides how many values are alive at once: with 16 vector registers, every
// value beyond them is a spill. Each output is written depth first (of a gate's
// two operands the one with more gates still to write first, as in Sethi-Ullman
// numbering) and XORed into its slice as soon as it is known.
std::vector<int> evaluationOrder(const Circuit& c, std::vector<bool>& placed)
{
    std::vector<int> order;
    std::vector<int> outputsByIndex(c.outputs.begin(), c.outputs.end());
    std::sort(outputsByIndex.begin(), outputsByIndex.end());
    auto pending = [&](int g) {
        std::vector<bool> seen(c.gates.size(), false);
        int count = 0;
        std::vector<int> stack = {g};
        while (!stack.empty()) {
            int x = stack.back();
            stack.pop_back();
            if (x < 6 || placed[x] || seen[x])
                continue;
            seen[x] = true;
            ++count;
            stack.push_back(c.gates[x].a);
            if (c.gates[x].b >= 0)
                stack.push_back(c.gates[x].b);
        }
        return count;
    };
    std::function<void(int)> visit = [&](int g) {
        if (g < 6 || placed[g])
            return;
        int first = c.gates[g].a, second = c.gates[g].b;
        if (second >= 0 && pending(second) > pending(first))
            std::swap(first, second);
        visit(first);
        if (second >= 0)
            visit(second);
        placed[g] = true;
        order.push_back(g);
    };
    for (int o : outputsByIndex) {
        visit(o);
        order.push_back(-1 - o); // the output's XOR
    }
    return order;
}

// Returns the number of gates written (those no output needs are left out).
int emit(std::ostream& out, const std::string& function, const Circuit& c)
{
    std::vector<bool> placed(c.gates.size(), false);
    const std::vector<int> order = evaluationOrder(c, placed);
    const int gates = static_cast<int>(std::count(placed.begin(), placed.end(), true));
    out << "// " << gates << " gates\n";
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
    int lut3Gates = 0;
    std::string error; ///< set when a circuit does not match
};

CircuitText buildCircuits(const std::string& function, const std::array<std::uint64_t, 4>& targets)
{
    CircuitText text;
    const Circuit c = buildCircuit(function, targets);
    if (!check(c, targets)) {
        text.error = "circuit for " + function + " does not match the table";
        return text;
    }
    std::ostringstream source;
    text.gates = emit(source, function, c);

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
    if (argc == 3 && std::string(argv[1]) == "--all-orders") {
        g_allOrders = true;
        --argc;
        ++argv;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--all-orders] OUTPUT\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "// Generated by SBoxCircuitGenerator from SBoxTable.cpp; do not edit.\n"
           "// Each function XORs the four outputs (first output bit in o0) of one S-box\n"
           "// into o0..o3 for the six input bits a0..a5 (a0 the group's first bit).\n\n";
    struct Set {
        const char* suffix;
        const velk::SBoxTable& table;
    };
    const Set sets[] = {{"Velk", velk::velkSBoxes()}, {"Published", velk::publishedSBoxes()}};

    // The circuits of the S-boxes the two tables share, and of both versions of
    // those they do not; each searched on a thread of its own.
    struct Job {
        std::string function;
        std::array<std::uint64_t, 4> targets;
        std::future<CircuitText> text;
    };
    std::vector<Job> jobs;
    std::string dispatch[2];
    std::string lut3Dispatch[2];
    for (int box = 0; box < 8; ++box) {
        bool shared = std::equal(sets[0].table.begin() + 64 * box, sets[0].table.begin() + 64 * box + 64,
                                 sets[1].table.begin() + 64 * box);
        for (int s = 0; s < 2; ++s) {
            std::string function = "circuitS" + std::to_string(box + 1) + (shared ? "" : sets[s].suffix);
            if (!shared || s == 0)
                jobs.push_back({function, outputTables(sets[s].table, box), {}});
            const std::string prefix = "    " + std::string(box ? "else " : "") + "if constexpr (Box == "
                                     + std::to_string(box) + ")\n        ";
            const std::string arguments = "(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);\n";
            dispatch[s] += prefix + function + arguments;
            lut3Dispatch[s] += prefix + "lut3" + function + arguments;
        }
    }
    for (Job& job : jobs)
        job.text = std::async(std::launch::async, buildCircuits, job.function, job.targets);
    int total = 0;
    int lut3Total = 0;
    for (Job& job : jobs) {
        const CircuitText text = job.text.get();
        if (!text.error.empty()) {
            std::fprintf(stderr, "%s\n", text.error.c_str());
            return 1;
        }
        out << text.source;
        total += text.gates;
        lut3Total += text.lut3Gates;
    }
    for (int s = 0; s < 2; ++s) {
        out << "template <int Box, class V>\ninline void applySBox" << sets[s].suffix
            << "(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3)\n{\n"
            << dispatch[s] << "}\n\n";
        out << "template <int Box, class V>\ninline void applySBoxLut3" << sets[s].suffix
            << "(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3)\n{\n"
            << lut3Dispatch[s] << "}\n\n";
    }
    out << "// " << total << " two-input gates in all, " << lut3Total << " three-input gates\n";
    return out ? 0 : 1;
}
