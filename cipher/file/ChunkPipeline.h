#pragma once

#include "FileProgress.h"

#include <cstdint>

namespace velk {

class ChunkWork;
class InputFile;
class ReplacingFile;

/// Carries the rest of an input through a ChunkWork into an output, chunk by
/// chunk (kWorkChunkBytes), ciphering in slices (kWorkSliceBytes) and reporting
/// after each slice the input bytes done so far, in order, to `progress`.
///
/// With no cipher threads everything runs on the calling thread. With n threads a
/// reader reads ahead, n threads cipher the slices of the chunks read and a writer
/// writes behind, in file order, through a fixed ring of buffers, so that memory
/// stays the same whatever the file size; the calling thread alone reports progress
/// and runs pending events, about every 20 ms. An abort stops every thread within
/// one slice. The output is only ever written by one thread at a time; buffers that
/// held file bytes are wiped before they are released.
class ChunkPipeline {
public:
    ChunkPipeline(InputFile& input, ReplacingFile& output, ChunkWork& work,
                  FileProgress& progress);

    /// Runs to the end of the input. `offset` is where the input stands (the bytes
    /// before it count as done); `threads` the number of cipher threads.
    /// Completed, Aborted when the progress reports an abort, Failed when a read or
    /// write failed.
    FileProgress::Outcome run(std::uint64_t offset, unsigned threads);

private:
    FileProgress::Outcome runOnCallingThread(std::uint64_t offset);
    FileProgress::Outcome runThreaded(std::uint64_t offset, unsigned threads);

    InputFile& m_input;
    ReplacingFile& m_output;
    ChunkWork& m_work;
    FileProgress& m_progress;
};

} // namespace velk
