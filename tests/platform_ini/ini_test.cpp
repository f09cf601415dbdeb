/*
 * Tests the INI settings object from platform/ini.h against real files in a new temporary
 * directory for each test. It covers reading and writing back, typed getters and putters, name
 * checks, error codes and the way a write replaces its target file. Most tests parse text through
 * load, which writes in.ini and reads it into a new object, and check output through save, which
 * writes out.ini and returns its bytes. The fixture owns ini and disposes of it in TearDown.
 * Several tests rely on POSIX behaviour: mkdtemp, FIFOs, symbolic links, inode numbers and the
 * file-size resource limit.
 */
#include "platform/ini.h"
#include "tests/support/file_faults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer
        // ending in exactly those six characters; std::string::data() is writable since C++17.
        std::string pattern = (fs::temp_directory_path() / "ini-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // When a test never created an object this passes null, which MissingObjectIsHarmless
        // shows is accepted.
        Ini_Dispose(ini);
        fs::remove_all(dir);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::string writeFile(const std::string& name, const std::string& content) const
    {
        // The temporary stream is flushed and closed at the end of this full expression, so the
        // file is complete before its path is returned.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    std::string readFile(const std::string& p) const
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Reads content into a fresh object.
    void load(const std::string& content)
    {
        // Disposing first lets a test call load again and again, as the loops below do, with only
        // one object alive at a time.
        Ini_Dispose(ini);
        ini = Ini_New(0);
        ASSERT_NE(ini, nullptr);
        // These ASSERTs end only this helper; the test that called load keeps running.
        ASSERT_EQ(Ini_ReadFromFile(ini, writeFile("in.ini", content).c_str()), 0);
    }

    // Writes the object and returns the file's bytes.
    std::string save()
    {
        std::string out = path("out.ini");
        // EXPECT rather than ASSERT, because an ASSERT cannot sit in a function that returns a
        // value; after a failed write this still returns whatever out.ini holds.
        EXPECT_EQ(Ini_WriteToFile(ini, out.c_str()), 0);
        return readFile(out);
    }

    std::vector<std::string> filesInDir() const
    {
        std::vector<std::string> names;
        // directory_iterator gives no set order, hence the sort before the names are compared with
        // expected lists.
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The directory made in SetUp; every file a test touches lies in it and is removed in
    // TearDown.
    fs::path dir;
    IniSettings* ini = nullptr;
};

// Holds a comment line, an item without spaces round '=', a blank line, a commented-out item, an
// item name with a space, a value with trailing spaces and a line without '='; later tests count
// on each of these surviving.
const char* const settingsFile =
    "; Torvexa settings\n"
    "[ComPort]\n"
    "ComNum = 3\n"
    "ComBaud=fast\n"
    "\n"
    ";ComStopBit = 2\n"
    "[Language]\n"
    "Lang = 1033\n"
    "[Custom]\n"
    "Keep me = as I am  \n"
    "not an item line\n";

TEST_F(IniTest, UnchangedFileIsWrittenBackByteForByte)
{
    // Each entry is a layout the writer must give back unchanged, including the empty file.
    const std::vector<std::string> files = {
        settingsFile,
        "[A]\r\nx = 1\r\n; note\r\n\r\n[B]\r\ny=2\r\n",      // CR LF line endings
        "[A]\nx = 1",                                      // no final newline
        "\xEF\xBB\xBF[A]\nx = 1\n",                        // byte-order mark
        "stray = before any section\n\n[A]\n\tx\t=\t1 \n",  // preamble, tabs, trailing blank
        "",
        "\x1A\r",                                         // a lone CR at the very end
        "[A]\nx = 1\r",
        "[A]\r\nx = 1\r\r",
    };
    for (const std::string& content : files) {
        load(content);
        EXPECT_EQ(save(), content);
    }
}

// Writing what the file already holds leaves it as it is (the same file, not a copy put in its
// place): the program writes its settings as it ends, and the replacement would wait for the disk.
TEST_F(IniTest, WritingWhatTheFileHoldsLeavesItAsItIs)
{
    load(settingsFile);
    const std::string file = path("in.ini");
    // A write that put a new file in place under the path would give the path a different inode
    // number.
    struct stat before {}, after {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_EQ(Ini_WriteToFile(ini, file.c_str()), 0);
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(readFile(file), settingsFile);
    // A change is written, as before.
    ASSERT_EQ(Ini_PutInt(ini, "ComPort", "ComNum", 4), 0);
    ASSERT_EQ(Ini_WriteToFile(ini, file.c_str()), 0);
    EXPECT_NE(readFile(file).find("ComNum = 4"), std::string::npos);
}

// A value that ends in a lone CR at the end of the file keeps it once a line comes after it.
TEST_F(IniTest, AValueEndingInALoneCrSurvivesALineAddedAfterIt)
{
    // Each pair is the file content and the value x must read back as; the trailing CRs belong to
    // the value, and adding [B] puts new lines after it.
    const std::pair<const char*, const char*> cases[] = {{"[A]\nx = 1\r", "1\r"}, {"[A]\r\nx = 1\r\r", "1\r\r"}};
    for (const auto& [content, expected] : cases) {
        load(content);
        ASSERT_EQ(Ini_PutInt(ini, "B", "y", 2), 0);
        const std::string written = save();
        // A second object reads the written file, so the check is on the bytes on disk rather than
        // on what ini holds in memory.
        IniSettings* again = Ini_New(0);
        ASSERT_EQ(Ini_ReadFromFile(again, path("out.ini").c_str()), 0);
        const char* value = nullptr;
        EXPECT_EQ(Ini_GetPointerToString(again, "A", "x", &value), 1);
        EXPECT_STREQ(value, expected) << written;
        int y = 0;
        EXPECT_EQ(Ini_GetInt(again, "B", "y", &y), 1);
        Ini_Dispose(again);
    }
}

TEST_F(IniTest, WriteReplacesTheFileWholeWhateverIsInTheWay)
{
    load(settingsFile);
    // The 200-character value makes the new contents differ in size from the old ones.
    ASSERT_EQ(Ini_PutString(ini, "Big", "value", std::string(200, 'x').c_str()), 0);
    fs::remove(path("in.ini"));
    // The lambda turns the write's result into an empty string on success or the library's error
    // text otherwise, which is the form ExpectSafeReplacement is handed each attempt in.
    filefaults::ExpectSafeReplacement(dir, [&](const std::string& file) -> std::string {
        const int result = Ini_WriteToFile(ini, file.c_str());
        return result == 0 ? "" : Ini_ErrorString(result);
    }, settingsFile, false);
}

TEST_F(IniTest, SectionsAndItemsKeepFileOrder)
{
    // [Alpha] has no items, so there are three sections but only Zeta and Mid hold items.
    load("[Zeta]\nb=1\na=2\nc=3\n[Alpha]\n[Mid]\nz=0\n");
    ASSERT_EQ(Ini_NumberOfSections(ini), 3);
    std::vector<std::string> sections;
    for (int i = 1; i <= 3; ++i) {
        const char* name = nullptr;
        ASSERT_EQ(Ini_NthSectionName(ini, i, &name), 1);
        sections.push_back(name);
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));

    ASSERT_EQ(Ini_NumberOfItems(ini, "Zeta"), 3);
    std::vector<std::string> items;
    for (int i = 1; i <= 3; ++i) {
        const char* name = nullptr;
        ASSERT_EQ(Ini_NthItemName(ini, "Zeta", i, &name), 1);
        items.push_back(name);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"b", "a", "c"}));

    const char* name = nullptr;
    // Positions count from 1, so 0 and 4 are both out of range for three sections.
    EXPECT_EQ(Ini_NthSectionName(ini, 0, &name), 0);
    EXPECT_EQ(Ini_NthSectionName(ini, 4, &name), 0);
    EXPECT_EQ(Ini_NthItemName(ini, "Zeta", 4, &name), 0);
    EXPECT_EQ(Ini_NumberOfItems(ini, "Alpha"), 0);
    EXPECT_EQ(Ini_NumberOfItems(ini, "Missing"), 0);
}

