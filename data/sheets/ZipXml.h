// Bounded access to the zip container of .xlsx and .ods files and a guarded XML pull reader.
//
// A member is inflated as it is parsed, never held whole, and stops with ReadError::ZipBomb when
// it grows past the member or total limit or its inflate ratio past the ratio limit. The XML
// reader refuses any document type declaration (and so every entity definition), entity
// references and nesting past the depth limit.
#pragma once

#include "SheetTable.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamReader>

#include <memory>

class QuaZip;

namespace vx::sheets {

// Reads a whole file into memory, refusing one longer than the limit.
ReadError readFileBytes(const QString &path, const ReadLimits &limits, QByteArray *bytes);

class ZipArchive;

// One member, inflated on demand through QIODevice::read, with the bounds above.
class ZipMemberDevice : public QIODevice
{
public:
    // The zip's current member must have been opened for reading (unzOpenCurrentFile).
    ZipMemberDevice(ZipArchive &zip, void *unz, qint64 compressed, qint64 declared);
    ~ZipMemberDevice() override;
    bool isSequential() const override { return true; }
    ReadError error() const { return error_; }
    const char *detail() const { return detail_; }
    qint64 inflated() const { return inflated_; }
    qint64 declared() const { return declared_; } // the size the zip directory gives

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipArchive &zip_;
    void *unz_; // the zip's minizip handle; null once the member is closed
    qint64 compressed_;
    qint64 declared_;
    qint64 start_ = 0; // position of the member's compressed bytes in the zip
    qint64 inflated_ = 0;
    ReadError error_ = ReadError::None;
    const char *detail_ = "";
};

class ZipArchive
{
public:
    ZipArchive(const QByteArray &bytes, const ReadLimits &limits);
    ~ZipArchive();

    // False (Malformed) when the central directory cannot be read.
    bool open();
    bool contains(const QString &name) const;
    // Opens a member for reading; null with the error (Malformed when missing or unreadable,
    // Protected when encrypted, ZipBomb when its declared size is past the limit).
    std::unique_ptr<ZipMemberDevice> member(const QString &name, ReadError *error,
                                            const char **detail);
    // The whole of a small member, at most maxBytes.
    ReadError readSmall(const QString &name, qint64 maxBytes, QByteArray *out);

    const ReadLimits &limits() const { return limits_; }
    qint64 totalInflated = 0; // counted by the member devices

private:
    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QuaZip> zip_;
    QStringList names_;
    ReadLimits limits_;
};

// A pull reader over a member with the guards above. next() gives false at the end of the
// document or at the first error; error() then tells which (None at a clean end).
class SafeXml
{
public:
    SafeXml(ZipMemberDevice *device, const ReadLimits &limits);
    explicit SafeXml(const QByteArray &data, const ReadLimits &limits);

    bool next();
    QXmlStreamReader &xml() { return xml_; }
    bool isStart() const { return xml_.tokenType() == QXmlStreamReader::StartElement; }
    bool isEnd() const { return xml_.tokenType() == QXmlStreamReader::EndElement; }
    QStringView name() const { return xml_.name(); }
    int depth() const { return depth_; }
    // Skips to the end of the element just started.
    bool skipElement();
    // The text of the element just started, which may hold no child elements.
    bool readText(QString *text);
    // The same into a buffer that keeps its room from one call to the next.
    bool readTextInto(QString *buffer);
    ReadError error() const { return error_; }
    const char *detail() const { return detail_; }
    void fail(ReadError e, const char *detail)
    {
        if (error_ == ReadError::None) {
            error_ = e;
            detail_ = detail;
        }
    }

private:
    bool failFromReader(); // at an XML error: the device's failure, or the syntax error
    QXmlStreamReader xml_;
    ZipMemberDevice *device_ = nullptr;
    int maxDepth_;
    int depth_ = 0;
    bool done_ = false;
    ReadError error_ = ReadError::None;
    const char *detail_ = "";
};

// The first failure a reader met: which, and a short technical reason.
struct ReadFailure {
    ReadError error_ = ReadError::None;
    const char *detail_ = "";
    bool fail(ReadError e, const char *detail)
    {
        if (error_ == ReadError::None) {
            error_ = e;
            detail_ = detail;
        }
        return false;
    }
    // The XML reader's failure, or a document that ended too early.
    bool failFrom(const SafeXml &x)
    {
        return x.error() == ReadError::None ? fail(ReadError::Malformed, "unexpected end")
                                             : fail(x.error(), x.detail());
    }
};

// Value of an attribute by its local name (empty when absent); a view into attrs.
QStringView attribute(const QXmlStreamAttributes &attrs, QLatin1String localName);

// A number written in XML ("2.5", "-1E-3"); false when the text is not one.
bool parseXmlNumber(QStringView text, double *value);

} // namespace vx::sheets
