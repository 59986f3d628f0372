/*
 * Writes and renames files so that a failure leaves the earlier state in place. WriteWholeFile
 * stages the bytes in a temporary file beside the target, flushes it, renames it over the target
 * and then flushes the folder. ReserveDiskSpace sizes a file and allocates its blocks, and
 * RenameWithoutReplacing moves a name only to a free one. Failures throw DataError naming the step
 * and the system's reason, except in RenameWithoutReplacing, which returns false with errno set.
 */
#include "data/Files.h"

#include "data/DataError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        refuse(QStringLiteral("Could not write \"%1\": it is a symbolic link, which Vedivad does not follow. The link "
                              "was left as it was.")
                   .arg(path));
    // In the same folder, so that the rename replaces path in one step on the same disk.
    QByteArray temporary
        = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // mkostemp opens with O_CREAT | O_EXCL, so never through a link, and mode 0600.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    // mkostemp has replaced XXXXXX in temporary with the name it created, so the later unlink and
    // rename use that real name.
    if (fd < 0)
        refuse(QStringLiteral("Could not write \"%1\": creating a temporary file in its folder failed (%2).")
                   .arg(path, reason(errno)));
    // Cleared just before close, so a failing close is not followed by a second close of the same
    // descriptor.
    bool open = true;
    const auto require = [&](bool done, const char* step) {
        if (done)
            return;
        // Saved first, because close and unlink may change errno before the message is built.
        // Removing the temporary leaves path untouched.
        const int error = errno;
        if (open)
            ::close(fd);
        ::unlink(temporary.constData());
        refuse(QStringLiteral("Could not write \"%1\": %2 failed (%3). The file was left as it was.")
                   .arg(path, QLatin1String(step), reason(error)));
    };
    // Short writes continue from where they stopped: 10000 bytes may go as 4096 and then 5904.
    // EINTR retries, and a count of 0 fails rather than looping forever. Empty bytes skip the loop
    // and still replace path with an empty file.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        require(count > 0, "writing the new content to a temporary file");
        written += count;
    }
    // Flushed before the rename, so path never names content that is not yet on the disk.
    require(::fsync(fd) == 0, "flushing the temporary file to the disk");
    open = false;
    require(::close(fd) == 0, "closing the temporary file");
    require(::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0,
            "putting the new file in its place");

    // The rename itself reaches the disk with the folder.
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = folder >= 0 && ::fsync(folder) == 0;
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    // path already holds the new content here, so the message does not claim it was left as it
    // was.
    if (!flushed)
        refuse(QStringLiteral("\"%1\" was written, but flushing its folder to the disk failed (%2): after a power "
                              "failure it may be as it was before.")
                   .arg(path, reason(error)));
}

void ReserveDiskSpace(const QString& path, qint64 bytes)
{
    // Never through a link: a file elsewhere would be cut to this size.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_NOFOLLOW makes open fail with ELOOP when the last part of path is a symbolic link.
    if (fd < 0 && errno == ELOOP)
        refuse(QStringLiteral("Could not reserve %1 bytes of disk space in \"%2\": it is a symbolic link, which "
                              "Vedivad does not follow. The link was left as it was.")
                   .arg(QString::number(bytes), path));
    if (fd < 0)
        refuse(QStringLiteral("Could not reserve %1 bytes of disk space in \"%2\": opening it failed (%3).")
                   .arg(QString::number(bytes), path, reason(errno)));
    // Takes an error number because posix_fallocate returns its error instead of setting errno;
    // the other calls pass errno through ?:.
    const auto require = [&](int error, const char* step) {
        if (error == 0)
            return;
        ::close(fd);
        refuse(QStringLiteral("Could not reserve %1 bytes of disk space in \"%2\": %3 failed (%4).")
                   .arg(QString::number(bytes), path, QLatin1String(step), reason(error)));
    };
    struct stat status;
    require(::fstat(fd, &status) == 0 ? 0 : errno, "reading its size");
    // Only a different size does any work: a 2 MiB file asked to be 1 MiB is cut down, while a
    // file already of 1 MiB is left, not even flushed.
    if (status.st_size != bytes) {
        // Allocating before cutting: a file cut to size but not allocated would pass for done.
        if (bytes > 0)
            require(::posix_fallocate(fd, 0, bytes), "allocating its blocks");
        require(::ftruncate(fd, bytes) == 0 ? 0 : errno, "cutting it to size");
        require(::fsync(fd) == 0 ? 0 : errno, "flushing it to the disk");
    }
    ::close(fd);
}

bool RenameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS means the flag is not offered here; any other error, EEXIST among them, is
    // returned with errno as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a new name that is taken fails the link.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    // After the link both names lead to the file; true only once the old name is removed.
    return ::unlink(source.constData()) == 0;
}

} // namespace data
