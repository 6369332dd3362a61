// velk-cli encrypt, decrypt and wipe, run as a separate process without terminal.
#include "config/Config.h"
#include "platform/files/TemporaryJournal.h"
#include "tests/keystore/KeysFileFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velk::test {
namespace {

// Runs the program to its end and gives back exit code and output. Its path comes from the build,
// so the tests use the program just built and not one found on the system.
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
        // Names are appended without a separator throughout, so the folder has to end with a
        // slash.
        folder = makeTempFolder("clifiles");
        keys = folder + "keys.velk";
        // Two keys for the whole class: 1 with algorithm 0, and 26, which is 0x1a, with algorithm
        // 1.
        writeFile(keys, keysFileBytes({makeKey(1, 0), makeKey(26, 1)}));
    }

    /// Names in `dir`, sorted.
    static std::vector<std::string> contents(const std::string& dir)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so without sorting the comparisons would
        // depend on the file system.
        std::sort(names.begin(), names.end());
        return names;
    }

    /// A file of `size` zero bytes that takes no room on the disk.
    static void makeSparseFile(const std::string& path, off_t size)
    {
        // Creates or empties the file; ftruncate then sets the length without writing data, and
        // the missing range reads as zeros. A failed ASSERT leaves this helper but not the test
        // that called it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        ::close(fd);
    }

    std::string folder;
    std::string keys;
};

