/*
 * Decides at run time which formulation of the cipher rounds the process uses. A path forced
 * through setCipherPath is kept in one process-wide atomic and wins over everything else. While
 * that holds Auto, activeCipherPath falls back to a choice made once from the environment variable
 * and the CPU's features. Both ways of naming a path go through cipherPathSupported, so a path the
 * processor lacks is not selected.
 */
#include "cipher/block/CipherPath.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace velk {

namespace {

// Relaxed ordering is enough for this value because no other data is published along with it.
std::atomic<CipherPath> g_path{CipherPath::Auto};

// What the CPU offers is asked once; the answers cannot change while it runs.
#if defined(__x86_64__) || defined(__i386__)
bool cpuHasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
bool cpuHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
bool cpuHasSse2()
{
    static const bool has = __builtin_cpu_supports("sse2");
    return has;
}
#else
bool cpuHasAvx512() { return false; }
bool cpuHasAvx2() { return false; }
bool cpuHasSse2() { return false; }
#endif

CipherPath widestSupportedPath()
{
    // Tested from widest to narrowest: a CPU with AVX-512F also reports AVX2 and SSE2, so the
    // reverse order would stop at SSE2.
    if (cpuHasAvx512())
        return CipherPath::Avx512;
    if (cpuHasAvx2())
        return CipherPath::Avx2;
    if (cpuHasSse2())
        return CipherPath::Sse2;
    return CipherPath::Portable;
}

const char* nameOf(CipherPath path)
{
    switch (path) {
    case CipherPath::Table: return "table";
    case CipherPath::Portable: return "portable";
    case CipherPath::Sse2: return "sse2";
    case CipherPath::Avx2: return "avx2";
    case CipherPath::Avx512: return "avx512";
    case CipherPath::Auto: break;
    }
    return "auto";
}

} // namespace

std::optional<CipherPath> cipherPathNamed(std::string_view name)
{
    // Auto is left out of the list, so the text "auto" yields no path and is reported as unknown
    // by automaticCipherPath. The match is exact, including case.
    for (CipherPath path : {CipherPath::Table, CipherPath::Portable, CipherPath::Sse2,
                            CipherPath::Avx2, CipherPath::Avx512})
        if (name == nameOf(path))
            return path;
    return std::nullopt;
}

CipherPath automaticCipherPath(const char* requested)
{
    const CipherPath widest = widestSupportedPath();
    if (!requested || !*requested)
        return widest;
    const std::optional<CipherPath> path = cipherPathNamed(requested);
    // On a CPU whose widest path is AVX2, "avx2" or "table" is returned as asked, while "avx512"
    // falls through to the message and gives Avx2.
    if (path && cipherPathSupported(*path))
        return *path;
    // A forced path this CPU cannot run would end in an illegal instruction.
    std::fprintf(stderr, "velk: %s=%s: %s; using %s\n", kCipherPathVariable, requested,
                 path ? "this processor cannot run that path" : "not a path (table, portable, sse2, avx2, avx512)",
                 nameOf(widest));
    return widest;
}

bool cipherPathSupported(CipherPath path)
{
    switch (path) {
    case CipherPath::Avx512:
        return cpuHasAvx512();
    case CipherPath::Avx2:
        return cpuHasAvx2();
    case CipherPath::Sse2:
        return cpuHasSse2();
    // Auto counts as supported since it resolves to a path the CPU can run; passing it to
    // setCipherPath lifts an earlier forced choice.
    case CipherPath::Auto:
    case CipherPath::Table:
    case CipherPath::Portable:
        return true;
    }
    return false;
}

bool setCipherPath(CipherPath path)
{
    if (!cipherPathSupported(path))
        return false;
    g_path.store(path, std::memory_order_relaxed);
    return true;
}

CipherPath activeCipherPath()
{
    CipherPath path = g_path.load(std::memory_order_relaxed);
    if (path != CipherPath::Auto)
        return path;
    // Evaluated on the first call that finds Auto, then kept: later changes to the environment
    // have no effect, and this call prints its complaint at most once.
    static const CipherPath automatic = automaticCipherPath(std::getenv(kCipherPathVariable));
    return automatic;
}

} // namespace velk
