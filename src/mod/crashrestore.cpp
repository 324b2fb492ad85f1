// The crash-restore check and restore at start-up: the newest pre-step snapshot of a
// run that did not end normally is still in the temporary folder.
#include <sys/stat.h>

#include "base/settings.h"
#include "mod/ensemble.h"
#include "mod/structfile.h"
#include "mod/undo.h"

namespace {

bool fileExists(const TStr& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

TStr KUndoList::restoreFile() const {
    // Only pre-step numbers qualify: a negative value would name a redo file.
    const int32_t number = TSettings::readNumber("UndoNo", -1);
    if (number < 0) return TStr();
    const TStr path = KUndoRing::snapshotPath(number);
    return fileExists(path) ? path : TStr();
}

bool KUndoList::crashRestoreCheck() {
    if (!KUndoRing::started()) KUndoRing::start();
    return !restoreFile().isEmpty();
}

bool KUndoList::crashRestore() {
    if (!crashRestoreCheck()) return false;
    const TStr path = restoreFile();
    if (showMessage(msgCrashRestoreQuestion, kMsgOkCancel) != kAnswerOk) return false;
    const bool before = m_doc.restoring;
    m_doc.restoring = true;
    try {
        openSnapshot(m_doc, path);
    } catch (const TError&) {
        m_doc.restoring = before;
        showCurrentError();
        return false;
    }
    m_doc.restoring = before;
    m_doc.setSaved(false);
    return true;
}
