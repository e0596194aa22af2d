/*
 * Writes a byte array to a fresh temporary in the target's directory and renames it over the
 * target. The first error number is carried through the steps: once it is set, the remaining
 * writing steps and the rename are skipped and the temporary is removed.
 */
#include "project/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

mode_t newFileMode()
{
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

QString CreateSiblingTemp(const QString &fileName, QString *error)
{
    const QFileInfo info(fileName);
    // For "/d/a.txt" the template is "/d/.a.txt.XXXXXX". Staying in one directory matters because
    // rename cannot cross file systems.
    QByteArray tmpl =
        QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                          QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (error)
            *error = errnoText(errno);
        return QString();
    }
    ::close(fd);
    return QFile::decodeName(tmpl);
}

QString WriteFileAtomically(const QString &fileName, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(fileName);
    struct stat old {};
    const bool replacing = ::stat(target.constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return errnoText(EISDIR);

    QString error;
    const QString temp = CreateSiblingTemp(fileName, &error);
    if (temp.isEmpty())
        return error;
    const QByteArray tempName = QFile::encodeName(temp);
    int err = 0;
    const int fd = ::open(tempName.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
    } else {
        // mkstemp creates files with mode 0600, so the mode must be set; 07777 strips the file
        // type bits.
        if (::fchmod(fd, replacing ? (old.st_mode & 07777) : newFileMode()) != 0)
            err = errno;
        const char *p = bytes.constData();
        qint64 left = bytes.size();
        while (err == 0 && left > 0) {
            // write may take fewer bytes than asked, so the loop continues after the part written.
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
            } else if (n == 0) {
                err = EIO;
            } else {
                p += n;
                left -= n;
            }
        }
        // The data must reach the disk before the rename makes it the target.
        if (err == 0 && ::fsync(fd) != 0)
            err = errno;
        if (::close(fd) != 0 && err == 0)
            err = errno;
    }
    if (err == 0 && ::rename(tempName.constData(), target.constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tempName.constData());
        return errnoText(err);
    }
    return QString();
}

} // namespace vx
