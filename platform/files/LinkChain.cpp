/*
 * Walks a chain of symbolic links one name at a time, so that each link's owner is checked before
 * its target is taken. The name reached so far is carried in the result, which is returned as soon
 * as the walk stops.
 */
#include "LinkChain.h"

#include "FileLayer.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace velk {
namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinkHops = 40;

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool mayFollowLink(const struct stat& link)
{
    return link.st_uid == ::getuid();
}

LinkChainEnd followOwnLinks(const std::string& path)
{
    LinkChainEnd end{path};
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (fileLayer().lstat(end.path, &st) != 0 || !S_ISLNK(st.st_mode))
            return end;
        if (!mayFollowLink(st)) {
            end.foreignLink = true;
            return end;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(end.path.c_str(), link, sizeof link);
        // readlink cuts a long target silently, so a full buffer is treated as too long.
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof link) {
            end.error = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            return end;
        }
        const std::string target(link, static_cast<std::size_t>(n));
        // The link "/a/b/l" with target "../c" gives "/a/b/../c"; the ".." is left for the kernel
        // to resolve.
        end.path = target.front() == '/' ? target : folderOf(end.path) + target;
    }
    end.error = ELOOP;
    return end;
}

} // namespace velk
