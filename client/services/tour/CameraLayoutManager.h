#pragma once
// The decoder window layouts ("DECODERWND"). No such document is kept anywhere: the manager has
// no file path, reads nothing and writes nothing. A CClient member; GUI thread.

#include <QString>

class CXmlCameraLayoutManager {
public:
    CXmlCameraLayoutManager();
    ~CXmlCameraLayoutManager();

    // Builds the layouts' document and saves it to the manager's file: 0, -101 when no path is
    // set (always: nothing sets one), or -102 when the file cannot be written.
    int saveToFile();
    QString filePath() const { return m_path; }

private:
    QString m_path;
};
