// Test files, and the host buffer (support/guarded_buffer.h).
#pragma once

#include <string>

#include "guarded_buffer.h"

namespace lintrow::test {

// A file in the temporary directory with the given bytes, removed when the
// object goes.
class TempFile {
public:
    explicit TempFile(const std::string& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// A path that names no file.
std::string missing_path();

}  // namespace lintrow::test
