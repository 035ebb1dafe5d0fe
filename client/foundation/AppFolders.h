#pragma once
// The client's resource folder and per-user application folder.

#include <QString>

// Where the client finds its files.
//
// Read-only resources (language files, skins, error texts, sounds, the map page) come from the
// resource folder of the installed or built program. Everything the client writes (settings,
// layouts, logs, the crash file, downloaded pictures, caches) goes to a per-user application
// folder that is created with mode 0700. Both can be moved by environment variables, which is
// how tests and the demo run against temporary folders.
//
// Both functions may be called from any thread; they return paths with forward slashes and no
// trailing slash.

// Environment variable that names the per-user application folder.
inline constexpr const char* kAppFolderEnv = "SENDRAL_HOME";
// Environment variable that names the resource folder.
inline constexpr const char* kResourceFolderEnv = "SENDRAL_RESOURCES";
// Environment variable that, set to "1", lets a program without resources beside it read those
// of the source tree it was built from. Tests set it (sendral_add_test); installed programs do
// not, so they never read files of a build folder.
inline constexpr const char* kSourceResourcesEnv = "SENDRAL_TEST_RESOURCES_FROM_SOURCE";

// The per-user writable folder: $SENDRAL_HOME when set, else "Sendral" under the user's
// configuration folder. Created (mode 0700) when missing; an existing folder that the user owns
// is tightened to 0700.
QString applicationFolder();

// The read-only resource folder: $SENDRAL_RESOURCES when set, else "resources" beside the
// program when that folder exists, else (only when $SENDRAL_TEST_RESOURCES_FROM_SOURCE is "1")
// the resources of the source tree the program was built from, else "resources" beside the
// program all the same.
QString resourceFolder();

// The same rules with another folder in place of the program's: $SENDRAL_RESOURCES when set,
// else "resources" inside `folder` when it exists, else (only under
// $SENDRAL_TEST_RESOURCES_FROM_SOURCE) the source tree's, else "resources" inside `folder`. The
// embeddable library passes its own file's folder, so a host program's folder never counts.
QString resourceFolderBeside(const QString& folder);

// Creates the folder with its missing parents; the last component gets mode 0700. True when
// the folder exists afterwards.
bool makePrivateFolder(const QString& path);

// Forward slashes, no trailing slash (except for the root itself).
QString normalizedFolder(const QString& path);
