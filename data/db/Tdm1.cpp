#include "data/db/Tdm1.h"

#include "Vxres.h"
#include "data/import/FieldKind.h"
#include "data/import/ImportValues.h"
#include "engine/Messages.h"
#include "engine/XStorage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <QCollator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

using vx::db::TDbError;

Tdm1 *dm1 = nullptr;

namespace {

const QString ParamUser = QStringLiteral("user_name");
const QString ParamPassword = QStringLiteral("password");
const QString ParamCharset = QStringLiteral("lc_ctype");
const QString ParamRole = QStringLiteral("sql_role_name");

// An identifier in double quotes, inner quotes doubled (dialect 3).
QString quotedIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

// --- TIBDatabase ---

TIBDatabase::TIBDatabase() = default;

TIBDatabase::~TIBDatabase()
{
    Close();
}

QString TIBDatabase::Param(const QString &name) const
{
    for (const QString &line : params_) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

bool TIBDatabase::Open()
{
    if (Connected())
        return true;
    vx::db::TConnectParams p;
    p.user = Param(ParamUser);
    p.password = Param(ParamPassword);
    p.charset = Param(ParamCharset);
    p.role = Param(ParamRole);
    return conn_.attach(databaseName_, p, TIBQuery::WaitHook);
}

int TIBDatabase::AbortAfterMillis = 3000;

bool TIBDatabase::RunWaited(const std::function<void()> &work,
                            const std::function<bool()> &keepGoing, std::atomic<bool> &stop)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    QElapsedTimer sinceStop;
    bool aborted = false;
    std::exception_ptr waitError;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m);
            if (cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
                break;
        }
        if (!stop.load()) {
            bool go = false;
            try {
                go = keepGoing();
            } catch (...) {
                // The caller's wait failed: the work stops, and the failure is raised once the
                // work has ended.
                waitError = std::current_exception();
            }
            if (!go) {
                stop.store(true);
                conn_.cancelOperation();
                sinceStop.start();
            }
        } else if (!aborted && sinceStop.isValid() && sinceStop.elapsed() > AbortAfterMillis) {
            // The server does not answer the cancel (gone, or the network is down): the
            // client's side of the connection is closed, which ends the wait on it.
            conn_.abortConnection();
            aborted = true;
        }
    }
    worker.join();
    if (aborted)
        Close();
    if (waitError)
        std::rethrow_exception(waitError);
    if (stop.load())
        return false;
    if (error)
        std::rethrow_exception(error);
    return true;
}

void TIBDatabase::Close()
{
    for (TIBQuery *q : queries_) {
        q->Close();
        q->Unprepare();
    }
    if (defaultTransaction_)
        defaultTransaction_->Rollback();
    conn_.detach();
}

// --- TIBTransaction ---

TIBTransaction::TIBTransaction(TIBDatabase &db) : db_(db)
{
    if (!db_.defaultTransaction_)
        db_.defaultTransaction_ = this;
}

void TIBTransaction::StartTransaction()
{
    tr_.start(db_.connection(), true);
}
void TIBTransaction::Commit()
{
    tr_.commit();
}
void TIBTransaction::Rollback()
{
    tr_.rollback();
}

// --- TIBField ---

QString TIBField::TypeName() const
{
    return vx::fieldTypeOfColumn(r_->info(col_)).name;
}

vx::TFieldKind TIBField::Kind() const
{
    return vx::fieldTypeOfColumn(r_->info(col_)).kind;
}

// --- TIBQuery ---

TIBQuery::TIBQuery(TIBDatabase &db, TIBTransaction &tr) : db_(db), tr_(tr)
{
    db_.queries_.push_back(this);
}

TIBQuery::~TIBQuery()
{
    Close();
    Unprepare();
    auto &qs = db_.queries_;
    qs.erase(std::remove(qs.begin(), qs.end(), this), qs.end());
}

void TIBQuery::SetSQL(const QString &text)
{
    Close();
    Unprepare();
    sql_ = text;
}

void TIBQuery::describe()
{
    fieldCols_.clear();
    const auto &cols = stmt_.columns();
    for (int i = 0; i < int(cols.size()); ++i)
        if (cols[size_t(i)].type != vx::db::TColType::Other)
            fieldCols_.push_back(i);
    result_.reset(cols, &db_.connection().codec());
}

std::function<bool(int)> TIBQuery::waitOfCaller() const
{
    if (OnFetchProgress)
        return OnFetchProgress;
    if (WaitHook)
        return [](int) { return WaitHook(); };
    return {};
}

