// The first table of an OpenDocument spreadsheet (.ods).
//
// content.xml is streamed once. Repeated rows and columns are expanded only where they hold a
// value, so the many empty rows a spreadsheet writes after the last used one cost nothing; the
// cells they would add are counted against the cell budget before they are stored.
#include "SheetReaders.h"
#include "ZipXml.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace vx::sheets {

namespace {

// A cell waits here until its row ends, because the row's repeat count applies to all its cells at
// once. column is zero-based, and repeat is the length of the run that starts there.
struct PendingCell {
    qint64 column = 0;
    qint64 repeat = 1;
    SheetTable::Kind kind = SheetTable::Kind::Empty;
    double number = 0;
    bool formula = false; // a formula's result: a number stays floating-point, as in .xls
    QByteArray text; // UTF-8 text, or the date/time text
    TableBuilder::TextRef ref; // the text once stored
};

// A count that is absent, unparsable, zero or negative reads as 1, so a caller moves on by at
// least one. No upper bound is applied here; the callers hold the count against their own limits.
qint64 repeatCount(const QXmlStreamAttributes &a, QLatin1String name)
{
    const QStringView v = attribute(a, name);
    if (v.isEmpty())
        return 1;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n >= 1 ? n : 1;
}

// "2024-02-29" or "2024-02-29T13:45:10.5" as the .xls reader writes dates: "2024-02-29" or
// "2024-02-29 13:45:10".
bool dateText(QStringView v, QByteArray *out)
{
    const QByteArray s = v.trimmed().toLatin1();
    if (s.size() < 10 || s[4] != '-' || s[7] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9')
            return false;
    // The first 19 characters end at the seconds, so a fraction is cut off, not rounded. A shorter
    // time such as "2024-02-29T13:45" takes the other branch and leaves only the date.
    if (s.size() >= 19 && s[10] == 'T') {
        *out = s.left(19);
        (*out)[10] = ' ';
    } else {
        *out = s.left(10);
    }
    return true;
}

// "PT13H45M10S" (hours may pass 24, seconds may have a fraction) as "13:45:10".
bool timeText(QStringView v, QByteArray *out)
{
    v = v.trimmed();
    // The position of T separates the two meanings of M: minutes after it, months before it.
    const qsizetype t = v.indexOf(u'T');
    if (!v.startsWith(u'P') && !v.startsWith(u"-P"))
        return false;
    double h = 0, m = 0, s = 0, days = 0;
    double *slot = nullptr;
    QString number;
    // Digits gather in number until a letter names their unit. "PT13H45M10S" sets h to 13, m to 45
    // and s to 10, which makes 49510 seconds below.
    for (qsizetype i = v.startsWith(u'-') ? 2 : 1; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c.isDigit() || c == u'.' || c == u',') {
            number.append(c == u',' ? QChar(u'.') : c);
            continue;
        }
        bool ok = false;
        const double n = number.toDouble(&ok);
        number.clear();
        // T has no number of its own, so it must pass before the check that refuses a letter
        // without digits.
        if (c == u'T')
            continue;
        if (!ok)
            return false;
        if (c == u'D')
            slot = &days;
        else if (c == u'H')
            slot = &h;
        else if (c == u'M')
            slot = t >= 0 && i > t ? &m : nullptr;
        else if (c == u'S')
            slot = &s;
        else
            return false;
        // slot is null for months, which have no fixed length in seconds; their number is dropped.
        if (slot)
            *slot = n;
    }
    double secs = ((days * 24 + h) * 60 + m) * 60 + s;
    // The upper bound keeps the rounded total within a 32-bit long and the text well within buf.
    if (!std::isfinite(secs) || secs < 0 || secs > 1e9)
        return false;
    // The total is rounded before it is split, so a carry reaches the larger units: "PT59.6S"
    // becomes 60 seconds and prints "00:01:00".
    const long total = std::lround(secs);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
    *out = buf;
    return true;
}

// Serves one read: the counters are not reset, and finishing moves the cells out of builder_. The
// first failure is kept as error_ and detail_, the other methods only return false, and run turns
// the pair into a result.
class OdsReader : private ReadFailure
{
public:
    OdsReader(const QByteArray &bytes, const QString &path, const ReadLimits &limits,
              const ReadPoll &poll)
        : path_(path), limits_(limits), poll_(poll), zip_(bytes, limits), builder_(limits)
    {
    }
    SheetReadResult run();

private:
    bool readTable(SafeXml &x, ZipMemberDevice &dev);
    bool readRow(SafeXml &x, qint64 rowRepeat);
    bool readCell(SafeXml &x, const QXmlStreamAttributes &a, PendingCell *cell);
    bool cellText(SafeXml &x, QString *text);
    bool flushRow(qint64 rowRepeat);

