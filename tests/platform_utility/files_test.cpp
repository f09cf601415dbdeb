// Files from outside the program: the bounded read of a small regular file, and the one
// whole-or-nothing replacement through which every writer saves.
#include "platform/utility.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/file_faults.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own directory under the test framework's temporary directory, named by
// process id and test name, so tests never share files; it is wiped before and after the test.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::path(::testing::TempDir()) / ("files_" + std::to_string(getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that had the same process id and test name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// Reads with a limit of 100 bytes. A FIFO without a writer would block an open for reading, so the
// FIFO, the link to it and /dev/zero must be refused by type, not by trying to read them.
TEST_F(Files, OnlyARegularFileWithinTheLimitIsReadAndNothingBlocks)
{
    filefaults::Write(dir / "small", "abc");
    // 101 bytes is one byte past the limit of 100 passed below, so this file must be refused as
    // too large.
    filefaults::Write(dir / "large", std::string(101, 'x'));
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "link-to-fifo");
    const struct {
        fs::path path;
        int result;
    } cases[] = {
        {dir / "small", 0},
        {dir / "large", UTIL_ERR_TOO_LARGE},
        {dir / "folder", UTIL_ERR_NOT_A_FILE},
        {dir / "fifo", UTIL_ERR_NOT_A_FILE},
        {dir / "link-to-fifo", UTIL_ERR_NOT_A_FILE},
        {"/dev/zero", UTIL_ERR_NOT_A_FILE},
        {dir / "missing", UTIL_ERR_NOT_FOUND},
        {dir / "small" / "below-a-file", UTIL_ERR_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Preset so the check below can see that a refused read leaves the output string
        // untouched.
        std::string content = "kept";
        EXPECT_EQ(ReadSmallRegularFile(c.path.c_str(), 100, &content), c.result) << c.path;
        EXPECT_EQ(content, c.result == 0 ? "abc" : "kept") << c.path;
    }
}

// ExpectSafeReplacement drives the callback with a 4096-byte new content and a 200-byte old
// content. The callback returns "" on success, or the path with the error text built from the
// failing step and errno.
TEST_F(Files, AReplacementIsWholeOrNothingWhateverIsInTheWay)
{
    const std::string next(4096, 'n');
    filefaults::ExpectSafeReplacement(dir, [&](const std::string& path) -> std::string {
        const int step = ReplaceFileContents(path.c_str(), next);
        return step == 0 ? "" : path + ": " + FileReplaceErrorText(step, errno);
    }, std::string(200, 'o'));
}

// The folder and the FIFO must both be refused as not a regular file. A missing parent directory
// must fail at the open step, and its text comes from errno.
TEST_F(Files, AReplacementTellsWhatIsInTheWay)
{
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReplaceFileContents((dir / "folder").c_str(), "x"), FILE_REPLACE_NOT_A_FILE);
    EXPECT_STREQ(FileReplaceErrorText(FILE_REPLACE_NOT_A_FILE, errno), "Not a regular file");
    EXPECT_EQ(ReplaceFileContents((dir / "fifo").c_str(), "x"), FILE_REPLACE_NOT_A_FILE);
    EXPECT_EQ(ReplaceFileContents((dir / "missing" / "x").c_str(), "x"), FILE_REPLACE_OPEN);
    EXPECT_STREQ(FileReplaceErrorText(FILE_REPLACE_OPEN, errno), "No such file or directory");
}

}  // namespace
