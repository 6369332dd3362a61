// Method: a function (a 64-bit truth table, of which only the "care" bits matter)
// is looked for among the signals built so far, then as one gate over one, two or
// three of them. Failing that it is split on an input v, as one gate over v and two
// smaller functions that only have to be right on half the care set: a choice
// v ? f1 : f0, or f0 ^ (v & d) and f0 ^ (~v & d), where d corrects f0 on the other
// half. Every split is tried in full near the top and by lookup only below; then
// gates that feed a single gate are merged into it wherever the pair still has at
// most three inputs, and each gate takes first an input it reads for the last time.

#include "Lut3CircuitBuilder.h"
#include "TruthTables.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace velk::gen {
namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

std::uint64_t literal(std::uint64_t table, int bit)
{
    return bit ? table : ~table;
}

// The value of a gate with function `f` over signal values x, y, z.
std::uint64_t applyFunction(std::uint8_t f, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    std::uint64_t t = 0;
    for (int idx = 0; idx < 8; ++idx)
        if ((f >> idx) & 1)
            t |= literal(x, idx >> 2 & 1) & literal(y, idx >> 1 & 1) & literal(z, idx & 1);
    return t;
}

template <class F>
std::uint8_t functionOf(F f)
{
    std::uint8_t imm = 0;
    for (int idx = 0; idx < 8; ++idx)
        if (f(idx >> 2 & 1, idx >> 1 & 1, idx & 1))
            imm |= static_cast<std::uint8_t>(1u << idx);
    return imm;
}

enum class Split { Choice, Correct, CorrectInverted };

class Builder {
public:
    // Splits tried on every input down to this depth, by lookup only below it.
    static constexpr int kSearchDepth = 2;

    Builder()
    {
        for (int i = 0; i < 6; ++i) {
            Lut3Node n;
            n.table = inputTable(i);
            n.in = {i, -1, -1};
            m_nodes.push_back(n);
        }
    }

    std::vector<Lut3Node>& nodes() { return m_nodes; }

    int build(std::uint64_t target, std::uint64_t care, unsigned freeInputs, int depth)
    {
        if (int g = findOne(target, care); g >= 0)
            return g;
        if (int g = findGate(target, care); g >= 0)
            return g;
        const bool shallow = depth >= kSearchDepth;
        int bestInput = -1;
        Split bestSplit = Split::Choice;
        std::size_t bestCost = ~std::size_t{0};
        for (int v = 0; v < 6; ++v) {
            if (!((freeInputs >> v) & 1))
                continue;
            for (Split how : {Split::Choice, Split::Correct, Split::CorrectInverted}) {
                const std::size_t mark = m_nodes.size();
                split(target, care, freeInputs, depth, v, how, shallow);
                const std::size_t cost = m_nodes.size() - mark;
                m_nodes.resize(mark);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestInput = v;
                    bestSplit = how;
                }
            }
        }
        return split(target, care, freeInputs, depth, bestInput, bestSplit, false);
    }

