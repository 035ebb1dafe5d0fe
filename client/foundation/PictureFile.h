#pragma once
// Where a fetched picture record is written.

#include <QString>

// The file a picture record is fetched into: "tmp.jpg" in the per-user private temporary
// folder "sendral-<uid>" under $TMPDIR (else /tmp) that the SDK also uses. The folder is
// created with mode 0700 when missing; an existing one that is a link, belongs to another user
// or is open to others is refused. Empty when the folder is not available. Any thread.
QString pictureRecordFile();