bool TIBQuery::Prepare()
{
    if (Prepared())
        return true;
    if (!db_.Connected())
        throw TDbError(Vxres::NotConnectedDB, 0);
    // A huge statement, or a server that is slow or gone, may keep the prepare (and the start of
    // the transaction) for long.
    const auto prepare = [this] {
        if (!tr_.Active())
            tr_.StartTransaction();
        stmt_.prepare(db_.connection(), tr_.transaction(), sql_);
    };
    const std::function<bool(int)> wait = waitOfCaller();
    if (!wait) {
        prepare();
    } else {
        std::atomic<bool> stop{false};
        if (!db_.RunWaited(prepare, [&] { return wait(0); }, stop)) {
            stmt_.free();
            return false;
        }
    }
    describe();
    return true;
}

void TIBQuery::Unprepare()
{
    Close();
    stmt_.free();
    fieldCols_.clear();
    result_.clear();
}

void TIBQuery::Open()
{
    Open(-1);
}

std::function<bool()> TIBQuery::WaitHook;

namespace {
// Free memory a fetch leaves for the cloud built from its result and for the rest of the program.
constexpr std::uint64_t kFetchReserve = std::uint64_t(512) << 20;
} // namespace

namespace {

// The blocks of rows between the thread that fetches them and the waiting thread that takes
// them into the query's result. At most MaxReadyBytes wait: a fetch whose rows are not taken
// (the waiting thread shows a question) pauses instead of holding the result twice.
class TBlockQueue
{
public:
    static constexpr int BlockRows = 1024;
    static constexpr size_t BlockBytes = size_t(256) << 10;
    static constexpr size_t MaxReadyBytes = size_t(64) << 20;
    static constexpr size_t MaxSpare = 32;

    // Fetching thread: hands over a full block and gets an emptied one to fill (the bytes are
    // swapped); false when the fetch is to stop.
    bool put(vx::db::TRowBlock &block, const std::atomic<bool> &stop)
    {
        std::unique_lock<std::mutex> lock(m_);
        while (readyBytes_ >= MaxReadyBytes) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            cv_.wait_for(lock, std::chrono::milliseconds(20));
        }
        vx::db::TRowBlock full;
        full.stride = block.stride;
        full.rows = block.rows;
        full.bytes.swap(block.bytes);
        if (!spare_.empty()) {
            block.bytes.swap(spare_.back());
            spare_.pop_back();
        }
        readyBytes_ += full.bytes.size();
        ready_.push_back(std::move(full));
        return !stop.load(std::memory_order_relaxed);
    }

    // Waiting thread: appends every block that is ready to the result, oldest first.
    void take(const vx::db::TStatement &stmt, vx::db::TResult &out)
    {
        std::deque<vx::db::TRowBlock> blocks;
        {
            std::lock_guard<std::mutex> lock(m_);
            blocks.swap(ready_);
            readyBytes_ = 0;
        }
        cv_.notify_all();
        for (vx::db::TRowBlock &b : blocks)
            stmt.appendBlock(out, b);
        std::lock_guard<std::mutex> lock(m_);
        // The emptied blocks are filled again: a new block's pages would fault in on the
        // fetching thread (about as many blocks are ready between two takes as are kept).
        for (vx::db::TRowBlock &b : blocks)
            if (spare_.size() < MaxSpare)
                spare_.push_back(std::move(b.bytes));
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<vx::db::TRowBlock> ready_;
    size_t readyBytes_ = 0;
    std::vector<std::vector<unsigned char>> spare_;
};

} // namespace

bool TIBQuery::fetchWhileWaiting(int maxRows, const std::function<bool(int)> &wait)
{
    // The statement runs and fetches on its thread; this thread takes the fetched rows into the
    // result as they come, so that the caller's wait sees (and may read) every row taken so far.
    std::atomic<bool> stop{false};
    bool complete = false, outOfMemory = false;
    TBlockQueue queue;
    stmt_.beginResult(result_);
    bool ran = false;
    try {
        ran = db_.RunWaited(
            [&] {
                complete = stmt_.fetchBlocks(
                    tr_.transaction(), maxRows, TBlockQueue::BlockRows, TBlockQueue::BlockBytes,
                    [&](vx::db::TRowBlock &b) { return queue.put(b, stop); });
            },
            [&] {
                if (!vx::MemoryAvailable(kFetchReserve)) {
                    // The result would take the memory the new cloud needs: the fetch stops here.
                    outOfMemory = true;
                    return false;
                }
                queue.take(stmt_, result_);
                return wait(result_.rowCount());
            },
            stop);
    } catch (...) {
        result_.clear();
        throw;
    }
    if (outOfMemory)
        throw TDbError(Vxres::QueryResultTooLarge, 0);
    // Stopped: the engine's "cancelled" is no failure to report.
    if (!ran || !complete)
        return false;
    queue.take(stmt_, result_);
    result_.finish();
    return true;
}

