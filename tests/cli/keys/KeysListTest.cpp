/*
 * Runs the command-line program as a child process and checks what keys list prints, where it
 * prints it and how it exits. Each file-based test writes its own key files into a temporary
 * folder, passes a path through velkCli and compares both streams with literal text. Scripts can
 * split the output on tabs and line breaks, so the exact bytes matter. Exit codes are 0 for
 * success, 1 for an unusable file and 2 for a wrong command line.
 */
#include "tests/keystore/KeysFileFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

using namespace velk::test;

namespace {

ProcessResult velkCli(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{VELK_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

} // namespace

TEST(CliKeysList, PrintsOneTabSeparatedLinePerRecordInFileOrder)
{
    const std::string path = makeTempFolder("cli") + "k.velk";
    writeFile(path, keysFileBytes({makeKey(26, 1, "work laptop"), makeKey(1, 0, "old"),
                                   makeKey(256, 7, "")}));
    const ProcessResult r = velkCli({"keys", "list", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Ids are hexadecimal with at least two digits: 26 gives 0x1a, 1 gives 0x01 and 256 widens to
    // 0x100. An empty description still leaves its tab, so the field count stays at four.
    EXPECT_EQ(r.out, "0x1a\tMon 01 03 2004 14:22\t3DES\twork laptop\n"
                     "0x01\tMon 01 03 2004 14:22\tDES\told\n"
                     "0x100\tMon 01 03 2004 14:22\t3DES\t\n");
}

TEST(CliKeysList, ControlCharactersAreEscapedSoEachRecordIsOneLineOfFourFields)
{
    velk::KeyRecord crafted = makeKey(2, 1, "line\nbreak\tand\\slash\x01\x1b[31m\x7f\r caf\xc3\xa9");
    velk::setFieldText(crafted.CreationDate, sizeof crafted.CreationDate, "Mon\t01\n");
    const std::string path = makeTempFolder("cli") + "k.velk";
    writeFile(path, keysFileBytes({crafted, makeKey(3, 0, "plain")}));

    const ProcessResult r = velkCli({"keys", "list", path});

    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Line break and tab get short escapes, other control bytes become \x and two digits, and the
    // backslash is doubled so that escapes stay unambiguous. The two UTF-8 bytes of the accented
    // letter pass through unchanged.
    EXPECT_EQ(r.out, "0x02\tMon\\t01\\n\t3DES\t"
                     "line\\nbreak\\tand\\\\slash\\x01\\x1b[31m\\x7f\\x0d caf\xc3\xa9\n"
                     "0x03\tMon 01 03 2004 14:22\tDES\tplain\n");
}

TEST(CliKeysList, ReportsUnusableFilesOnStandardError)
{
    const std::string folder = makeTempFolder("cli");
    writeFile(folder + "empty", keysFileBytes({}));
    writeFile(folder + "short", "ab");
    writeFile(folder + "mismatch", keysFileBytes({makeKey(1)}) + "x");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // program that waited would hang this test.
    ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
    // Well-formed and sparse: 4 GB that claim 13 million keys.
    const std::uint32_t huge = 4 + 320 * ((UINT32_MAX - 4) / 320);
    // The header is the total length, 4 + 320 * 13421772 = 4294967044, which still fits 32 bits.
    // It agrees with the file size set below, so the key limit is what refuses the file.
    writeFile(folder + "huge", std::string(reinterpret_cast<const char*>(&huge), 4));
    ASSERT_EQ(truncate((folder + "huge").c_str(), huge), 0);
    struct {
        std::string file;
        int exit;
        std::string err;
    } cases[] = {
        {"empty", 0, ""},
        // One line: the path inside the message could hold a line break of its own.
        {"short", 1, "ERROR! KEYS FILE\\n" + folder + "short\\nCORRUPTED! UNABLE TO USE IT!\n"},
        {"mismatch", 1, "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!\n"},
        {"absent", 1, "velk-cli: cannot open keys file " + folder + "absent: No such file or directory\n"},
        {"fifo", 1, "velk-cli: cannot open keys file " + folder + "fifo: not a regular file\n"},
        {"huge", 1, "velk-cli: cannot open keys file " + folder + "huge: more than 65536 keys\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = velkCli({"keys", "list", folder + c.file});
        EXPECT_EQ(r.exitCode, c.exit) << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
    }
}

TEST(CliKeysList, UsageErrorsExitWithTwo)
{
    EXPECT_EQ(velkCli({}).exitCode, 2);
    EXPECT_EQ(velkCli({"keys"}).exitCode, 2);
    EXPECT_EQ(velkCli({"keys", "list"}).exitCode, 2);
    EXPECT_EQ(velkCli({"frobnicate"}).exitCode, 2);
    const ProcessResult help = velkCli({"keys", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("keys list FILE"), std::string::npos);
}
