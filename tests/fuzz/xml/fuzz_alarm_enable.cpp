// The alarm enable block as the server hands it over: read, printed as a save sends it, read
// again and printed to the same text.
#include "common/xml/AlarmEnable.h"
#include "tests/fuzz/xml/RoundTripTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzxml::CheckRoundTrip<XMLAlarmEnableParser>(data, size, fuzzxml::NoRefusal);
    return 0;
}
