#pragma once

#include <string>
#include <sys/stat.h>

namespace velk {

/// Whether a symbolic link may be written through: only when the user (the real
/// user id) owns it. This is the rule of the kernel's fs.protected_symlinks made
/// stricter and applied whatever that setting is, so that nobody else's link,
/// in a shared folder or anywhere, can send a file of ours onto another file.
bool mayFollowLink(const struct stat& link);

/// Where a file written at a path really lands once its symbolic links are
/// followed.
struct LinkChainEnd {
    /// The end of the chain of links (the path itself when it is no link); the
    /// link refused, when foreignLink is set.
    std::string path;
    /// A link on the way belongs to someone else and was not followed.
    bool foreignLink = false;
    /// 0, or why the chain could not be followed: ELOOP (it never ends),
    /// ENAMETOOLONG, or the errno of readlink.
    int error = 0;

    bool resolved() const { return !foreignLink && error == 0; }
};

/// Follows the links at `path` (each relative target taken from its link's
/// folder), asking the installed FileLayer about each name, and stops at the
/// first name that is not a link, does not exist, or is a link mayFollowLink
/// refuses.
LinkChainEnd followOwnLinks(const std::string& path);

} // namespace velk
