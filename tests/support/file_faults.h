// The faults a file writer meets on disk, run against one writer. Every writer of the program
// replaces its file whole or not at all; this checks what the engineer sees of that: a link keeps
// pointing at its file, which gets the new content and keeps its permissions; a folder, a FIFO,
// a folder where nothing can be created, a disk that fills up and a writer killed halfway each
// leave the old file (or whatever was there) as it was and no temporary file beside it, and each
// failure is told with the file's name.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace filefaults {

namespace fs = std::filesystem;

// Writes the writer's file at `path`; returns what the engineer was told, "" when it succeeded.
using Save = std::function<std::string(const std::string& path)>;

inline std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `save` with the file size limited to `limit` bytes: a write past it fails as on a full disk
// (EFBIG instead of ENOSPC), or, with `killed`, ends the process there.
inline void WithFileSizeLimit(rlim_t limit, const std::function<void()>& run) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  run();
  setrlimit(RLIMIT_FSIZE, &before);
}

// `old` is a file of the writer's own format, longer than `fullAt` bytes; the writer's new content
// must be longer than `fullAt` too. `tellsName`: false for a writer that by design tells nothing.
inline void ExpectSafeReplacement(const fs::path& dir, const Save& save, const std::string& old,
                                  bool tellsName = true, rlim_t fullAt = 64) {
  ASSERT_GT(old.size(), fullAt);
  const auto toldWithName = [&](const std::string& told, const fs::path& file, const char* what) {
    if (tellsName) {
      EXPECT_NE(told.find(file.string()), std::string::npos) << what << ": " << told;
    } else {
      EXPECT_FALSE(told.empty()) << what;
    }
  };

  // Through a link to the file it names: the link stays, the file gets the content and keeps its mode.
  const fs::path real = dir / "real.file", link = dir / "link.file";
  Write(real, old);
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  fs::create_symlink("real.file", link);
  EXPECT_EQ(save(link.string()), "") << "save through a link";
  EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a file";
  const std::string written = Read(real);
  EXPECT_NE(written, old) << "the file the link names did not get the new content";
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the file's permissions were reset";

  // A link that names no file yet: the file is made where it points.
  const fs::path dangling = dir / "dangling.file";
  fs::create_symlink("made.file", dangling);
  EXPECT_EQ(save(dangling.string()), "") << "save through a dangling link";
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(Read(dir / "made.file"), written);

  // Things in the file's place that are not files.
  const fs::path folder = dir / "folder.file", fifo = dir / "fifo.file";
  fs::create_directory(folder);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  toldWithName(save(folder.string()), folder, "a folder");
  EXPECT_TRUE(fs::is_directory(folder));
  toldWithName(save(fifo.string()), fifo, "a FIFO");
  EXPECT_TRUE(fs::is_fifo(fifo)) << "the FIFO was replaced";

  // A folder in which nothing can be created, whoever runs the test.
  const fs::path readOnly = "/proc/torvexa-no-such-file";
  toldWithName(save(readOnly.string()), readOnly, "a read-only folder");

  // The disk fills up halfway through the write.
  const fs::path file = dir / "old.file";
  Write(file, old);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  std::string told;
  WithFileSizeLimit(fullAt, [&] { told = save(file.string()); });
  signal(SIGXFSZ, oldHandler);
  toldWithName(told, file, "a full disk");
  EXPECT_EQ(Read(file), old) << "a full disk harmed the old file";

  // The writer is killed halfway through the write (by the signal a file size limit sends).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a writer that hangs here must not hang the suite
    signal(SIGXFSZ, SIG_DFL);
    WithFileSizeLimit(fullAt, [&] { save(file.string()); });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not killed while writing";
  EXPECT_EQ(Read(file), old) << "a killed writer harmed the old file";

  EXPECT_EQ(Names(dir), (std::vector<std::string>{"dangling.file", "fifo.file", "folder.file", "link.file",
                                                  "made.file", "old.file", "real.file"}))
      << "a temporary file was left";
  // And the next save goes through.
  EXPECT_EQ(save(file.string()), "");
  EXPECT_EQ(Read(file), written);
}

}  // namespace filefaults
