// TFolders: the eight folder and path settings of the application. Read when the
// application starts, in the order of the settings table, each with its default
// (base/folders.h: the installed library, the user's own library, the temporary
// root); written back at exit. The temporary root (TmpDir) places the program's
// private temporary folder.
//
// Thread: user-interface thread only.
#pragma once

#include <array>
#include <cstdint>

#include "base/tstr.h"

class TFolders {
  public:
    enum TFolder : int32_t {
        kInstrDir,     // instrument library
        kMacroDir,     // macro library
        kEnsWorkDir,   // where the Open dialog starts
        kInstrWorkDir, // where instrument file dialogs start
        kMacroWorkDir, // where macro file dialogs start
        kAudioWorkDir, // where audio file dialogs start
        kTmpDir,       // root of the private temporary folder
        kEditorPath,   // the external sample editor
        kCount
    };

    // Reads every value (a missing or empty one takes its default) and hands the
    // temporary root on.
    void load();
    // Writes every value but EditorPath, which the sample editor's hand-over writes
    // as soon as the user picks the editor.
    void store() const;

    const TStr& get(TFolder which) const { return m_values[which]; }
    void set(TFolder which, const TStr& value) { m_values[which] = value; }
    // The settings name of a value ("InstrDir").
    static const char* key(TFolder which);

  private:
    std::array<TStr, kCount> m_values;
};
