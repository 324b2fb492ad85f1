// Opening a document on a running program without a window: an ensemble file, or
// an instrument or macro file placed in the ensemble with its first two audio
// outputs wired to a stereo Audio Out, as the desktop program opens them; and the
// engine-wide values an ensemble file carries, applied to the engine.
//
// User-interface thread.
#pragma once

#include "mod/structfile.h"

class KEnsemble;
class TEngine;
class TStr;

// Installed as the structure files' settings access for its lifetime: a loaded file sets the
// engine's control rate (clamped to 25 .. 1600 Hz), tempo and, when `followSync`, external sync (a
// headless render has no MIDI clock, so it keeps external sync off); a saved file gets the control
// rate the engine runs at.
class TPortFileSettings final : public IEngineFileSettings {
  public:
    TPortFileSettings(TEngine& engine, bool followSync);
    ~TPortFileSettings();
    TPortFileSettings(const TPortFileSettings&) = delete;
    TPortFileSettings& operator=(const TPortFileSettings&) = delete;

    KEngineFileSettings get() const override;
    void set(const KEngineFileSettings& values) override;

  private:
    TEngine& m_engine;
    bool m_followSync;
    KEngineFileSettings m_values;
};

// Loads *.ens into the ensemble, or places *.ism / *.mdl in it. Raises the file's
// message.
void loadDocument(KEnsemble& ensemble, const TStr& path);
