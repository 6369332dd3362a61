/*
 * Runs a child program with its standard streams on pipes and gathers what it writes. startProcess
 * forks and returns the pid with the read ends of the two output pipes; finishProcess reads both
 * to their end, closes them and reaps the child. So a started process is finished once, and its
 * descriptors are not used afterwards.
 */
#include "RunProcess.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::test {
namespace {

void drain(int fd, std::string& into)
{
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

StartedProcess startProcess(const std::vector<std::string>& argv, const std::string& input,
                            const std::function<void()>& inChild)
{
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        setsid(); // no controlling terminal: the child sees none
        if (inChild)
            inChild();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The originals go once 0, 1 and 2 are in place; a leftover in[1] would keep the child's
        // own input from ever ending.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // The parent must drop its write ends, or the reads in finishProcess would never see end of
    // file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty())
        (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    return {pid, out[0], err[0]};
}

ProcessResult finishProcess(const StartedProcess& process)
{
    ProcessResult result;
    if (process.pid < 0)
        return result;
    pollfd fds[2] = {{process.out, POLLIN, 0}, {process.err, POLLIN, 0}};
    int open = 2;
    // Both pipes are polled together so that a child filling one cannot block while the other is
    // being read. poll skips entries whose fd is -1.
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (pollfd& p : fds) {
            if (p.fd < 0 || !p.revents)
                continue;
            // A drain that adds nothing means end of file or a read error, and either retires that
            // pipe.
            const std::size_t before = (&p == &fds[0] ? result.out : result.err).size();
            drain(p.fd, &p == &fds[0] ? result.out : result.err);
            if ((&p == &fds[0] ? result.out : result.err).size() == before) {
                close(p.fd);
                p.fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(process.pid, &status, 0);
    // An exit with 3 gives exitCode 3 and signal 0; death by SIGKILL gives -1 and 9.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input)
{
    return finishProcess(startProcess(argv, input));
}

} // namespace velk::test