TEST_F(IniTest, NamesMatchExactlyAndCommentsAreNotItems)
{
    load(settingsFile);
    struct Case {
        const char* section;
        const char* item;
        int exists;
    };
    // Matching is case-sensitive and counts spaces, so "ComNum " with its trailing space is
    // absent; a line starting with ';' and a line without '=' define no item.
    const Case cases[] = {
        {"ComPort", "ComNum", 1},    {"comport", "ComNum", 0},  {"ComPort", "comnum", 0},
        {"ComPort", "ComNum ", 0},   {"ComPort", "ComStopBit", 0},  // commented out
        {"Custom", "Keep me", 1},    {"Custom", "not an item line", 0},
        {"Language", "ComNum", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ini_ItemExists(ini, c.section, c.item), c.exists) << c.section << "/" << c.item;
    EXPECT_EQ(Ini_SectionExists(ini, "Language"), 1);
    EXPECT_EQ(Ini_SectionExists(ini, "LANGUAGE"), 0);
    EXPECT_EQ(Ini_NumberOfSections(ini), 3);  // the comment line is no section
}

TEST_F(IniTest, GetIntTellsIntegersAbsentItemsAndOtherTextApart)
{
    struct Case {
        const char* value;  // null: the item is absent
        int result;
        int number;
    };
    // Spaces around the number and a leading '+' are accepted; hex, decimals, trailing text, an
    // empty value and values past the int range give INI_ERR_NOT_INTEGER; an absent item gives 0.
    const Case cases[] = {
        {"38400", 1, 38400},     {" -12 ", 1, -12},         {"+7", 1, 7},
        {"2147483647", 1, INT_MAX}, {"-2147483648", 1, INT_MIN},
        {"fast", INI_ERR_NOT_INTEGER, 0}, {"12abc", INI_ERR_NOT_INTEGER, 0}, {"", INI_ERR_NOT_INTEGER, 0},
        {"2147483648", INI_ERR_NOT_INTEGER, 0}, {"0x10", INI_ERR_NOT_INTEGER, 0}, {"1.5", INI_ERR_NOT_INTEGER, 0},
        {"+-3", INI_ERR_NOT_INTEGER, 0},  {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        load(c.value ? std::string("[S]\nv = ") + c.value + "\n" : "[S]\n");
        // 4242 is a sentinel: the check below requires the number to stay untouched whenever the
        // result is not 1.
        int number = 4242;
        EXPECT_EQ(Ini_GetInt(ini, "S", "v", &number), c.result) << (c.value ? c.value : "(absent)");
        EXPECT_EQ(number, c.result == 1 ? c.number : 4242) << (c.value ? c.value : "(absent)");
    }

    load("[S]\nneg = -1\nbig = 4294967295\n");
    unsigned u = 7;
    // -1 is refused rather than wrapped round, while 4294967295, the full 32-bit maximum, is
    // accepted next.
    EXPECT_EQ(Ini_GetUInt(ini, "S", "neg", &u), INI_ERR_NOT_INTEGER);
    EXPECT_EQ(u, 7u);
    EXPECT_EQ(Ini_GetUInt(ini, "S", "big", &u), 1);
    EXPECT_EQ(u, 4294967295u);
}

TEST_F(IniTest, PutChangesItemsInPlaceAndAddsNewOnesAfterTheExisting)
{
    load(settingsFile);
    ASSERT_EQ(Ini_PutInt(ini, "ComPort", "ComNum", 7), 0);        // in place
    ASSERT_EQ(Ini_PutInt(ini, "ComPort", "ComTimeOut", 250), 0);  // after the last item of the section
    ASSERT_EQ(Ini_PutInt(ini, "Language", "Lang", 2052), 0);
    ASSERT_EQ(Ini_PutString(ini, "SavePath", "PacfgFileSavePath", "/home/me/cfg"), 0);  // new section at the end
    ASSERT_EQ(Ini_PutUInt(ini, "SavePath", "Count", 4000000000u), 0);
    // The new item lands after ComBaud, ahead of the blank and commented lines that close the
    // section; new lines are written as "name = value" while ComBaud=fast keeps its own spacing,
    // and the new section is preceded by a blank line.
    EXPECT_EQ(save(),
              "; Torvexa settings\n"
              "[ComPort]\n"
              "ComNum = 7\n"
              "ComBaud=fast\n"
              "ComTimeOut = 250\n"
              "\n"
              ";ComStopBit = 2\n"
              "[Language]\n"
              "Lang = 2052\n"
              "[Custom]\n"
              "Keep me = as I am  \n"
              "not an item line\n"
              "\n"
              "[SavePath]\n"
              "PacfgFileSavePath = /home/me/cfg\n"
              "Count = 4000000000\n");
    int v = 0;
    EXPECT_EQ(Ini_GetInt(ini, "ComPort", "ComTimeOut", &v), 1);
    EXPECT_EQ(v, 250);
    const char* name = nullptr;
    ASSERT_EQ(Ini_NthSectionName(ini, 4, &name), 1);
    EXPECT_STREQ(name, "SavePath");
}

TEST_F(IniTest, PutIntoNewObjectAndFileWithWindowsLineEndings)
{
    ini = Ini_New(0);
    ASSERT_EQ(Ini_PutInt(ini, "Language", "Lang", 1033), 0);
    ASSERT_EQ(Ini_PutInt(ini, "ComPort", "ComNum", 1), 0);
    // An object that never read a file writes LF line endings and puts a blank line between
    // sections.
    EXPECT_EQ(save(), "[Language]\nLang = 1033\n\n[ComPort]\nComNum = 1\n");

    load("[ComPort]\r\nComNum=1\r\n");
    ASSERT_EQ(Ini_PutInt(ini, "Language", "Lang", 2052), 0);
    // The loaded file used CR LF, so the blank line and the added section follow that style.
    EXPECT_EQ(save(), "[ComPort]\r\nComNum=1\r\n\r\n[Language]\r\nLang = 2052\r\n");
}

TEST_F(IniTest, StringsReadBackExactlyAndBuffersNeverOverflow)
{
    // Leading and trailing spaces, line breaks, quotes, backslashes, ';' and '=', the empty
    // string, UTF-8 and a tab must all come back exactly after a write and a read.
    const std::vector<std::string> values = {
        "/home/me/cfg", " padded ", "line\nbreak\r", "\"quoted\"", "C:\\path\\", "a;b=c", "", "中文路径", "tab\t",
    };
    ini = Ini_New(0);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(Ini_PutString(ini, "S", ("v" + std::to_string(i)).c_str(), values[i].c_str()), 0);
    save();
    // The round trip goes through the bytes on disk: out.ini is read into a fresh object by load.
    load(readFile(path("out.ini")));
    for (size_t i = 0; i < values.size(); ++i) {
        const char* back = nullptr;
        ASSERT_EQ(Ini_GetPointerToString(ini, "S", ("v" + std::to_string(i)).c_str(), &back), 1);
        EXPECT_EQ(std::string(back), values[i]);
    }

    load("[S]\nascii = abcdef\nchinese = 中文\n");
    char buffer[8];
    // Filling with 'x' shows where the getter stopped writing.
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 4 leaves room for three characters and the terminator; buffer[4] still holding 'x'
    // shows nothing was written past the given size.
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "ascii", buffer, 4), 1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x');
    // Each of these UTF-8 characters takes three bytes, so two would need six plus a terminator;
    // the copy stops at a character boundary rather than splitting one.
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "chinese", buffer, 6), 1);  // 6 bytes, 5 usable: one character
    EXPECT_STREQ(buffer, "中");
    std::strcpy(buffer, "c:\\");
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "missing", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "c:\\");  // an absent item leaves the default in place
}