private:
    // A lookup that failed in a shallow trial counts as this many gates.
    static constexpr int kMissCost = 3;

    int part(std::uint64_t target, std::uint64_t care, unsigned freeInputs, int depth, bool shallow)
    {
        if (!shallow)
            return build(target, care, freeInputs, depth + 1);
        if (int g = findOne(target, care); g >= 0)
            return g;
        if (int g = findGate(target, care); g >= 0)
            return g;
        for (int i = 0; i < kMissCost; ++i) {
            Lut3Node dummy;
            dummy.arity = -1;
            m_nodes.push_back(dummy);
        }
        return -1;
    }

    int split(std::uint64_t target, std::uint64_t care, unsigned freeInputs, int depth, int v, Split how,
              bool shallow)
    {
        const std::uint64_t vt = m_nodes[v].table;
        const unsigned rest = freeInputs & ~(1u << v);
        // Where f0 must be right, and where the second part decides.
        const std::uint64_t firstCare = care & (how == Split::CorrectInverted ? vt : ~vt);
        const std::uint64_t secondCare = care & ~firstCare;
        const int f0 = part(target, firstCare, rest, depth, shallow);
        if (f0 < 0)
            return -1;
        const std::uint64_t f0Table = m_nodes[f0].table;
        if (((f0Table ^ target) & secondCare) == 0)
            return f0;
        if (how == Split::Choice) {
            const int f1 = part(target, secondCare, rest, depth, shallow);
            if (f1 < 0)
                return -1;
            return addGate(3, {v, f1, f0}, functionOf([](int a, int b, int c) { return a ? b : c; }));
        }
        const int d = part(target ^ f0Table, secondCare, rest, depth, shallow);
        if (d < 0)
            return -1;
        if (how == Split::Correct)
            return addGate(3, {v, d, f0}, functionOf([](int a, int b, int c) { return c ^ (a & b); }));
        return addGate(3, {v, d, f0}, functionOf([](int a, int b, int c) { return c ^ ((a ^ 1) & b); }));
    }

    bool usable(std::size_t g) const { return m_nodes[g].arity >= 0; }

    int findOne(std::uint64_t target, std::uint64_t care) const
    {
        for (std::size_t g = 0; g < m_nodes.size(); ++g)
            if (usable(g) && ((m_nodes[g].table ^ target) & care) == 0)
                return static_cast<int>(g);
        return -1;
    }

    // Fills `function` from the minterms of the chosen signals; false when the
    // target takes both values inside one of them.
    static bool fitMinterms(const std::uint64_t* minterms, int count, std::uint64_t target,
                            std::uint64_t& valueOnes)
    {
        valueOnes = 0;
        for (int m = 0; m < count; ++m) {
            const std::uint64_t on = target & minterms[m];
            if (on == 0)
                continue;
            if (on != minterms[m])
                return false;
            valueOnes |= std::uint64_t{1} << m;
        }
        return true;
    }

    int findGate(std::uint64_t target, std::uint64_t care)
    {
        const std::size_t n = m_nodes.size();
        for (std::size_t i = 0; i < n; ++i)
            if (usable(i) && ((~m_nodes[i].table ^ target) & care) == 0)
                return addGate(1, {static_cast<int>(i), static_cast<int>(i), static_cast<int>(i)},
                               functionOf([](int a, int, int) { return !a; }));
        // Gates of two signals are looked for before gates of three.
        if (int g = forEachPair(care, [&](int i, int j, const std::uint64_t* pair) {
                std::uint64_t ones = 0;
                if (!fitMinterms(pair, 4, target, ones))
                    return -1;
                return addGate(2, {i, j, j}, functionOf([ones](int a, int b, int) { return (ones >> (a << 1 | b)) & 1; }));
            });
            g >= 0)
            return g;
        return forEachPair(care, [&](int i, int j, const std::uint64_t* pair) {
            for (std::size_t k = static_cast<std::size_t>(j) + 1; k < n; ++k) {
                if (!usable(k))
                    continue;
                std::uint64_t triple[8];
                for (int m = 0; m < 8; ++m)
                    triple[m] = pair[m >> 1] & literal(m_nodes[k].table, m & 1);
                std::uint64_t ones = 0;
                if (fitMinterms(triple, 8, target, ones))
                    return addGate(3, {i, j, static_cast<int>(k)}, static_cast<std::uint8_t>(ones));
            }
            return -1;
        });
    }

    // Calls `visit(i, j, minterms)` for every pair of usable signals i < j, with the
    // care set cut into the four combinations of their values, until it returns a
    // signal; that signal, or -1.
    template <class Visit>
    int forEachPair(std::uint64_t care, Visit visit)
    {
        const std::size_t n = m_nodes.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!usable(i))
                continue;
            for (std::size_t j = i + 1; j < n; ++j) {
                if (!usable(j))
                    continue;
                std::uint64_t pair[4];
                for (int m = 0; m < 4; ++m)
                    pair[m] = care & literal(m_nodes[i].table, m >> 1 & 1) & literal(m_nodes[j].table, m & 1);
                if (int g = visit(static_cast<int>(i), static_cast<int>(j), pair); g >= 0)
                    return g;
            }
        }
        return -1;
    }

    int addGate(int arity, std::array<int, 3> in, std::uint8_t function)
    {
        Lut3Node n;
        n.arity = arity;
        n.in = in;
        n.function = function;
        n.table = applyFunction(function, m_nodes[in[0]].table, m_nodes[in[1]].table, m_nodes[in[2]].table);
        m_nodes.push_back(n);
        return static_cast<int>(m_nodes.size() - 1);
    }

    std::vector<Lut3Node> m_nodes;
};

std::vector<int> distinctInputs(const Lut3Node& n)
{
    if (n.arity <= 0)
        return {};
    std::vector<int> in(n.in.begin(), n.in.begin() + n.arity);
    std::sort(in.begin(), in.end());
    in.erase(std::unique(in.begin(), in.end()), in.end());
    return in;
}

// The bit a gate gives when its input signals have the values `value(signal)`.
template <class Value>
int evaluate(const Lut3Node& n, Value value)
{
    const int idx = value(n.in[0]) << 2 | value(n.in[1]) << 1 | value(n.in[2]);
    return (n.function >> idx) & 1;
}

