// Machine-readable dump of the module type catalogue.
#pragma once

#include <iosfwd>

// Writes every listed (group, type) pair of the fixed catalogue and the four
// port-dependent records as one JSON object:
//   {"fixedRecords": N, "types": [...], "portDependent": [...]}
// Each type carries its group, type number, name, counts and flags, and its inputs and
// outputs with label, kind, index, ranges and default.
void writeCatalogJson(std::ostream& out);
