// Stand-in for a launched program: writes, one per line, the descriptors above stderr that it
// inherited ("fd N") and then its arguments, to the file that RECORD_ARGS_TO names.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> lines;
    if (DIR* fds = opendir("/proc/self/fd")) {
        int own = dirfd(fds);
        while (dirent* e = readdir(fds)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != own) lines.push_back("fd " + std::string(e->d_name));
        }
        closedir(fds);
    }
    for (int i = 1; i < argc; ++i) lines.push_back(argv[i]);
    const char* out = std::getenv("RECORD_ARGS_TO");
    if (!out) return 2;
    FILE* f = std::fopen(out, "w");
    if (!f) return 3;
    for (const std::string& l : lines) std::fprintf(f, "%s\n", l.c_str());
    return std::fclose(f) == 0 ? 0 : 4;
}
