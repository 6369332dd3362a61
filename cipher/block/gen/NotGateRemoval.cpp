/*
 * Rebuilds a two-input circuit once for each of the 64 choices of complemented inputs and returns
 * the smallest rebuild, the shallowest among equals. One rebuild walks the gates in index order,
 * translating each old signal into a new signal plus a flag for its sense, so the six inputs must
 * come first and each gate after its operands. NOT gates reappear only at outputs that end up
 * complemented. Each output is then compared with its value recomputed from the old gates, and a
 * mismatch throws.
 */
#include "NotGateRemoval.h"

#include "TruthTables.h"

#include <algorithm>
#include <stdexcept>

namespace velk::gen {

namespace {

constexpr std::uint64_t kAll = ~std::uint64_t{0};

// The circuit with the inputs in `mask` taken complemented.
NotFreeCircuit carryComplemented(const std::vector<TwoInputGate>& gates, const std::array<int, 4>& outputs,
                                 unsigned mask)
{
    NotFreeCircuit result;
    result.complementedInputs = mask;
    const int n = static_cast<int>(gates.size());
    // For each translated signal g, its old value is the table of result.gates[physical[g]],
    // inverted when complemented[g] is set. Gates skipped as unneeded keep -1.
    std::vector<int> physical(n, -1); // the signal that carries each one
    std::vector<bool> complemented(n, false); // ... in which sense
    auto add = [&](GateOp op, int a, int b) {
        const std::uint64_t x = result.gates[a].table;
        const std::uint64_t y = b >= 0 ? result.gates[b].table : 0;
        result.gates.push_back({evaluateGate(op, x, y), op, a, b});
        return static_cast<int>(result.gates.size()) - 1;
    };
    for (int j = 0; j < 6; ++j) {
        const bool flip = (mask >> j) & 1;
        // The table holds the input as the new circuit receives it, so the tables derived from it,
        // and the final comparison, account for the mask.
        result.gates.push_back({inputTable(j) ^ (flip ? kAll : 0), GateOp::Input, j, -1});
        physical[j] = j;
        complemented[j] = flip;
    }
    const std::vector<bool> needed = signalsNeeded(gates, {outputs.begin(), outputs.end()});
    for (int g = 6; g < n; ++g) {
        if (!needed[g])
            continue;
        const TwoInputGate& gate = gates[g];
        const int a = physical[gate.a];
        const int b = gate.b >= 0 ? physical[gate.b] : -1;
        const bool ca = complemented[gate.a];
        const bool cb = gate.b >= 0 && complemented[gate.b];
        switch (gate.op) {
        case GateOp::Input:
            break;
        case GateOp::Not:
            physical[g] = a;
            complemented[g] = !ca;
            break;
        case GateOp::Xor:
            physical[g] = add(GateOp::Xor, a, b);
            // Two complemented operands cancel: ~x ^ ~y is x ^ y.
            complemented[g] = ca != cb;
            break;
        case GateOp::And:
        case GateOp::AndNot:
        case GateOp::Or: {
            // The gate as (x ^ na) & (y ^ nb), complemented when out: AND is
            // x & y, AND-NOT ~x & y, OR ~(~x & ~y).
            const bool na = (gate.op != GateOp::And) != ca;
            // For example, OR with only its first operand complemented gives na = false, nb =
            // true, out = true: ~a | b is built as b AND-NOT a and carried complemented, since ~(a
            // & ~b) is the same value.
            const bool nb = (gate.op == GateOp::Or) != cb;
            const bool out = gate.op == GateOp::Or;
            if (!na && !nb) {
                physical[g] = add(GateOp::And, a, b);
                complemented[g] = out;
            } else if (na && !nb) {
                physical[g] = add(GateOp::AndNot, a, b);
                complemented[g] = out;
            } else if (!na && nb) {
                // AndNot inverts its first operand, hence the swap.
                physical[g] = add(GateOp::AndNot, b, a);
                complemented[g] = out;
            } else {
                physical[g] = add(GateOp::Or, a, b);
                // The Or gate yields the inverse of ~x & ~y, so the sense flips once more; a plain
                // OR of uncomplemented operands thus stays uncomplemented.
                complemented[g] = !out;
            }
            break;
        }
        }
    }
    // The outputs' values, from the original gates alone.
    std::vector<std::uint64_t> value(n);
    for (int g = 0; g < n; ++g)
        value[g] = gates[g].op == GateOp::Input
                       ? inputTable(gates[g].a)
                       : evaluateGate(gates[g].op, value[gates[g].a], gates[g].b >= 0 ? value[gates[g].b] : 0);
    for (int m = 0; m < 4; ++m) {
        const int o = outputs[m];
        int carried = physical[o];
        if (complemented[o]) {
            // One NOT per output signal, shared by outputs that are the same signal.
            for (int earlier = 0; earlier < m; ++earlier)
                if (outputs[earlier] == o)
                    carried = result.outputs[earlier];
            // A NOT made for an earlier output has an index of its own, so equality means none
            // exists yet for this signal.
            if (carried == physical[o])
                carried = add(GateOp::Not, physical[o], -1);
        }
        result.outputs[m] = carried;
        if (result.gates[carried].table != value[o])
            throw std::logic_error("removing NOT gates changed an output");
    }
    return result;
}

} // namespace

NotFreeCircuit removeNotGates(const std::vector<TwoInputGate>& gates, const std::array<int, 4>& outputs)
{
    NotFreeCircuit best;
    std::size_t bestSize = 0;
    int bestDepth = 0;
    for (unsigned mask = 0; mask < 64; ++mask) {
        NotFreeCircuit c = carryComplemented(gates, outputs, mask);
        const std::vector<int> levels = signalLevels(c.gates);
        int depth = 0;
        for (int o : c.outputs)
            depth = std::max(depth, levels[o]);
        // Mask 0 is accepted unconditionally to set the first bounds; on a full tie the lower mask
        // stays.
        if (mask == 0 || c.gates.size() < bestSize || (c.gates.size() == bestSize && depth < bestDepth)) {
            bestSize = c.gates.size();
            bestDepth = depth;
            best = std::move(c);
        }
    }
    return best;
}

} // namespace velk::gen