TEST_F(IniTest, NamesThatWouldNotReadBackAreRefused)
{
    ini = Ini_New(0);
    // Each name could not be read back as the same item: empty, holding '=', with spaces at either
    // end, starting like a comment or a section, or spanning two lines.
    for (const char* item : {"", "a=b", " lead", "trail ", ";comment", "[x", "two\nlines"})
        EXPECT_EQ(Ini_PutInt(ini, "S", item, 1), INI_ERR_BAD_ARGUMENT) << item;
    for (const char* section : {"", "a]b", " lead"})
        EXPECT_EQ(Ini_PutInt(ini, section, "v", 1), INI_ERR_BAD_ARGUMENT) << section;
    // No refused put left a section behind.
    EXPECT_EQ(Ini_NumberOfSections(ini), 0);
}

TEST_F(IniTest, MissingObjectIsHarmless)
{
    int v = 5;
    char buffer[4] = "ab";
    // With a null object every call returns INI_ERR_NO_OBJECT and leaves its outputs untouched;
    // the write creates no file.
    EXPECT_EQ(Ini_PutInt(nullptr, "S", "v", 1), INI_ERR_NO_OBJECT);
    EXPECT_EQ(Ini_PutUInt(nullptr, "S", "v", 1), INI_ERR_NO_OBJECT);
    EXPECT_EQ(Ini_GetInt(nullptr, "S", "v", &v), INI_ERR_NO_OBJECT);
    EXPECT_EQ(Ini_GetStringIntoBuffer(nullptr, "S", "v", buffer, sizeof buffer), INI_ERR_NO_OBJECT);
    EXPECT_EQ(Ini_ReadFromFile(nullptr, path("x.ini").c_str()), INI_ERR_NO_OBJECT);
    EXPECT_EQ(Ini_WriteToFile(nullptr, path("x.ini").c_str()), INI_ERR_NO_OBJECT);
    EXPECT_EQ(Ini_NumberOfSections(nullptr), INI_ERR_NO_OBJECT);
    Ini_Dispose(nullptr);
    EXPECT_EQ(v, 5);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_FALSE(fs::exists(path("x.ini")));
    EXPECT_EQ(Ini_New(1), nullptr);  // sorted objects are not offered
}

