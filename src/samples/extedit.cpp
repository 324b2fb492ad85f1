// Editing a sample in an external program. The editor is started through
// TFileName::runWithArgument: posix_spawn with an argument vector, never a shell, so
// a sample path may hold any character.
#include "base/filename.h"
#include "base/privatetemp.h"
#include "base/settings.h"
#include "samples/audiofilebuf.h"
#include "samples/audiomsg.h"

TParamStr msgLocateEditor("Please locate sample-editing application");

bool TAudioFileBuf::editExternally() {
    if (m_state != kLoaded && m_state != kFromBackup) return false;
    TFileName editor(TSettings::readText("EditorPath", ""));
    if (editor.fullPath().isEmpty() || !editor.exists()) {
        if (showMessage(msgAudioEditorQuestion, kMsgYesNo) != kAnswerYes) return false;
        // The dialog filters are numbered from the first file type: programs are type 7.
        if (!editor.openDialog(msgLocateEditor.expand(), kFileExe - 1)) return false;
        TSettings::writeText("EditorPath", editor.fullPath());
    }
    if (TFileName(m_path).exists()) return editor.runWithArgument(m_path);

    // The sample has no file (it came from a backup): give the editor a WAV copy.
    TFileName copy(m_path);
    copy.setFolder(privateTempFolder());
    copy.setType(kFileWav);
    saveAs(copy.fullPath(), kFileWav);
    m_secondPath = copy.fullPath();
    return editor.runWithArgument(m_secondPath);
}
