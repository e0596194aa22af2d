/*
 * Encrypts a password with libsodium's secretbox under a random key kept in a file, and decrypts
 * it again. ProtectPassword creates the key file when it cannot read one; UnprotectPassword only
 * reads it and returns an empty string on failure. The stored text is PasswordMark followed by the
 * base64 form of nonce, authentication tag and ciphertext, and text without the mark comes back
 * from UnprotectPassword unchanged.
 */
#include "project/PasswordProtect.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

constexpr size_t keySize = crypto_secretbox_KEYBYTES;

bool sodiumReady()
{
    // sodium_init returns 1 when the library is already initialised and a negative value on
    // failure. The static keeps the first outcome for later calls.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads the key file: exactly the key's bytes, a regular file owned by this user.
bool readKey(const QString &path, unsigned char *key)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    // The checks use the open descriptor, so they concern the very file that is read next, even if
    // the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              st.st_size == off_t(keySize);
    if (ok)
        ok = ::read(fd, key, keySize) == ssize_t(keySize);
    ::close(fd);
    return ok;
}

// Makes the key file with a fresh random key, readable by its owner alone. The key is written
// to a temporary file that is then linked into place, so nobody ever reads half a key, and two
// programs starting together agree on one key.
bool createKey(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    // The temporary lies beside the key file because a hard link cannot cross file systems.
    QByteArray tmpl = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data()); // mode 0600
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    unsigned char key[keySize];
    randombytes_buf(key, keySize);
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 &&
              ::write(fd, key, keySize) == ssize_t(keySize) && ::fsync(fd) == 0;
    // errno is saved before the wiping and closing that follow can change it.
    int err = ok ? 0 : errno;
    sodium_memzero(key, keySize);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // A key another program linked first is the one both use.
    const QByteArray target = QFile::encodeName(path);
    // link refuses an existing name, where rename would replace the key and make passwords sealed
    // under it unreadable. EEXIST therefore counts as success, and the caller reads the key that
    // is in place.
    if (ok && ::link(tmpl.constData(), target.constData()) != 0 && errno != EEXIST) {
        ok = false;
        err = errno;
    }
    ::unlink(tmpl.constData());
    if (!ok && error)
        *error = QString::fromLocal8Bit(std::strerror(err));
    return ok;
}

} // namespace

QString DefaultPasswordKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tarnwick/VX.key");
}

bool IsProtectedPassword(const QString &stored)
{
    return stored.startsWith(QLatin1String(PasswordMark));
}

QString ProtectPassword(const QString &clear, QString *error, const QString &keyFile)
{
    // An empty password stays empty and leaves error untouched. Failures also return an empty
    // string, so only error tells the two apart.
    if (clear.isEmpty())
        return QString();
    if (!sodiumReady()) {
        if (error)
            *error = QStringLiteral("libsodium cannot be initialised");
        return QString();
    }
    unsigned char key[keySize];
    if (!readKey(keyFile, key)) {
        // The key is read back after creation because the file in place may hold another program's
        // key. An existing but unusable file is not overwritten: the link meets EEXIST and the
        // second read fails.
        if (!createKey(keyFile, error) || !readKey(keyFile, key)) {
            if (error && error->isEmpty())
                *error = QStringLiteral("the key file %1 cannot be read").arg(keyFile);
            sodium_memzero(key, keySize);
            return QString();
        }
    }
    QByteArray plain = clear.toUtf8();
    // The buffer holds a 24-byte nonce, a 16-byte tag and the text: 8 bytes of password make 48
    // bytes, or 64 base64 characters.
    QByteArray sealed(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A nonce must not repeat under one key, so each call draws a new one, and the same password
    // gives a different text each time. It is not secret and is stored in front for decryption.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce, key);
    sodium_memzero(key, keySize);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return QLatin1String(PasswordMark) + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectPassword(const QString &stored, const QString &keyFile)
{
    if (!IsProtectedPassword(stored))
        return stored;
    if (!sodiumReady())
        return QString();
    // A decoding error yields an empty array, which the length check below turns into a failure.
    const QByteArray sealed = QByteArray::fromBase64(
        stored.mid(int(std::strlen(PasswordMark))).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const int header = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Fewer than 40 bytes cannot hold nonce and tag, and would make the size of plain negative.
    if (sealed.size() < header)
        return QString();
    unsigned char key[keySize];
    if (!readKey(keyFile, key))
        return QString();
    QByteArray plain(sealed.size() - header, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
        size_t(sealed.size()) - crypto_secretbox_NONCEBYTES, nonce, key);
    sodium_memzero(key, keySize);
    // A non-zero result means that the tag does not match: the key is another one or the stored
    // text was changed.
    if (rc != 0)
        return QString();
    const QString clear = QString::fromUtf8(plain);
    // fromUtf8 has made its own copy, so the decrypted bytes can be wiped here.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return clear;
}

} // namespace vx
