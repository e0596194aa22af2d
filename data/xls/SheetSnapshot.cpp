#include "SheetSnapshot.h"

#include "engine/Messages.h"

#include <algorithm>
#include <cstring>

namespace vx::xls {

namespace {

constexpr char kMagic[4] = {'V', 'X', 'S', '1'};

void putU32(QByteArray &b, std::uint32_t v)
{
    char c[4];
    std::memcpy(c, &v, 4);
    b.append(c, 4);
}

void putText(QByteArray &b, const QString &s)
{
    const QByteArray u = s.toUtf8();
    putU32(b, std::uint32_t(u.size()));
    b.append(u);
}

// Reads from an encoded snapshot with every access bounded.
struct Reader {
    const QByteArray &b;
    qsizetype at = 0;
    bool ok = true;
    bool need(qsizetype n)
    {
        if (!ok || n < 0 || b.size() - at < n)
            ok = false;
        return ok;
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        if (need(4)) {
            std::memcpy(&v, b.constData() + at, 4);
            at += 4;
        }
        return v;
    }
    QString text()
    {
        const std::uint32_t n = u32();
        if (!need(qsizetype(n)))
            return QString();
        const QString s = QString::fromUtf8(b.constData() + at, qsizetype(n));
        at += n;
        return s;
    }
};

enum : std::uint8_t { TagEmpty, TagInteger, TagReal, TagText, TagDateTime };

} // namespace

TSheetSnapshot TSheetSnapshot::read(const QString &name, QByteArray image, int sheetNumber)
{
    TSheetSnapshot s;
    s.sheet = sheetNumber;
    {
        TXLSServer xls;
        xls.Report = [&s](const TMessage &m) { s.messages.append(Message{m.kind, m.text, m.title}); };
        if (xls.OpenImage(name, std::move(image), sheetNumber)) {
            s.stage = Stage::SheetOpen;
            s.sheetCount = xls.sheetCount();
            s.firstRow = xls.FirstRow();
            s.firstColumn = xls.FirstColumn();
            s.rowCount = xls.RowCount();
            s.columnCount = xls.ColumnCount();
            // Nine bytes per number; texts grow the buffer as they come.
            const qsizetype cells = qsizetype(s.rowCount) * qsizetype(s.columnCount);
            s.built_.resize(cells * 9 + 64);
            qsizetype at = 0;
            for (int r = 0; r < s.rowCount; ++r)
                for (int c = 0; c < s.columnCount; ++c)
                    s.appendCell(xls.ReadCell(s.firstRow + r, s.firstColumn + c), at);
            s.built_.resize(at);
            s.builtCount_ = std::uint32_t(cells);
        } else if (xls.lastOpenReachedSheet()) {
            s.stage = Stage::BookOnly;
        }
        xls.CloseAll();
    }
    return s;
}

void TSheetSnapshot::appendCell(const TXLSValue &v, qsizetype &at)
{
    const TXLSValue::Kind kind = v.kind();
    if (kind == TXLSValue::Kind::Text || kind == TXLSValue::Kind::DateTime) {
        const QByteArray text = v.toString().toUtf8();
        const qsizetype need = 5 + text.size();
        if (built_.size() - at < need)
            built_.resize(std::max(built_.size() * 2, at + need));
        char *p = built_.data() + at;
        *p = char(kind == TXLSValue::Kind::Text ? TagText : TagDateTime);
        const std::uint32_t n = std::uint32_t(text.size());
        std::memcpy(p + 1, &n, 4);
        std::memcpy(p + 5, text.constData(), n);
        at += need;
        return;
    }
    if (built_.size() - at < 9)
        built_.resize(std::max(built_.size() * 2, at + 9));
    char *p = built_.data() + at;
    if (kind == TXLSValue::Kind::Empty) {
        *p = char(TagEmpty);
        at += 1;
    } else if (kind == TXLSValue::Kind::Integer) {
        *p = char(TagInteger);
        const qint64 i = qint64(v.number());
        std::memcpy(p + 1, &i, 8);
        at += 9;
    } else {
        *p = char(TagReal);
        const double d = v.number();
        std::memcpy(p + 1, &d, 8);
        at += 9;
    }
}

QByteArray TSheetSnapshot::encode() const
{
    QByteArray b;
    b.reserve(64 + built_.size());
    b.append(kMagic, 4);
    for (std::uint32_t v : {std::uint32_t(stage), std::uint32_t(sheet), std::uint32_t(sheetCount),
                            std::uint32_t(firstRow), std::uint32_t(firstColumn),
                            std::uint32_t(rowCount), std::uint32_t(columnCount),
                            std::uint32_t(messages.size())})
        putU32(b, v);
    for (const Message &m : messages) {
        putU32(b, std::uint32_t(m.kind));
        putText(b, m.text);
        putText(b, m.title);
    }
    putU32(b, builtCount_);
    b.append(built_);
    return b;
}

bool TSheetSnapshot::decode(QByteArray bytes)
{
    *this = TSheetSnapshot();
    raw_ = std::move(bytes);
    Reader r{raw_};
    if (!r.need(4) || std::memcmp(raw_.constData(), kMagic, 4) != 0)
        return false;
    r.at = 4;
    const std::uint32_t st = r.u32();
    sheet = int(r.u32());
    sheetCount = int(r.u32());
    firstRow = int(r.u32());
    firstColumn = int(r.u32());
    rowCount = int(r.u32());
    columnCount = int(r.u32());
    const std::uint32_t count = r.u32();
    if (!r.ok || st > 2 || count > 1000)
        return false;
    stage = Stage(st);
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        Message m;
        const std::uint32_t kind = r.u32();
        if (kind > std::uint32_t(MsgKind::Plain))
            return false;
        m.kind = MsgKind(kind);
        m.text = r.text();
        m.title = r.text();
        messages.append(m);
    }
    const std::uint32_t n = r.u32();
    if (!r.ok)
        return false;
    const bool sized = stage == Stage::SheetOpen && firstRow >= 1 && firstColumn >= 1 &&
                       rowCount >= 1 && columnCount >= 1 &&
                       std::uint64_t(rowCount) * std::uint64_t(columnCount) == n;
    if (stage == Stage::SheetOpen ? !sized : n != 0)
        return false;
    cells_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!r.need(1))
            return false;
        cells_[i] = std::uint32_t(r.at);
        const std::uint8_t tag = std::uint8_t(raw_[r.at]);
        ++r.at;
        if (tag == TagInteger || tag == TagReal) {
            if (!r.need(8))
                return false;
            r.at += 8;
        } else if (tag == TagText || tag == TagDateTime) {
            const std::uint32_t len = r.u32();
            if (!r.need(qsizetype(len)))
                return false;
            r.at += len;
        } else if (tag != TagEmpty) {
            return false;
        }
    }
    return r.at == raw_.size();
}

TXLSValue TSheetSnapshot::cell(int row, int column) const
{
    const int r = row - firstRow, c = column - firstColumn;
    if (stage != Stage::SheetOpen || r < 0 || c < 0 || r >= rowCount || c >= columnCount)
        return TXLSValue();
    const std::size_t i = std::size_t(r) * std::size_t(columnCount) + std::size_t(c);
    if (i >= cells_.size())
        return TXLSValue();
    const char *p = raw_.constData() + cells_[i];
    switch (std::uint8_t(*p)) {
    case TagInteger: {
        qint64 v;
        std::memcpy(&v, p + 1, 8);
        return TXLSValue::integer(v);
    }
    case TagReal: {
        double v;
        std::memcpy(&v, p + 1, 8);
        return TXLSValue::real(v);
    }
    case TagText:
    case TagDateTime: {
        std::uint32_t len;
        std::memcpy(&len, p + 1, 4);
        const QString s = QString::fromUtf8(p + 5, qsizetype(len));
        return std::uint8_t(*p) == TagText ? TXLSValue::text(s) : TXLSValue::dateTime(s);
    }
    default:
        return TXLSValue();
    }
}

} // namespace vx::xls
