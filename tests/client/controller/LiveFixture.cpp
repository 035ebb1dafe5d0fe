// The meta-objects of the live fixture's helpers, compiled once and linked into every program
// that uses the fixture.
#include "tests/client/controller/LiveFixture.h"

#include "moc_LiveFixture.cpp"
