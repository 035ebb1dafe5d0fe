#pragma once
// A file's permission bits as the tests compare them.

#include <sys/stat.h>

#include <QFile>
#include <QString>

// The file's mode bits (0777 mask), or 01000 (no mode a file can have) when it cannot be read.
inline unsigned fileModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 01000;
}
