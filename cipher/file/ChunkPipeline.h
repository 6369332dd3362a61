#pragma once

#include "FileProgress.h"

#include <cstdint>

namespace velk {

class ChunkWork;
class ChunkWorkers;
class InputFile;
class ReplacingFile;

/// Carries the rest of an input through a ChunkWork into an output, chunk by
/// chunk (kWorkChunkBytes), ciphering in slices (kWorkSliceBytes) and reporting
/// after each slice the input bytes done so far, in order, to `progress`.
///
/// With no cipher threads everything runs on the calling thread. With n threads,
/// n workers each read, cipher and write whole chunks at their own offsets, and a
/// flusher flushes the written bytes as they accumulate; memory stays the same
/// whatever the file size. The calling thread alone reports progress and runs
/// pending events, about every 20 ms. An abort stops every thread within one
/// slice. Buffers that held file bytes are wiped before they are released.
class ChunkPipeline {
public:
    ChunkPipeline(InputFile& input, ReplacingFile& output, ChunkWork& work,
                  FileProgress& progress);

    /// Runs to the end of the input. `offset` is where the input stands (the bytes
    /// before it count as done); `threads` the number of cipher threads.
    /// The output is flushed before Completed is returned, off the calling thread.
    /// Completed, Aborted when the progress reports an abort, Failed when a read,
    /// write or flush failed, or when the input is not as it was when opened
    /// (recorded as Changed): grown, cut or rewritten in place while it was read.
    FileProgress::Outcome run(std::uint64_t offset, unsigned threads);

private:
    FileProgress::Outcome runOnCallingThread(std::uint64_t offset);
    FileProgress::Outcome runThreaded(std::uint64_t offset, unsigned threads);
    FileProgress::Outcome reportUntilDone(ChunkWorkers& workers, std::uint64_t offset);

    InputFile& m_input;
    ReplacingFile& m_output;
    ChunkWork& m_work;
    FileProgress& m_progress;
};

} // namespace velk