// Merges a gate that feeds only one other gate into it when the two together
// have at most three inputs; the merged gate replaces the consumer.
bool mergeOnce(Lut3Circuit& c)
{
    std::vector<int> uses(c.nodes.size(), 0);
    std::vector<int> consumer(c.nodes.size(), -1);
    for (std::size_t g = 6; g < c.nodes.size(); ++g)
        for (int s : distinctInputs(c.nodes[g])) {
            ++uses[s];
            consumer[s] = static_cast<int>(g);
        }
    for (int o : c.outputs)
        uses[o] += 2;
    for (std::size_t g = 6; g < c.nodes.size(); ++g) {
        if (uses[g] != 1)
            continue;
        Lut3Node& user = c.nodes[consumer[g]];
        const Lut3Node& inner = c.nodes[g];
        std::set<int> merged;
        for (int s : distinctInputs(user))
            if (s != static_cast<int>(g))
                merged.insert(s);
        for (int s : distinctInputs(inner))
            merged.insert(s);
        if (merged.size() > 3)
            continue;
        std::vector<int> in(merged.begin(), merged.end());
        while (in.size() < 3)
            in.push_back(in.back());
        std::uint8_t function = 0;
        for (int idx = 0; idx < 8; ++idx) {
            auto bitOf = [&](int signal) {
                for (int p = 0; p < 3; ++p)
                    if (in[p] == signal)
                        return idx >> (2 - p) & 1;
                return 0;
            };
            const int innerBit = evaluate(inner, bitOf);
            const int bit = evaluate(user, [&](int s) { return s == static_cast<int>(g) ? innerBit : bitOf(s); });
            function |= static_cast<std::uint8_t>(bit << idx);
        }
        user.arity = static_cast<int>(merged.size());
        user.in = {in[0], in[1], in[2]};
        user.function = function;
        c.nodes[g].arity = -1; // no longer used
        return true;
    }
    return false;
}

// Drops the gates nothing uses and renumbers the rest, keeping their order.
void compact(Lut3Circuit& c)
{
    std::vector<bool> live(c.nodes.size(), false);
    for (int i = 0; i < 6; ++i)
        live[i] = true;
    for (int o : c.outputs)
        live[o] = true;
    for (std::size_t g = c.nodes.size(); g-- > 6;)
        if (live[g])
            for (int s : distinctInputs(c.nodes[g]))
                live[s] = true;
    std::vector<int> index(c.nodes.size(), -1);
    std::vector<Lut3Node> kept;
    for (std::size_t g = 0; g < c.nodes.size(); ++g) {
        if (!live[g])
            continue;
        Lut3Node n = c.nodes[g];
        if (g >= 6)
            for (int& s : n.in)
                s = index[s];
        index[g] = static_cast<int>(kept.size());
        kept.push_back(n);
    }
    for (int& o : c.outputs)
        o = index[o];
    c.nodes = std::move(kept);
}

// The same gate with its inputs given in the order `in`: a function of the new
// positions that gives what `n` gives.
std::uint8_t reorderedFunction(const Lut3Node& n, const std::array<int, 3>& in)
{
    return functionOf([&](int a, int b, int c) {
        const int bits[3] = {a, b, c};
        auto valueOf = [&](int signal) {
            for (int q = 0; q < 3; ++q)
                if (in[q] == signal)
                    return bits[q];
            return 0;
        };
        return evaluate(n, valueOf);
    });
}

// The ternary-logic instruction overwrites its first operand, so an input read
// here for the last time goes first; otherwise the compiler copies a register
// that is still needed before the gate, and a copy per gate costs about a tenth
// of the cipher's time.
Lut3Node withDyingInputFirst(const Lut3Node& n, std::size_t gate, const std::vector<std::size_t>& lastUse)
{
    const std::vector<int> inputs = distinctInputs(n);
    for (int dying : inputs) {
        if (lastUse[dying] != gate)
            continue;
        if (dying == n.in[0])
            return n;
        std::array<int, 3> in{dying, -1, -1};
        int next = 1;
        for (int s : inputs)
            if (s != dying)
                in[next++] = s;
        while (next < 3) {
            in[next] = in[next - 1];
            ++next;
        }
        Lut3Node reordered = n;
        reordered.function = reorderedFunction(n, in);
        reordered.in = in;
        return reordered;
    }
    return n;
}

