#include "platform/utility.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

int FileExists(const char* path, int* size)
{
    struct stat st;
    bool exists = path && stat(path, &st) == 0;
    if (size) *size = !exists ? -1 : st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size);
    return exists ? 1 : 0;
}

int ReadSmallRegularFile(const char* path, std::size_t maxBytes, std::string* content)
{
    if (!path || !content) return UTIL_ERR_BAD_ARGUMENT;
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return UTIL_ERR_NOT_FOUND;
        return errno == EACCES || errno == EPERM ? UTIL_ERR_ACCESS_DENIED : UTIL_ERR_READ_FAILED;
    }
    struct stat st;
    int rc = 0;
    std::string data;
    if (fstat(fd, &st) != 0) rc = UTIL_ERR_READ_FAILED;
    else if (!S_ISREG(st.st_mode)) rc = UTIL_ERR_NOT_A_FILE;
    else if (static_cast<unsigned long long>(st.st_size) > maxBytes) rc = UTIL_ERR_TOO_LARGE;
    // Room for the whole file at once: a large one read in pieces into a growing string would be
    // copied over and over. The file may still grow while it is read: stop one byte past the limit.
    if (rc == 0) {
        data.reserve(static_cast<std::size_t>(st.st_size) + 1);
        AdviseLargePages(data.data(), data.capacity());
    }
    char buf[65536];
    while (rc == 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) rc = UTIL_ERR_READ_FAILED;
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (data.size() > maxBytes) rc = UTIL_ERR_TOO_LARGE;
    }
    close(fd);
    if (rc == 0) *content = std::move(data);
    return rc;
}

namespace {

bool WriteWhole(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Where the bytes really go: through symbolic links (a chain of them, a dangling one included) to
// the name the last one gives, so that the links themselves survive the rename.
std::string ResolveTarget(const char* path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char link[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0) break;
        const std::string next(link, static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        target = next[0] == '/' || slash == std::string::npos ? next : target.substr(0, slash + 1) + next;
    }
    return target;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SyncDirectory(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The temporary files of ReplaceFileContents are "<target>.<pid>.<n>.tmp". One whose process has
// ended was left by a write that was interrupted (a kill, a power cut): it is removed, so that
// they do not pile up beside the user's file. Those of running processes are writes in progress.
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string dir = DirectoryOf(target);
    const std::string prefix = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1) + ".";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        if (name.size() <= prefix.size() + 4 || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - 4) != ".tmp")
            continue;
        std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        size_t dot = middle.find('.');
        auto digits = [](std::string_view t) {
            return !t.empty() && t.size() <= 18 && t.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (dot == std::string_view::npos || !digits(middle.substr(0, dot)) || !digits(middle.substr(dot + 1)))
            continue;
        long long pid = 0;
        std::from_chars(middle.data(), middle.data() + dot, pid);
        if (pid <= 0 || pid > INT_MAX || pid == getpid()) continue;
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// A new file, not yet linked into any folder, in the folder of `target`: a writer killed before it
// is linked leaves nothing behind. -1 where the file system has no such files.
int OpenUnnamed(const std::string& target)
{
    return open(DirectoryOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// Gives the unnamed file `fd` the name `temp`; false (errno set) when it cannot.
bool LinkUnnamed(int fd, const std::string& temp)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return target + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
}

// A named temporary beside the target, for file systems without unnamed files.
int OpenNamed(const std::string& target, std::string* temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temp = TemporaryName(target);
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// True when the regular file `target` (whose status is `st`) holds exactly `data`. Writing it
// again would change nothing, and the replacement waits twice for the disk to confirm (the
// settings are written as the program ends, which waits for it).
bool HoldsAlready(const std::string& target, const struct stat& st, std::string_view data)
{
    if (st.st_size != static_cast<off_t>(data.size())) return false;
    const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    std::string held;
    char buffer[4096];
    ssize_t n = 0;
    while (held.size() <= data.size() && (n = read(fd, buffer, sizeof buffer)) > 0) held.append(buffer, size_t(n));
    close(fd);
    return n >= 0 && held == data;
}

}  // namespace

const char* FileReplaceErrorText(int step, int error)
{
    return step == FILE_REPLACE_NOT_A_FILE ? GetGeneralErrorString(UTIL_ERR_NOT_A_FILE) : std::strerror(error);
}

int ReplaceFileContents(const char* path, std::string_view data)
{
    if (!path || !*path) {
        errno = EINVAL;
        return FILE_REPLACE_OPEN;
    }
    const std::string target = ResolveTarget(path);
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    // A directory, FIFO, device or socket under the name is not ours to replace by a file.
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return FILE_REPLACE_NOT_A_FILE;
    }
    RemoveStaleTemporaries(target);
    if (exists && HoldsAlready(target, existing, data)) return 0;
    // The new content goes first into an unnamed file, which gets a name only once it is complete
    // and on disk, just before the rename: a writer killed while it writes (the long part) leaves
    // no file at all. Where the file system cannot do that, a named temporary is used, and one
    // left by a killed writer is removed by the next save (RemoveStaleTemporaries).
    std::string temp;
    int fd = OpenUnnamed(target);
    const bool unnamed = fd >= 0;
    if (!unnamed) fd = OpenNamed(target, &temp);
    if (fd < 0) return FILE_REPLACE_OPEN;
    int failed = 0;
    if (exists && fchmod(fd, existing.st_mode & 07777) != 0) failed = FILE_REPLACE_OPEN;
    if (!failed && !(WriteWhole(fd, data) && fsync(fd) == 0)) failed = FILE_REPLACE_WRITE;
    int why = errno;
    if (!failed && unnamed) {
        temp = TemporaryName(target);
        if (!LinkUnnamed(fd, temp)) {
            failed = FILE_REPLACE_RENAME;
            why = errno;
            temp.clear();
        }
    }
    if (close(fd) != 0 && !failed) {
        failed = FILE_REPLACE_CLOSE;
        why = errno;
    }
    if (!failed && rename(temp.c_str(), target.c_str()) != 0) {
        failed = FILE_REPLACE_RENAME;
        why = errno;
    }
    if (failed) {
        if (!temp.empty()) unlink(temp.c_str());
        errno = why;
        return failed;
    }
    SyncDirectory(DirectoryOf(target));
    return 0;
}
