// Makes and checks the user's private temporary folder, and paths inside it.

#include "sdk/core/store/PrivateTemp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// Makes the per-user folder if absent and checks it again on each call; paths inside it are built
// only after those checks pass.
std::string PrivateTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string folder = (base && *base) ? base : "/tmp";
    folder += "/sendral-" + std::to_string(static_cast<unsigned long>(::getuid()));
    // An existing entry is let through here; the checks below decide whether it is usable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::string();
    }
    struct stat st {};
    // lstat does not follow a link, so a link to a directory fails S_ISDIR; mode 0750 fails
    // because 0750 & 077 is 050.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        return std::string();
    }
    return folder;
}

std::string PrivateTempPath(const char* name) {
    const std::string folder = PrivateTempFolder();
    // Joining onto an empty folder would turn "tmp.jpg" into "/tmp.jpg", in the root directory.
    return folder.empty() ? folder : folder + "/" + name;
}
