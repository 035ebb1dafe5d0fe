#pragma once
// Writing a file that the code under test reads through QSettings.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace sendral::test {

// Writes the bytes to the file, creating missing folders; false when it could not be written.
// QSettings caches a file by name, size and modification time, so a rewrite of the same size
// within one tick of the file system's clock would read as the old text: every file written here
// gets a modification time of its own, later than any before it in this process.
inline bool writeSettingsFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        return false;
    }
    static qint64 stamp = QDateTime::currentSecsSinceEpoch();
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(++stamp),
                            QFileDevice::FileModificationTime);
}

}  // namespace sendral::test
