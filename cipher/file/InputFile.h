#pragma once

#include "FileFailure.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <time.h>

namespace velk {

/// A regular file opened for reading through the file layer; closed on
/// destruction. Folders, devices and pipes are refused as files that cannot be
/// opened. A failure is recorded in the running call's FileFailure, given at
/// construction.
class InputFile {
public:
    explicit InputFile(FileFailure& failure) : m_failure(failure) {}
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// Opens the file and takes its size; false when it is not a readable
    /// regular file.
    bool open(const std::string& path);
    /// Size when opened.
    std::uint64_t size() const { return m_size; }
    /// Whether the file still has the size, modification time and change time it
    /// had when opened: a rewrite in place that keeps the size changes the times.
    bool unchanged() const;
    /// Device and inode, to tell whether another path names the same file.
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    /// Permission bits when opened.
    mode_t mode() const { return m_mode; }
    /// Reads until `size` bytes or the end of the file; the count read, or -1 on a
    /// read error. Fewer than `size` bytes means the end was reached.
    ssize_t readFull(void* data, std::size_t size);
    /// Reads until `size` bytes or the end of the file from `offset`, without
    /// moving where readFull() reads; the count read, or -1 with errno set.
    /// Records nothing, so that several threads may read at once.
    ssize_t readAt(void* data, std::size_t size, std::uint64_t offset) const;

    /// The running call's failure record, for the steps that read this file.
    FileFailure& failure() const { return m_failure; }

private:
    FileFailure& m_failure;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    mode_t m_mode = 0;
    struct timespec m_modified {};
    struct timespec m_changed {};
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace velk
