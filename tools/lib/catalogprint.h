// The module type catalogue printed as JSON, shared by quarvel-catalog and
// quarvel-render --list-modules.
#pragma once

// Writes the catalogue to standard output. Returns the exit code: 0, or 1 when writing failed.
int printCatalogJson();
