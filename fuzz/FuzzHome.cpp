/*
 * Gives a fuzz run a temporary home of its own and writes input files into it. The first call of
 * fuzzHome builds the folder, points the environment variables into it and registers its removal;
 * later calls return the same path. writeFuzzFile goes through fuzzHome itself, so it needs no
 * call beforehand.
 */
#include "FuzzHome.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::fuzz {
namespace {

std::string makeHome()
{
    // mkdtemp fills in the X's in place, so this must be a writable array; root points into it,
    // and home keeps a copy that outlives it.
    char pattern[] = "/tmp/velk-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        throw std::runtime_error("cannot create the fuzz home");
    const std::string home = root;
    for (const char* sub : {"/config", "/data", "/runtime", "/cache"})
        mkdir((home + sub).c_str(), 0700);
    setenv("HOME", root, 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(fuzzHome(), ignored);
    });
    return home;
}

} // namespace

const std::string& fuzzHome()
{
    // Never destroyed: the exit handler that removes the folder runs after the
    // destructors of statics made before it was registered.
    static const std::string* home = new std::string(makeHome());
    return *home;
}

std::string writeFuzzFile(const std::string& name, const unsigned char* data, std::size_t size)
{
    const std::string path = fuzzHome() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each round goes on from done; an empty input skips
    // the loop and leaves an empty file.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return path;
}

} // namespace velk::fuzz
