#pragma once

// A rewriting pass over finished two-input circuits: it takes any correct circuit
// and returns one that computes the same four outputs with fewer gates (or as many,
// never more), and on equal size a shallower one.
//
// Method. A gate's value matters only at the input combinations where flipping it
// changes some output: its observability care mask, found by flipping its whole
// table and re-evaluating what depends on it (the 64 combinations are independent
// bits, so one evaluation gives every place at once). Inside that mask the gate is
// re-expressed over signals that do not depend on it: as one of them, as one new
// gate over two of them, or as two new gates over three. The gain is counted on
// the gate's maximum fanout-free cone (the gates that only it keeps alive), less
// what the new gates keep alive of that cone and the new gates themselves.
// Improving rewrites are taken until none is left. The pass then shakes the circuit
// with a few rewrites that keep its size, improves again and keeps the best circuit
// seen; the rounds are seeded, so that a circuit is always rewritten the same way.
// Every rewrite is checked on all 64 inputs and undone if any output changed.

#include "TwoInputCircuitBuilder.h"

#include <array>
#include <vector>

namespace velk::gen {

/// Rewrites `gates` (the six inputs first, then gates over earlier signals) and
/// `outputs` (the signals of the four output bits) into a circuit of the same
/// four output functions with no more gates. Gates no output needs are dropped;
/// the result again lists the inputs first and every gate after its operands.
void rewriteCircuit(std::vector<TwoInputGate>& gates, std::array<int, 4>& outputs);

} // namespace velk::gen
