// General services of the run-time layer: launching programs and watching for their end,
// opening documents in the desktop's viewer, file existence, large pages for large
// buffers, and the installation language.
//
// Programs are started with posix_spawn, never through a shell: a path or an argument is
// passed to the program as it stands, whatever characters it holds. A program that has not
// been found or cannot be executed is reported at once by the launch call. Every child is
// reaped: by ExecutableHasTerminated once it has ended, or, when its handle is retired while
// it still runs, by a waiter of its own, so no ended program is left as a zombie.
// All functions are safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr int UTIL_ERR_BAD_ARGUMENT = -1;
constexpr int UTIL_ERR_NOT_FOUND = -2;       // program or document does not exist
constexpr int UTIL_ERR_ACCESS_DENIED = -3;   // exists but may not be executed or read
constexpr int UTIL_ERR_LAUNCH_FAILED = -4;   // the system refused to start the process
constexpr int UTIL_ERR_INVALID_HANDLE = -5;
constexpr int UTIL_ERR_NO_VIEWER = -6;       // the desktop's opener could not be started
constexpr int UTIL_ERR_NOT_A_FILE = -7;      // a directory, FIFO, device or socket
constexpr int UTIL_ERR_TOO_LARGE = -8;       // larger than the reader accepts
constexpr int UTIL_ERR_READ_FAILED = -9;

// Text for a UTIL_ERR_ code ("" for codes of other kinds).
const char* GetGeneralErrorString(int code);
inline const char* GetGeneralErrorStringAnsi(int code) { return GetGeneralErrorString(code); }

// Starts the program at path with no arguments. A path without '/' is looked up in PATH,
// one with '/' is taken relative to the working directory. windowState is not used: the window
// manager places the program's windows.
// 0 and a handle on success, a negative UTIL_ERR_ code otherwise.
int LaunchExecutableEx(const char* path, int windowState, int* handle);
// The same with arguments, passed to the program one by one (argv[1], argv[2], ...).
int LaunchExecutableWithArguments(const char* path, const std::vector<std::string>& arguments, int* handle);
// Non-zero once the program has ended, or when the handle is not (or no longer) valid.
int ExecutableHasTerminated(int handle);
// Releases the handle; a program still running goes on running. 0, or UTIL_ERR_INVALID_HANDLE.
int RetireExecutableHandle(int handle);

// Opens the document with the desktop's opener (xdg-open unless set otherwise), without
// waiting for it. The opener gets the document's absolute path, so no name can be taken for
// an option or an address. 0 when the opener was started; UTIL_ERR_NOT_FOUND when the
// document does not exist, UTIL_ERR_NO_VIEWER when the opener cannot be started.
int OpenDocumentInDefaultViewer(const char* path, int windowState);
// Sets the program OpenDocumentInDefaultViewer starts; null restores the default.
void SetDocumentOpener(const char* program);

// 1 when something exists at path (a file or a directory), 0 when not. When size is not
// null it receives the size in bytes (INT_MAX for larger files), -1 when nothing exists.
int FileExists(const char* path, int* size);
inline int FileExistsAnsi(const char* path, int* size) { return FileExists(path, size); }

// Reads a small file from outside the program (a settings or state file) whole into *content.
// Only a regular file is read, and at most maxBytes of it, so a FIFO, a device or a link to one
// in its place can neither stall the program nor fill its memory. 0 on success; otherwise
// UTIL_ERR_NOT_FOUND (nothing there), UTIL_ERR_ACCESS_DENIED, UTIL_ERR_NOT_A_FILE,
// UTIL_ERR_TOO_LARGE or UTIL_ERR_READ_FAILED, and *content is left as it was.
int ReadSmallRegularFile(const char* path, std::size_t maxBytes, std::string* content);

// Makes `data` the whole content of the file at `path`: written into a new file beside it, flushed
// to disk, and renamed over it only once complete, so the file holds its old content or the new,
// never a part. A symbolic link at `path` keeps pointing at the file it names, an existing file
// keeps its permissions, and no temporary is left beside it, not even by a writer that was killed.
// A directory, FIFO, device or socket at `path` (or where its link points) is left alone.
// 0 on success; otherwise the step that failed, with errno telling why, and no temporary left.
constexpr int FILE_REPLACE_OPEN = 1;    // the new file could not be created
constexpr int FILE_REPLACE_WRITE = 2;   // writing or flushing it failed (a full disk, an I/O error)
constexpr int FILE_REPLACE_CLOSE = 3;   // closing it reported an error
constexpr int FILE_REPLACE_RENAME = 4;  // it could not take the old file's place
constexpr int FILE_REPLACE_NOT_A_FILE = 5;  // something other than a regular file is in the way
int ReplaceFileContents(const char* path, std::string_view data);
// Why ReplaceFileContents failed, from its result and the errno it left, for a message.
const char* FileReplaceErrorText(int step, int error);

// Asks that the memory of [start, start + bytes), a large buffer about to be filled, come in
// large pages: its first touch then costs one page fault every 2 MiB rather than every 4 KiB.
// Only the large pages that lie wholly inside the range are advised, so a buffer aligned to
// kLargePageBytes gains most and one under 2 MiB nothing. Where large pages are not offered the
// memory comes in ordinary pages, as without the advice.
constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;
void AdviseLargePages(void* start, std::size_t bytes);

// Grows the process's heap at once by `bytes` (at most 30 MiB), advised for large pages, has
// blocks of up to that size taken from the heap rather than mapped each on its own, and keeps
// memory freed at the top of the heap for the next blocks rather than handing it back. Called
// once at the start of a program that fills much fresh memory early (window buffers, panels): a
// block mapped on its own is neither aligned nor advised, and each of its 4 KiB pages costs a
// fault when first touched. Larger blocks (a big dictionary's file and arrays) are still mapped
// on their own and handed back when freed. Only the pages touched are taken from the system.
void ReserveHeapInLargePages(std::size_t bytes);

// The installation language that a locale name stands for, as four hexadecimal digits:
// "0804" for zh_CN and zh_SG, "0404" for zh_TW, "0C04" for zh_HK and zh_MO, "0409" for any
// other name (or none). The encoding and modifier of a name ("zh_CN.UTF-8@x") are ignored.
const char* LocaleInstallLanguage(const char* localeName);
// The same for this process's message locale: LC_ALL, else LC_MESSAGES, else LANG (the first
// that is set and not empty).
const char* ReadInstallLanguage();
