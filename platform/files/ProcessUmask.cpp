#include "ProcessUmask.h"

#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace velk {

mode_t processUmask()
{
    // Linux 4.7 and later show it; reading it so leaves the mask alone.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
            } catch (const std::exception&) {
                break;
            }
        }
    }
    // Only setting it reveals it: for that moment it is the strictest mask, so a
    // file made meanwhile by another thread is at worst too private.
    static std::mutex guard;
    const std::lock_guard lock(guard);
    const mode_t mask = ::umask(0777);
    ::umask(mask);
    return mask & 0777;
}

} // namespace velk
