// The client program's entry point: it hands over to runClient.

#include "client/app/StartUp.h"

int main(int argc, char** argv) {
    return runClient(argc, argv);
}
