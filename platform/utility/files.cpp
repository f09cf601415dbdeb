#include "platform/utility.h"

#include <sys/stat.h>

#include <climits>

int FileExists(const char* path, int* size)
{
    struct stat st;
    bool exists = path && stat(path, &st) == 0;
    if (size) *size = !exists ? -1 : st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size);
    return exists ? 1 : 0;
}