    QString path_;
    ReadLimits limits_;
    ReadPoll poll_;
    ZipArchive zip_;
    TableBuilder builder_;

    QString tableName_;
    // Counts the tables met, not only the one that is read; it becomes the sheet count of the
    // result.
    int tables_ = 0;
    // Zero-based row that the next flush writes to; repeated empty rows advance it too.
    qint64 row_ = 0;
    std::vector<PendingCell> pending_; // cells of the row being read
};

// The paragraphs of a cell, joined by line breaks; <text:s/> spaces, tabs and line breaks kept;
// notes left out.
bool OdsReader::cellText(SafeXml &x, QString *text)
{
    text->clear();
    // An end event reports the depth after closing, so a child's end gives d or more and the
    // cell's own end gives less than d.
    const int d = x.depth();
    int paragraphs = 0;
    int inParagraph = 0; // depth of the paragraph being read, 0 when none
    while (x.next()) {
        if (x.isEnd()) {
            if (x.depth() < d)
                return true;
            if (inParagraph && x.depth() < inParagraph)
                inParagraph = 0;
            continue;
        }
        if (x.xml().isCharacters()) {
            // Characters outside a paragraph, such as the indentation between elements, are not
            // part of the value.
            if (inParagraph)
                text->append(x.xml().text());
            continue;
        }
        if (!x.isStart())
            continue;
        const QStringView n = x.name();
        if (n == QLatin1String("annotation")) {
            if (!x.skipElement())
                return false;
        } else if (n == QLatin1String("p") || n == QLatin1String("h")) {
            // A paragraph nested in another adds its text to the outer one and starts no new line.
            if (!inParagraph) {
                if (paragraphs++ > 0)
                    text->append(u'\n');
                inParagraph = x.depth();
            }
        } else if (n == QLatin1String("s")) {
            const qint64 c = repeatCount(x.xml().attributes(), QLatin1String("c"));
            // Checked before the string is built, so a huge count fails here instead of allocating
            // that many characters.
            if (text->size() + c > limits_.maxTextBytes)
                return fail(ReadError::TooManyCells, "text budget");
            text->append(QString(qsizetype(c), u' '));
        } else if (n == QLatin1String("tab")) {
            text->append(u'\t');
        } else if (n == QLatin1String("line-break")) {
            text->append(u'\n');
        }
    }
    return false;
}

bool OdsReader::readCell(SafeXml &x, const QXmlStreamAttributes &a, PendingCell *cell)
{
    // The office value type; LibreOffice marks error results in its own namespace.
    QStringView type;
    bool error = false;
    // Only local names are compared, so value-type can occur twice, for instance "string" in one
    // namespace and "error" in the other. The error wins in either order.
    for (const QXmlStreamAttribute &at : a) {
        if (at.name() != QLatin1String("value-type"))
            continue;
        if (at.value() == u"error")
            error = true;
        else if (type.isEmpty())
            type = at.value();
    }
    QString text;
    // The element's content is read in any case, so that the reader leaves it behind.
    const bool content = cellText(x, &text);
    // cellText fails either on its own budget, with error_ already set, or because the stream
    // stopped. Only the second case takes its error from the stream.
    if (!content)
        return error_ != ReadError::None ? false : failFrom(x);
    using K = SheetTable::Kind;
    if (error) {
        // Errors read as an .xls error cell does: 1, or 0 for #NULL!.
        cell->kind = K::Integer;
        cell->number = text.trimmed() == u"#NULL!" ? 0 : 1;
    } else if (type.isEmpty()) {
        // Without a type the cell is dropped even when it has paragraphs; it only takes up its
        // columns.
        cell->kind = K::Empty;
    } else if (type == u"float" || type == u"percentage" || type == u"currency") {
        double v = 0;
        if (!parseXmlNumber(attribute(a, QLatin1String("value")), &v))
            return fail(ReadError::Malformed, "number");
        cell->kind = K::Real;
        cell->number = v;
        // The flag stops addNumber from storing a whole result as an integer: a typed 5 becomes
        // Integer, a formula giving 5 stays Real.
        cell->formula = !attribute(a, QLatin1String("formula")).isEmpty();
    } else if (type == u"boolean") {
        const QStringView v = attribute(a, QLatin1String("boolean-value"));
        cell->kind = K::Integer;
        cell->number = (v == u"true" || v == u"1") ? 1 : 0;
    } else if (type == u"date") {
        if (!dateText(attribute(a, QLatin1String("date-value")), &cell->text))
            return fail(ReadError::Malformed, "date");
        cell->kind = K::DateTime;
    } else if (type == u"time") {
        if (!timeText(attribute(a, QLatin1String("time-value")), &cell->text))
            return fail(ReadError::Malformed, "time");
        cell->kind = K::DateTime;
    } else {
        // A string, or a type this reader does not know: its text.
        const QStringView v = attribute(a, QLatin1String("string-value"));
        // The attribute takes precedence over the paragraphs, which are used only when its view is
        // null.
        cell->kind = K::Text;
        cell->text = (v.isNull() ? text : v.toString()).toUtf8();
    }
    return true;
}

bool OdsReader::flushRow(qint64 rowRepeat)
{
    // A run of empty rows is one addition, whatever its length. Its position is not checked here,
    // since a later row with a value is refused by the builder if it lies too far down.
    if (pending_.empty()) {
        row_ += rowRepeat;
        return true;
    }
    qint64 perRow = 0;
    for (const PendingCell &c : pending_)
        perRow += c.repeat;
    // Each factor is held to the limit before the two are multiplied. Cells repeated 2, 1 and 1
    // times in a row repeated 5 times ask for 4 * 5 = 20 places.
    if (rowRepeat > limits_.maxCells || perRow > limits_.maxCells ||
        !builder_.roomFor(perRow * rowRepeat))
        return fail(ReadError::TooManyCells, "repeated cells");
    for (PendingCell &c : pending_) {
        if (c.kind != SheetTable::Kind::Text)
            continue;
        // A text repeated shares one copy.
        if (!builder_.storeText(c.text.constData(), c.text.size(), &c.ref))
            return fail(builder_.error(), builder_.detail());
    }
    // row_ moves along with r, so after the loop it already names the row below the repeated ones.
    for (qint64 r = 0; r < rowRepeat; ++r, ++row_) {
        for (const PendingCell &c : pending_) {
            for (qint64 k = 0; k < c.repeat; ++k) {
                bool ok = true;
                switch (c.kind) {
                case SheetTable::Kind::Text:
                    ok = builder_.addTextRef(row_, c.column + k, c.ref);
                    break;
                case SheetTable::Kind::Integer:
                    ok = builder_.addInteger(row_, c.column + k, qint64(c.number));
                    break;
                case SheetTable::Kind::Real:
                    ok = builder_.addNumber(row_, c.column + k, c.number, c.formula);
                    break;
                case SheetTable::Kind::DateTime:
                    ok = builder_.addDateTime(row_, c.column + k, c.text.constData());
                    break;
                case SheetTable::Kind::Empty:
                    break;
                }
                if (!ok)
                    return fail(builder_.error(), builder_.detail());
            }
        }
    }
    pending_.clear();
    return true;
}

bool OdsReader::readRow(SafeXml &x, qint64 rowRepeat)
{
    pending_.clear();
    qint64 column = 0;
    const int d = x.depth();
    while (x.next()) {
        if (x.isEnd() && x.depth() < d)
            return flushRow(rowRepeat);
        if (!x.isStart())
            continue;
        const QStringView n = x.name();
        // A covered cell lies under a merged one but still occupies its column; skipping it would
        // shift the cells after it to the left.
        if (n == QLatin1String("table-cell") || n == QLatin1String("covered-table-cell")) {
            // Taken before readCell moves the stream past the start tag, because the values are
            // looked up only after the content is read.
            const QXmlStreamAttributes a = x.xml().attributes();
            PendingCell cell;
            cell.column = column;
            cell.repeat = repeatCount(a, QLatin1String("number-columns-repeated"));
            if (cell.repeat > limits_.maxColumns)
                cell.repeat = limits_.maxColumns; // no more columns than a sheet has
            if (!readCell(x, a, &cell))
                return false;
            if (cell.kind != SheetTable::Kind::Empty) {
                // Only a cell with a value must fit. If maxColumns were 1024, three values and
                // then 1024 blanks would pass, but a further value at column 1027 would fail.
                if (column + cell.repeat > limits_.maxColumns)
                    return fail(ReadError::TooManyCells, "columns");
                pending_.push_back(std::move(cell));
            }
            // cell may have been moved from by now, but moving the struct merely copies its
            // integers, so repeat is still valid.
            column += cell.repeat;
        } else if (!x.skipElement()) {
            break;
        }
    }
    // Reached when the stream stops before the row's end tag or an element cannot be skipped.
    return failFrom(x);
}

bool OdsReader::readTable(SafeXml &x, ZipMemberDevice &dev)
{
    const int d = x.depth();
    qint64 rows = 0;
    while (x.next()) {
        if (x.isEnd() && x.depth() < d)
            return true;
        if (!x.isStart())
            continue;
        const QStringView n = x.name();
        if (n == QLatin1String("table-row")) {
            const qint64 repeat = repeatCount(x.xml().attributes(), QLatin1String("number-rows-repeated"));
            if (!readRow(x, std::min<qint64>(repeat, limits_.maxRows)))
                return false;
            // The poll runs once per 1024 row elements; a repeated row counts as one. Progress is
            // given in bytes of the member, inflated against declared.
            if (poll_ && (++rows & 1023) == 0 && !poll_(dev.inflated(), dev.declared()))
                return fail(ReadError::Cancelled, "cancelled");
        } else if (n == QLatin1String("table-header-rows") || n == QLatin1String("table-rows") ||
                   n == QLatin1String("table-row-group")) {
            // Going on without a skip enters the group, so its rows arrive in this same loop.
            continue; // rows inside these groups belong to the table in order
        } else if (!x.skipElement()) {
            break;
        }
    }
    return failFrom(x);
}

SheetReadResult OdsReader::run()
{
    if (!zip_.open())
        return detail::failed(ReadError::Malformed, "zip directory", path_);
    QByteArray manifest;
    // Looked at first, because encrypted content would otherwise be reported as malformed XML. A
    // manifest that is absent or cannot be read is no error, and reading goes on.
    if (zip_.contains(QStringLiteral("META-INF/manifest.xml")) &&
        zip_.readSmall(QStringLiteral("META-INF/manifest.xml"), 4 << 20, &manifest) ==
            ReadError::None &&
        manifest.contains("encryption-data"))
        return detail::failed(ReadError::Protected, "encrypted", path_);
    ReadError e;
    const char *d;
    auto dev = zip_.member(QStringLiteral("content.xml"), &e, &d);
    if (!dev)
        return detail::failed(e, d, path_);
    // The parser reads from dev, which is declared earlier and so is destroyed after it.
    SafeXml x(dev.get(), limits_);
    bool ok = true;
    while (ok && x.next()) {
        if (!x.isStart() || x.name() != QLatin1String("table"))
            continue;
        if (++tables_ > limits_.maxSheets) {
            ok = fail(ReadError::TooManyCells, "sheets");
            break;
        }
        if (tables_ == 1) {
            tableName_ = attribute(x.xml().attributes(), QLatin1String("name")).toString();
            ok = readTable(x, *dev);
        } else {
            // Later tables are walked only to be counted, yet broken XML in one of them still
            // fails the whole read.
            ok = x.skipElement() || failFrom(x);
        }
    }
    // next returns false both at the end of the document and on an error, so the two are told
    // apart here.
    if (ok && x.error() != ReadError::None)
        ok = failFrom(x);
    if (!ok)
        return detail::failed(error_, detail_, path_);
    if (tables_ == 0)
        return detail::failed(ReadError::NoSheet, "no table", path_);
    SheetReadResult r;
    if (!builder_.finish(&r.table))
        return detail::failed(builder_.error(), builder_.detail(), path_);
    r.table.name = tableName_;
    r.table.sheetCount = tables_;
    return r;
}

} // namespace

SheetReadResult readOdsBytes(const QByteArray &bytes, const QString &path,
                             const ReadLimits &limits, const ReadPoll &poll)
{
    OdsReader reader(bytes, path, limits, poll);
    return reader.run();
}

SheetReadResult readOds(const QString &path, const ReadLimits &limits, const ReadPoll &poll)
{
    QByteArray bytes;
    const ReadError e = readFileBytes(path, limits, &bytes);
    if (e != ReadError::None)
        return detail::failed(e, "file", path);
    return readOdsBytes(bytes, path, limits, poll);
}

} // namespace vx::sheets
