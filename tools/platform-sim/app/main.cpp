#include "tools/platform-sim/app/SimPlatform.h"

int main(int argc, char** argv) {
    return RunPlatformSim(argc, argv);
}
