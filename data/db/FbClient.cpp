/*
 * Wraps the Firebird client's object interface for connecting, running transactions and reading
 * query rows. Work goes in a fixed order: attach or create a connection, start a transaction on
 * it, prepare a statement, then fetch. API calls report into a TStatus, whose check() turns a
 * failure into a TDbError; cleanup calls ignore failures because they must not throw. Rows pass
 * through readForward(), which either feeds a TResult or fills raw row blocks that appendBlock()
 * can store later. An attach can also run on its own thread, and shutdown waits a limited time for
 * those that were given up.
 */
#include "data/db/FbClient.h"

#include <QFile>
#include <algorithm>
#include <QRegularExpression>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace vx::db {

namespace {

bool g_shutDown = false;

// Attaches given up by their caller that are still running: the client's shutdown waits for them.
std::mutex g_pendingMutex;
std::condition_variable g_pendingCv;
// Guarded by g_pendingMutex. attach() raises it when its caller gives up, and the attach thread
// lowers it once it has cleaned up.
int g_pendingAbandoned = 0;


// The function-local static makes the first caller fetch the interface and register
// shutdownClient() exactly once, even with several threads.
IMaster *master()
{
    static IMaster *m = [] {
        IMaster *mm = fb_get_master_interface();
        std::atexit(shutdownClient);
        return mm;
    }();
    return m;
}

// A status for one call; raises TDbError when the call failed.
class TStatus
{
public:
    TStatus() : st_(master()->getStatus()), w_(st_) {}
    ~TStatus() { st_->dispose(); }
    CheckStatusWrapper *operator&() { return &w_; }
    bool failed() const { return (w_.getState() & IStatus::STATE_ERRORS) != 0; }
    void check()
    {
        if (failed())
            raise();
    }
    // Copies the code and text out before init() clears the status, which leaves it ready for
    // another call. The code is the first engine error code, or 0 when the status vector does not
    // begin with one.
    [[noreturn]] void raise()
    {
        const intptr_t *v = w_.getErrors();
        long code = (v && v[0] == isc_arg_gds) ? long(v[1]) : 0;
        char buf[2048];
        unsigned n = master()->getUtilInterface()->formatStatus(buf, sizeof buf, &w_);
        QString msg = QString::fromLocal8Bit(buf, qsizetype(n)).trimmed();
        w_.init();
        throw TDbError(msg, code);
    }

private:
    IStatus *st_;
    CheckStatusWrapper w_;
};

// Builds a parameter block with the given tags; owned for the lifetime of the object.
class TBlock
{
public:
    explicit TBlock(unsigned kind)
    {
        TStatus s;
        b_ = master()->getUtilInterface()->getXpbBuilder(&s, kind, nullptr, 0);
        s.check();
    }
    ~TBlock() { b_->dispose(); }
    void str(unsigned char tag, const QByteArray &value)
    {
        TStatus s;
        b_->insertBytes(&s, tag, value.constData(), unsigned(value.size()));
        s.check();
    }
    void num(unsigned char tag, int value)
    {
        TStatus s;
        b_->insertInt(&s, tag, value);
        s.check();
    }
    void tag(unsigned char t)
    {
        TStatus s;
        b_->insertTag(&s, t);
        s.check();
    }
    unsigned length()
    {
        TStatus s;
        unsigned n = b_->getBufferLength(&s);
        s.check();
        return n;
    }
    // The bytes belong to the builder, so the block has to live until the call that uses them
    // returns.
    const unsigned char *buffer()
    {
        TStatus s;
        const unsigned char *p = b_->getBuffer(&s);
        s.check();
        return p;
    }

private:
    IXpbBuilder *b_ = nullptr;
};

QByteArray dbNameBytes(const QString &database)
{
    return isServerDatabaseName(database) ? database.toUtf8() : QFile::encodeName(database);
}

void fillDpb(TBlock &dpb, const TConnectParams &p)
{
    dpb.num(isc_dpb_sql_dialect, 3);
    if (TConnection::connectTimeout > 0)
        dpb.num(isc_dpb_connect_timeout, TConnection::connectTimeout);
    dpb.str(isc_dpb_user_name, p.user.toUtf8());
    dpb.str(isc_dpb_password, p.password.toUtf8());
    dpb.str(isc_dpb_lc_ctype, p.charset.trimmed().toLatin1());
    if (!p.role.isEmpty())
        dpb.str(isc_dpb_sql_role_name, p.role.toUtf8());
}

// Integers with a negative scale are decimals: SQL_LONG with scale -2 is Numeric32, with scale 0
// Integer. TResult sizes its arrays from the type chosen here, so an unknown type becomes Other,
// for which only NULL is kept.
TColType colTypeOf(unsigned type, int scale)
{
    switch (type) {
    case SQL_VARYING:
        return TColType::Varchar;
    case SQL_TEXT:
        return TColType::Char;
    case SQL_SHORT:
        return scale < 0 ? TColType::Numeric16 : TColType::Smallint;
    case SQL_LONG:
        return scale < 0 ? TColType::Numeric32 : TColType::Integer;
    case SQL_INT64:
        return scale < 0 ? TColType::Numeric64 : TColType::Bigint;
    case SQL_FLOAT:
        return TColType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TColType::Double;
    case SQL_TYPE_DATE:
        return TColType::Date;
    case SQL_TYPE_TIME:
        return TColType::Time;
    case SQL_TIMESTAMP:
        return TColType::Timestamp;
    case SQL_BOOLEAN:
        return TColType::Boolean;
    case SQL_BLOB:
        return TColType::Blob;
    default:
        return TColType::Other;
    }
}

} // namespace

