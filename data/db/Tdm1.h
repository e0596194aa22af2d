// The data module dm1: the program's one connection to an InterBase/Firebird database, its
// transaction, the data query whose result the import reads, and the table lister of the SQL
// dialog. It also holds the two text conversions that report their failures.
//
// Typical use (field lists, import):
//     TIBQuery &q = dm1->IBQ_Data;
//     if (!q.Active() && !dm1->OpenQuery(q)) return false;
//     for (int i = 0; i < q.FieldCount(); ++i) q.Fields(i).DisplayLabel(), .TypeName(), .Kind();
//     for (q.First(); !q.Eof(); q.Next()) q.Fields(j).AsFloat() ...
#pragma once

#include "data/db/FbClient.h"
#include "data/import/FieldKind.h"
#include "engine/Messages.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TIBQuery;
class TIBTransaction;

// The connection (IBDatabase1).
class TIBDatabase
{
public:
    TIBDatabase();
    ~TIBDatabase();

    bool Connected() const { return conn_.attached(); }
    // Connects to DatabaseName() with Params(); raises vx::db::TDbError on failure. With
    // TIBQuery::WaitHook set, the connect runs while the caller waits, and the hook's false gives
    // false at once, unconnected.
    bool Open();
    // Disconnects: closes every query on this connection and ends its transaction.
    void Close();

    const QString &DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString &name) { databaseName_ = name; }
    // Connection parameters, lines "name=value".
    const QStringList &Params() const { return params_; }
    QStringList &Params() { return params_; }
    // The value of one parameter by name ("" when absent).
    QString Param(const QString &name) const;

    vx::db::TConnection &connection() { return conn_; }

    // Runs work (a statement on this connection) on a thread of its own while the calling thread
    // waits, asking keepGoing about every 20 ms. Its false sets stop, cancels the statement on
    // the server and awaits the work; a server that does not answer the cancel within a few
    // seconds has its connection closed (the database is then disconnected). Gives false when
    // stopped (the stopped work's failure is no failure); otherwise rethrows the work's failure.
    // A failure of keepGoing stops the work too and is raised once the work has ended.
    bool RunWaited(const std::function<void()> &work, const std::function<bool()> &keepGoing,
                   std::atomic<bool> &stop);
    // How long a cancelled statement may take to end before its connection is closed.
    static int AbortAfterMillis;

private:
    friend class TIBQuery;
    friend class TIBTransaction;
    vx::db::TConnection conn_;
    QString databaseName_;
    QStringList params_;
    std::vector<TIBQuery *> queries_;
    TIBTransaction *defaultTransaction_ = nullptr; // ended when the connection closes
};

// The transaction (IBTransaction1): read_committed, rec_version, nowait, read-only (the program
// only reads; the server refuses any write a user's statement attempts).
class TIBTransaction
{
public:
    explicit TIBTransaction(TIBDatabase &db);
    bool Active() const { return tr_.active(); }
    void StartTransaction();
    void Commit();
    void Rollback();
    vx::db::TTransaction &transaction() { return tr_; }

private:
    TIBDatabase &db_;
    vx::db::TTransaction tr_;
};

// One field of a query's current record.
class TIBField
{
public:
    // col: the column of the result; index: the field's position among the query's fields.
    TIBField(const vx::db::TResult *r, int col, int row, int index)
        : r_(r), col_(col), row_(row), index_(index)
    {
    }

    int Index() const { return index_; }
    // The field's name in the result (column name or alias).
    QString DisplayLabel() const { return r_->info(col_).name; }
    QString FieldName() const { return r_->info(col_).name; }
    // "String", "Smallint", "Integer", "Largeint", "Float", "Decimal", "Date", "Time",
    // "DateTime", "Boolean"; "" for BLOBs.
    QString TypeName() const;
    // The field's kind (how the import reads it).
    vx::TFieldKind Kind() const;

