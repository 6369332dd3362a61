#pragma once

namespace velk {

/// View copies are named by this prefix and the decrypted file's name, in
/// privateTempFolder().
inline constexpr char kViewCopyPrefix[] = "$$";

/// Held by a process while it makes, shows and wipes a view copy (a shared lock
/// on a file in the private temporary folder), so that no other instance takes
/// that copy for a leftover. Waits only while another instance removes leftovers.
class ViewingLock {
public:
    ViewingLock();
    ~ViewingLock();
    ViewingLock(const ViewingLock&) = delete;
    ViewingLock& operator=(const ViewingLock&) = delete;

private:
    int m_fd = -1;
};

/// Wipes the view copies a crashed or killed instance left in the private
/// temporary folder, unless some instance is viewing right now (then its copy is
/// not a leftover, and the next start tries again). Copies that a program still
/// holds open, and anything that is not a regular file of ours, stay untouched.
void wipeLeftoverViewCopies();

} // namespace velk