void TIBQuery::Open(int maxRows)
{
    if (active_)
        return;
    if (!Prepare())
        return; // stopped while preparing
    if (!stmt_.isQuery())
        throw TDbError(Vxres::NotSelectStatement, 0);
    if (!tr_.Active())
        tr_.StartTransaction();
    const std::function<bool(int)> wait = waitOfCaller();
    const bool complete = wait ? fetchWhileWaiting(maxRows, wait)
                               : stmt_.fetchAll(tr_.transaction(), result_, maxRows);
    if (!complete) {
        if (db_.Connected())
            result_.reset(stmt_.columns(), &db_.connection().codec());
        return;
    }
    active_ = true;
    row_ = 0;
}

void TIBQuery::Close()
{
    if (!active_)
        return;
    active_ = false;
    row_ = 0;
    result_.reset(stmt_.columns(), &db_.connection().codec());
}

TIBField TIBQuery::Fields(int i) const
{
    return TIBField(&result_, fieldCols_[size_t(i)], Eof() ? -1 : row_, i);
}

// --- TIBTable ---

namespace {

// Runs a statement of the table lister while the windows wait (TIBQuery::WaitHook, as for a
// query); false when the user stopped it.
bool runListing(TIBDatabase &db, const std::function<void()> &work)
{
    if (!TIBQuery::WaitHook) {
        work();
        return true;
    }
    std::atomic<bool> stop{false};
    return db.RunWaited(work, [] { return TIBQuery::WaitHook(); }, stop);
}

} // namespace

QStringList TIBTable::GetTableNames()
{
    if (!db_.Connected())
        throw TDbError(Vxres::NotConnectedDB, 0);
    vx::db::TStatement st;
    vx::db::TResult r;
    const bool listed = runListing(db_, [&] {
        if (!tr_.Active())
            tr_.StartTransaction();
        st.prepare(db_.connection(), tr_.transaction(),
                   QStringLiteral("select rdb$relation_name from rdb$relations "
                                  "where rdb$view_blr is null "
                                  "and coalesce(rdb$system_flag, 0) = 0 "
                                  "order by rdb$relation_name"));
        st.fetchAll(tr_.transaction(), r);
    });
    QStringList names;
    if (!listed)
        return names;
    names.reserve(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i) {
        QString n = r.asText(i, 0);
        while (n.endsWith(QLatin1Char(' ')))
            n.chop(1);
        names << n;
    }
    return names;
}

void TIBTable::SetTableName(const QString &name)
{
    Close();
    tableName_ = name;
}

void TIBTable::Open()
{
    if (active_)
        return;
    if (!db_.Connected())
        throw TDbError(Vxres::NotConnectedDB, 0);
    // Preparing a query over the whole table checks that it exists and may be read, and
    // describes its columns in their order without reading any row.
    vx::db::TStatement st;
    fields_.clear();
    if (!runListing(db_, [&] {
            if (!tr_.Active())
                tr_.StartTransaction();
            st.prepare(db_.connection(), tr_.transaction(),
                       QStringLiteral("select * from ") + quotedIdentifier(tableName_));
        }))
        return; // stopped by the user: no fields
    for (const auto &c : st.columns())
        fields_ << (c.fieldName.isEmpty() ? c.name : c.fieldName);
    active_ = true;
}

void TIBTable::Close()
{
    active_ = false;
    fields_.clear();
}

// --- Tdm1 ---

Tdm1::Tdm1()
{
    if (!dm1)
        dm1 = this;
}

Tdm1::~Tdm1()
{
    IBTable1.Close();
    IBDatabase1.Close();
    if (dm1 == this)
        dm1 = nullptr;
}

bool Tdm1::DatabaseExists(const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return false;
    if (vx::db::isServerDatabaseName(name))
        return true;
    return QFileInfo(name).isFile();
}

