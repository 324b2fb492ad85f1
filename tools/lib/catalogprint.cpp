/*
 * Prints the module catalogue as JSON; a stream failure becomes exit code 1.
 */
#include "lib/catalogprint.h"

#include <iostream>

#include "mod/catalog_json.h"

int printCatalogJson() {
    writeCatalogJson(std::cout);
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