    bool IsNull() const { return row_ < 0 || r_->isNull(row_, col_); }
    // Readings of the current record; a NULL (or no current record) gives "" and 0.
    QString AsString() const { return row_ < 0 ? QString() : r_->asText(row_, col_); }
    // A text field's bytes as the engine sent them, without the blanks that pad a CHAR (empty
    // for NULL and for fields that are no text); equal bytes are always the same text.
    std::string_view TextBytes() const
    {
        return row_ < 0 ? std::string_view() : r_->textView(row_, col_);
    }
    int32_t AsInteger() const { return row_ < 0 ? 0 : r_->asInt32(row_, col_); }
    // The value as a 64-bit integer (BIGINT whole).
    int64_t AsLargeInt() const { return row_ < 0 ? 0 : r_->asInt64(row_, col_); }
    // Days since 30 December 1899 with the time of day as the fraction.
    double AsDateTime() const { return row_ < 0 ? 0 : r_->asDateTime(row_, col_); }
    double AsFloat() const { return row_ < 0 ? 0 : r_->asDouble(row_, col_); }

private:
    const vx::db::TResult *r_;
    int col_;
    int row_;
    int index_;
};

// A query on the connection and a transaction (IBQ_Data, the SQL dialog's IBQuery1).
// Opening runs the statement and reads the whole result to the client, so First() gives the
// same records again without running the query anew.
class TIBQuery
{
public:
    TIBQuery(TIBDatabase &db, TIBTransaction &tr);
    ~TIBQuery();
    TIBQuery(const TIBQuery &) = delete;
    TIBQuery &operator=(const TIBQuery &) = delete;

    // The SQL text as it was set (lines with their line breaks).
    const QString &SQL() const { return sql_; }
    // Replaces the SQL text; closes and unprepares the query when the text changes.
    void SetSQL(const QString &text);

    bool Prepared() const { return stmt_.prepared(); }
    // Whether the prepared statement returns rows.
    bool IsSelect() const { return stmt_.isQuery(); }
    // Prepares the text (raises vx::db::TDbError). Runs while the caller waits as Open does;
    // false when it was stopped there (not prepared, no error).
    bool Prepare();
    void Unprepare();
    bool Active() const { return active_; }
    // Runs the query, starting the transaction when it is not active, and reads the result;
    // stands on the first record. A statement that returns no rows is refused without running
    // it. Raises vx::db::TDbError.
    void Open();
    // Runs the query but reads at most maxRows records (a check that the text runs).
    void Open(int maxRows);
    // While Open runs the statement and reads the result, on a thread of its own, the calling
    // thread waits and calls this about every 20 ms with the number of records read so far;
    // false cancels the statement on the server (fb_cancel_operation) and the query stays
    // closed (no error). Without it, WaitHook is called the same way; without both, Open runs
    // on the calling thread.
    std::function<bool(int)> OnFetchProgress;
    static std::function<bool()> WaitHook;
    void Close();

    bool Eof() const { return !active_ || row_ >= result_.rowCount(); }
    void First() { row_ = 0; }
    void Next()
    {
        if (row_ < result_.rowCount())
            ++row_;
    }
    // Number of records of the result (0 when closed).
    int RecordCount() const { return active_ ? result_.rowCount() : 0; }
    int RecNo() const { return row_; }

    // Number of fields of the result: every column except arrays. Known once prepared.
    int FieldCount() const { return int(fieldCols_.size()); }
    TIBField Fields(int i) const;
    // Field i of the record at row (0 .. the rows of result() - 1), which need not be current:
    // the caller's wait reads the rows taken so far while Open still fetches.
    TIBField FieldAt(int i, int row) const { return TIBField(&result_, fieldCols_[size_t(i)], row, i); }

