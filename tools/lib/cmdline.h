// Small pieces every command-line program here shares.
#pragma once

// True when the command line asks for help (-h or --help anywhere).
bool wantsHelp(int argc, char** argv);

// Parses the whole of text as a finite number within low .. high into value; false
// (value untouched) for anything else.
bool parseNumber(const char* text, double low, double high, double& value);
