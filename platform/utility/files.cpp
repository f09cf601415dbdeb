#include "platform/utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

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
