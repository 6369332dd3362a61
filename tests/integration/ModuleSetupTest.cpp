// The per-user registration of the context-menu module that the programs make up for
// when a package installed VELK: when it counts as done, and how a failed
// `velk-shell --setup` is reported.
#include "FreshUserFolders.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedServices.h"

#include "integration/ModuleSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace velk;
using namespace velk::integration;
using namespace velk::test;

namespace {

// A velk-shell stand-in running `body` after noting its arguments beside itself.
std::string makeShellHost(const std::string& body)
{
    const std::string folder = makeTempFolder("host");
    const std::string host = folder + "velk-shell";
    writeFile(host, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n" + body + "\n");
    chmod(host.c_str(), 0755);
    return host;
}

// Each test registers into a registry of its own.
class ModuleSetupTest : public ::testing::Test {
    FreshUserFolders m_folders;
};

} // namespace

TEST_F(ModuleSetupTest, CountsAsDoneOnlyWhileTheRegisteredModuleExists)
{
    EXPECT_FALSE(isContextMenuModuleSetUp());
    const std::string module = makeTempFolder("lib") + "VelkMenu.so";
    std::filesystem::copy_file(VELK_MENU_MODULE, module);
    const ProcessResult setup = runProcess({VELK_SHELL, "--setup", module});
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    EXPECT_TRUE(isContextMenuModuleSetUp());

    // A module removed since (an uninstalled package, a deleted build) needs a new setup.
    ::unlink(module.c_str());
    EXPECT_FALSE(isContextMenuModuleSetUp());
    EXPECT_EQ(runModuleSetup(VELK_SHELL), "") << "the module beside this velk-shell";
    EXPECT_TRUE(isContextMenuModuleSetUp());
}

TEST_F(ModuleSetupTest, RunsSetupAndSaysHowAFailureEnded)
{
    struct Case {
        const char* body;
        const char* expected; // empty: success
    };
    const Case cases[] = {
        {"exit 0", ""},
        {"echo 'cannot load' >&2; exit 3", "failed with exit status 3"},
        {"kill -TERM $$", "ended by signal 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string host = makeShellHost(c.body);
        const std::string result = runModuleSetup(host);
        EXPECT_EQ(readFile(host + ".args"), "--setup\n");
        if (*c.expected == '\0') {
            EXPECT_EQ(result, "");
        } else {
            EXPECT_NE(result.find(c.expected), std::string::npos) << result;
            EXPECT_NE(result.find("'" + host + " --setup'"), std::string::npos) << result;
        }
    }
    const std::string missing = testHome() + "/nowhere/velk-shell";
    EXPECT_NE(runModuleSetup(missing).find("could not be started"), std::string::npos);
}