TEST_F(IniTest, ReadErrorsAreReportedAndLeaveTheObjectAsItWas)
{
    // [Kept] is loaded first so the checks at the end show that no failed read replaced or changed
    // the object.
    load("[Kept]\nv = 1\n");
    EXPECT_EQ(Ini_ReadFromFile(ini, path("missing.ini").c_str()), INI_ERR_FILE_NOT_FOUND);
    fs::create_directory(path("folder.ini"));
    EXPECT_EQ(Ini_ReadFromFile(ini, path("folder.ini").c_str()), INI_ERR_FILE_READ);
    ASSERT_EQ(mkfifo(path("pipe.ini").c_str(), 0600), 0);
    EXPECT_EQ(Ini_ReadFromFile(ini, path("pipe.ini").c_str()), INI_ERR_FILE_READ);  // and does not block
    fs::create_symlink("/dev/zero", path("zero.ini"));
    EXPECT_EQ(Ini_ReadFromFile(ini, path("zero.ini").c_str()), INI_ERR_FILE_READ);  // nor fills the memory
    // 2 << 20 is 2,097,152 bytes of comment characters after lines that would parse; the read
    // still refuses the whole file.
    writeFile("huge.ini", "[Huge]\nv = 2\n" + std::string(2 << 20, ';'));
    EXPECT_EQ(Ini_ReadFromFile(ini, path("huge.ini").c_str()), INI_ERR_FILE_READ);
    EXPECT_EQ(Ini_ItemExists(ini, "Kept", "v"), 1);
    EXPECT_EQ(Ini_NumberOfSections(ini), 1);
}

