#include "lib/catalogprint.h"

#include <iostream>

#include "mod/catalog_json.h"
#include "mod/modtype.h"

int printCatalogJson() {
    assignStartupIndices();
    writeCatalogJson(std::cout);
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
