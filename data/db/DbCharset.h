// Text conversion between Unicode and a Firebird character set (the connection's lc_ctype).
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace vx::db {

class TCharset
{
public:
    // name: a Firebird character set name in any letter case ("WIN1251", "utf8", "NONE", ...).
    // An empty or unknown name behaves like NONE: UTF-8 when the bytes are valid UTF-8,
    // otherwise Latin-1.
    explicit TCharset(const QString &name = QString());
    ~TCharset();
    TCharset(const TCharset &) = delete;
    TCharset &operator=(const TCharset &) = delete;

    const QString &name() const { return name_; }
    QString decode(std::string_view bytes) const;
    QByteArray encode(const QString &text) const;

    // The codec name Qt uses for a Firebird character set name ("" when there is none).
    static QByteArray qtCodecName(const QString &firebirdName);
    // The Firebird name of a character set id ("" when unknown).
    static QString nameOfId(int id);
    // Shared converters, made on first use and kept for the whole run.
    static const TCharset &forName(const QString &name);
    static const TCharset *forId(int id);

private:
    void makeReverse();

    enum class Mode { Utf8, Latin1, Table, Codec, None };
    QString name_;
    Mode mode_ = Mode::None;
    QByteArray codec_;
    std::array<char16_t, 256> table_{};          // single-byte sets: byte -> character
    std::unordered_map<char16_t, char> reverse_; // single-byte sets: character -> byte
};

} // namespace vx::db
