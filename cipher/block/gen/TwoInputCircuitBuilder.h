#pragma once

// Boolean circuits of two-input gates (AND, OR, XOR, AND-NOT = ~a & b, NOT) for one
// S-box output at a time, sharing the gates of the outputs built before.

#include <array>
#include <cstdint>
#include <vector>

namespace velk::gen {

enum class GateOp { Input, Not, And, Or, Xor, AndNot };

/// One signal: a primary input (`a` its index, `b` = -1) or a gate over one or two
/// earlier signals, with its value over the 64 input combinations.
struct TwoInputGate {
    std::uint64_t table;
    GateOp op;
    int a;
    int b;
};

/// The value of `op` over signal values x and y (AND-NOT is ~x & y).
std::uint64_t evaluateGate(GateOp op, std::uint64_t x, std::uint64_t y);

/// Each signal's level: 0 for the six inputs (listed first), else one more than its
/// deeper operand's; the gates must come after their operands.
std::vector<int> signalLevels(const std::vector<TwoInputGate>& gates);

/// Which signals `roots` read, themselves included, directly or through other gates.
std::vector<bool> signalsNeeded(const std::vector<TwoInputGate>& gates, const std::vector<int>& roots);

/// Builds the outputs of one circuit one after another; each new output may read
/// every signal built for the outputs before it.
class TwoInputCircuitBuilder {
public:
    /// Levels of splitting whose input the plan may fix.
    static constexpr int kPlannedLevels = 2;

    /// The input every output splits on first, and every half of it next (-1: the
    /// best the search finds there). Splitting all four outputs on the same inputs
    /// puts their halves in the same part of the input space, where they share far
    /// more gates than outputs split each their own way.
    using SplitPlan = std::array<int, kPlannedLevels>;

    /// `seed` 0 takes the first of equally good choices everywhere; any other seed
    /// breaks ties at random, so that restarts explore other circuits while each
    /// seed always gives the same one.
    TwoInputCircuitBuilder(std::uint32_t seed, SplitPlan plan);

    /// Starts from signals built before (the six inputs first, each gate after its
    /// operands), which the new outputs read for free.
    TwoInputCircuitBuilder(std::uint32_t seed, SplitPlan plan, std::vector<TwoInputGate> signals);

    /// Adds gates that compute `target` (exactly, on all 64 combinations) and returns
    /// the signal that carries it. Given the outputs still to come (`later`), each
    /// way of splitting `target` at the top is judged by the gates it and a quick
    /// build of those outputs need together, so that an output leaves behind what
    /// the later ones can use.
    int buildOutput(std::uint64_t target, const std::vector<std::uint64_t>& later = {});

    const std::vector<TwoInputGate>& gates() const { return m_gates; }

private:
    struct Split;

    /// One gate over existing signals, not (yet) in the circuit.
    struct PairGate {
        std::uint64_t table;
        GateOp op;
        int a;
        int b;
    };

    int build(std::uint64_t target, std::uint64_t care, int depth);
    int findOne(std::uint64_t target, std::uint64_t care) const;
    int findPair(std::uint64_t target, std::uint64_t care);
    int findTriple(std::uint64_t target, std::uint64_t care);
    void updatePairs();
    bool findPairCost(std::uint64_t target, std::uint64_t care) const;
    int estimateCost(const Split& split, std::uint64_t care);
    int applySplit(const Split& split, std::uint64_t target, std::uint64_t care, int depth);
    int lookUp(std::uint64_t target, std::uint64_t care, int depth);
    int combine(GateOp op, int a, int b);
    std::uint32_t nextRandom();

    std::vector<TwoInputGate> m_gates;
    SplitPlan m_plan;
    std::vector<std::uint64_t> m_later;
    bool m_lookingAhead = false;
    std::vector<PairGate> m_pairs;
    std::vector<TwoInputGate> m_pairSources;
    std::vector<std::size_t> m_pairEnds;
    int m_pairGates = 0;
    std::uint32_t m_seed;
    std::uint64_t m_state;
};

} // namespace velk::gen