TDbError::TDbError(const QString &message, long code)
    : std::runtime_error(message.toStdString()), message_(message), code_(code)
{
}

bool isServerDatabaseName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.startsWith(QLatin1String("inet://"), Qt::CaseInsensitive) ||
        n.startsWith(QLatin1String("inet4://"), Qt::CaseInsensitive) ||
        n.startsWith(QLatin1String("inet6://"), Qt::CaseInsensitive))
        return true;
    // "host:path" or "host/port:path"; a single letter before ':' is a drive letter.
    const int colon = n.indexOf(QLatin1Char(':'));
    // Also covers a name without a colon, where indexOf() gives -1. "C:\db.fdb" has its colon at 1
    // and is local.
    if (colon < 2)
        return false;
    // The part before the colon may hold one slash, between host and port: "srv/3050:/db/a.fdb" is
    // a server name, while "/data/a:b.fdb" is not.
    const QString host = n.left(colon);
    return !host.contains(QLatin1Char('\\')) &&
           (host.indexOf(QLatin1Char('/')) < 0 ||
            QRegularExpression(QStringLiteral("^[^/]+/[^/]+$")).match(host).hasMatch());
}

void shutdownClient()
{
    if (g_shutDown)
        return;
    g_shutDown = true;
    {
        // An attach given up by its caller ends by its connect timeout; it must not run on while
        // the client library shuts down.
        std::unique_lock<std::mutex> lock(g_pendingMutex);
        // With the default timeout of 15 this waits up to 20 seconds; after that the shutdown goes
        // ahead even if an attach is still running.
        g_pendingCv.wait_for(lock, std::chrono::seconds(TConnection::connectTimeout + 5),
                             [] { return g_pendingAbandoned == 0; });
    }
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

// --- Connection ---

TConnection::TConnection() : codec_(&TCharset::forName(QString())) {}

TConnection::~TConnection()
{
    detach();
}

int TConnection::connectTimeout = 15;

namespace {

IAttachment *attachDatabase(const QByteArray &database, const TConnectParams &params)
{
    TBlock dpb(IXpbBuilder::DPB);
    fillDpb(dpb, params);
    TStatus s;
    IProvider *prov = master()->getDispatcher();
    IAttachment *att = prov->attachDatabase(&s, database.constData(), dpb.length(), dpb.buffer());
    // Released before the check, so that a failed attach does not leak the provider.
    prov->release();
    s.check();
    return att;
}

void detachAttachment(IAttachment *att) noexcept
{
    TStatus s;
    att->detach(&s);
    // A successful detach gives up the handle by itself; only a failed one leaves a reference to
    // release.
    if (s.failed())
        att->release();
}

// An attach running on its own thread; shared with that thread, which may outlive the caller.
struct TPendingAttach {
    // Guards all the fields below. Whichever of done and abandoned is set first under it decides
    // who owns att: the caller or the thread.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool abandoned = false;
    IAttachment *att = nullptr;
    std::exception_ptr error;
};

} // namespace

void TConnection::attach(const QString &database, const TConnectParams &params)
{
    // The old connection is dropped first, so a failed attach leaves this object unconnected.
    // codec_ changes only on success.
    detach();
    att_ = attachDatabase(dbNameBytes(database), params);
    codec_ = &TCharset::forName(params.charset);
}

// Returns false when keepWaiting says stop, and throws when the attach fails. The attach runs on
// another thread because the API call blocks, which leaves this one free to ask keepWaiting.
bool TConnection::attach(const QString &database, const TConnectParams &params,
                         const std::function<bool()> &keepWaiting)
{
    if (!keepWaiting) {
        attach(database, params);
        return true;
    }
    detach();
    auto pending = std::make_shared<TPendingAttach>();
    // Captures copies and a shared pointer, not this or references, as the thread can outlive the
    // caller and the connection.
    std::thread([pending, name = dbNameBytes(database), params] {
        IAttachment *att = nullptr;
        std::exception_ptr error;
        try {
            att = attachDatabase(name, params);
        } catch (...) {
            error = std::current_exception();
        }
        std::unique_lock<std::mutex> lock(pending->m);
        pending->done = true;
        // Nobody is left to take the attachment, so the thread closes it itself. The count drops
        // only afterwards, so that shutdown waits for the detach too. The error of an abandoned
        // attach is discarded.
        if (pending->abandoned) {
            lock.unlock();
            if (att)
                detachAttachment(att);
            std::lock_guard<std::mutex> g(g_pendingMutex);
            --g_pendingAbandoned;
            g_pendingCv.notify_all();
            return;
        }
        pending->att = att;
        pending->error = error;
        pending->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(pending->m);
    while (!pending->done) {
        if (pending->cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return pending->done; }))
            break;
        // keepWaiting() runs about every 20 ms with the lock released, so that the thread can
        // store its result meanwhile.
        lock.unlock();
        const bool go = keepWaiting();
        lock.lock();
        if (!go && !pending->done) {
            pending->abandoned = true;
            // Counted while pending->m is still held: the thread sees abandoned only after that
            // lock is free, so it cannot lower the count before it is raised here.
            std::lock_guard<std::mutex> g(g_pendingMutex);
            ++g_pendingAbandoned;
            return false;
        }
    }
    if (pending->error)
        std::rethrow_exception(pending->error);
    att_ = pending->att;
    codec_ = &TCharset::forName(params.charset);
    return true;
}

void TConnection::create(const QString &database, const TConnectParams &params, int pageSize)
{
    detach();
    TBlock dpb(IXpbBuilder::DPB);
    fillDpb(dpb, params);
    dpb.num(isc_dpb_page_size, pageSize);
    dpb.str(isc_dpb_set_db_charset, params.charset.trimmed().toLatin1());
    TStatus s;
    IProvider *prov = master()->getDispatcher();
    IAttachment *att =
        prov->createDatabase(&s, dbNameBytes(database).constData(), dpb.length(), dpb.buffer());
    prov->release();
    s.check();
    att_ = att;
    codec_ = &TCharset::forName(params.charset);
}

void TConnection::detach() noexcept
{
    if (!att_)
        return;
    detachAttachment(att_); // on failure the connection is gone either way; the handle is dropped
    att_ = nullptr;
}

void TConnection::execute(TTransaction &tr, const QString &sql)
{
    if (!att_)
        throw TDbError(QStringLiteral("not connected"), 0);
    const QByteArray text = codec_->encode(sql);
    TStatus s;
    // Passes no parameters and takes no rows back. The text goes by length, so it needs no
    // terminator; 3 is the SQL dialect, as in fillDpb().
    att_->execute(&s, tr.handle(), unsigned(text.size()), text.constData(), 3, nullptr, nullptr,
                  nullptr, nullptr);
    s.check();
}

// --- Transaction ---

TTransaction::~TTransaction()
{
    rollback();
}

void TConnection::cancelOperation() noexcept
{
    if (!att_)
        return;
    TStatus s;
    att_->cancelOperation(&s, fb_cancel_raise);
}

void TConnection::abortConnection() noexcept
{
    if (!att_)
        return;
    TStatus s;
    // Breaks off the connection, but att_ stays set, so detach() still has to drop the handle.
    att_->cancelOperation(&s, fb_cancel_abort);
}

void TTransaction::start(TConnection &conn, bool readOnly)
{
    if (tra_)
        return;
    if (!conn.attached())
        throw TDbError(QStringLiteral("not connected"), 0);
    TBlock tpb(IXpbBuilder::TPB);
    // Reads see the latest committed row versions, and a lock conflict fails at once instead of
    // waiting.
    tpb.tag(isc_tpb_read_committed);
    tpb.tag(isc_tpb_rec_version);
    tpb.tag(isc_tpb_nowait);
    tpb.tag(readOnly ? isc_tpb_read : isc_tpb_write);
    TStatus s;
    ITransaction *t = conn.handle()->startTransaction(&s, tpb.length(), tpb.buffer());
    s.check();
    tra_ = t;
}

void TTransaction::commit()
{
    if (!tra_)
        return;
    TStatus s;
    tra_->commit(&s);
    s.check();
    // Reached only on success: a failed commit throws with tra_ still set, so that the caller or
    // the destructor can roll back.
    tra_ = nullptr;
}

void TTransaction::rollback() noexcept
{
    if (!tra_)
        return;
    TStatus s;
    tra_->rollback(&s);
    if (s.failed())
        tra_->release();
    tra_ = nullptr;
}

// --- Statement ---

TStatement::~TStatement()
{
    free();
}

void TStatement::free() noexcept
{
    if (meta_) {
        meta_->release();
        meta_ = nullptr;
    }
    if (stmt_) {
        TStatus s;
        stmt_->free(&s);
        if (s.failed())
            stmt_->release();
        stmt_ = nullptr;
    }
    columns_.clear();
    offsets_.clear();
    nullOffsets_.clear();
    isQuery_ = false;
    conn_ = nullptr;
}

void TStatement::prepare(TConnection &conn, TTransaction &tr, const QString &sql)
{
    free();
    if (!conn.attached())
        throw TDbError(QStringLiteral("not connected"), 0);
    const QByteArray text = conn.codec().encode(sql);
    TStatus s;
    IStatement *st =
        conn.handle()->prepare(&s, tr.handle(), unsigned(text.size()), text.constData(), 3,
                               IStatement::PREPARE_PREFETCH_METADATA);
    s.check();
    // Stored at once, so that if a later step throws, free() still releases it.
    stmt_ = st;
    conn_ = &conn;
    const unsigned type = stmt_->getType(&s);
    s.check();
    isQuery_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    meta_ = stmt_->getOutputMetadata(&s);
    s.check();
    const unsigned n = meta_->getCount(&s);
    s.check();
    msgLength_ = meta_->getMessageLength(&s);
    s.check();
    const TCharset &codec = conn.codec();
    for (unsigned i = 0; i < n; ++i) {
        TColumnInfo c;
        c.sqlType = int(meta_->getType(&s, i));
        s.check();
        c.subType = meta_->getSubType(&s, i);
        c.scale = meta_->getScale(&s, i);
        c.length = int(meta_->getLength(&s, i));
        c.charsetId = int(meta_->getCharSet(&s, i));
        const char *alias = meta_->getAlias(&s, i);
        const char *field = meta_->getField(&s, i);
        const char *rel = meta_->getRelation(&s, i);
        s.check();
        c.name = codec.decode(alias ? alias : "");
        c.fieldName = codec.decode(field ? field : "");
        c.relation = codec.decode(rel ? rel : "");
        const unsigned off = meta_->getOffset(&s, i);
        const unsigned nullOff = meta_->getNullOffset(&s, i);
        s.check();
        c.type = colTypeOf(unsigned(c.sqlType), c.scale);
        columns_.push_back(c);
        offsets_.push_back(off);
        nullOffsets_.push_back(nullOff);
    }
}

// Asks place() for a buffer, fetches one row into it and hands it to onRow(), which returns false
// to stop. A negative maxRows means no limit, and 0 opens the cursor without reading. The result
// is false only when onRow() stopped the read; running out of rows or reaching maxRows gives true.
template <typename Place, typename OnRow>
bool TStatement::readForward(TTransaction &tr, int maxRows, Place &&place, OnRow &&onRow)
{
    if (!stmt_)
        throw TDbError(QStringLiteral("statement not prepared"), 0);
    TStatus s;
    IResultSet *rs = stmt_->openCursor(&s, tr.handle(), nullptr, nullptr, meta_, 0);
    s.check();
    bool stopped = false;
    try {
        for (int n = 0; maxRows < 0 || n < maxRows; ++n) {
            unsigned char *buf = place();
            const int r = rs->fetchNext(&s, buf);
            if (s.failed())
                s.raise();
            if (r != IStatus::RESULT_OK)
                break;
            if (!onRow(buf)) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        // The cursor has to be closed before the error travels on; a second status keeps this
        // cleanup apart from the failed call.
        TStatus s2;
        rs->close(&s2);
        if (s2.failed())
            rs->release();
        throw;
    }
    rs->close(&s);
    if (s.failed())
        rs->release();
    return !stopped;
}

bool TStatement::fetchAll(TTransaction &tr, TResult &out, int maxRows,
                          const std::function<bool(int)> &progress)
{
    if (!stmt_)
        throw TDbError(QStringLiteral("statement not prepared"), 0);
    beginResult(out);
    std::vector<unsigned char> buf(msgLength_ + 8);
    bool complete = false;
    try {
        complete = readForward(
            tr, maxRows, [&] { return buf.data(); },
            [&](const unsigned char *msg) {
                out.appendRow(msg, offsets_.data(), nullOffsets_.data());
                const int n = out.rowCount();
                // progress is asked after 1024, 2048 and so on rows, so a shorter result never
                // calls it.
                return !(progress && n % 1024 == 0 && !progress(n));
            });
    } catch (...) {
        out.clear();
        throw;
    }
    if (!complete) {
        out.clear();
        return false;
    }
    out.finish();
    return true;
}

// Rows are fetched straight into the block. With a stride of 16 and blockBytes of 65536 a block
// could take 4096 rows, and maxBlockRows may lower that; a row wider than blockBytes still gets a
// block of one.
bool TStatement::fetchBlocks(TTransaction &tr, int maxRows, int maxBlockRows, size_t blockBytes,
                             const std::function<bool(TRowBlock &)> &deliver)
{
    if (!stmt_)
        throw TDbError(QStringLiteral("statement not prepared"), 0);
    // Rounds up to a multiple of 8, so 13 becomes 16 and every row starts at an aligned offset.
    const unsigned stride = (msgLength_ + 7u) & ~7u;
    // Wide rows (long texts) make short blocks.
    const int blockRows = int(std::clamp<size_t>(blockBytes / std::max(stride, 8u), 1,
                                                 size_t(std::max(1, maxBlockRows))));
    TRowBlock block;
    const auto ready = [&] {
        // deliver() gets the block by reference and may take its bytes, so the size is checked
        // again before each block.
        block.stride = stride;
        block.rows = 0;
        if (block.bytes.size() < size_t(blockRows) * stride)
            block.bytes.resize(size_t(blockRows) * stride);
    };
    ready();
    const bool complete = readForward(
        tr, maxRows, [&] { return block.bytes.data() + size_t(block.rows) * stride; },
        [&](const unsigned char *) {
            if (++block.rows < blockRows)
                return true;
            if (!deliver(block))
                return false;
            ready();
            return true;
        });
    if (!complete)
        return false;
    // Hands over the last, partly filled block. An empty result delivers none and gives true.
    return block.rows == 0 || deliver(block);
}

void TStatement::beginResult(TResult &out) const
{
    out.reset(columns_, conn_ ? &conn_->codec() : nullptr);
}

void TStatement::appendBlock(TResult &out, const TRowBlock &block) const
{
    // The block has to come from this statement, whose offsets are used, and out has to be set up
    // by beginResult(). Calling finish() is left to the caller.
    for (int i = 0; i < block.rows; ++i)
        out.appendRow(block.row(i), offsets_.data(), nullOffsets_.data());
}

} // namespace vx::db
