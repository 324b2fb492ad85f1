// Builds the demo ensembles and the benchmark workload and writes them as files.
#include "lib/demofiles.h"

int main(int argc, char** argv) {
    return makeDemosMain(argc, argv);
}