TEST_F(IniTest, FileThatCouldNotBeReadIsNeverWrittenOver)
{
    // As root every regular file is readable, so a FIFO stands for a file we cannot read.
    std::string target = path("Torvexa.ini");
    ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, target.c_str()), INI_ERR_FILE_READ);
    ASSERT_EQ(Ini_PutInt(ini, "Language", "Lang", 1033), 0);
    // After a failed read, a write to that path is refused, even when the path is spelled through
    // "."; the FIFO stays and no temporary file is left beside it.
    EXPECT_EQ(Ini_WriteToFile(ini, target.c_str()), INI_ERR_UNREAD_FILE_KEPT);
    EXPECT_EQ(Ini_WriteToFile(ini, (dir / "." / "Torvexa.ini").c_str()), INI_ERR_UNREAD_FILE_KEPT);
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"Torvexa.ini"});

    // Other files are still written, and a later good read lifts the block.
    EXPECT_EQ(Ini_WriteToFile(ini, path("other.ini").c_str()), 0);
    // Once the FIFO is replaced by a regular file, a successful read of it allows writes to that
    // path again.
    ASSERT_EQ(unlink(target.c_str()), 0);
    writeFile("Torvexa.ini", "[A]\n");
    ASSERT_EQ(Ini_ReadFromFile(ini, target.c_str()), 0);
    EXPECT_EQ(Ini_WriteToFile(ini, target.c_str()), 0);
}

