#pragma once
// Sets the embedded-build flag for the length of one test and clears it again at the end, so no
// other test of the same binary sees it set.

#include "client/foundation/EmbeddedBuild.h"

class EmbeddedBuildScope {
public:
    explicit EmbeddedBuildScope(bool embedded = true) { setEmbeddedBuild(embedded); }
    ~EmbeddedBuildScope() { setEmbeddedBuild(false); }
    EmbeddedBuildScope(const EmbeddedBuildScope&) = delete;
    EmbeddedBuildScope& operator=(const EmbeddedBuildScope&) = delete;
};
