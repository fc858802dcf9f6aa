// The file calls over POSIX open/read/close.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace lintrow::platform {
namespace {

// The descriptor travels as the source's context, so a reader needs no
// storage of its own for it.
int descriptor_of(void* context) { return static_cast<int>(reinterpret_cast<std::intptr_t>(context)); }

}  // namespace

int LINTROW_CALL read_file_once(void* context, unsigned char* into, int size) {
    const ssize_t got = ::read(descriptor_of(context), into, static_cast<size_t>(size));
    return got >= 0 ? static_cast<int>(got) : kFailed;
}

int LINTROW_CALL read_file(void* context, unsigned char* into, int size) {
    for (;;) {
        const int got = read_file_once(context, into, size);
        if (got != kFailed || errno != EINTR) return got;
    }
}

int LINTROW_CALL close_file(void* context) { return ::close(descriptor_of(context)) == 0 ? 0 : kFailed; }

Handle open_file(const char* path, OpenInfo& /*info*/, SourceKind& kind, ByteSource& source, bool interruptible) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR && !interruptible);
    if (fd < 0) return kFailed;
    // A directory opens on POSIX but not on Windows; refuse it here too.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = reason;
        return kFailed;
    }
    kind = S_ISREG(info.st_mode) ? SourceKind::RegularFile : SourceKind::Live;
    source = {read_file, close_file, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd))};
    return fd;
}

std::int32_t system_error() { return errno; }

bool interrupted() { return errno == EINTR; }

}  // namespace lintrow::platform