TEST_F(IniTest, FailedWriteLeavesTheOldFileWhole)
{
    std::string target = writeFile("Torvexa.ini", settingsFile);
    load(settingsFile);
    // The 64 KiB value makes the output far larger than the 1 KiB limit set below, so the write
    // must fail part way.
    ASSERT_EQ(Ini_PutString(ini, "Big", "value", std::string(64 * 1024, 'x').c_str()), 0);

    // Let the file system refuse the write half way: files may not grow beyond 1 KiB.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    // With SIGXFSZ ignored, going over RLIMIT_FSIZE makes the write call fail with an error
    // instead of ending the test process.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = Ini_WriteToFile(ini, target.c_str());
    // The limit and the handler are restored before any check, so test output and later tests are
    // not held to 1 KiB.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(result, INI_ERR_FILE_WRITE);
    EXPECT_EQ(readFile(target), settingsFile);
    // Only the target and in.ini remain: the failed write left no temporary file.
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"Torvexa.ini", "in.ini"}));
    // A target in a directory that does not exist also gives INI_ERR_FILE_WRITE.
    EXPECT_EQ(Ini_WriteToFile(ini, path("nowhere/x.ini").c_str()), INI_ERR_FILE_WRITE);
}

// A write that was killed half way leaves its temporary file; the next write removes it, and
// leaves alone the temporary files of writes still in progress and files that only look alike.
TEST_F(IniTest, WriteRemovesTemporaryFilesOfInterruptedWrites)
{
    std::string target = writeFile("Torvexa.ini", settingsFile);
    // Process numbers above the system's maximum (at most 2^22) never belong to a running process.
    writeFile("Torvexa.ini.99999999.0.tmp", "[half");
    writeFile("Torvexa.ini.99999998.17.tmp", "");
    // getppid names a process that is alive during the test, so this file stands for a write still
    // running.
    const std::string running = "Torvexa.ini." + std::to_string(getppid()) + ".3.tmp";
    writeFile(running, "");
    // Left in place: a temporary file of another target, one without the counter, and one whose
    // process number holds a non-digit.
    writeFile("Other.ini.99999999.0.tmp", "");
    writeFile("Torvexa.ini.99999999.tmp", "");
    writeFile("Torvexa.ini.x99999999.0.tmp", "");
    load(settingsFile);
    // Of the temporary files, only the two matching this target and naming a process that is not
    // running are removed.
    ASSERT_EQ(Ini_WriteToFile(ini, target.c_str()), 0);
    std::vector<std::string> expected = {"Other.ini.99999999.0.tmp", "Torvexa.ini", "Torvexa.ini.99999999.tmp",
                                         "Torvexa.ini.x99999999.0.tmp", running, "in.ini"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesInDir(), expected);
    EXPECT_EQ(readFile(target), settingsFile);
}

TEST_F(IniTest, WriteKeepsPermissionsAndSymbolicLinks)
{
    std::string real = writeFile("real.ini", "[A]\nv = 1\n");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    std::string link = path("link.ini");
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);

    ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, link.c_str()), 0);
    ASSERT_EQ(Ini_PutInt(ini, "A", "v", 2), 0);
    // The write goes through the link: real.ini gets the new contents and keeps mode 0640, the
    // link stays a link, and no other file is left.
    ASSERT_EQ(Ini_WriteToFile(ini, link.c_str()), 0);

    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(real), "[A]\nv = 2\n");
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"link.ini", "real.ini"}));
}

}  // namespace
