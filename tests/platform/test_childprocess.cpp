// The programs a test starts (servers above all) must not outlive it nor hold its
// files: a crashed test once left JACK servers running with its sockets open.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "childprocess.h"
#include "waituntil.h"

namespace {

// What each open descriptor of a process refers to ("pipe:[123]", a path...), by number.
std::map<int, std::string> openDescriptors(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::map<int, std::string> fds;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return fds;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char target[256] = {};
        if (readlink((folder + "/" + e->d_name).c_str(), target, sizeof target - 1) > 0)
            fds[std::stoi(e->d_name)] = target;
    }
    closedir(dir);
    return fds;
}

// Whether the process is gone or only waits to be reaped.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    if (!(stat >> pidField >> name >> state)) return true;
    return state == "Z" || state == "X";
}

bool endsWithin(pid_t pid, double seconds) {
    return waitUntil([pid] { return ended(pid); },
                     std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)),
                     std::chrono::milliseconds(20));
}

} // namespace

TEST(ChildProcess, AStartedProgramInheritsNoneOfTheTestsDescriptors) {
    // A pipe without close-on-exec, as a library's socket often is. (The program
    // itself may open files of its own, such as locale data, while it starts.)
    int ours[2];
    ASSERT_EQ(pipe(ours), 0);
    const std::string ourPipe = openDescriptors(getpid()).at(ours[0]);
    TChildProcess sleeper;
    ASSERT_TRUE(sleeper.start({"sleep", "30"}));
    const std::map<int, std::string> fds = openDescriptors(sleeper.pid());
    for (const int standard : {0, 1, 2})
        EXPECT_TRUE(fds.count(standard)) << "descriptor " << standard << " is missing";
    for (const auto& [fd, target] : fds)
        EXPECT_NE(target, ourPipe) << "the test's pipe reached the child as descriptor " << fd;
    close(ours[0]);
    close(ours[1]);
}

TEST(ChildProcess, AProgramThatCannotRunIsNotStarted) {
    TChildProcess missing;
    EXPECT_FALSE(missing.start({"quarvel-no-such-program"}));
    EXPECT_FALSE(missing.running());
}

TEST(ChildProcess, AStartedProgramEndsWhenTheTestProcessDies) {
    // A stand-in for the test process starts a long program, tells its id, and
    // crashes without running any destructor.
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t standIn = fork();
    ASSERT_GE(standIn, 0);
    if (standIn == 0) {
        close(channel[0]);
        TChildProcess sleeper;
        pid_t pid = sleeper.start({"sleep", "30"}) ? sleeper.pid() : 0;
        (void)!write(channel[1], &pid, sizeof pid);
        abort();
    }
    close(channel[1]);
    pid_t sleeper = 0;
    ASSERT_EQ(read(channel[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
    close(channel[0]);
    int status = 0;
    waitpid(standIn, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(sleeper, 0);
    const bool gone = endsWithin(sleeper, 5.0);
    if (!gone) kill(sleeper, SIGKILL); // ours: started by this test
    EXPECT_TRUE(gone) << "the program outlived the process that started it";
}
