// orv-regsvr: registers a self-registering control server in the user's class
// store, or takes it out again, by calling the server's own register or
// unregister function. This is the installer's step for ImgPaneCtrl.
//
//   orv-regsvr [-u] <server file>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using EntryPoint = int32_t (*)();

void Usage()
{
    std::fprintf(stderr,
                 "usage: orv-regsvr [-u] <server file>\n"
                 "  registers the control server (its DllRegisterServer); -u unregisters it (DllUnregisterServer)\n");
}

}  // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0) {
            unregister = true;
        } else if (!file && argv[i][0] != '-') {
            file = argv[i];
        } else {
            Usage();
            return 2;
        }
    }
    if (!file) {
        Usage();
        return 2;
    }
    // By its full path, so that the loader searches nowhere else.
    char path[PATH_MAX];
    if (!realpath(file, path)) {
        std::fprintf(stderr, "orv-regsvr: %s: %s\n", file, std::strerror(errno));
        return 1;
    }
    void* server = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!server) {
        std::fprintf(stderr, "orv-regsvr: %s\n", dlerror());
        return 1;
    }
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<EntryPoint>(dlsym(server, name));
    if (!entry) {
        std::fprintf(stderr, "orv-regsvr: %s has no %s\n", path, name);
        return 1;
    }
    const int32_t result = entry();
    if (result < 0) {
        std::fprintf(stderr, "orv-regsvr: %s of %s failed: 0x%08X\n", name, path, static_cast<unsigned>(result));
        return 1;
    }
    std::printf("%s of %s succeeded\n", name, path);
    return 0;
}
