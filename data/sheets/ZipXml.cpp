/*
 * Turns the bytes of a zipped document into XML tokens while holding back oversized or hostile
 * input. A caller loads the file, opens a ZipArchive over the bytes, asks it for a member and
 * reads that device directly or through a SafeXml. The device adds what it inflates to a total
 * kept in the archive, so the limits hold across members as well as within one. The first failure
 * in a device or reader sticks, and SafeXml passes on a device's failure in preference to the
 * syntax error it causes.
 */
#include "ZipXml.h"

#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <charconv>

namespace vx::sheets {

ReadError readFileBytes(const QString &path, const ReadLimits &limits, QByteArray *bytes)
{
    bytes->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadError::NotFound;
    // The read below asks for one byte more than the limit, so a file that grew after this test
    // shows up as too long instead of being cut.
    if (file.size() > limits.maxFileBytes)
        return ReadError::TooLarge;
    *bytes = file.read(limits.maxFileBytes + 1);
    if (bytes->size() > limits.maxFileBytes) { // grew while being read
        bytes->clear();
        return ReadError::TooLarge;
    }
    return ReadError::None;
}

// ---------------------------------------------------------------------------------------------
// ZipMemberDevice

ZipMemberDevice::ZipMemberDevice(ZipArchive &zip, void *unz, qint64 compressed, qint64 declared)
    : zip_(zip), unz_(unz), compressed_(std::max<qint64>(compressed, 1)), declared_(declared)
{
    // readData subtracts this to learn how much compressed input was used. The floor of 1 on
    // compressed_ keeps its clamp range valid for an empty member.
    start_ = qint64(unzGetCurrentFileZStreamPos64(static_cast<unzFile>(unz_)));
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ZipMemberDevice::~ZipMemberDevice()
{
    // A member left before its end is still open here, so the device must be destroyed before its
    // ZipArchive.
    if (unz_)
        unzCloseCurrentFile(static_cast<unzFile>(unz_));
}

qint64 ZipMemberDevice::readData(char *data, qint64 maxSize)
{
    if (error_ != ReadError::None || !unz_)
        return -1;
    // minizip never inflates past the size the central directory declares.
    const int n = unzReadCurrentFile(static_cast<unzFile>(unz_), data,
                                     unsigned(std::min<qint64>(maxSize, 1 << 20)));
    if (n < 0) {
        error_ = ReadError::Malformed;
        detail_ = "inflate";
        return -1;
    }
    if (n == 0) {
        // At the end: the checksum is tested when the member is closed.
        const int rc = unzCloseCurrentFile(static_cast<unzFile>(unz_));
        // Cleared before the result is judged, so the destructor cannot close the member again.
        unz_ = nullptr;
        if (rc != UNZ_OK) {
            error_ = ReadError::Malformed;
            detail_ = "member checksum";
        }
        // A clean end and a bad checksum both give -1; error() tells them apart.
        return -1;
    }
    inflated_ += n;
    zip_.totalInflated += n;
    const ReadLimits &l = zip_.limits();
    // The ratio of what came out to what went in so far (minizip reads ahead some kilobytes,
    // which only lowers it).
    const qint64 consumed = std::clamp<qint64>(
        qint64(unzGetCurrentFileZStreamPos64(static_cast<unzFile>(unz_))) - start_, 1, compressed_);
    // The ratio waits for ratioCheckFrom bytes, as a short repetitive start may compress very
    // well. If the ratio limit were 100, 5,000,000 bytes out of 40,000 would give 125 and be
    // refused.
    if (inflated_ > l.maxMemberBytes || zip_.totalInflated > l.maxTotalInflated ||
        (inflated_ >= l.ratioCheckFrom && double(inflated_) / double(consumed) > l.maxInflateRatio)) {
        error_ = ReadError::ZipBomb;
        detail_ = "inflated size";
        return -1;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// ZipArchive

ZipArchive::ZipArchive(const QByteArray &bytes, const ReadLimits &limits)
    : bytes_(bytes), limits_(limits)
{
    // QBuffer keeps a pointer to the array, so it gets the member copy, which outlives it.
    buffer_.setBuffer(&bytes_);
}

ZipArchive::~ZipArchive()
{
    if (zip_)
        zip_->close();
}

bool ZipArchive::open()
{
    zip_ = std::make_unique<QuaZip>(&buffer_);
    zip_->setAutoClose(false);
    if (!zip_->open(QuaZip::mdUnzip))
        return false;
    const int entries = zip_->getEntriesCount();
    // Tested before the name list is built, so a huge directory is not turned into strings.
    if (entries < 0 || entries > 65536)
        return false;
    names_ = zip_->getFileNameList();
    return zip_->getZipError() == UNZ_OK;
}

bool ZipArchive::contains(const QString &name) const
{
    return names_.contains(name, Qt::CaseInsensitive);
}

std::unique_ptr<ZipMemberDevice> ZipArchive::member(const QString &name, ReadError *error,
                                                    const char **detail)
{
    *error = ReadError::Malformed;
    *detail = "member missing";
    // The zip handle has a single current member: finish with one device before asking for the
    // next.
    if (!zip_ || !zip_->setCurrentFile(name, QuaZip::csInsensitive))
        return nullptr;
    QuaZipFileInfo64 info;
    if (!zip_->getCurrentFileInfo(&info)) {
        *detail = "member header";
        return nullptr;
    }
    // Bit 0 of a zip entry's flags marks encryption.
    if (info.flags & 1) {
        *error = ReadError::Protected;
        *detail = "encrypted member";
        return nullptr;
    }
    // Both tests are needed: a declared size of 2^63 turns negative as qint64 and passes the
    // first, but not the unsigned one.
    if (qint64(info.uncompressedSize) > limits_.maxMemberBytes ||
        info.uncompressedSize > quint64(limits_.maxMemberBytes)) {
        *error = ReadError::ZipBomb;
        *detail = "declared size";
        return nullptr;
    }
    unzFile unz = zip_->getUnzFile();
    if (!unz || unzOpenCurrentFile(unz) != UNZ_OK) {
        *detail = "member open";
        return nullptr;
    }
    *error = ReadError::None;
    *detail = "";
    return std::make_unique<ZipMemberDevice>(*this, unz, qint64(info.compressedSize),
                                             qint64(info.uncompressedSize));
}

ReadError ZipArchive::readSmall(const QString &name, qint64 maxBytes, QByteArray *out)
{
    out->clear();
    ReadError e;
    const char *detail;
    auto dev = member(name, &e, &detail);
    if (!dev)
        return e;
    char buf[16384];
    for (;;) {
        const qint64 n = dev->read(buf, sizeof buf);
        if (n <= 0)
            break;
        // Tested before appending, so out never exceeds maxBytes; on failure it may hold the part
        // already read.
        if (out->size() + n > maxBytes)
            return ReadError::ZipBomb;
        out->append(buf, n);
    }
    return dev->error();
}

// ---------------------------------------------------------------------------------------------
// SafeXml

SafeXml::SafeXml(ZipMemberDevice *device, const ReadLimits &limits)
    : xml_(device), device_(device), maxDepth_(limits.maxXmlDepth)
{
}

SafeXml::SafeXml(const QByteArray &data, const ReadLimits &limits)
    : xml_(data), maxDepth_(limits.maxXmlDepth)
{
}

bool SafeXml::next()
{
    if (done_)
        return false;
    const QXmlStreamReader::TokenType t = xml_.readNext();
    switch (t) {
    case QXmlStreamReader::StartElement:
        // With a limit of 3, the third nested element passes and the fourth fails.
        if (++depth_ > maxDepth_) {
            fail(ReadError::UnsafeXml, "nesting");
            done_ = true;
            return false;
        }
        return true;
    case QXmlStreamReader::EndElement:
        // At an end token depth_ is therefore already the parent's, which skipElement and
        // readTextInto rely on.
        --depth_;
        return true;
    case QXmlStreamReader::DTD:
        fail(ReadError::UnsafeXml, "document type declaration");
        done_ = true;
        return false;
    case QXmlStreamReader::EntityReference:
        fail(ReadError::UnsafeXml, "entity reference");
        done_ = true;
        return false;
    case QXmlStreamReader::EndDocument:
        done_ = true;
        return false;
    case QXmlStreamReader::Invalid:
        return failFromReader();
    default:
        return true;
    }
}

bool SafeXml::skipElement()
{
    // For an element started at depth 3, a child's end brings depth_ back to 3 and only its own
    // end gives 2.
    const int d = depth_;
    while (next())
        if (isEnd() && depth_ < d)
            return true;
    return false;
}

bool SafeXml::failFromReader()
{
    done_ = true;
    // A device that stops early looks like truncated XML to the reader, so its own error is asked
    // for first.
    if (device_ && device_->error() != ReadError::None)
        fail(device_->error(), device_->detail());
    else
        fail(ReadError::Malformed, "xml syntax");
    return false;
}

// readElementText moves to the end tag without next(), so depth_ is corrected by hand.
bool SafeXml::readText(QString *text)
{
    *text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml_.hasError())
        return failFromReader();
    --depth_; // at the element's end
    return true;
}

bool SafeXml::readTextInto(QString *buffer)
{
    buffer->resize(0);
    const int d = depth_;
    while (next()) {
        // Text can arrive in several tokens, for example around a comment or CDATA section, so
        // pieces are appended.
        if (xml_.isCharacters()) {
            buffer->append(xml_.text());
        } else if (isEnd()) {
            if (depth_ < d)
                return true;
        } else if (isStart()) {
            fail(ReadError::Malformed, "element inside a text");
            done_ = true;
            return false;
        }
    }
    return false;
}

QStringView attribute(const QXmlStreamAttributes &attrs, QLatin1String localName)
{
    // Prefixes are ignored and the first match wins.
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == localName)
            return a.value();
    return QStringView();
}

bool parseXmlNumber(QStringView text, double *value)
{
    char buf[64];
    qsizetype n = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\n' || u == '\r')
            continue;
        // Refused before narrowing, which would turn U+0131 into the digit 1.
        if (u > 127 || n >= qsizetype(sizeof buf) - 1)
            return false;
        buf[n++] = char(u);
    }
    if (n == 0)
        return false;
    const char *b = buf;
    // std::from_chars accepts a minus sign but no leading plus.
    if (*b == '+')
        ++b;
    const auto r = std::from_chars(b, buf + n, *value);
    // The whole text must be used: "2.5x" stops at the x and fails, though *value may already be
    // 2.5. "1e999" fails as out of range.
    return r.ec == std::errc() && r.ptr == buf + n;
}

} // namespace vx::sheets