    const vx::db::TResult &result() const { return result_; }

private:
    friend class TIBDatabase;
    bool fetchWhileWaiting(int maxRows, const std::function<bool(int)> &wait);
    // The caller's wait while a step of this query runs (none: the step runs on the calling
    // thread).
    std::function<bool(int)> waitOfCaller() const;
    void describe();
    TIBDatabase &db_;
    TIBTransaction &tr_;
    QString sql_;
    vx::db::TStatement stmt_;
    vx::db::TResult result_;
    std::vector<int> fieldCols_; // result column of each field
    bool active_ = false;
    int row_ = 0;
};

// Lists the user tables of the connection and the fields of one table (IBTable1).
class TIBTable
{
public:
    TIBTable(TIBDatabase &db, TIBTransaction &tr) : db_(db), tr_(tr) {}
    // User tables (no views, no system tables), trailing blanks removed, in the engine's order.
    // Raises vx::db::TDbError.
    QStringList GetTableNames();
    const QString &TableName() const { return tableName_; }
    void SetTableName(const QString &name);
    // Reads the table's field names (raises vx::db::TDbError when it cannot be opened).
    void Open();
    void Close();
    bool Active() const { return active_; }
    int FieldCount() const { return int(fields_.size()); }
    QString FieldName(int i) const { return fields_[i]; }

private:
    TIBDatabase &db_;
    TIBTransaction &tr_;
    QString tableName_;
    QStringList fields_;
    bool active_ = false;
};

class Tdm1
{
public:
    // The first data module created becomes dm1.
    Tdm1();
    ~Tdm1();
    Tdm1(const Tdm1 &) = delete;
    Tdm1 &operator=(const Tdm1 &) = delete;

    TIBDatabase IBDatabase1;
    TIBTransaction IBTransaction1{IBDatabase1};
    TIBQuery IBQ_Data{IBDatabase1, IBTransaction1};
    TIBTable IBTable1{IBDatabase1, IBTransaction1};

    // Connects to the database with the four connection parameters. While connected: gives
    // true at once when reconnect is clear, otherwise disconnects first. A missing local file
    // gives false silently; a failed connection is reported in a StopBox and gives false;
    // success clears reconnect.
    bool Connect(const QString &fileName, const QString &user, bool &reconnect, const QString &role,
                 const QString &charset, const QString &password);
    // Whether the open connection is not the one these values ask for.
    bool ParamsDiffer(const QString &fileName, const QString &user, const QString &role,
                      const QString &charset, const QString &password) const;
    // Opens the query unless it is open; reports a failure in a StopBox and gives false.
    bool OpenQuery(TIBQuery &query);
    // Runs the query anew; reports a failure in a StopBox and gives false.
    bool ReopenQuery(TIBQuery &query);
    // Prepares the query unless it is prepared, which describes its fields without running it;
    // a statement that cannot be prepared or returns no rows is reported like a failed run.
    bool PrepareQuery(TIBQuery &query);

    // An empty text gives -1 silently; a bad number is reported in an ErrorBox and gives -1.
    static int32_t ParseIntChecked(const QString &text);
    // Same for a number in the user's locale format; gives -1.0.
    static double ParseFloatChecked(const QString &text);

    // The user tables of the connected database sorted ascending, case-insensitively under the
    // user's locale (for the SQL dialog). Failures are reported in an ErrorBox; gives what it got.
    QStringList SortedTableNames();
    // Whether a database name can be connected to: a server name, or a local file that exists.
    static bool DatabaseExists(const QString &fileName);

    // Builds the connection failure text of an engine error: its message, a blank line and
    // the text for its code.
    static QString ConnectErrorText(const vx::db::TDbError &e);
    // The text of a query that cannot be run: SQLExecError, a blank line and the server's message.
    static QString SqlErrorText(const QString &message);

    // Where the failures of Connect, OpenQuery, ReopenQuery and SortedTableNames go; empty:
    // shown at once through the message function.
    vx::TMessageSink Report;

private:
    void reportSqlError(const QString &message) const;
    // Runs one step of a query; a failure of the client or the server is reported and gives false.
    bool runReported(const std::function<void()> &step) const;
};

// The program's data module (null until created).
extern Tdm1 *dm1;
