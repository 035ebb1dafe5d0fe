#pragma once
// Where a fetched picture record is written.

#include <QString>

// The file a picture record is fetched into: "tmp.jpg" in the per-user private temporary
// folder "sendral-<uid>" under $TMPDIR (else /tmp) that the SDK also uses. The folder is
// created with mode 0700 when missing; an existing one that is a link, belongs to another user
// or is open to others is refused. Empty when the folder is not available. Any thread.
QString pictureRecordFile();
// The file a window's picture record is shown from: "shown-<window>.jpg" beside the fetched
// file. A fetched record is moved there before it is decoded, so the next fetch, which writes
// the fetched file afresh, never changes a picture still being read. Empty when the folder is
// not available. Any thread.
QString shownPictureFile(int window);
