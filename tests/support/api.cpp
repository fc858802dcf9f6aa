/*
 * Loads a shared library by path with the platform loader and keeps the reason for any failure in
 * error_. The destructor unloads it only if it loaded. bind looks up every name in the export list
 * through symbol and writes the addresses into the matching Api slots.
 */
#include "api.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstring>

namespace lintrow::test {

Module::Module(const std::string& path) {
#if defined(_WIN32)
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle_ == nullptr) error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) error_ = dlerror();
#endif
}

Module::~Module() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

void* Module::symbol(const char* name) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

bool Module::bind(Api& api) {
    bool all = true;
    const auto take = [&](auto& slot, const char* name) {
        void* const found = symbol(name);
        // Only the first missing name is recorded, but binding goes on, so every slot is still
        // written, with nullptr for each name that is absent.
        if (found == nullptr && all) {
            error_ = std::string("missing export ") + name;
            all = false;
        }
        // Copies the address bit for bit into the function-pointer slot instead of casting a void*
        // to a function-pointer type.
        std::memcpy(&slot, &found, sizeof slot);
    };
#define LINTROW_BIND(name, bytes) take(api.name, #name);
    LINTROW_EXPORTS(LINTROW_BIND)
#undef LINTROW_BIND
    return all;
}

}  // namespace lintrow::test
