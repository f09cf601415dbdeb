#include "platform/utility.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Child {
    pid_t pid = 0;
    bool ended = false;
};

std::mutex childrenLock;
std::map<int, Child> children;  // by handle
int lastHandle = 0;             // handles are never reused, so a stale one cannot hit a new program
std::string documentOpener = "xdg-open";

int spawnError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return UTIL_ERR_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR: return UTIL_ERR_ACCESS_DENIED;
    default: return UTIL_ERR_LAUNCH_FAILED;
    }
}

// Starts path with argv[0] = path. Returns 0 and the pid, or a UTIL_ERR_ code.
int spawn(const std::string& path, const std::vector<std::string>& arguments, pid_t& pid)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The program must not inherit our descriptors (the serial port above all: it would stay
    // open after we close it), nor a blocked signal mask or an ignored SIGPIPE.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return UTIL_ERR_LAUNCH_FAILED;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return UTIL_ERR_LAUNCH_FAILED;
    }
    sigset_t none, pipeDefault;
    sigemptyset(&none);
    sigemptyset(&pipeDefault);
    sigaddset(&pipeDefault, SIGPIPE);
    int err = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (err == 0) err = posix_spawnattr_setsigmask(&attributes, &none);
    if (err == 0) err = posix_spawnattr_setsigdefault(&attributes, &pipeDefault);
    if (err == 0) err = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (err == 0) err = posix_spawnp(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return err == 0 ? 0 : spawnError(err);
}

// Non-blocking check of one child; reaps it when it has ended.
bool hasEnded(Child& child)
{
    if (child.ended) return true;
    int status = 0;
    pid_t r;
    do r = waitpid(child.pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    // ECHILD: someone else reaped it; it has ended all the same.
    child.ended = r == child.pid || (r < 0 && errno == ECHILD);
    return child.ended;
}

void reapWhenEnded(pid_t pid)
{
    try {
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to spare: the child stays unreaped until we exit, which beats failing.
    }
}

int launch(const char* path, const std::vector<std::string>& arguments, int* handle)
{
    if (!path || !*path || !handle) return UTIL_ERR_BAD_ARGUMENT;
    pid_t pid = 0;
    int result = spawn(path, arguments, pid);
    if (result != 0) return result;
    std::lock_guard<std::mutex> guard(childrenLock);
    *handle = ++lastHandle;
    children[*handle] = Child{pid, false};
    return 0;
}

}  // namespace

const char* GetGeneralErrorString(int code)
{
    switch (code) {
    case UTIL_ERR_BAD_ARGUMENT: return "Invalid argument";
    case UTIL_ERR_NOT_FOUND: return "File not found";
    case UTIL_ERR_ACCESS_DENIED: return "Access denied";
    case UTIL_ERR_LAUNCH_FAILED: return "The program could not be started";
    case UTIL_ERR_INVALID_HANDLE: return "Invalid handle";
    case UTIL_ERR_NO_VIEWER: return "No program to open the document";
    case UTIL_ERR_NOT_A_FILE: return "Not a regular file";
    case UTIL_ERR_TOO_LARGE: return "File too large";
    case UTIL_ERR_READ_FAILED: return "File could not be read";
    default: return "";
    }
}

int LaunchExecutableEx(const char* path, int windowState, int* handle) { return launch(path, {}, handle); }

int LaunchExecutableWithArguments(const char* path, const std::vector<std::string>& arguments, int* handle)
{
    return launch(path, arguments, handle);
}

int ExecutableHasTerminated(int handle)
{
    std::lock_guard<std::mutex> guard(childrenLock);
    auto it = children.find(handle);
    return it == children.end() || hasEnded(it->second) ? 1 : 0;
}

int RetireExecutableHandle(int handle)
{
    std::lock_guard<std::mutex> guard(childrenLock);
    auto it = children.find(handle);
    if (it == children.end()) return UTIL_ERR_INVALID_HANDLE;
    if (!hasEnded(it->second)) reapWhenEnded(it->second.pid);
    children.erase(it);
    return 0;
}

int OpenDocumentInDefaultViewer(const char* path, int windowState)
{
    if (!path || !*path) return UTIL_ERR_BAD_ARGUMENT;
    char* absolute = realpath(path, nullptr);
    if (!absolute) return errno == EACCES ? UTIL_ERR_ACCESS_DENIED : UTIL_ERR_NOT_FOUND;
    std::string document = absolute;
    std::free(absolute);
    std::string opener;
    {
        std::lock_guard<std::mutex> guard(childrenLock);
        opener = documentOpener;
    }
    int handle = 0;
    if (launch(opener.c_str(), {document}, &handle) != 0) return UTIL_ERR_NO_VIEWER;
    // Some openers stay until the viewer closes; we never wait for them.
    RetireExecutableHandle(handle);
    return 0;
}

void SetDocumentOpener(const char* program)
{
    std::lock_guard<std::mutex> guard(childrenLock);
    documentOpener = program && *program ? program : "xdg-open";
}
