// A program a test starts and stops by its process id, never by name.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class TChildProcess {
  public:
    TChildProcess() = default;
    ~TChildProcess() { stop(); }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Starts `args` (args[0] found on PATH) with the test's environment; its output
    // goes to `logPath` when given.
    bool start(const std::vector<std::string>& args, const std::string& logPath = "") {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (!logPath.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        const int rc = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) m_pid = 0;
        return m_pid > 0;
    }

    // Waits up to `seconds` for the program to end; its exit status, or -1 when it
    // did not end (it keeps running) or was killed by a signal.
    int wait(double seconds) {
        if (m_pid <= 0) return m_status;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
        while (true) {
            int status = 0;
            const pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_pid = 0;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return m_status;
            }
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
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

  private:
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