QString Tdm1::ConnectErrorText(const TDbError &e)
{
    QString text = e.message() + QStringLiteral("\n\n");
    switch (e.code()) {
    case vx::db::IscIoError:
        return text + Vxres::InvalidDBFileName;
    case vx::db::IscLoginFailed:
        return text + Vxres::InvalidUserOrPassword;
    case vx::db::IscNetworkError:
        return text + Vxres::InaccessibleServerError;
    default:
        return text + Vxres::ErrorCode + QStringLiteral(": ") + QString::number(e.code());
    }
}

bool Tdm1::Connect(const QString &fileName, const QString &user, bool &reconnect,
                   const QString &role, const QString &charset, const QString &password)
{
    if (IBDatabase1.Connected()) {
        if (!reconnect)
            return true;
        IBTable1.Close();
        IBDatabase1.Close();
    }
    const QString name = fileName.trimmed();
    if (!DatabaseExists(name))
        return false;
    IBDatabase1.SetDatabaseName(name);
    QStringList &p = IBDatabase1.Params();
    p.clear();
    p << ParamUser + QLatin1Char('=') + user << ParamPassword + QLatin1Char('=') + password
      << ParamCharset + QLatin1Char('=') + charset << ParamRole + QLatin1Char('=') + role;
    try {
        if (!IBDatabase1.Open())
            return false; // stopped by the user while the server did not answer yet
    } catch (const TDbError &e) {
        vx::report(Report, {vx::MsgKind::Stop, ConnectErrorText(e), Vxres::ConnectDBError});
        return false;
    }
    reconnect = false;
    return true;
}

bool Tdm1::ParamsDiffer(const QString &fileName, const QString &user, const QString &role,
                        const QString &charset, const QString &password) const
{
    if (!IBDatabase1.Connected())
        return true;
    const QString &db = IBDatabase1.DatabaseName();
    if (db.isEmpty() || db != fileName)
        return true;
    const QString u = IBDatabase1.Param(ParamUser);
    if (u.isEmpty() || u != user)
        return true;
    const QString pw = IBDatabase1.Param(ParamPassword);
    if (pw.isEmpty() || pw != password)
        return true;
    const QString cs = IBDatabase1.Param(ParamCharset);
    if (cs.isEmpty() || cs != charset)
        return true;
    return IBDatabase1.Param(ParamRole) != role;
}

QString Tdm1::SqlErrorText(const QString &message)
{
    return Vxres::SQLExecError + QStringLiteral("\n\n") + message;
}

void Tdm1::reportSqlError(const QString &message) const
{
    vx::report(Report, {vx::MsgKind::Stop, SqlErrorText(message), QString()});
}

bool Tdm1::runReported(const std::function<void()> &step) const
{
    try {
        step();
        return true;
    } catch (const TDbError &e) {
        reportSqlError(e.message());
    } catch (const std::exception &e) {
        reportSqlError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool Tdm1::OpenQuery(TIBQuery &query)
{
    if (query.Active())
        return true;
    // Not active afterwards without a failure: stopped by the user, nothing to report.
    return runReported([&] { query.Open(); }) && query.Active();
}

bool Tdm1::PrepareQuery(TIBQuery &query)
{
    if (query.Prepared())
        return true;
    return runReported([&] {
        if (query.Prepare() && !query.IsSelect()) {
            query.Unprepare();
            throw TDbError(Vxres::NotSelectStatement, 0);
        }
    }) && query.Prepared();
}

bool Tdm1::ReopenQuery(TIBQuery &query)
{
    return runReported([&] {
        query.Close();
        query.Open();
    }) && query.Active();
}

int32_t Tdm1::ParseIntChecked(const QString &text)
{
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int32_t v = text.trimmed().toInt(&ok, 10);
    if (ok)
        return v;
    vx::showMessage(vx::MsgKind::Error, Vxres::StrToIntError + QStringLiteral(":\n\n") +
                                            Vxres::NotValidIntegerValue.arg(text));
    return -1;
}

double Tdm1::ParseFloatChecked(const QString &text)
{
    if (text.isEmpty())
        return -1.0;
    double v = 0;
    QString failure;
    if (vx::LocaleTextToFloat(text, QLocale(), v, failure))
        return v;
    vx::showMessage(vx::MsgKind::Error, Vxres::StrToFloatError + QStringLiteral(":\n\n") + failure);
    return -1.0;
}

QStringList Tdm1::SortedTableNames()
{
    QStringList names;
    try {
        names = IBTable1.GetTableNames();
    } catch (const TDbError &e) {
        vx::report(Report, {vx::MsgKind::Error, e.message(), QString()});
    }
    QCollator coll;
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
              [&](const QString &a, const QString &b) { return coll.compare(a, b) < 0; });
    return names;
}
