// Test files and the host buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "Lintrow.h"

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

// The one host buffer of the tests: room for any copy, with guard bytes on
// both sides. Every byte starts as kUntouched, so a test sees exactly which
// bytes a call wrote, inside the room it gave or outside it.
class GuardedBuffer {
public:
    static constexpr unsigned char kUntouched = 0xA5;
    static constexpr std::size_t kGuard = 32;
    static constexpr std::size_t kRoom = 1100 + 64;

    GuardedBuffer() { reset(); }
    // Every byte back to kUntouched; returns the slot to hand to the library.
    StringSlot reset() {
        std::memset(all_.data(), kUntouched, all_.size());
        pointer_ = all_.data() + kGuard;
        return &pointer_;
    }
    StringSlot slot() { return &pointer_; }
    char* data() { return all_.data() + kGuard; }
    // The NUL-terminated text at the start.
    std::string text() const { return std::string(all_.data() + kGuard); }
    // The first `count` bytes as they are.
    std::string raw(std::size_t count) const { return std::string(all_.data() + kGuard, count); }
    // How many bytes from the start were written: the index after the last
    // byte that is not kUntouched.
    std::size_t written() const {
        std::size_t end = kRoom;
        while (end > 0 && static_cast<unsigned char>(all_[kGuard + end - 1]) == kUntouched) --end;
        return end;
    }
    // Every byte, the guards included.
    const std::array<char, kGuard + kRoom + kGuard>& all() const { return all_; }

private:
    std::array<char, kGuard + kRoom + kGuard> all_{};
    char* pointer_ = nullptr;
};

}  // namespace lintrow::test
