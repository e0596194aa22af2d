/*
 * Converts text between the bytes of a Firebird character set and QString. A TCharset looks its
 * name up in CodecNames when it is built and settles on one mode, and decode and encode only
 * branch on that mode. Single-byte sets become a table of 256 characters with a reverse map,
 * multi-byte sets run a Qt codec at each call, and a name without a usable codec gets the mode
 * None. forName and forId hand out shared instances that stay in a cache until the program ends.
 */
#include "data/db/DbCharset.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <map>
#include <memory>
#include <unordered_map>

namespace vx::db {

namespace {

// Firebird character set names and the codec names Qt (through ICU) knows them by.
struct TSetName {
    int id;         // RDB$CHARACTER_SET_ID
    const char *fb; // RDB$CHARACTER_SET_NAME
    // An empty name means there is no codec, and the constructor then decides by the Firebird
    // name.
    const char *qt; // codec name
};
// clang-format off
const TSetName CodecNames[] = {
    {0, "NONE", ""},
    {1, "OCTETS", ""},
    {2, "ASCII", "US-ASCII"},
    {3, "UNICODE_FSS", "UTF-8"},
    {4, "UTF8", "UTF-8"},
    {5, "SJIS_0208", "Shift_JIS"},
    {6, "EUCJ_0208", "EUC-JP"},
    {9, "DOS737", "ibm-737"},
    {10, "DOS437", "IBM437"},
    {11, "DOS850", "IBM850"},
    {12, "DOS865", "IBM865"},
    {13, "DOS860", "IBM860"},
    {14, "DOS863", "IBM863"},
    {15, "DOS775", "IBM775"},
    {16, "DOS858", "IBM00858"},
    {17, "DOS862", "IBM862"},
    {18, "DOS864", "IBM864"},
    {19, "NEXT", "x-NeXT"},
    {21, "ISO8859_1", "ISO-8859-1"},
    {22, "ISO8859_2", "ISO-8859-2"},
    {23, "ISO8859_3", "ISO-8859-3"},
    {34, "ISO8859_4", "ISO-8859-4"},
    {35, "ISO8859_5", "ISO-8859-5"},
    {36, "ISO8859_6", "ISO-8859-6"},
    {37, "ISO8859_7", "ISO-8859-7"},
    {38, "ISO8859_8", "ISO-8859-8"},
    {39, "ISO8859_9", "ISO-8859-9"},
    {40, "ISO8859_13", "ISO-8859-13"},
    {44, "KSC_5601", "windows-949"},
    {45, "DOS852", "IBM852"},
    {46, "DOS857", "IBM857"},
    {47, "DOS861", "IBM861"},
    {48, "DOS866", "IBM866"},
    {49, "DOS869", "IBM869"},
    {50, "CYRL", "windows-1251"},
    {51, "WIN1250", "windows-1250"},
    {52, "WIN1251", "windows-1251"},
    {53, "WIN1252", "windows-1252"},
    {54, "WIN1253", "windows-1253"},
    {55, "WIN1254", "windows-1254"},
    {56, "BIG_5", "Big5"},
    {57, "GB_2312", "GB2312"},
    {58, "WIN1255", "windows-1255"},
    {59, "WIN1256", "windows-1256"},
    {60, "WIN1257", "windows-1257"},
    {63, "KOI8R", "KOI8-R"},
    {64, "KOI8U", "KOI8-U"},
    {65, "WIN1258", "windows-1258"},
    {66, "TIS620", "TIS-620"},
    {67, "GBK", "GBK"},
    {68, "CP943C", "windows-932"},
    {69, "GB18030", "GB18030"},
};
// clang-format on

// clang-format off
// The upper half of the NeXTSTEP set as the engine maps it (ICU has no such codec).
const char16_t NextUpper[128] = {
    0x00A0, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D9,
    0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00B5, 0x00D7, 0x00F7,
    0x00A9, 0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7,
    0x00A4, 0x2019, 0x201C, 0x00AB, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x00AE, 0x2013, 0x2020, 0x2021, 0x00B7, 0x00A6, 0x00B6, 0x2022,
    0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, 0x00AC, 0x00BF,
    0x00B9, 0x02CB, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9,
    0x00A8, 0x00B2, 0x02DA, 0x00B8, 0x00B3, 0x02DD, 0x02DB, 0x02C7,
    0x2014, 0x00B1, 0x00BC, 0x00BD, 0x00BE, 0x00E0, 0x00E1, 0x00E2,
    0x00E3, 0x00E4, 0x00E5, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00C6, 0x00ED, 0x00AA, 0x00EE, 0x00EF, 0x00F0, 0x00F1,
    0x0141, 0x00D8, 0x0152, 0x00BA, 0x00F2, 0x00F3, 0x00F4, 0x00F5,
    0x00F6, 0x00E6, 0x00F9, 0x00FA, 0x00FB, 0x0131, 0x00FC, 0x00FD,
    0x0142, 0x00F8, 0x0153, 0x00DF, 0x00FE, 0x00FF, 0xFFFD, 0xFFFD,
};

// Bytes the engine maps otherwise than ICU does.
struct TByteFix {
    // Compared with the Qt codec name, not the Firebird one, so the spelling must match CodecNames
    // exactly.
    const char *codec;
    unsigned char byte;
    char16_t ch;
};
const TByteFix ByteFixes[] = {
    {"IBM437", 0xE6, 0x00B5}, {"IBM860", 0xE6, 0x00B5}, {"IBM861", 0xE6, 0x00B5},
    {"IBM863", 0xE6, 0x00B5}, {"IBM865", 0xE6, 0x00B5}, {"IBM852", 0xAA, 0x00AC},
};
// clang-format on

} // namespace

// Case and outer spaces do not matter: " win1252 " gives "windows-1252". An unknown name and a
// listed name without a codec both give an empty result.
QByteArray TCharset::qtCodecName(const QString &firebirdName)
{
    const QByteArray key = firebirdName.trimmed().toUpper().toLatin1();
    for (const TSetName &n : CodecNames)
        if (key == n.fb)
            return QByteArray(n.qt);
    return QByteArray();
}

QString TCharset::nameOfId(int id)
{
    // The ids have gaps (6 is followed by 9), so they are searched for and not used as an index.
    for (const TSetName &n : CodecNames)
        if (n.id == id)
            return QString::fromLatin1(n.fb);
    return QString();
}

const TCharset &TCharset::forName(const QString &name)
{
    // Entries are never removed and each object has its own allocation, so a returned reference
    // stays valid while the cache grows.
    static std::map<QString, std::unique_ptr<TCharset>> cache;
    const QString key = name.trimmed().toUpper();
    auto it = cache.find(key);
    // An unknown name is cached as well, as a set with the mode None, so this function always has
    // an object to return.
    if (it == cache.end())
        it = cache.emplace(key, std::make_unique<TCharset>(key)).first;
    return *it->second;
}

// Unlike forName this can give null, for an id that is not in CodecNames, so callers must test the
// result.
const TCharset *TCharset::forId(int id)
{
    const QString name = nameOfId(id);
    return name.isEmpty() ? nullptr : &forName(name);
}

TCharset::TCharset(const QString &name) : name_(name.trimmed().toUpper())
{
    codec_ = qtCodecName(name_);
    if (codec_.isEmpty()) {
        // OCTETS maps each byte to the character of the same number, so binary data is never tried
        // as UTF-8. NONE and unknown names take the guessing path in decode.
        mode_ = name_ == QLatin1String("OCTETS") ? Mode::Latin1 : Mode::None;
        return;
    }
    if (codec_ == "UTF-8") {
        mode_ = Mode::Utf8;
        return;
    }
    // ASCII shares the Latin-1 path, so a byte above 127 becomes the character of the same number
    // and not an error.
    if (codec_ == "ISO-8859-1" || codec_ == "US-ASCII") {
        mode_ = Mode::Latin1;
        return;
    }
    // Must be tested before the probe below: no codec has this name, so the probe would turn the
    // set into None. Byte 128 takes entry 0 of NextUpper.
    if (codec_ == "x-NeXT") {
        for (int b = 0; b < 128; ++b)
            table_[size_t(b)] = char16_t(b);
        for (int b = 128; b < 256; ++b)
            table_[size_t(b)] = NextUpper[b - 128];
        makeReverse();
        mode_ = Mode::Table;
        return;
    }
    // Which codecs exist depends on how Qt was built. A missing one leaves the set usable through
    // the mode None.
    QStringDecoder probe(codec_.constData());
    if (!probe.isValid()) {
        mode_ = Mode::None;
        return;
    }
    // Single-byte sets decode through a table of their 256 characters.
    static const char *const MultiByte[] = {"Big5", "windows-932", "EUC-JP",      "GB18030",
                                            "GBK",  "GB2312",      "windows-949", "Shift_JIS"};
    // Here a byte's meaning can depend on its neighbour, so no table per byte is possible. A
    // multi-byte codec added to CodecNames must be added to this list too, or it would be decoded
    // one byte at a time.
    for (const char *m : MultiByte)
        if (codec_ == m) {
            mode_ = Mode::Codec;
            return;
        }
    // The lower half is ASCII in every one of them (ICU turns 0x7F of the IBM sets into 0x1A).
    for (int b = 0; b < 128; ++b)
        table_[size_t(b)] = char16_t(b);
    for (int b = 128; b < 256; ++b) {
        // A new stateless decoder for each byte keeps one byte's result from affecting the next.
        QStringDecoder d(codec_.constData(), QStringDecoder::Flag::Stateless);
        const char ch = char(b);
        const QString s = d.decode(QByteArrayView(&ch, 1));
        // A byte that does not give exactly one character is marked U+FFFD, which makeReverse
        // skips.
        table_[size_t(b)] = s.size() == 1 ? s.at(0).unicode() : u'\uFFFD';
    }
    // Comes after the table is filled and before makeReverse, so that the corrections hold both
    // ways: in IBM437 byte 0xE6 decodes to U+00B5, and U+00B5 encodes to 0xE6.
    for (const TByteFix &f : ByteFixes)
        if (codec_ == f.codec)
            table_[f.byte] = f.ch;
    makeReverse();
    mode_ = Mode::Table;
}

void TCharset::makeReverse()
{
    // Counts down so that the lowest byte is written last and wins when several bytes share a
    // character. If 0x41 and 0xC1 both gave "A", encoding would yield 0x41.
    for (int b = 255; b >= 0; --b)
        if (table_[size_t(b)] != u'\uFFFD')
            reverse_[table_[size_t(b)]] = char(b);
}

TCharset::~TCharset() = default;

QString TCharset::decode(std::string_view bytes) const
{
    const auto n = qsizetype(bytes.size());
    switch (mode_) {
    case Mode::Utf8:
        return QString::fromUtf8(bytes.data(), n);
    case Mode::Latin1:
        return QString::fromLatin1(bytes.data(), n);
    case Mode::Table: {
        QString s(n, Qt::Uninitialized);
        QChar *out = s.data();
        // The cast to unsigned char is needed where char is signed: byte 0xE6 would otherwise be
        // -26 and index before the table.
        for (qsizetype i = 0; i < n; ++i)
            out[i] = QChar(table_[static_cast<unsigned char>(bytes[size_t(i)])]);
        return s;
    }
    case Mode::Codec: {
        // The decoder lives for one call only, so a character split between two calls is not
        // joined.
        QStringDecoder d(codec_.constData());
        return d.decode(QByteArrayView(bytes.data(), n));
    }
    case Mode::None: {
        // Text without a declared set: UTF-8 when it is valid, else byte per character.
        QStringDecoder d(QStringConverter::Utf8);
        // decode returns a lazy result and the conversion to QString does the work, so hasError
        // means something only after this line. The bytes E9 20 are not valid UTF-8 and come out
        // as U+00E9 and a space.
        QString s = d.decode(QByteArrayView(bytes.data(), n));
        if (!d.hasError())
            return s;
        return QString::fromLatin1(bytes.data(), n);
    }
    }
    // Each case above returns, so this is reached only with a mode value outside the list.
    return QString();
}

QByteArray TCharset::encode(const QString &text) const
{
    switch (mode_) {
    case Mode::Utf8:
    // UTF-8 is what decode tries first for None, so such text reads back the same. Text that
    // decode took byte by byte changes its bytes: E9 read as U+00E9 goes out as C3 A9.
    case Mode::None:
        return text.toUtf8();
    case Mode::Latin1:
        return text.toLatin1();
    case Mode::Table: {
        QByteArray out;
        out.reserve(text.size());
        // Goes by UTF-16 units, so a character outside the set becomes one "?", and one stored as
        // a surrogate pair becomes two.
        for (QChar c : text) {
            auto it = reverse_.find(c.unicode());
            out.append(it == reverse_.end() ? '?' : it->second);
        }
        return out;
    }
    case Mode::Codec: {
        QStringEncoder e(codec_.constData());
        return e.encode(text);
    }
    }
    return QByteArray();
}

} // namespace vx::db
