/*
 * Defines the process's fopen and fopen64 so that one fixed path opens as a stdio stream over
 * bytes already in memory. Both entry points go through openPath, which picks the image registered
 * for the calling thread, then a handler set for the process, then the next definition of the
 * function in link order. The stream's read, seek and close callbacks share one heap cookie, which
 * the close callback frees.
 */
#include "ServedImage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <new>
#include <sys/mman.h>

namespace vx::xls {

namespace {

constexpr char kServedPath[] = "/vantorix/checked-workbook-image";

// Head of a per-thread stack linked through previous_: images must end in the reverse order of
// their making, or this would point at one that is gone.
thread_local const TServedImage *current = nullptr;

struct TBytesStream {
    const char *data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool unmap = false;
};

ssize_t bytesRead(void *cookie, char *buf, size_t n)
{
    auto *s = static_cast<TBytesStream *>(cookie);
    // A seek may have left the position past the end, where the unsigned subtraction would wrap;
    // that reads as end of file (0). With size 10 and position 8, a request for 4 gives 2.
    const size_t k = s->at < s->size ? std::min(n, s->size - s->at) : 0;
    std::memcpy(buf, s->data + s->at, k);
    s->at += k;
    return ssize_t(k);
}

int bytesSeek(void *cookie, off64_t *offset, int whence)
{
    auto *s = static_cast<TBytesStream *>(cookie);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    const off64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? off64_t(s->at)
                                              : off64_t(s->size);
    const off64_t to = base + *offset;
    if (to < 0)
        return -1;
    s->at = size_t(to);
    *offset = to;
    return 0;
}

int bytesClose(void *cookie)
{
    auto *s = static_cast<TBytesStream *>(cookie);
    if (s->unmap)
        munmap(const_cast<char *>(s->data), s->size);
    delete s;
    return 0;
}

bool readMode(const char *mode)
{
    return mode && (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0);
}

FILE *nextFopen(const char *path, const char *mode)
{
    // RTLD_NEXT skips this library's own fopen; calling fopen by name here would come straight
    // back to openPath and recurse.
    static const TFopen next = reinterpret_cast<TFopen>(dlsym(RTLD_NEXT, "fopen"));
    if (!next) {
        errno = ENOSYS;
        return nullptr;
    }
    return next(path, mode);
}

FILE *nextFopen64(const char *path, const char *mode)
{
    static const TFopen next = reinterpret_cast<TFopen>(dlsym(RTLD_NEXT, "fopen64"));
    if (!next)
        return nextFopen(path, mode);
    return next(path, mode);
}

std::atomic<TFopen> otherFopen{nullptr};

} // namespace

FILE *servedStream(const char *mode)
{
    const TServedImage *image = current;
    if (!image || !readMode(mode)) {
        // ENOENT when this thread has no image, EACCES when it has one but the mode is not a plain
        // read.
        errno = image ? EACCES : ENOENT;
        return nullptr;
    }
    return openBytesStream(image->data_, image->size_, false, mode);
}

TServedImage::TServedImage(const QByteArray &bytes)
    : previous_(current), data_(bytes.constData()), size_(std::size_t(bytes.size()))
{
    current = this;
}

TServedImage::~TServedImage()
{
    // Streams already open keep their own pointer to the bytes, so only new opens of the path are
    // affected.
    current = previous_;
}

const char *TServedImage::path()
{
    return kServedPath;
}

FILE *openBytesStream(const char *data, std::size_t size, bool unmapOnClose, const char *mode)
{
    if (!readMode(mode))
        return nullptr;
    auto *s = new (std::nothrow) TBytesStream{data, size, 0, unmapOnClose};
    if (!s)
        return nullptr;
    FILE *f = fopencookie(s, mode, {bytesRead, nullptr, bytesSeek, bytesClose});
    if (!f)
        delete s; // (the bytes stay the caller's)
    return f;
}

TFopen libraryFopen()
{
    return &nextFopen;
}

void setOtherFopen(TFopen open)
{
    // Null brings back the C library's functions. The handler is shared by all threads, hence the
    // atomic.
    otherFopen.store(open);
}

namespace {

FILE *openPath(const char *path, const char *mode, bool large)
{
    // Tested before the handler, so the image still opens where the handler refuses every path.
    if (path && std::strcmp(path, kServedPath) == 0)
        return servedStream(mode);
    if (const TFopen other = otherFopen.load())
        return other(path, mode);
    return large ? nextFopen64(path, mode) : nextFopen(path, mode);
}

} // namespace

} // namespace vx::xls

// The process's fopen and fopen64 (see ServedImage.h).
extern "C" FILE *fopen(const char *path, const char *mode)
{
    return vx::xls::openPath(path, mode, false);
}

extern "C" FILE *fopen64(const char *path, const char *mode)
{
    return vx::xls::openPath(path, mode, true);
}
