// The plain binary form of what a worker sends back: 32-bit numbers, texts as their length and
// UTF-16 code units, vectors as their length and items, in the machine's byte order (both sides
// are the same build). The reader bounds every access by the bytes left, so that a broken or
// hostile worker's output is refused, never read outside of.
#pragma once

#include "engine/Messages.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vx::worker {

// A frame of a worker's output: a tag byte, the payload's 32-bit length, the payload.
inline QByteArray Frame(char tag, const QByteArray &payload)
{
    QByteArray f;
    f.reserve(payload.size() + 5);
    f.append(tag);
    const std::uint32_t n = std::uint32_t(payload.size());
    f.append(reinterpret_cast<const char *>(&n), 4);
    f.append(payload);
    return f;
}

// The payload length of the frame that begins at `at`, or -1 while its head is not all there.
inline qsizetype FramePayloadSize(const QByteArray &bytes, qsizetype at = 0)
{
    if (bytes.size() - at < 5)
        return -1;
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.constData() + at + 1, 4);
    return qsizetype(n);
}

class TWireWriter
{
public:
    QByteArray bytes;

    void u32(std::uint32_t v) { raw(&v, 4); }
    void i32(std::int32_t v) { raw(&v, 4); }
    void text(const QString &s)
    {
        u32(std::uint32_t(s.size()));
        raw(s.constData(), size_t(s.size()) * sizeof(QChar));
    }
    template <class T> void vector(const std::vector<T> &v)
    {
        u32(std::uint32_t(v.size()));
        raw(v.data(), v.size() * sizeof(T));
    }
    void messages(const QList<TMessage> &list)
    {
        u32(std::uint32_t(list.size()));
        for (const TMessage &m : list) {
            u32(std::uint32_t(m.kind));
            text(m.text);
            text(m.title);
        }
    }
    void raw(const void *p, size_t n)
    {
        if (n > 0)
            bytes.append(static_cast<const char *>(p), qsizetype(n));
    }
};

// Reads with every access bounded; a read past the end makes the reader bad (and gives zeros).
class TWireReader
{
public:
    TWireReader(const char *data, qsizetype size) : p_(data), left_(size) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && left_ == 0; }
    const char *here() const { return p_; }
    qsizetype left() const { return left_; }

    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        raw(&v, 4);
        return v;
    }
    std::int32_t i32()
    {
        std::int32_t v = 0;
        raw(&v, 4);
        return v;
    }
    QString text()
    {
        const std::uint32_t n = u32();
        if (!fits(n, sizeof(QChar)))
            return QString();
        QString s(qsizetype(n), Qt::Uninitialized);
        raw(s.data(), size_t(n) * sizeof(QChar));
        return s;
    }
    template <class T> std::vector<T> vector()
    {
        const std::uint32_t n = u32();
        if (!fits(n, sizeof(T)))
            return {};
        std::vector<T> v(n);
        raw(v.data(), size_t(n) * sizeof(T));
        return v;
    }
    // A count of items of at least `itemBytes` each that the bytes left can hold.
    std::uint32_t count(size_t itemBytes)
    {
        const std::uint32_t n = u32();
        return fits(n, itemBytes) ? n : 0;
    }
    // A message list as TWireWriter::messages writes it; false for an unknown kind.
    bool messages(QList<TMessage> &list)
    {
        const std::uint32_t n = count(12);
        for (std::uint32_t i = 0; i < n && ok_; ++i) {
            TMessage m;
            const std::uint32_t kind = u32();
            if (kind > std::uint32_t(MsgKind::Plain))
                return ok_ = false;
            m.kind = MsgKind(kind);
            m.text = text();
            m.title = text();
            list.append(m);
        }
        return ok_;
    }
    // Steps over n bytes.
    bool skip(std::uint64_t n)
    {
        if (!fits(n, 1))
            return false;
        p_ += n;
        left_ -= qsizetype(n);
        return true;
    }

private:
    const char *p_;
    qsizetype left_;
    bool ok_ = true;

    bool fits(std::uint64_t n, size_t itemBytes)
    {
        if (ok_ && n * itemBytes > std::uint64_t(left_))
            ok_ = false;
        return ok_;
    }
    void raw(void *to, size_t n)
    {
        if (!fits(n, 1) || n == 0) // (an empty vector may have no storage at all)
            return;
        std::memcpy(to, p_, n);
        p_ += n;
        left_ -= qsizetype(n);
    }
};

} // namespace vx::worker
