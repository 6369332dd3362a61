#pragma once

#include <string>

namespace velk {

/// Each view copy lies alone in a folder of privateTempFolder() named by this
/// prefix and random characters; the copy keeps the decrypted file's own name.
inline constexpr char kViewFolderPrefix[] = "view-";

/// What an earlier VELK named its view copies, straight in privateTempFolder().
inline constexpr char kViewCopyPrefix[] = "$$";

/// The folder of one View: a new private subfolder (mode 0700) of
/// privateTempFolder() that nothing else writes into, locked (flock on the
/// folder) for as long as this object lives, so that no start of a VELK program
/// takes its copy for a leftover. The lock belongs to this process alone: a
/// viewer started meanwhile does not inherit it. Gone at destruction when it is
/// empty again; a folder whose copy could not be wiped stays, unlocked, for the
/// next start to wipe.
class ViewCopyFolder {
public:
    ViewCopyFolder();
    ~ViewCopyFolder();
    ViewCopyFolder(const ViewCopyFolder&) = delete;
    ViewCopyFolder& operator=(const ViewCopyFolder&) = delete;

    /// The folder with a trailing '/'; empty when none could be made.
    const std::string& path() const { return m_path; }
    /// Why no folder could be made (an errno value); 0 when it was.
    int error() const { return m_error; }

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
};

/// Wipes the view copies that no living VELK process is viewing: every folder
/// of kViewFolderPrefix whose lock can be taken, with all it holds, then the
/// folder itself; and the copies an earlier VELK left under kViewCopyPrefix.
/// A copy that a program still holds open, and anything that is not a regular
/// file of ours, stays untouched (the next start tries again). Run at every
/// start of every VELK program.
void wipeStaleViewCopies();

} // namespace velk
