// A small layer over the Firebird client's object API: a connection, a transaction and a
// statement whose result is read forward once into a client-side TResult.
// Every failure of the engine is raised as TDbError with the engine's message and ISC code.
#pragma once

#include "data/db/DbCharset.h"
#include "data/db/DbResult.h"

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IMessageMetadata;
} // namespace Firebird

namespace vx::db {

class TDbError : public std::runtime_error
{
public:
    TDbError(const QString &message, long code);
    const QString &message() const { return message_; }
    // The first ISC code of the engine's status (0 for failures of this layer).
    long code() const { return code_; }

private:
    QString message_;
    long code_;
};

// ISC codes the program tells apart.
constexpr long IscIoError = 335544344;      // I/O error on the database file
constexpr long IscLoginFailed = 335544472;  // user name and password are not defined
constexpr long IscNetworkError = 335544721; // network request to the server failed

struct TConnectParams {
    QString user;
    QString password;
    QString charset; // lc_ctype
    QString role;    // sql_role_name, may be empty
};

class TTransaction;

// Rows of a result as the engine delivers them: whole messages, one after the other, each at a
// multiple of 8 bytes (stride) so that every value keeps its alignment.
struct TRowBlock {
    std::vector<unsigned char> bytes;
    unsigned stride = 0;
    int rows = 0;
    const unsigned char *row(int i) const { return bytes.data() + size_t(i) * stride; }
};

class TConnection
{
public:
    TConnection();
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Attaches with SQL dialect 3. A database name without a host opens the file in the
    // embedded engine; "host:path" and "host/port:path" go to a server, which must answer
    // within connectTimeout seconds (0: the client's default).
    void attach(const QString &database, const TConnectParams &params);
    // The same attach on a thread of its own while the calling thread waits, calling keepWaiting
    // about every 20 ms. When it gives false the caller gets false at once, unattached; the attach
    // the client cannot cancel ends on its thread (at the latest by the connect timeout) and is
    // detached there.
    bool attach(const QString &database, const TConnectParams &params,
                const std::function<bool()> &keepWaiting);
    static int connectTimeout;
    // Creates a database file (embedded or on a server) and stays attached to it.
    void create(const QString &database, const TConnectParams &params, int pageSize = 8192);
    void detach() noexcept;
    bool attached() const { return att_ != nullptr; }

    // Runs one statement without a result (DDL, DML) in the given transaction.
    void execute(TTransaction &tr, const QString &sql);
    // Cancels the operation the connection runs on another thread (fb_cancel_operation): it
    // fails there with the engine's "operation was cancelled". Nothing when none runs.
    void cancelOperation() noexcept;
    // Closes the client's side of a server connection at once (fb_cancel_abort): an operation
    // waiting for a server that does not answer fails on its thread. The connection is unusable
    // afterwards (detach it).
    void abortConnection() noexcept;

    // The character set text arrives in (the connection's lc_ctype).
    const TCharset &codec() const { return *codec_; }
    Firebird::IAttachment *handle() const { return att_; }

private:
    Firebird::IAttachment *att_ = nullptr;
    const TCharset *codec_;
};

class TTransaction
{
public:
    TTransaction() = default;
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    // Starts a read-committed, record-version, no-wait transaction; a read-only one makes the
    // server refuse every write made in it (and in autonomous transactions started from it).
    void start(TConnection &conn, bool readOnly = false);
    void commit();
    void rollback() noexcept;
    bool active() const { return tra_ != nullptr; }
    Firebird::ITransaction *handle() const { return tra_; }

private:
    Firebird::ITransaction *tra_ = nullptr;
};

class TStatement
{
public:
    TStatement() = default;
    ~TStatement();
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    // Prepares the text in dialect 3 and describes its result columns.
    void prepare(TConnection &conn, TTransaction &tr, const QString &sql);
    bool prepared() const { return stmt_ != nullptr; }
    void free() noexcept;
    // Whether the statement returns rows (SELECT or SELECT ... FOR UPDATE).
    bool isQuery() const { return isQuery_; }
    const std::vector<TColumnInfo> &columns() const { return columns_; }

    // Runs a prepared query and reads its result forward into out: every row, or at most
    // maxRows when it is not negative. progress (optional) is called after every 1024 rows with
    // the number read so far; when it gives false the reading stops, out is emptied and the
    // result is false.
    bool fetchAll(TTransaction &tr, TResult &out, int maxRows = -1,
                  const std::function<bool(int)> &progress = {});

    // The same reading for a result taken over on another thread: the rows are gathered in
    // blocks of at most maxBlockRows messages and about blockBytes (at least one row), and every
    // full block (and the last, shorter one) is handed to deliver, which takes its rows and may
    // give back an emptied block to fill next (swapping the bytes). deliver's false stops the
    // reading; the result is then false.
    bool fetchBlocks(TTransaction &tr, int maxRows, int maxBlockRows, size_t blockBytes,
                     const std::function<bool(TRowBlock &)> &deliver);
    // An empty result of this statement's columns, and the rows of a block appended to one.
    void beginResult(TResult &out) const;
    void appendBlock(TResult &out, const TRowBlock &block) const;

private:
    // Opens a cursor and fetches each row into the buffer that place() gives, then calls
    // onRow(buffer) (false: stop), until the end or maxRows; closes the cursor on every way out.
    // Gives false when onRow stopped it.
    template <typename Place, typename OnRow>
    bool readForward(TTransaction &tr, int maxRows, Place &&place, OnRow &&onRow);

    Firebird::IStatement *stmt_ = nullptr;
    Firebird::IMessageMetadata *meta_ = nullptr;
    TConnection *conn_ = nullptr;
    bool isQuery_ = false;
    std::vector<TColumnInfo> columns_;
    std::vector<unsigned> offsets_, nullOffsets_;
    unsigned msgLength_ = 0;
};

// Whether a database name addresses a server ("host:path", "host/port:path", "inet://...").
bool isServerDatabaseName(const QString &name);

// Shuts the client library down (idempotent); also registered to run at program exit.
void shutdownClient();

} // namespace vx::db
