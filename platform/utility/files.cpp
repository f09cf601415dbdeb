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
    // The file may grow while it is read: stop one byte past the limit.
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

// Where the bytes really go: through a symbolic link to the file it names, so that the
// link itself survives the rename.
std::string ResolveTarget(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            std::string r = real;
            std::free(real);
            return r;
        }
    }
    return path;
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

}  // namespace

int ReplaceFileContents(const char* path, std::string_view data)
{
    if (!path || !*path) {
        errno = EINVAL;
        return FILE_REPLACE_OPEN;
    }
    const std::string target = ResolveTarget(path);
    RemoveStaleTemporaries(target);
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return FILE_REPLACE_OPEN;
    }
    if (fd < 0) return FILE_REPLACE_OPEN;
    int failed = 0;
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0 && fchmod(fd, existing.st_mode & 07777) != 0) failed = FILE_REPLACE_OPEN;
    if (!failed && !(WriteWhole(fd, data) && fsync(fd) == 0)) failed = FILE_REPLACE_WRITE;
    int why = errno;
    if (close(fd) != 0 && !failed) {
        failed = FILE_REPLACE_CLOSE;
        why = errno;
    }
    if (!failed && rename(temp.c_str(), target.c_str()) != 0) {
        failed = FILE_REPLACE_RENAME;
        why = errno;
    }
    if (failed) {
        unlink(temp.c_str());
        errno = why;
        return failed;
    }
    SyncDirectory(DirectoryOf(target));
    return 0;
}
