// Reading a workbook image in place. FreeXL opens workbooks by path and reads them through the C
// library's FILE streams, seeking to every sector: on a descriptor each seek and each refill of
// the stream's buffer is a system call. This library defines the process's fopen: while a
// TServedImage is alive, fopen of its path in the thread that made it gives a read-only stream on
// the image's bytes themselves; every other fopen goes on to the C library's (or to the handler
// a worker program sets). Where that definition is not in effect (FreeXL linked in some other
// way), fopen of the path fails and the caller falls back to a file of its own.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdio>

namespace vx::xls {

class TServedImage
{
public:
    // The bytes must stay alive, unchanged, as long as a stream opened on them is open (FreeXL
    // keeps its stream until freexl_close). One image at a time per thread: a second one made in
    // the same thread replaces the first until it ends.
    explicit TServedImage(const QByteArray &bytes);
    ~TServedImage();
    TServedImage(const TServedImage &) = delete;
    TServedImage &operator=(const TServedImage &) = delete;

    // The path fopen serves the bytes under ("r" or "rb" only).
    static const char *path();

private:
    const TServedImage *previous_;
    const char *data_;
    std::size_t size_;

    friend FILE *servedStream(const char *mode);
};

// A read-only stream on `size` bytes at `data` ("r" or "rb"; null for any other mode or when it
// cannot be made). With unmapOnClose the bytes are a mapping of exactly that size, unmapped
// when the stream is closed.
FILE *openBytesStream(const char *data, std::size_t size, bool unmapOnClose, const char *mode);

// What fopen does for every path but a served image's: the C library's fopen (the default), or
// a worker program's own (a sandbox opens no path). fopen64 goes the same way.
using TFopen = FILE *(*)(const char *path, const char *mode);
TFopen libraryFopen();
void setOtherFopen(TFopen open);

} // namespace vx::xls
