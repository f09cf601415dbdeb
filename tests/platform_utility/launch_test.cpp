#include "platform/utility.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Polls until done() holds or a generous bound passes; the programs waited for end in well
// under a second.
bool eventually(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// True when this process has no child at all, neither running nor ended and unreaped.
bool noChildrenLeft()
{
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "launch-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = fs::canonical(pattern);
        record = (dir / "record.txt").string();
        setenv("RECORD_ARGS_TO", record.c_str(), 1);
    }
    void TearDown() override
    {
        SetDocumentOpener(nullptr);
        unsetenv("RECORD_ARGS_TO");
        fs::remove_all(dir);
    }

    // The lines the stand-in program wrote, once it has ended.
    std::vector<std::string> recorded(int handle)
    {
        EXPECT_TRUE(eventually([&] { return ExecutableHasTerminated(handle) != 0; }));
        std::vector<std::string> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path dir;
    std::string record;
};

TEST_F(LaunchTest, ProgramIsWatchedUntilItEndsAndThenReaped)
{
    int handle = 0;
    ASSERT_EQ(LaunchExecutableEx("true", 1, &handle), 0);  // found through PATH
    ASSERT_TRUE(eventually([&] { return ExecutableHasTerminated(handle) != 0; }));
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_EQ(ExecutableHasTerminated(handle), 1);  // stays ended
    EXPECT_EQ(RetireExecutableHandle(handle), 0);
    EXPECT_EQ(RetireExecutableHandle(handle), UTIL_ERR_INVALID_HANDLE);
    EXPECT_EQ(ExecutableHasTerminated(handle), 1);  // a retired handle counts as ended
}

TEST_F(LaunchTest, RunningProgramIsSeenRunning)
{
    int handle = 0;
    ASSERT_EQ(LaunchExecutableWithArguments("/bin/sleep", {"0.2"}, &handle), 0);
    EXPECT_EQ(ExecutableHasTerminated(handle), 0);
    ASSERT_TRUE(eventually([&] { return ExecutableHasTerminated(handle) != 0; }));
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_EQ(RetireExecutableHandle(handle), 0);
}

TEST_F(LaunchTest, ProgramRetiredWhileRunningIsReapedWhenItEnds)
{
    // Both run until the test makes the file `release` (or half a minute has passed), so they are
    // surely running while they are looked at and retired, however loaded the machine.
    const std::string release = (dir / "release").string();
    const std::vector<std::string> runUntilReleased = {
        "-c", "i=0; while [ ! -e \"$0\" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done", release};
    int first = 0, second = 0;
    ASSERT_EQ(LaunchExecutableWithArguments("/bin/sh", runUntilReleased, &first), 0);
    ASSERT_EQ(LaunchExecutableWithArguments("/bin/sh", runUntilReleased, &second), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(ExecutableHasTerminated(first), 0);
    EXPECT_EQ(RetireExecutableHandle(first), 0);
    EXPECT_EQ(ExecutableHasTerminated(second), 0);  // the other program is untouched
    EXPECT_EQ(RetireExecutableHandle(second), 0);
    EXPECT_FALSE(noChildrenLeft()) << "both programs still run";
    std::ofstream(release) << "";
    EXPECT_TRUE(eventually(noChildrenLeft));
}

TEST_F(LaunchTest, ProgramsThatCannotStartGiveAnErrorAndNoHandle)
{
    std::string notExecutable = (dir / "data.txt").string();
    std::ofstream(notExecutable) << "text\n";
    struct Case {
        std::string path;
        int result;
    };
    const Case cases[] = {
        {"DSP/Progvane.exe", UTIL_ERR_NOT_FOUND},
        {"no-such-program-here", UTIL_ERR_NOT_FOUND},
        {(dir / "missing").string(), UTIL_ERR_NOT_FOUND},
        {notExecutable, UTIL_ERR_ACCESS_DENIED},
        {dir.string(), UTIL_ERR_ACCESS_DENIED},
        {"", UTIL_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        int handle = 12345;
        EXPECT_EQ(LaunchExecutableEx(c.path.c_str(), 1, &handle), c.result) << c.path;
        EXPECT_EQ(handle, 12345) << c.path;
    }
    EXPECT_EQ(LaunchExecutableEx("/bin/true", 1, nullptr), UTIL_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_STRNE(GetGeneralErrorString(UTIL_ERR_NOT_FOUND), "");
}

TEST_F(LaunchTest, ArgumentsArriveVerbatimAndNoDescriptorIsInherited)
{
    // A descriptor without close-on-exec, as a serial port opened by other code might be.
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    const std::vector<std::string> arguments = {"two words", "$(touch pwned)", "; rm -rf x", "*", "'\"", ""};
    int handle = 0;
    ASSERT_EQ(LaunchExecutableWithArguments(RECORD_ARGS, arguments, &handle), 0);
    EXPECT_EQ(recorded(handle), arguments);
    close(leaked);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    RetireExecutableHandle(handle);
}

TEST_F(LaunchTest, DocumentGoesToTheOpenerAsAnAbsolutePath)
{
    // A name that an opener could take for an option, relative to the working directory.
    std::ofstream(dir / "-QZ400 UM.pdf") << "%PDF\n";
    fs::path previous = fs::current_path();
    fs::current_path(dir);
    SetDocumentOpener(RECORD_ARGS);
    int result = OpenDocumentInDefaultViewer("-QZ400 UM.pdf", 0);
    fs::current_path(previous);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(eventually([&] { return fs::exists(record) && noChildrenLeft(); }));
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, (dir / "-QZ400 UM.pdf").string());
}

TEST_F(LaunchTest, MissingDocumentOrOpenerIsAnError)
{
    SetDocumentOpener(RECORD_ARGS);
    EXPECT_EQ(OpenDocumentInDefaultViewer((dir / "QZ400 UM.pdf").c_str(), 0), UTIL_ERR_NOT_FOUND);
    EXPECT_FALSE(fs::exists(record));  // the opener was not started

    std::ofstream(dir / "manual.pdf") << "%PDF\n";
    SetDocumentOpener((dir / "no-opener").c_str());
    EXPECT_EQ(OpenDocumentInDefaultViewer((dir / "manual.pdf").c_str(), 0), UTIL_ERR_NO_VIEWER);
    EXPECT_TRUE(noChildrenLeft());
}

TEST_F(LaunchTest, FileExistsReportsPresenceAndSize)
{
    std::ofstream(dir / "five") << "12345";
    int size = 0;
    EXPECT_EQ(FileExists((dir / "five").c_str(), &size), 1);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(FileExists((dir / "none").c_str(), &size), 0);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(FileExists(dir.c_str(), nullptr), 1);
    EXPECT_EQ(FileExists(nullptr, nullptr), 0);
}

}  // namespace
