#pragma once

#include "platform/files/FileLayer.h"

#include <string>
#include <vector>

namespace velk {

/// Whether overwriting a file in place reaches the blocks that hold its old
/// contents. Often it does not: copy-on-write and log-structured file systems
/// (btrfs, ZFS, bcachefs, NILFS, F2FS) write every overwrite to new blocks;
/// extents shared with a reflinked copy or a snapshot stay as they are for the
/// other owner; data written through ext4's journal (data=journal, or a file
/// marked so) has copies in the journal; data kept inline in metadata or
/// compressed has no blocks of its own. A wipe asks the file system through the
/// file layer: the extents (FIEMAP) before the first pass and again once that
/// pass is on the device, the mount options and the inode flags; where the file
/// system maps no extents its type decides.
class OverwriteReach {
public:
    /// Looks at the open file before the first pass.
    void lookBeforeFirstPass(int fd);
    /// Looks again once the first pass has reached the device: every extent
    /// that held old contents must still lie where it lay, unshared.
    void lookAfterFirstPass(int fd);
    /// Foresees, without writing, what the passes over the open file would
    /// find: not reached on a copy-on-write file system (unless the file is
    /// marked no-copy-on-write), for shared, inline or unplaced extents and for
    /// journalled data. An empty file has nothing to reach.
    void lookWithoutWriting(int fd);
    /// False when the file system keeps old contents where overwriting cannot
    /// reach them.
    bool reachesOldContents() const { return m_reaches; }

private:
    bool m_reaches = true;
    bool m_mapped = false; ///< the extents before the first pass were read
    std::vector<FileExtent> m_before;
};

} // namespace velk
