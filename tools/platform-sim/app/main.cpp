// The platform-sim program: the whole simulated platform, set up from its command line.

#include "tools/platform-sim/app/SimPlatform.h"

int main(int argc, char** argv) {
    return RunPlatformSim(argc, argv);
}
