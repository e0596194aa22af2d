#include "data/db/Tdm1.h"

#include "Vxres.h"
#include "data/import/FieldKind.h"
#include "data/import/ImportValues.h"
#include "engine/Messages.h"
#include "engine/XStorage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QCollator>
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

void TIBDatabase::Open()
{
    if (Connected())
        return;
    vx::db::TConnectParams p;
    p.user = Param(ParamUser);
    p.password = Param(ParamPassword);
    p.charset = Param(ParamCharset);
    p.role = Param(ParamRole);
    conn_.attach(databaseName_, p);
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

void TIBQuery::Prepare()
{
    if (Prepared())
        return;
    if (!db_.Connected())
        throw TDbError(Vxres::NotConnectedDB, 0);
    if (!tr_.Active())
        tr_.StartTransaction();
    stmt_.prepare(db_.connection(), tr_.transaction(), sql_);
    describe();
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

bool TIBQuery::fetchWhileWaiting(int maxRows, const std::function<bool(int)> &wait)
{
    std::atomic<int> fetched{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false, complete = false, outOfMemory = false;
    std::exception_ptr error;
    std::thread fetcher([&] {
        try {
            complete = stmt_.fetchAll(tr_.transaction(), result_, maxRows, [&](int n) {
                fetched.store(n, std::memory_order_relaxed);
                return !stop.load(std::memory_order_relaxed);
            });
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m);
            if (cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; }))
                break;
        }
        if (!stop.load() && !vx::MemoryAvailable(kFetchReserve)) {
            // The result would take the memory the new cloud needs: the fetch stops here.
            stop.store(true);
            outOfMemory = true;
            db_.connection().cancelOperation();
        }
        if (!stop.load() && !wait(fetched.load(std::memory_order_relaxed))) {
            stop.store(true);
            db_.connection().cancelOperation();
        }
    }
    fetcher.join();
    if (outOfMemory)
        throw TDbError(Vxres::QueryResultTooLarge, 0);
    if (stop.load())
        return false; // stopped: the engine's "cancelled" is no failure to report
    if (error)
        std::rethrow_exception(error);
    return complete;
}

void TIBQuery::Open(int maxRows)
{
    if (active_)
        return;
    Prepare();
    if (!stmt_.isQuery())
        throw TDbError(Vxres::NotSelectStatement, 0);
    if (!tr_.Active())
        tr_.StartTransaction();
    std::function<bool(int)> wait = OnFetchProgress;
    if (!wait && WaitHook)
        wait = [](int) { return WaitHook(); };
    const bool complete = wait ? fetchWhileWaiting(maxRows, wait)
                               : stmt_.fetchAll(tr_.transaction(), result_, maxRows);
    if (!complete) {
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

QStringList TIBTable::GetTableNames()
{
    if (!db_.Connected())
        throw TDbError(Vxres::NotConnectedDB, 0);
    if (!tr_.Active())
        tr_.StartTransaction();
    vx::db::TStatement st;
    st.prepare(db_.connection(), tr_.transaction(),
               QStringLiteral("select rdb$relation_name from rdb$relations "
                              "where rdb$view_blr is null "
                              "and coalesce(rdb$system_flag, 0) = 0 "
                              "order by rdb$relation_name"));
    vx::db::TResult r;
    st.fetchAll(tr_.transaction(), r);
    QStringList names;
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
    if (!tr_.Active())
        tr_.StartTransaction();
    // Preparing a query over the whole table checks that it exists and may be read, and
    // describes its columns in their order without reading any row.
    vx::db::TStatement st;
    st.prepare(db_.connection(), tr_.transaction(),
               QStringLiteral("select * from ") + quotedIdentifier(tableName_));
    fields_.clear();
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
        IBDatabase1.Open();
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
    return runReported([&] {
        query.Prepare();
        query.Open();
    });
}

bool Tdm1::PrepareQuery(TIBQuery &query)
{
    if (query.Prepared())
        return true;
    return runReported([&] {
        query.Prepare();
        if (!query.IsSelect()) {
            query.Unprepare();
            throw TDbError(Vxres::NotSelectStatement, 0);
        }
    });
}

bool Tdm1::ReopenQuery(TIBQuery &query)
{
    return runReported([&] {
        query.Close();
        query.Prepare();
        query.Open();
    });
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
