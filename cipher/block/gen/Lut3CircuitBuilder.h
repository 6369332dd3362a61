#pragma once

// Boolean circuits of three-input gates (any function of three signals, as one
// AVX-512 ternary-logic instruction computes it) for one S-box output at a time,
// sharing the gates of outputs built before.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::gen {

/// One signal: a primary input (arity 0, `in[0]` its index) or a gate over up to
/// three earlier signals. `function` is the gate's truth table in the ternary-logic
/// convention: bit (a << 2 | b << 1 | c) is the output for inputs in[0..2] = a, b, c
/// (a gate of fewer inputs repeats its last one).
struct Lut3Node {
    std::uint64_t table = 0; ///< value over the 64 input combinations
    int arity = 0;
    std::array<int, 3> in{-1, -1, -1};
    std::uint8_t function = 0;
};

/// A circuit for the four outputs of one S-box: the nodes, the first six the
/// inputs, and which node gives each output.
struct Lut3Circuit {
    std::vector<Lut3Node> nodes;
    std::array<int, 4> outputs{};

    int gateCount() const { return static_cast<int>(nodes.size()) - 6; }
};

/// Builds a circuit for the four 6-input truth tables `targets` (input 0 the most
/// significant bit of the combination), trying every order of the outputs and
/// keeping the smallest, or building the outputs in `onlyOrder` alone when given;
/// the order kept goes to `chosenOrder` when given.
Lut3Circuit buildLut3Circuit(const std::array<std::uint64_t, 4>& targets, const std::array<int, 4>* onlyOrder = nullptr,
                             std::array<int, 4>* chosenOrder = nullptr);

/// True when evaluating `circuit` from its inputs gives `targets`.
bool checkLut3Circuit(const Lut3Circuit& circuit, const std::array<std::uint64_t, 4>& targets);

/// C++ source of a template function `name`(a0..a5, o0..o3) that XORs the four
/// outputs into o0..o3 with V::ternary<function>(a, b, c); an output whose last gate
/// has at most two inputs takes the XOR into that gate.
std::string emitLut3Circuit(const std::string& name, const Lut3Circuit& circuit);

} // namespace velk::gen
