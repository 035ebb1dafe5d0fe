#pragma once
// How long the controller's calls to the server wait for its answer, one home for the parts that
// share a wait (the server documents and the fences).

// How long a read of a server document waits for the server: as long as a save does. The fence
// calls wait as long.
constexpr unsigned long kServerDocumentWaitMs = 15000;
