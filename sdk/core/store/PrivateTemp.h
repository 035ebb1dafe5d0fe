#pragma once
// The per-user private temporary folder of the SDK and the client: "sendral-<uid>" under
// $TMPDIR (else /tmp), mode 0700. Picture records are fetched into "tmp.jpg" there.

#include <string>

// The folder, created when missing; empty when it cannot be made or an existing one is not a
// private folder of this user (a link, another owner, or open to others).
std::string PrivateTempFolder();
// The folder's path of a file name; empty when the folder is not available.
std::string PrivateTempPath(const char* name);
