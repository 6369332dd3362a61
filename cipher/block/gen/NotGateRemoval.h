#pragma once

// Takes the NOT gates out of a finished two-input circuit. A signal may be
// carried complemented: every two-input gate takes its operands in either sense at
// no cost (~x & y is AND-NOT, ~x & ~y is ~(x | y), ~x ^ y is ~(x ^ y)), and a NOT
// then only changes the sense its signal is carried in. What is left is the sense
// of the six inputs, which the rounds get for free by complementing those inputs'
// key words, and of the four outputs, each carried complemented costing one NOT
// again. Of the 64 ways to take the inputs, the one with the fewest such NOTs wins.

#include "TwoInputCircuitBuilder.h"

#include <array>
#include <vector>

namespace velk::gen {

/// A circuit whose inputs are the six input bits, those in `complementedInputs`
/// (bit j for input j) complemented, and whose outputs are the original ones.
struct NotFreeCircuit {
    std::vector<TwoInputGate> gates; ///< the six inputs first, each gate after its operands
    std::array<int, 4> outputs{};
    unsigned complementedInputs = 0;
};

/// The circuit of `gates` and `outputs` (the six inputs first) with its NOT gates
/// taken out as above; never more gates. Throws std::logic_error should the result
/// not compute the same outputs.
NotFreeCircuit removeNotGates(const std::vector<TwoInputGate>& gates, const std::array<int, 4>& outputs);

} // namespace velk::gen
