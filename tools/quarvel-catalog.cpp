// Prints the module type catalogue as JSON on standard output, with the engine
// indices as they stand after the start-up assignment.
#include "mod/catalog_json.h"
#include "mod/modtype.h"

#include <iostream>

int main() {
    assignStartupIndices();
    writeCatalogJson(std::cout);
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
