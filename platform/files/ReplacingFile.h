#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace velk {

/// A file that replaces whatever lies at its final path only once it is complete.
/// It is written as an unnamed file (O_TMPFILE) in the final path's folder, so a
/// killed process leaves nothing under any name, and at commit it is flushed and
/// linked in; over an existing file it is linked under a temporary name
/// (temporaryNameFor) and renamed over the final path in one step. Where the file
/// system refuses unnamed files, that temporary name (created exclusively, never
/// through a symbolic link) stands in for it from the start. Under a temporary
/// name the file is owner-only (0600) and held open; it takes its final mode once
/// in place. Every temporary name is entered in the user's journal of temporaries
/// before it is made (journalTemporary), so a kill that leaves one behind leaves
/// it to the next start of any VELK program to wipe. Until commit() succeeds the
/// old file stays as it was; a failed write, a discard or the destructor drops
/// what was written. Uses the installed FileLayer for every call, no Qt.
class ReplacingFile {
public:
    /// How the finished file is placed and what permissions it gets.
    struct Options {
        /// Permission bits of a file that replaces nothing.
        mode_t mode = 0600;
        /// A regular file already at the path keeps its own permission bits.
        bool keepExistingMode = true;
        /// A symbolic link at the path: write beside its target and replace the
        /// target, as reading through the link would find it; a link that is not
        /// the user's own is never followed (see mayFollowLink) and fails
        /// create() with EACCES. Otherwise the link itself is replaced and nothing
        /// is written through it.
        bool followLink = true;
    };

    ReplacingFile(std::string finalPath, Options options);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    /// Checks that the file can take its place and creates it; false (errno set)
    /// when it cannot. A folder at the final path gives EISDIR, a name longer
    /// than its folder allows ENAMETOOLONG, a link chain that never ends ELOOP,
    /// another user's link EACCES, all before anything is written; a temporary
    /// name that cannot be journalled fails with the journal's error.
    bool create();
    /// Appends all bytes; false (errno set) when any could not be written.
    bool write(const void* data, std::size_t size);
    /// Flushes what was written so far to the device and waits for it; false
    /// (errno set) when that failed, after which the file must not be committed.
    /// May run on a thread of its own while other threads write, so that the
    /// device works while the bytes are made and commit() finds little left.
    bool flushWritten();
    /// Writes bytes at an offset: a header filled in last, or pieces written in
    /// place by several threads at once. Does not move where write() appends.
    bool writeAt(std::uint64_t offset, const void* data, std::size_t size);
    /// Flushes, closes and moves into place; false (errno set; nothing left
    /// behind, old file untouched) when any step fails.
    bool commit();
    /// Drops what was written; the old file stays.
    void discard();

    /// Where the file goes: the final path, or a link's target.
    const std::string& targetPath() const { return m_targetPath; }
    /// The hidden name used where unnamed files are refused; empty otherwise.
    const std::string& temporaryPath() const { return m_tempPath; }
    /// Bytes that write() has appended to the file since create(), those of a
    /// write that failed part-way included: where the next write() lands.
    /// writeAt() does not count.
    std::uint64_t appendedBytes() const { return m_appended; }
    /// errno of the last call that returned false, 0 before any did.
    int error() const { return m_error.load(); }

private:
    bool createFile();
    bool resolveTarget();
    bool createNamed(const std::string& folder, const std::string& name);
    bool linkIntoPlace();
    mode_t finalMode() const;

    std::string m_finalPath;
    std::string m_targetPath;
    std::string m_tempPath;
    Options m_options;
    int m_fd = -1;
    bool m_unnamed = false;
    std::atomic<int> m_error{0};
    std::uint64_t m_appended = 0;
};

} // namespace velk