// Every gate with an input it reads last put first.
void placeDyingInputsFirst(Lut3Circuit& c)
{
    // The gate that reads each signal last; outputs are read after every gate.
    std::vector<std::size_t> lastUse(c.nodes.size(), 0);
    for (std::size_t g = 6; g < c.nodes.size(); ++g)
        for (int s : distinctInputs(c.nodes[g]))
            lastUse[s] = g;
    for (int o : c.outputs)
        lastUse[o] = c.nodes.size();
    for (std::size_t g = 6; g < c.nodes.size(); ++g)
        c.nodes[g] = withDyingInputFirst(c.nodes[g], g, lastUse);
}

std::string signalName(int g)
{
    return g < 6 ? "a" + std::to_string(g) : "t" + std::to_string(g);
}

std::string hex(unsigned v)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

} // namespace

Lut3Circuit buildLut3Circuit(const std::array<std::uint64_t, 4>& targets, const std::array<int, 4>* onlyOrder,
                             std::array<int, 4>* chosenOrder)
{
    Lut3Circuit best;
    std::array<int, 4> order = onlyOrder ? *onlyOrder : std::array<int, 4>{0, 1, 2, 3};
    do {
        Builder builder;
        Lut3Circuit c;
        for (int m : order)
            c.outputs[m] = builder.build(targets[m], kAll, 0x3F, 0);
        c.nodes = builder.nodes();
        while (mergeOnce(c)) {
        }
        compact(c);
        if (best.nodes.empty() || c.nodes.size() < best.nodes.size()) {
            best = c;
            if (chosenOrder)
                *chosenOrder = order;
        }
    } while (!onlyOrder && std::next_permutation(order.begin(), order.end()));
    placeDyingInputsFirst(best);
    return best;
}

bool checkLut3Circuit(const Lut3Circuit& circuit, const std::array<std::uint64_t, 4>& targets)
{
    // Re-evaluated from the inputs, trusting nothing but the recorded functions.
    std::vector<std::uint64_t> v(circuit.nodes.size());
    for (std::size_t g = 0; g < circuit.nodes.size(); ++g) {
        const Lut3Node& n = circuit.nodes[g];
        if (g < 6) {
            v[g] = inputTable(n.in[0]);
            continue;
        }
        if (n.arity < 1 || n.arity > 3)
            return false;
        for (int s : n.in)
            if (s < 0 || s >= static_cast<int>(g))
                return false;
        v[g] = applyFunction(n.function, v[n.in[0]], v[n.in[1]], v[n.in[2]]);
    }
    for (int m = 0; m < 4; ++m)
        if (v[circuit.outputs[m]] != targets[m])
            return false;
    return true;
}

std::string emitLut3Circuit(const std::string& name, const Lut3Circuit& circuit)
{
    const auto& nodes = circuit.nodes;
    std::vector<int> uses(nodes.size(), 0);
    for (std::size_t g = 6; g < nodes.size(); ++g)
        for (int s : distinctInputs(nodes[g]))
            ++uses[s];
    for (int o : circuit.outputs)
        ++uses[o];
    // An output gate of at most two inputs that nothing else uses takes the XOR
    // into its output as its third input.
    auto folded = [&](int g) { return g >= 6 && uses[g] == 1 && nodes[g].arity <= 2; };

    std::ostringstream out;
    int instructions = 0;
    std::ostringstream body;
    for (std::size_t g = 6; g < nodes.size(); ++g) {
        const Lut3Node& n = nodes[g];
        const int output = static_cast<int>(std::find(circuit.outputs.begin(), circuit.outputs.end(),
                                                      static_cast<int>(g)) - circuit.outputs.begin());
        ++instructions;
        if (output < 4 && folded(static_cast<int>(g))) {
            // o ^ f(x, y): o first, then the gate's two inputs.
            const std::uint8_t function = functionOf([&](int o, int x, int y) {
                return o ^ ((n.function >> (x << 2 | y << 1 | y)) & 1);
            });
            body << "    o" << output << " = V::template ternary<" << hex(function) << ">(o" << output << ", "
                 << signalName(n.in[0]) << ", " << signalName(n.in[1]) << ");\n";
            continue;
        }
        body << "    const V " << signalName(static_cast<int>(g)) << " = V::template ternary<" << hex(n.function)
             << ">(" << signalName(n.in[0]) << ", " << signalName(n.in[1]) << ", " << signalName(n.in[2])
             << ");\n";
    }
    for (int m = 0; m < 4; ++m)
        if (!folded(circuit.outputs[m])) {
            body << "    o" << m << " ^= " << signalName(circuit.outputs[m]) << ";\n";
            ++instructions;
        }
    out << "// " << circuit.gateCount() << " gates, " << instructions << " instructions with the outputs\n"
        << "template <class V>\ninline void " << name
        << "(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3)\n{\n"
        << body.str() << "}\n\n";
    return out.str();
}

} // namespace velk::gen
