#include "vornak/folders.h"

#include "base/folders.h"
#include "base/privatetemp.h"
#include "base/settings.h"

namespace {
const char* const kKeys[TFolders::kCount] = {"InstrDir",     "MacroDir",     "EnsWorkDir",
                                             "InstrWorkDir", "MacroWorkDir", "AudioWorkDir",
                                             "TmpDir",       "EditorPath"};
} // namespace

const char* TFolders::key(TFolder which) {
    return kKeys[which];
}

void TFolders::load() {
    for (int32_t i = 0; i < kCount; ++i) {
        const TStr fallback = defaultFolderSetting(kKeys[i]);
        const TStr v = TSettings::readText(kKeys[i], fallback);
        m_values[static_cast<size_t>(i)] = v.isEmpty() ? fallback : v;
    }
    setTempRoot(m_values[kTmpDir]);
}

void TFolders::store() const {
    // EditorPath is written by the sample editor's hand-over when the user picks the
    // editor; writing the value read at start would undo that choice.
    for (int32_t i = 0; i < kCount; ++i)
        if (i != kEditorPath) TSettings::writeText(kKeys[i], m_values[static_cast<size_t>(i)]);
}
