// A program a test starts and stops by its process id, never by name.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "waituntil.h"

class TChildProcess {
  public:
    TChildProcess() = default;
    ~TChildProcess() { stop(); }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts `args` (args[0] found on PATH) with the test's environment; its output
    // goes to `logPath` when given. False when the program cannot be run.
    //
    // The child gets SIGTERM when the thread that started it ends (so when the test
    // process dies, even by a crash, no server outlives it), and keeps only its
    // standard input, output and error (no sockets or files of the test leak into a
    // server that might outlive a test). Start children from the test's main thread.
    bool start(const std::vector<std::string>& args, const std::string& logPath = "") {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The child writes errno here when exec fails; exec closes it otherwise.
        int report[2];
        if (pipe2(report, O_CLOEXEC) != 0) return false;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0)
            runChild(argv.data(), logPath.empty() ? nullptr : logPath.c_str(), parent, report[1]);
        close(report[1]);
        int execError = 0;
        ssize_t got;
        do
            got = m_pid > 0 ? read(report[0], &execError, sizeof execError) : 0;
        while (got < 0 && errno == EINTR);
        const bool execFailed = got == sizeof execError;
        close(report[0]);
        if (m_pid > 0 && execFailed) {
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
        if (m_pid < 0) m_pid = 0;
        return m_pid > 0;
    }

    // Waits up to `seconds` for the program to end; its exit status, or -1 when it
    // did not end (it keeps running) or was killed by a signal.
    int wait(double seconds) {
        if (m_pid <= 0) return m_status;
        const bool ended = waitUntil(
            [this] {
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
                m_pid = 0;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            },
            std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)),
            std::chrono::milliseconds(10));
        return ended ? m_status : -1;
    }

    void signal(int sig) {
        if (m_pid > 0) kill(m_pid, sig);
    }

    // SIGTERM, then SIGKILL when it has not ended within 3 s.
    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        if (wait(3.0) == -1 && m_pid > 0) {
            kill(m_pid, SIGKILL);
            wait(3.0);
        }
    }

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

  private:
    // In the forked child: only async-signal-safe calls until exec.
    [[noreturn]] static void runChild(char* const* argv, const char* logPath, pid_t parent,
                                      int reportFd) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127); // the test died before the line above
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0 && in != STDIN_FILENO) {
            dup2(in, STDIN_FILENO);
            close(in);
        }
        if (logPath) {
            const int out = open(logPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
                if (out > STDERR_FILENO && out != reportFd) close(out);
            }
        }
        if (reportFd > STDERR_FILENO + 1) close_range(STDERR_FILENO + 1, reportFd - 1, 0);
        close_range(reportFd + 1, ~0u, 0);
        execvp(argv[0], argv);
        const int error = errno;
        (void)!write(reportFd, &error, sizeof error);
        _exit(127);
    }

    pid_t m_pid = 0;
    int m_status = -1;
};

// Runs a program to its end (at most `seconds`); its exit status or -1.
inline int runProgram(const std::vector<std::string>& args, double seconds,
                      const std::string& logPath = "") {
    TChildProcess p;
    if (!p.start(args, logPath)) return -1;
    return p.wait(seconds);
}
