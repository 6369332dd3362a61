/*
 * Computes DES on arrays that hold one bit per element, with the caller's S-box table handed down
 * to every round. The function des serves both directions: it unpacks a block, permutes it, takes
 * it through sixteen rounds of f and packs the result. Triple DES chains three such calls through
 * local buffers, and runBlocks repeats either cipher over a run. Nothing is kept between calls, so
 * a result depends on the arguments alone. Bits count from the high bit of the first byte, the
 * order the 1-based table entries refer to.
 */
#include "BitDesOracle.h"

#include <cstring>

namespace velk::oracle {

namespace {

// FIPS 46 tables, typed in again here rather than shared with the fast code so that
// a slip in one shows up as a disagreement.
const int kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                      35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                      46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The shifts add up to 28, so after round 16 both key halves are back where they started.
const int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
const int kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                      26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                      51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const int kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                     62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                     57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                     61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const int kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const int kIpInverse[64] = {40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31,
                            38, 6,  46, 14, 54, 22, 62, 30, 37, 5,  45, 13, 53, 21, 61, 29,
                            36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11, 51, 19, 59, 27,
                            34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

using Bit = std::uint8_t;

// Below eight, n takes the low n bits of the first byte, highest first, so an S-box value of 14
// with n = 4 unpacks as 1, 1, 1, 0. From eight up, each byte gives its bits from the top down.
void bytesToBits(const std::uint8_t* bytes, int n, Bit* bits)
{
    if (n < 8) {
        for (int i = 0; i < n; ++i)
            bits[i] = (bytes[0] >> (n - 1 - i)) & 1;
        return;
    }
    for (int i = 0; i < n; ++i)
        bits[i] = (bytes[i / 8] >> (7 - i % 8)) & 1;
}

void bitsToBytes(const Bit* bits, std::uint8_t* bytes)
{
    for (int k = 0; k < 8; ++k) {
        bytes[k] = 0;
        for (int b = 0; b < 8; ++b)
            bytes[k] = static_cast<std::uint8_t>(bytes[k] | (bits[8 * k + b] << (7 - b)));
    }
}

// n is the length of the table and of the output, not of the input: kE makes 48 bits out of 32.
// out must not overlap in, or later entries would read bits already replaced.
void permuteBits(const Bit* in, const int* table, int n, Bit* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = in[table[i] - 1];
}

void splitBits(const Bit* in, int n, Bit* first, Bit* second)
{
    std::memcpy(first, in, n / 2);
    std::memcpy(second, in + n / 2, n / 2);
}

void joinBits(const Bit* first, const Bit* second, int n, Bit* out)
{
    std::memcpy(out, first, n / 2);
    std::memcpy(out + n / 2, second, n / 2);
}

void rotateLeft28(const Bit* in, int places, Bit* out)
{
    Bit t[28];
    std::memcpy(t, in, 28);
    for (int p = 0; p < places; ++p) {
        Bit first = t[0];
        std::memmove(t, t + 1, 27);
        t[27] = first;
    }
    std::memcpy(out, t, 28);
}

void xorBits(const Bit* a, const Bit* b, int n, Bit* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] ^ b[i];
}

// The outer two bits give the row and the inner four the column: 1 0 1 1 0 1 gives row 2 + 1 = 3
// and column 4 + 2 = 6.
void sBoxIndex(const Bit* group, int& row, int& column)
{
    row = 2 * group[0] + group[5];
    column = 8 * group[1] + 4 * group[2] + 2 * group[3] + group[4];
}

// K[1..16] from the 8 key bytes.
void keySchedule(const std::uint8_t* key, Bit roundKeys[17][48])
{
    std::uint8_t copy[8];
    std::memcpy(copy, key, 8);
    Bit keyBits[64], cd[56], c[17][28], d[17][28], joined[56];
    bytesToBits(copy, 64, keyBits);
    // kPc1 names none of the bits 8, 16, up to 64, so the low bit of each key byte never reaches a
    // round key.
    permuteBits(keyBits, kPc1, 56, cd);
    splitBits(cd, 56, c[0], d[0]);
    for (int i = 1; i <= 16; ++i) {
        rotateLeft28(c[i - 1], kShifts[i - 1], c[i]);
        rotateLeft28(d[i - 1], kShifts[i - 1], d[i]);
        joinBits(c[i], d[i], 56, joined);
        permuteBits(joined, kPc2, 48, roundKeys[i]);
    }
}

void f(const Bit* r, const Bit* k, const SBoxTable& sboxes, Bit* out, int* specialLookups)
{
    Bit expanded[48], x[48], groups[8][6], fours[32];
    permuteBits(r, kE, 48, expanded);
    xorBits(expanded, k, 48, x);
    for (int j = 0; j < 8; ++j)
        std::memcpy(groups[j], x + 6 * j, 6); // GroupSixes
    for (int j = 0; j < 8; ++j) {
        int row, column;
        sBoxIndex(groups[j], row, column);
        // Counts in S1 alone (j == 0) and adds without resetting, so one counter runs across all
        // sixteen rounds. A null pointer turns the count off.
        if (j == 0 && row == 0 && (column == 0 || column == 5) && specialLookups)
            ++*specialLookups;
        // The table is flat, with 64 entries to a box: j = 2, row 3, column 6 is entry 128 + 48 +
        // 6 = 182.
        std::uint8_t value = sboxes[64 * j + 16 * row + column];
        bytesToBits(&value, 4, fours + 4 * j); // JoinFours
    }
    permuteBits(fours, kP, 32, out);
}

void des(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output,
         const SBoxTable& sboxes, bool decrypt, int* specialLookups)
{
    Bit k[17][48];
    keySchedule(key, k);
    std::uint8_t copy[8];
    std::memcpy(copy, input, 8);
    Bit block[64], permuted[64], l[17][32], r[17][32], fOut[32], pre[64], result[64];
    bytesToBits(copy, 64, block);
    permuteBits(block, kIp, 64, permuted);
    if (!decrypt) {
        splitBits(permuted, 64, l[0], r[0]);
        for (int i = 1; i <= 16; ++i) {
            f(r[i - 1], k[i], sboxes, fOut, specialLookups);
            xorBits(l[i - 1], fOut, 32, r[i]);
            std::memcpy(l[i], r[i - 1], 32);
        }
        // The halves go out swapped, r[16] first, which is why decryption takes r[16] from the
        // first half.
        joinBits(r[16], l[16], 64, pre);
    } else {
        splitBits(permuted, 64, r[16], l[16]);
        // Undoes the rounds from the last to the first. l[i] is the old r[i - 1], so f sees the
        // same input as it did in round i of encryption, and a second xor with its output cancels
        // the first; f itself needs no inverse.
        for (int i = 16; i >= 1; --i) {
            std::memcpy(r[i - 1], l[i], 32);
            f(l[i], k[i], sboxes, fOut, specialLookups);
            xorBits(r[i], fOut, 32, l[i - 1]);
        }
        joinBits(l[0], r[0], 64, pre);
    }
    permuteBits(pre, kIpInverse, 64, result);
    // Output is first written here, after input and key have been read, so it may share the
    // input's buffer.
    bitsToBytes(result, output);
}

} // namespace

void desEncrypt(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output,
                const SBoxTable& sboxes, int* row0Col0Or5Lookups)
{
    if (row0Col0Or5Lookups)
        *row0Col0Or5Lookups = 0;
    des(input, key, output, sboxes, false, row0Col0Or5Lookups);
}

void desDecrypt(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output,
                const SBoxTable& sboxes)
{
    des(input, key, output, sboxes, true, nullptr);
}

void tripleDesEncrypt(const std::uint8_t* input, const std::uint8_t* keyBytes, std::uint8_t* output,
                      const SBoxTable& sboxes)
{
    std::uint8_t a[8], b[8];
    desEncrypt(input, keyBytes, a, sboxes);
    desDecrypt(a, keyBytes + 8, b, sboxes);
    desEncrypt(b, keyBytes + 16, output, sboxes);
}

void tripleDesDecrypt(const std::uint8_t* input, const std::uint8_t* keyBytes, std::uint8_t* output,
                      const SBoxTable& sboxes)
{
    std::uint8_t a[8], b[8];
    desDecrypt(input, keyBytes + 16, a, sboxes);
    desEncrypt(a, keyBytes + 8, b, sboxes);
    desDecrypt(b, keyBytes, output, sboxes);
}

std::vector<std::uint8_t> runBlocks(const std::vector<std::uint8_t>& in,
                                    const std::vector<std::uint8_t>& key, bool triple,
                                    bool decrypt, const SBoxTable& sboxes)
{
    std::vector<std::uint8_t> out(in.size());
    // Each block is ciphered on its own, with no chaining. A tail shorter than a block is left as
    // zeros: 20 bytes give blocks at 0 and 8, and the last four output bytes stay zero. The key
    // must hold 24 bytes for Triple DES and at least 8 for DES.
    for (std::size_t i = 0; i + 8 <= in.size(); i += 8) {
        if (triple)
            (decrypt ? tripleDesDecrypt : tripleDesEncrypt)(&in[i], key.data(), &out[i], sboxes);
        else if (decrypt)
            desDecrypt(&in[i], key.data(), &out[i], sboxes);
        else
            desEncrypt(&in[i], key.data(), &out[i], sboxes);
    }
    return out;
}

} // namespace velk::oracle
