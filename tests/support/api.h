// The library's exports (the ten and the reader objects), bound at run time
// by name the way a host binds them: dlopen/dlsym, or
// LoadLibrary/GetProcAddress on Windows. Both lists come from the module's
// own export list.
#pragma once

#include <string>

#include "Lintrow.h"
#include "module/export_list.h"

namespace lintrow::test {

#define LINTROW_API_MEMBER(name, bytes) decltype(&::name) name;
struct Api {
    LINTROW_EXPORTS(LINTROW_API_MEMBER)
};
#undef LINTROW_API_MEMBER

// The names in ordinal order: the ten, then every export.
#define LINTROW_API_NAME(name, bytes) #name,
inline constexpr const char* kExportNames[] = {LINTROW_TEN_EXPORTS(LINTROW_API_NAME)};
inline constexpr const char* kAllExportNames[] = {LINTROW_EXPORTS(LINTROW_API_NAME)};
#undef LINTROW_API_NAME

// The exports of the reader linked into the program (lintrow_reader), for
// the suites and the fuzzer that run without loading the module.
inline Api linked_api() {
    Api linked{};
#define LINTROW_LINK(name, bytes) linked.name = ::name;
    LINTROW_EXPORTS(LINTROW_LINK)
#undef LINTROW_LINK
    return linked;
}

class Module {
public:
    // Loads the module; error() says why when loaded() is false.
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    // The address exported under name, or nullptr.
    void* symbol(const char* name) const;
    // Every export, or false with error() naming the missing one.
    bool bind(Api& api);

private:
    void* handle_ = nullptr;
    std::string error_;
};

// The module every behavioural test uses, and its path; set by the test
// program's main.
Api& api();
const std::string& module_path();

}  // namespace lintrow::test
