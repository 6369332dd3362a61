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
// gate over two of them, as two new gates (op(first(x, y), z)), as three
// (op(first(x, y), second(z, w)) or w ^ op(first(x, y), z)), and, in the slow
// rounds, as a selection P ^ (z & Q) or P ^ (~z & Q) with P and Q each an existing
// signal or a new gate. The gain is counted on the gate's maximum fanout-free cone
// (the gates that only it keeps alive), less what the new gates keep alive of that
// cone and the new gates themselves. Improving rewrites are taken until none is
// left. Since that stops in the first local minimum, chains of rounds then shake
// the circuit with a few rewrites that keep its size, improve it again and keep
// the best circuit seen (fewest gates, then least depth); a last pass takes the
// size-keeping rewrites that lower a gate. The rounds are seeded, so that a circuit
// is always rewritten the same way. Every rewrite is checked on all 64 inputs and
// undone if any output changed, and the whole result once more at the end.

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
