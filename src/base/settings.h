// The settings store: named numbers and texts that outlive the program.
//
// The store is the file "<folder>/<application key>.conf", where the folder is
// $QUARVEL_CONFIG_DIR when set, else $XDG_CONFIG_HOME/Orvalis, else
// ~/.config/Orvalis. Each line is name=value: a number is written as a signed decimal
// (a 32-bit value), a text in double quotes with C-style escapes. Lines the store does
// not understand are kept as they are. Names are matched without regard to case.
//
// Every write replaces the file atomically (temporary file, fsync, rename), so a crash
// leaves either the old or the new settings, never a torn file. Inside a
// TSettingsBatch the writes are gathered and the file is replaced once at its end.
//
// Thread: user-interface thread only.
#pragma once

#include <cstdint>

#include "base/tstr.h"

class TSettings {
  public:
    // The application's key name at start-up ("Vornak 2.0 Demo"). Reads the store.
    // Until open is called the first use opens it with kDefaultKey.
    static void open(const TStr& appKey);
    // Forgets the values held in memory (the file stays); the next use opens again.
    static void close();
    static constexpr const char* kDefaultKey = "Vornak 2.0 Demo";
    // The file the store lives in.
    static TStr filePath();

    // The stored number, or def when there is none (or the value is a text).
    static int32_t readNumber(const TStr& name, int32_t def);
    // The stored text, or def when there is none (or the value is a number).
    static TStr readText(const TStr& name, const TStr& def);
    // Writes return false when the file could not be replaced; the value is then still
    // held in memory and written with the next successful write.
    static bool writeNumber(const TStr& name, int32_t value);
    static bool writeText(const TStr& name, const TStr& text);
    // A point is the numbers name+"X" and name+"Y"; x and y keep their values where
    // nothing is stored.
    static void readPoint(const TStr& name, int32_t& x, int32_t& y);
    static bool writePoint(const TStr& name, int32_t x, int32_t y);
    // A rectangle is the numbers name+"X0", name+"Y0", name+"X1", name+"Y1" (left, top,
    // right, bottom); the arguments keep their values where nothing is stored.
    static void readRect(const TStr& name, int32_t& left, int32_t& top, int32_t& right,
                         int32_t& bottom);
    static bool writeRect(const TStr& name, int32_t left, int32_t top, int32_t right,
                          int32_t bottom);
    // Removes the value; true when it was there (and the file was replaced).
    static bool deleteValue(const TStr& name);

  private:
    friend class TSettingsBatch;
    static bool save();
};

// Gathers the writes made during its life into one replacement of the file (batches
// nest; the outermost end writes). Use it where many values are written together.
class TSettingsBatch {
  public:
    TSettingsBatch();
    ~TSettingsBatch(); // writes the file when this is the outermost batch
    TSettingsBatch(const TSettingsBatch&) = delete;
    TSettingsBatch& operator=(const TSettingsBatch&) = delete;
};