// Waits until `pid` holds a file of `dir` other than `except` open: its output
// is then being written. False when that does not happen within ten seconds.
bool waitForOutputOpen(pid_t pid, const std::string& dir, const std::string& except)
{
    // The steady clock is not moved by changes to the system time, which could otherwise cut the
    // wait short or draw it out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    while (std::chrono::steady_clock::now() < deadline) {
        // Errors are expected here: the process may end, or a descriptor close, between the
        // listing and the reading of its link. The target is then empty and does not match.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
            const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
            // rfind from position 0 is a test for a prefix. The input lies in the same folder and
            // has to be left out, or the wait would end as soon as it was opened.
            if (target.rfind(dir, 0) == 0 && target != except && target != dir.substr(0, dir.size() - 1))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(CliFiles, EncryptsAndDecryptsSeveralFilesWithANamedKey)
{
    const std::string a = std::string(13, 'a'), b = std::string(70000, 'b');
    writeFile(folder + "a.txt", a);
    writeFile(folder + "b.txt", b);
    // The same key in hexadecimal and decimal, then another with a leading zero.
    for (const char* id : {"0x1a", "26", "0x01"}) {
        SCOPED_TRACE(id);
        // From the second round on, the encrypted files of the round before are still there.
        // Without a terminal to ask, the run would keep them and fail, hence --yes.
        ProcessResult r = velkCli({"encrypt", "--keys", keys, "--key", id, "--yes",
                                   folder + "a.txt", folder + "b.txt"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(folder + "a.txt.velf").substr(0, 4), "VELK");
        // The plain files go so that decrypting has to make them again. It also runs without
        // --yes, which would fail if they were still there.
        std::remove((folder + "a.txt").c_str());
        std::remove((folder + "b.txt").c_str());
        r = velkCli({"decrypt", "--keys", keys, "--key", id, folder + "a.txt.velf",
                     folder + "b.txt.velf"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(folder + "a.txt"), a);
        EXPECT_TRUE(readFile(folder + "b.txt") == b);
        // Success is silent on standard output, so scripts see nothing but what they ask for.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliFiles, RelativePathsAreMadeAbsoluteAndFailuresNamedWithExitOne)
{
    writeFile(folder + "rel.txt", "relative");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The program inherits the current folder of the test process, and the relative names are
    // resolved against it.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const ProcessResult r =
        velkCli({"encrypt", "--keys", keys, "--key", "1", "rel.txt", "missing.txt"});
    // Goes back before the checks, so that later tests start from where this one did.
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(r.exitCode, 1);
    // The file that exists is encrypted although the other one fails; the exit code tells that not
    // everything was done.
    EXPECT_TRUE(fileExists(folder + "rel.txt.velf"));
    EXPECT_EQ(r.err, "velk-cli: " + folder + "missing.txt: not encrypted: no such file or directory\n");
}

TEST_F(CliFiles, ExistingOutputsFollowYesNoOrTheMissingTerminal)
{
    writeFile(folder + "c.txt", "fresh");
    writeFile(folder + "c.txt.velf", "old");
    const std::string out = folder + "c.txt.velf";

    // An output kept on request still counts as a file not encrypted, so the exit code is 1.
    ProcessResult r = velkCli({"encrypt", "--keys", keys, "--key", "1", "--no", folder + "c.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(out), "old");

    // Neither option is given and there is no terminal to ask, which is taken as no. The old
    // output survives.
    r = velkCli({"encrypt", "--keys", keys, "--key", "1", folder + "c.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(readFile(out), "old");
    // One line per message: a line break of the text is written out like any other.
    EXPECT_NE(r.err.find("Output file already exists:\\n" + out + "\\n Overwrite?"), std::string::npos)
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
    // The same name once more: it was deleted above, so a wipe of a missing file is reported
    // instead of passing as done.
    r = velkCli({"wipe", folder + "w1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: " + folder + "w1: not wiped: no such file or directory\n");
}

TEST_F(CliFiles, UsageErrorsExitWithTwoAndMissingKeysWithOne)
{
    writeFile(folder + "u.txt", "u");
    const std::string file = folder + "u.txt";
    // In turn: no arguments, no key, no keys file, an id that is no number, id 0, two options that
    // contradict each other, an unknown option, and an option without its value. In all of them
    // the command line itself is at fault, which exit code 2 sets apart from a failure while
    // working.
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
    // Help that was asked for is a success and goes to standard output, not to the error stream.
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--keys PATH --key ID"), std::string::npos);

    // The id is well formed but not in the file, so this is a failure with code 1 and not a usage
    // error.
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
    // Id 0 stands for no current key, which fits its refusal as a --key argument above.
    record.CurrentKeyId = 0;
    // The test process writes the record and the program reads it, so both must find the
    // configuration in the same place.
    WriteConfigRecord(record);
    writeFile(folder + "s.txt", "stored key");
    ProcessResult r = velkCli({"encrypt", folder + "s.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("velk-cli: no current key"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(folder + "s.txt.velf"));

    // Id, algorithm and path together describe the key; the algorithm matches the one key 26 was
    // made with in SetUp.
    record.CurrentKeyId = 26;
    record.CurrentAlgorithm = 1;
    // The path goes into a field of fixed size, hence the size passed along.
    setFieldText(record.CurrentKeysPath, sizeof record.CurrentKeysPath, keys);
    WriteConfigRecord(record);
    r = velkCli({"encrypt", folder + "s.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::remove((folder + "s.txt").c_str());
    // Naming the key outright here proves which one the stored settings chose: with another key
    // the text would not come back.
    r = velkCli({"decrypt", "--keys", keys, "--key", "0x1a", folder + "s.txt.velf"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(folder + "s.txt"), "stored key");
}

TEST_F(CliFiles, FailuresSayWhyAndDoomedOutputsFailBeforeAnyWork)
{
    mkdir((folder + "dir").c_str(), 0700);
    writeFile(folder + "blocked", "x");
    // A folder holds the output name, so no file could be put there however willing the user is to
    // overwrite.
    mkdir((folder + "blocked.velf").c_str(), 0700);
    // The input name of 251 bytes fits the usual limit of 255, but the output name would be 256.
    const std::string longName(251, 'n'); // 256 bytes once ".velf" is added
    writeFile(folder + longName, "x");
    writeFile(folder + "kept", "x");
    writeFile(folder + "kept.velf", "old");
    writeFile(folder + "frozen", "x");
    chmod((folder + "frozen").c_str(), 0444);
    struct {
        std::string command, file, reason;
    } cases[] = {
        {"encrypt", "dir", "not encrypted: not a regular file"},
        {"encrypt", "blocked", "not encrypted: a folder is in the way"},
        {"encrypt", longName, "not encrypted: name too long"},
        {"encrypt", "kept", "not encrypted: output exists and was kept"},
        {"decrypt", "dir", "not decrypted: no output name: the name has five characters or fewer"},
        {"wipe", "frozen", "not wiped: read-only file"},
        {"wipe", "dir", "not wiped: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.file.substr(0, 20));
        // Every command gets the same options, wipe included, which accepts them although it needs
        // no key.
        const ProcessResult r =
            velkCli({c.command, "--keys", keys, "--key", "1", "--no", folder + c.file});
        EXPECT_EQ(r.exitCode, 1);
        // Compared as a whole, so a second message or a question beside the reason would fail the
        // test. For "dir", decrypt complains of the name first: three characters leave nothing
        // once a five-character ending is cut off.
        EXPECT_EQ(r.err, "velk-cli: " + folder + c.file + ": " + c.reason + "\n");
    }
    EXPECT_EQ(readFile(folder + "kept.velf"), "old");
    EXPECT_EQ(readFile(folder + "frozen"), "x");
    // The folder that stood in the way must be empty still: no output may have slipped into it.
    EXPECT_EQ(contents(folder + "blocked.velf"), std::vector<std::string>{});
}

TEST_F(CliFiles, AFileSizeLimitFailsOneFileAndTheNextStillWorks)
{
    // Made by the test process, which the limit of 1 MiB set below does not touch. Encrypting its
    // 2 MiB must go beyond that limit.
    makeSparseFile(folder + "big", 2 << 20);
    writeFile(folder + "small", "small file");
    const StartedProcess p = startProcess(
        {VELK_CLI_PATH, "encrypt", "--keys", keys, "--key", "1", folder + "big", folder + "small"},
        {}, [] {
            // Runs in the child alone before the program starts, so the test process keeps its own
            // limits.
            const rlimit limit{1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    const ProcessResult r = finishProcess(p);
    // By default, writing past the limit raises SIGXFSZ, which kills the process. The program has
    // to keep that signal from ending it and take the failed write as an error, or "small" would
    // not be reached.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: " + folder + "big: not encrypted: file too large\n");
    // Neither a part of the big output nor a temporary may remain.
    EXPECT_EQ(contents(folder), (std::vector<std::string>{"big", "keys.velk", "small", "small.velf"}));
}

// A run ended by a signal in the middle of a file leaves no output under any
// name; a stop signal ends it as a cancel does, a kill simply ends it.
TEST_F(CliFiles, SignalsMidEncryptionLeaveNothingBesideTheInput)
{
    const std::string big = folder + "data/big.bin";
    // The data has a folder of its own, so that the open keys file is not mistaken for the output.
    mkdir((folder + "data").c_str(), 0700);
    // 256 MiB keep the encryption busy long enough for the signal to arrive while it runs, without
    // filling the disk.
    makeSparseFile(big, off_t{256} << 20);
    for (int signal : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // The second file does not exist. Had the run gone on to it, the error output would carry
        // a line about it, and the exact comparison below would fail.
        const StartedProcess p = startProcess({VELK_CLI_PATH, "encrypt", "--keys", keys, "--key",
                                               "0x1a", big, folder + "data/never-reached"});
        ASSERT_TRUE(waitForOutputOpen(p.pid, folder + "data/", big));
        kill(p.pid, signal);
        const ProcessResult r = finishProcess(p);
        // After SIGKILL no clean-up can have run, so the unfinished output must have had no name
        // in this folder while it was being written.
        EXPECT_EQ(contents(folder + "data"), std::vector<std::string>{"big.bin"});
        if (signal == SIGKILL) {
            EXPECT_EQ(r.signal, SIGKILL);
            continue;
        }
        EXPECT_EQ(r.signal, 0);
        // The shell's convention for a run ended by a signal: 129 for SIGHUP, 130 for SIGINT, 143
        // for SIGTERM.
        EXPECT_EQ(r.exitCode, 128 + signal);
        EXPECT_EQ(r.err, "velk-cli: " + big + ": not encrypted: cancelled\nvelk-cli: stopped by signal " +
                             std::to_string(signal) + "\n");
    }
}

TEST_F(CliFiles, VerifyAndDecryptSayWhetherTheKeyOpensEachFileAndWhyNot)
{
    writeFile(folder + "doc.txt", std::string(16, 'd'));
    ASSERT_EQ(velkCli({"encrypt", "--keys", keys, "--key", "26", folder + "doc.txt"}).exitCode, 0);
    std::remove((folder + "doc.txt").c_str());
    writeFile(folder + "note.velf", "thirty bytes of plain old text");
    // The format's own header and filler, as another program writes it: no check value.
    writeFile(folder + "other.velf", std::string("VELK\x00\x05", 6) + "fffff" + std::string(8, 'c'));

    // verify keeps three answers apart by exit code: 0 when each file is intact, 1 when one fails,
    // 2 when none fails but one cannot be told.
    ProcessResult r = velkCli({"verify", "--keys", keys, "--key", "26", folder + "doc.txt.velf"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, folder + "doc.txt.velf: intact\n");
    r = velkCli({"verify", "--keys", keys, "--key", "26", folder + "doc.txt.velf", folder + "other.velf"});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, folder + "doc.txt.velf: intact\n" + folder +
                         "other.velf: cannot tell: no check value (written by another program or an older "
                         "VELK); the key is not refuted, but neither a wrong key nor a change can be told\n");

    // Key 1 is not the key of doc.txt.velf. That and a damaged file share one message here, while
    // a file that does not begin as the format demands gets its own.
    r = velkCli({"verify", "--keys", keys, "--key", "1", folder + "doc.txt.velf", folder + "note.velf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: " + folder + "doc.txt.velf: not verified: wrong key or damaged file\n" +
                         "velk-cli: " + folder + "note.velf: not verified: not an encrypted file\n");

    r = velkCli({"decrypt", "--keys", keys, "--key", "1", folder + "doc.txt.velf", folder + "note.velf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: " + folder + "doc.txt.velf: not decrypted: wrong key or damaged file\n" +
                         "velk-cli: " + folder + "note.velf: not decrypted: not an encrypted file\n");
    // Neither failed decryption may leave an output, not even an empty one.
    EXPECT_EQ(contents(folder), (std::vector<std::string>{"doc.txt.velf", "keys.velk", "note.velf", "other.velf"}));

    // Decrypted all the same, but with a word of warning.
    r = velkCli({"decrypt", "--keys", keys, "--key", "1", folder + "other.velf"});
    // The exit code is 0 though key 1 may be wrong: without a check value there is no failure to
    // report, so the warning is the one sign of it.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "velk-cli: " + folder + "other.velf: warning: no check value (written by another program or "
                                             "an older VELK): VELK cannot tell a wrong key or a change\n");
    EXPECT_TRUE(fileExists(folder + "other"));
}

TEST_F(CliFiles, VerifyWithAKeysFileAloneNamesTheKeyThatOpensEachFile)
{
    const std::string many = folder + "many.velk";
    // The keys differ in their names, which verify gives in brackets after the id. Key 26 is left
    // out on purpose.
    writeFile(many, keysFileBytes({makeKey(3, 0, "old laptop"), makeKey(4, 1, "work"), makeKey(5, 1, "")}));
    // File c is encrypted with key 26 from the other keys file, so no key in many.velk can open
    // it.
    for (const auto& [name, id] : {std::pair{"a", "4"}, std::pair{"b", "3"}, std::pair{"c", "26"}}) {
        writeFile(folder + name, std::string(20, 'x'));
        // One side has to be a std::string, or == would compare two pointers.
        ASSERT_EQ(velkCli({"encrypt", "--keys", id == std::string("26") ? keys : many, "--key", id, folder + name})
                      .exitCode, 0);
    }
    ProcessResult r = velkCli({"verify", "--keys", many, folder + "a.velf", folder + "b.velf"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, folder + "a.velf: intact, opened by key 0x04 (work)\n" + folder +
                         "b.velf: intact, opened by key 0x03 (old laptop)\n");

    std::string changed = readFile(folder + "a.velf");
    // Flips one bit in the last byte and leaves the header and filler as they were. The key can
    // then still be recognised while the contents no longer match, which verify has to report as a
    // change and not as a wrong key.
    changed.back() = static_cast<char>(changed.back() ^ 1);
    writeFile(folder + "a.velf", changed);
    // The length of 6 is needed because the fifth byte is zero and would end the literal.
    writeFile(folder + "other.velf", std::string("VELK\x00\x05", 6) + "fffff" + std::string(8, 'c'));
    r = velkCli({"verify", "--keys", many, folder + "c.velf", folder + "a.velf", folder + "other.velf"});
    // Failures and an untellable file in one run: the failure decides the exit code, so 1 and not
    // 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: " + folder + "c.velf: not verified: no key of " + many + " opens it\n" +
                         "velk-cli: " + folder + "a.velf: not verified: key 0x04 (work) opens it, but the file "
                                                 "was changed\n");
    EXPECT_EQ(r.out, folder + "other.velf: cannot tell: no check value (written by another program or an older "
                              "VELK), so no key can be named\n");
    r = velkCli({"verify", "--keys", many, folder + "other.velf"});
    EXPECT_EQ(r.exitCode, 2);
}

TEST_F(CliFiles, AnotherUsersLinkAtTheOutputNameIsRefusedEvenWithYes)
{
    // Giving a link to another owner takes root, so for anyone else the test is skipped rather
    // than failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a link that belongs to another user";
    writeFile(folder + "report", "the plain report");
    ASSERT_EQ(velkCli({"encrypt", "--keys", keys, "--key", "26", folder + "report"}).exitCode, 0);
    std::remove((folder + "report").c_str());
    // A shared folder like /tmp, where someone else linked the output name to our file.
    const std::string shared = folder + "shared/";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    // The umask may have taken bits away from the mode given to mkdir; chmod sets it exactly. The
    // leading 1 is the sticky bit, as on /tmp.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    std::filesystem::rename(folder + "report.velf", shared + "report.velf");
    writeFile(folder + "important.txt", "keep me");
    ASSERT_EQ(symlink((folder + "important.txt").c_str(), (shared + "report").c_str()), 0);
    // lchown changes the link itself. chown would follow it and give away important.txt, leaving
    // the link with its old owner. 65534 is the usual id of nobody.
    ASSERT_EQ(lchown((shared + "report").c_str(), 65534, 65534), 0);

    // --yes agrees to overwriting an output, but must not be read as agreement to write through
    // someone else's link.
    const ProcessResult r =
        velkCli({"decrypt", "--yes", "--keys", keys, "--key", "26", shared + "report.velf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velk-cli: " + shared +
                         "report.velf: not decrypted: the output name is a symbolic link of another "
                         "user: not followed\n");
    // The target is the real concern: had the link been followed, the decrypted report would stand
    // here.
    EXPECT_EQ(readFile(folder + "important.txt"), "keep me");
}

TEST_F(CliFiles, EveryProgramStartWipesTheTemporariesOfEndedRunsAndNothingElse)
{
    struct {
        const char* name;
        std::vector<std::string> argv;
    } starts[] = {
        {"velk-cli", {VELK_CLI_PATH, "--help"}},
        {"velk-shell", {VELK_SHELL_PATH, "--help"}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        const std::string left = folder + ".plain.txt.Ab3dEfGh12.velk-part";
        // The same pattern of name as the temporary, but not entered in the journal. A start that
        // went by names alone would delete it.
        const std::string lookAlike = folder + ".x.abcdefghij.velk-part";
        // A run that entered its temporary and ended before the rename.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child stands in for the earlier run. It enters the name first and creates the file
        // second, so a run that ends between the two leaves an entry without a file and not a file
        // nobody knows of.
        if (child == 0) {
            if (!journalTemporary(left))
                _exit(1);
            const int fd = ::open(left.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            _exit(fd >= 0 && ::write(fd, "plain", 5) == 5 ? 0 : 1);
        }
        int status = 0;
        // Once the child has been waited for it is truly gone, so its entry belongs to an ended
        // run when the program starts.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        writeFile(lookAlike, "the user's own");

        // Asking for help is enough: the clean-up belongs to the start of the program and not to a
        // command.
        EXPECT_EQ(runProcess(start.argv).exitCode, 0);
        EXPECT_FALSE(fileExists(left));
        EXPECT_EQ(readFile(lookAlike), "the user's own");
        std::remove(lookAlike.c_str());
    }
}

// A name is outside text: whatever it holds, it cannot break a line, forge one or
// steer the terminal.
TEST_F(CliFiles, ControlCharactersInNamesAndArgumentsAreWrittenOutInEveryMessage)
{
    // A line break, an escape sequence, a tab, a C1 control (CSI), a byte that is
    // no UTF-8, and a letter that is.
    const std::string odd = "doc\n\x1b[2J\tx\xc2\x9b\xff\xc3\xa9";
    // Control characters and the invalid byte appear as visible escapes, the C1 control as its two
    // bytes \xc2\x9b. The two bytes of the accented letter are valid text and stay as they are.
    const std::string shown = "doc\\n\\x1b[2J\\tx\\xc2\\x9b\\xff\xc3\xa9";
    writeFile(folder + odd, std::string(16, 'd'));
    // The plain file is left in place, so that encrypting it again below meets an existing output
    // and prints the question.
    ASSERT_EQ(velkCli({"encrypt", "--keys", keys, "--key", "26", folder + odd}).exitCode, 0);
    writeFile(folder + odd + "2.velf", "thirty bytes of plain old text");
    struct Case {
        std::vector<std::string> args;
        bool toStandardOutput;
        std::string says;
    } cases[] = {
        {{"verify", "--keys", keys, "--key", "26", folder + odd + ".velf"}, true,
         folder + shown + ".velf: intact\n"},
        {{"decrypt", "--keys", keys, "--key", "26", folder + odd + "2.velf"}, false,
         "velk-cli: " + folder + shown + "2.velf: not decrypted: not an encrypted file\n"},
        {{"encrypt", "--keys", keys, "--key", "26", folder + odd}, false,
         "VELK: Output file already exists:\\n" + folder + shown + ".velf\\n Overwrite? [y/N] n (no terminal)\n"},
        {{"decrypt", "--keys", folder + odd + "keys", "--key", "1", folder + odd + ".velf"}, false,
         "velk-cli: cannot open keys file " + folder + shown + "keys\n"},
        {{"encrypt", "--x\ny"}, false, "velk-cli: unknown or incomplete option '--x\\ny'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const ProcessResult r = velkCli(c.args);
        // Results are expected on standard output, and errors, warnings and questions on the error
        // stream.
        const std::string& stream = c.toStandardOutput ? r.out : r.err;
        EXPECT_NE(stream.find(c.says), std::string::npos) << stream;
        // Pieces of the raw name and option that must not appear in either stream. The doubled
        // backslashes of the expected text do not match them, since there the line break is a
        // backslash and an n.
        for (const std::string raw : {"doc\n", "\x1b", "\x9b", "\xff", "x\ny"}) {
            EXPECT_EQ(r.out.find(raw), std::string::npos) << r.out;
            EXPECT_EQ(r.err.find(raw), std::string::npos) << r.err;
        }
    }
}

// A wipe finishes its file whatever signal comes: when that file was the last,
// nothing was stopped and the run ends as finished.
TEST_F(CliFiles, ASignalAfterWhichNoFileWasLeftUndoneEndsTheRunAsFinished)
{
    // Unlike waitForOutputOpen, this waits for one exact path, because a wipe works on its input
    // and has no output to look for.
    const auto waitForOpen = [](pid_t pid, const std::string& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(fds, ignored))
                if (std::filesystem::read_symlink(entry.path(), ignored).string() == path)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "a second file waits" : "the only file");
        // 4 MiB, overwritten 35 times, give the signal time to arrive before the wipe is through.
        // Both files are written anew, as the first round deletes one.
        writeFile(folder + "a", std::string(4 << 20, 'a'));
        writeFile(folder + "b", "b");
        std::vector<std::string> args{VELK_CLI_PATH, "wipe", folder + "a"};
        if (second)
            args.push_back(folder + "b");
        const StartedProcess p = startProcess(args);
        // The signal has to come after the file is open, or it could stop the run before any file
        // was begun.
        ASSERT_TRUE(waitForOpen(p.pid, folder + "a"));
        kill(p.pid, SIGTERM);
        const ProcessResult r = finishProcess(p);
        EXPECT_FALSE(fileExists(folder + "a"));
        // In the first round b was not named at all; in the second it was next in line, and the
        // signal must keep the wipe from starting on it.
        EXPECT_TRUE(fileExists(folder + "b"));
        // With b left undone the run ends as stopped, 143. With nothing left to do, the signal has
        // changed nothing and the code is 0.
        EXPECT_EQ(r.exitCode, second ? 128 + SIGTERM : 0);
        EXPECT_EQ(r.err, second ? "velk-cli: stopped by signal 15\n" : "");
    }
}

} // namespace
} // namespace velk::test
