// velk-cli wipe on real file systems: small images mounted on loop devices, a
// file of marker lines wiped, the image searched for the markers afterwards.
// Needs root, loop devices and the file systems' mkfs; skipped, saying why,
// where any of them is missing.
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

namespace velk::test {
namespace {

constexpr const char* kMarker = "SECRET-MARKER-";

// The program's path from PATH and the administrator's folders (exec needs one).
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

std::size_t countMarkers(const std::string& bytes)
{
    std::size_t count = 0;
    for (auto at = bytes.find(kMarker); at != std::string::npos; at = bytes.find(kMarker, at + 1))
        ++count;
    return count;
}

struct LoopCase {
    const char* name;
    const char* mkfs;
    std::vector<std::string> mkfsOptions;
    std::string mountOptions;
    off_t imageBytes;
    bool reaches;
    std::optional<bool> markersLeft; ///< what the image holds afterwards, where that is certain
};

// Names the case in test lists, instead of its bytes.
void PrintTo(const LoopCase& c, std::ostream* out)
{
    *out << c.name;
}

// Unmounts what it mounted, whatever the test's end.
class Mounted {
public:
    explicit Mounted(std::string point) : m_point(std::move(point)) {}
    ~Mounted()
    {
        if (!m_point.empty())
            unmount();
    }
    ProcessResult unmount()
    {
        ProcessResult r = runProcess({findProgram("umount"), m_point});
        if (r.exitCode == 0)
            m_point.clear();
        return r;
    }

private:
    std::string m_point;
};

class WipeOnLoopDevice : public ::testing::TestWithParam<LoopCase> {};

TEST_P(WipeOnLoopDevice, SaysWhetherTheOldContentsAreGone)
{
    const LoopCase& c = GetParam();
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a loop device needs root";
    if (access("/dev/loop-control", F_OK) != 0)
        GTEST_SKIP() << "no loop devices here (/dev/loop-control is missing)";
    const std::string mkfs = findProgram(c.mkfs);
    if (mkfs.empty())
        GTEST_SKIP() << c.mkfs << " is not installed (scripts/setup-deps.sh installs it)";

    const std::string folder = makeTempFolder(std::string("loop-") + c.name);
    const std::string image = folder + "fs.img";
    const std::string point = folder + "mnt";
    {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, c.imageBytes), 0);
        ::close(fd);
    }
    std::vector<std::string> format{mkfs};
    format.insert(format.end(), c.mkfsOptions.begin(), c.mkfsOptions.end());
    format.push_back(image);
    const ProcessResult made = runProcess(format);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    ASSERT_EQ(mkdir(point.c_str(), 0700), 0);
    const ProcessResult mounted = runProcess(
        {findProgram("mount"), "-o", "loop" + (c.mountOptions.empty() ? "" : "," + c.mountOptions), image, point});
    if (mounted.exitCode != 0)
        GTEST_SKIP() << "cannot mount a loop device here: " << mounted.err;
    Mounted guard(point);

    const std::string secret = point + "/secret.txt";
    std::string lines;
    char line[32];
    for (int i = 0; i < 20000; ++i) {
        std::snprintf(line, sizeof line, "%s%06d\n", kMarker, i);
        lines += line;
    }
    writeFile(secret, lines);
    const int fd = ::open(secret.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(syncfs(fd), 0); // the markers on the device, as an older file's would be
    ::close(fd);

    const ProcessResult wiped = runProcess({VELK_CLI_PATH, "wipe", secret});
    EXPECT_FALSE(fileExists(secret));
    if (c.reaches) {
        EXPECT_EQ(wiped.exitCode, 0) << wiped.err;
        EXPECT_EQ(wiped.err, "");
    } else {
        EXPECT_EQ(wiped.exitCode, 1);
        EXPECT_EQ(wiped.err, "velk-cli: " + secret + ": deleted but not wiped: the file system keeps "
                             "the old contents where overwriting cannot reach them\n");
    }

    const ProcessResult unmounted = guard.unmount();
    ASSERT_EQ(unmounted.exitCode, 0) << unmounted.err;
    if (c.markersLeft) {
        const std::size_t markers = countMarkers(readFile(image));
        EXPECT_EQ(markers > 0, *c.markersLeft) << markers << " marker lines on the device";
    }
    std::remove(image.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, WipeOnLoopDevice,
    ::testing::Values(
        LoopCase{"ext4", "mkfs.ext4", {"-q", "-F"}, "", 32 << 20, true, false},
        // Without discard, as on a disk without TRIM: btrfs would otherwise punch
        // the freed blocks out of the image, some time after the deletion.
        LoopCase{"btrfs", "mkfs.btrfs", {"-q", "-f"}, "nodiscard", 300 << 20, false, true},
        LoopCase{"ext4_data_journal", "mkfs.ext4", {"-q", "-F"}, "data=journal", 32 << 20, false, {}}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velk::test
