// velk-cli encrypt, decrypt and wipe, run as a separate process without terminal.
#include "config/Config.h"
#include "tests/keys/store/KeysFileFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace velk::test {
namespace {

ProcessResult velkCli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{VELK_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

class CliFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempFolder("clifiles");
        keys = folder + "keys.velk";
        writeFile(keys, keysFileBytes({makeKey(1, 0), makeKey(26, 1)}));
    }

    std::string folder;
    std::string keys;
};

TEST_F(CliFiles, EncryptsAndDecryptsSeveralFilesWithANamedKey)
{
    const std::string a = std::string(13, 'a'), b = std::string(70000, 'b');
    writeFile(folder + "a.txt", a);
    writeFile(folder + "b.txt", b);
    for (const char* id : {"0x1a", "26", "0x01"}) {
        SCOPED_TRACE(id);
        ProcessResult r = velkCli({"encrypt", "--keys", keys, "--key", id, "--yes",
                                   folder + "a.txt", folder + "b.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(folder + "a.txt.velf").substr(0, 4), "VELK");
        std::remove((folder + "a.txt").c_str());
        std::remove((folder + "b.txt").c_str());
        r = velkCli({"decrypt", "--keys", keys, "--key", id, folder + "a.txt.velf",
                     folder + "b.txt.velf"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(folder + "a.txt"), a);
        EXPECT_TRUE(readFile(folder + "b.txt") == b);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliFiles, RelativePathsAreMadeAbsoluteAndFailuresNamedWithExitOne)
{
    writeFile(folder + "rel.txt", "relative");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const ProcessResult r =
        velkCli({"encrypt", "--keys", keys, "--key", "1", "rel.txt", "missing.txt"});
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(fileExists(folder + "rel.txt.velf"));
    EXPECT_EQ(r.err, "velk-cli: " + folder + "missing.txt: not encrypted\n");
}

TEST_F(CliFiles, ExistingOutputsFollowYesNoOrTheMissingTerminal)
{
    writeFile(folder + "c.txt", "fresh");
    writeFile(folder + "c.txt.velf", "old");
    const std::string out = folder + "c.txt.velf";

    ProcessResult r = velkCli({"encrypt", "--keys", keys, "--key", "1", "--no", folder + "c.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(out), "old");

    r = velkCli({"encrypt", "--keys", keys, "--key", "1", folder + "c.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(out), "old");
    EXPECT_NE(r.err.find("Output file already exists:\n" + out + "\n Overwrite?"), std::string::npos)
        << r.err;

    r = velkCli({"encrypt", "--keys", keys, "--key", "1", "--yes", folder + "c.txt"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(out).substr(0, 4), "VELK");
}

TEST_F(CliFiles, WipeDeletesWithoutAskingOrNeedingAKey)
{
    writeFile(folder + "w1", "one");
    writeFile(folder + "w2", std::string(5000, 'x'));
    ProcessResult r = velkCli({"wipe", folder + "w1", folder + "w2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fileExists(folder + "w1"));
    EXPECT_FALSE(fileExists(folder + "w2"));
    r = velkCli({"wipe", folder + "w1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: " + folder + "w1: not wiped\n");
}

TEST_F(CliFiles, UsageErrorsExitWithTwoAndMissingKeysWithOne)
{
    writeFile(folder + "u.txt", "u");
    const std::string file = folder + "u.txt";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"encrypt"},
             {"encrypt", "--keys", keys, file},
             {"encrypt", "--key", "1", file},
             {"encrypt", "--keys", keys, "--key", "0xZZ", file},
             {"encrypt", "--keys", keys, "--key", "0", file},
             {"decrypt", "--yes", "--no", file},
             {"wipe", "--frobnicate", file},
             {"decrypt", "--keys"}}) {
        const ProcessResult r = velkCli(args);
        EXPECT_EQ(r.exitCode, 2) << ::testing::PrintToString(args);
    }
    const ProcessResult help = velkCli({"encrypt", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--keys PATH --key ID"), std::string::npos);

    ProcessResult r = velkCli({"encrypt", "--keys", keys, "--key", "0x09", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: key 0x09 not found in " + keys + "\n");
    r = velkCli({"encrypt", "--keys", folder + "none.velk", "--key", "1", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fileExists(file + ".velf"));
}

TEST_F(CliFiles, WithoutKeyOptionsTheStoredCurrentKeyIsUsed)
{
    ConfigRecord record = defaultConfigRecord();
    record.CurrentKeyId = 0;
    SaveConfig(record, nullptr);
    writeFile(folder + "s.txt", "stored key");
    ProcessResult r = velkCli({"encrypt", folder + "s.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("velk-cli: no current key"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(folder + "s.txt.velf"));

    record.CurrentKeyId = 26;
    record.CurrentAlgorithm = 1;
    setFieldText(record.CurrentKeysPath, sizeof record.CurrentKeysPath, keys);
    SaveConfig(record, nullptr);
    r = velkCli({"encrypt", folder + "s.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::remove((folder + "s.txt").c_str());
    r = velkCli({"decrypt", "--keys", keys, "--key", "0x1a", folder + "s.txt.velf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(folder + "s.txt"), "stored key");
}

} // namespace
} // namespace velk::test
