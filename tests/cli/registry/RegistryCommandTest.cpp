// velk-cli registry export, run as a separate program the way scripts use it.
#include "tests/platform/registry/DatabaseTroubles.h"
#include "tests/platform/registry/RegistryFixture.h"

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace velk::reg;

namespace {

// An exitCode of -1 means that the pipe could not be made or that the program did not exit
// normally.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or an error, then closes fd, which the caller must not use again. End of
// file comes only once every write end of the pipe is closed.
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Forks and executes the program with "registry" before args, collecting stdout through a pipe and
// stderr through a file that is read back after the child has ended.
CliRun runCli(const std::vector<std::string>& args)
{
    // stderr goes to a file so that neither pipe can fill while the other is read.
    const std::string errFile = velk::test::makeTempFolder("cli") + "stderr";
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        close(out[0]);
        std::vector<char*> argv{const_cast<char*>(VELK_CLI), const_cast<char*>("registry")};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        // execv finds the end of the arguments by this null pointer. The other pointers borrow
        // from args, which outlives the call.
        argv.push_back(nullptr);
        execv(VELK_CLI, argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process, and 127 matches none of the expected codes.
        _exit(127);
    }
    // The parent's own write end must go first, or drain would wait forever for end of file.
    close(out[1]);
    CliRun run;
    // Drained before waitpid: a child with more output than the pipe holds would block in write
    // and never exit.
    run.out = drain(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = velk::test::readFile(errFile);
    return run;
}

class CliRegistryTest : public RegistryTest {};

} // namespace

// The expected text comes from exportRegistry in this process, so the program must read the same
// database. The keys are set before the table is built, because building it runs those exports.
TEST_F(CliRegistryTest, ExportPrintsTheLibraryTextAndExitCodes)
{
    setString(HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", "Config", "x");
    setString(HKEY_CLASSES_ROOT, "CLSID\\{X}", "", "desc");

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out; // exact, when not empty
        std::string errPart;
    };
    // Exit code 1 is for a well-formed path whose key does not exist, 2 for a malformed path or
    // wrong usage. The doubled separator after HKCU and the 256-character key name both belong to
    // the second group.
    const Case cases[] = {
        {{"export"}, 0, exportRegistry(""), ""},
        {{"export", "HKEY_CURRENT_USER\\SOFTWARE\\VELK\\1.0"}, 0,
         exportRegistry("HKEY_CURRENT_USER\\SOFTWARE\\VELK\\1.0"), ""},
        {{"export", "HKEY_CLASSES_ROOT"}, 0, exportRegistry("HKEY_CLASSES_ROOT"), ""},
        {{"export", "HKEY_CURRENT_USER\\Missing"}, 1, "", "no such key: HKEY_CURRENT_USER\\Missing"},
        {{"export", "HKEY_LOCAL_MACHINE\\SOFTWARE"}, 2, "", "malformed key path"},
        {{"export", "HKCU\\\\SOFTWARE"}, 2, "", "malformed key path"},
        {{"export", "HKCU\\" + std::string(256, 'k')}, 2, "", "usage:"},
        {{"export", "--help"}, 0, "", ""},
        {{}, 2, "", "usage:"},
        {{"import"}, 2, "", "usage:"},
        {{"export", "HKCU", "HKCR"}, 2, "", "usage:"},
        {{"export", "--bogus"}, 2, "", "usage:"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
        // A failed export leaves stdout empty, so a script that redirects it never takes an error
        // message for registry text.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "");
        }
        // An empty errPart is found in any text, so the successful cases do not check stderr.
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
    }
    EXPECT_NE(runCli({"export", "--help"}).out.find("usage: velk-cli registry export"),
              std::string::npos);
}

// A database the export cannot read is named, with what is wrong with it.
TEST_F(CliRegistryTest, ExportSaysWhyTheDatabaseCannotBeRead)
{
    setString(HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", "Config", "x");
    {
        // The holder must live while the program runs, since the busy error depends on it. The
        // block ends its life before the database is damaged below.
        velk::test::DatabaseHolder other;
        const CliRun run = runCli({"export"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "velk-cli registry: cannot read the registry database "
                               + registryDatabasePath() + ": " + registryErrorText(ERROR_BUSY) + "\n");
    }
    velk::test::damageDatabase();
    const CliRun run = runCli({"export", "HKCU"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(registryErrorText(ERROR_BADDB)), std::string::npos) << run.err;
}
