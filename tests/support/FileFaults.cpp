/*
 * Puts a write block on a file or folder, or lifts it, and reports whether that took. An ordinary
 * user gets owner-only permission bits. For root, the Linux immutable inode flag is read and
 * toggled through ioctl on a read-only descriptor.
 */
#include "FileFaults.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace filefaults {

bool makeUnwritable(const QString& path, bool unwritable)
{
    if (::geteuid() != 0) {
        QFile::Permissions mode = QFileDevice::ReadOwner;
        // Folders keep the owner's search bit so their entries stay reachable.
        if (QFileInfo(path).isDir())
            mode |= QFileDevice::ExeOwner;
        if (!unwritable)
            mode |= QFileDevice::WriteOwner;
        return QFile::setPermissions(path, mode);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = unwritable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

}   // namespace filefaults
