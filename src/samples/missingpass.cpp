// The pass that runs after an ensemble or map was read: samples that could not be
// loaded are reported, and the user may point at the missing ones.
#include "base/filename.h"
#include "samples/audiofilebuf.h"

TParamStr msgNoMemoryOne("A Soundfile could not be loaded due to insufficient memory");
TParamStr msgNoMemoryMany("%ld Soundfiles could not be loaded due to insufficient memory");
TParamStr msgNotFoundQuestion("$1 could not be found.\nWould you like to locate / replace "
                              "this file now?");
TParamStr msgMissingOne(
    "A Soundfile was referenced but not found.\nYou may want to locate / replace this File "
    "in the Module's Properties Dialog.\nTo avoid Loss of Sample Data, check the \"Backup "
    "Soundfiles with Module\" - Option.");
TParamStr msgMissingMany(
    "%ld Soundfiles were referenced but not found.\nYou may want to locate / replace these "
    "Files in the Module's Properties Dialog.\nTo avoid Loss of Sample Data, check the "
    "\"Backup Soundfiles with Module\" - Option.");

namespace {
// The folder where the user last found a missing sample, tried first for the others.
TStr gSearchFolder;

// Shows the one or many form of a count message ("%ld" in the many form).
void showCount(long count, const TParamStr& one, const TParamStr& many) {
    if (count == 1) {
        showMessage(one);
    } else {
        TParamStr msg(TStr::format(many.text().c_str(), count).c_str());
        showMessage(msg);
    }
}

void tryLoad(TAudioFileBuf& b) {
    try {
        b.load();
    } catch (const TError&) {
        showCurrentError();
    }
}
} // namespace

void TAudioFileBuf::loadMissingSamples() {
    long noMemory = 0;
    for (TAudioFileBuf* b : all())
        if (b->m_state == kNoMemory) {
            // Nothing of it is held: it stays silent until reloaded.
            b->m_buffer.free();
            ++noMemory;
        }
    if (noMemory) showCount(noMemory, msgNoMemoryOne, msgNoMemoryMany);

    bool cancelled = false;
    for (TAudioFileBuf* b : all()) {
        if (b->m_state != kNotFound) continue;
        if (!gSearchFolder.isEmpty()) {
            TFileName there(b->m_path);
            there.setFolder(gSearchFolder);
            if (there.exists()) {
                const TStr old = b->m_path;
                b->m_path = there.fullPath();
                tryLoad(*b);
                if (b->m_state == kNotFound) b->m_path = old;
            }
        }
        if (b->m_state != kNotFound || cancelled) continue;
        msgNotFoundQuestion.setParam(1, b->m_path);
        const int answer = showMessage(msgNotFoundQuestion, kMsgYesNoCancel);
        if (answer == kAnswerCancel) {
            cancelled = true;
            continue;
        }
        if (answer != kAnswerYes) continue;
        TFileName chosen(b->m_path);
        const TStr title = "Where is \"" + chosen.nameWithExt() + "\"?";
        if (!chosen.openDialog(title, kFilterAudio)) continue;
        b->m_path = chosen.fullPath();
        gSearchFolder = chosen.folder();
        tryLoad(*b);
    }

    long missing = 0;
    for (TAudioFileBuf* b : all())
        if (b->m_state == kNotFound) ++missing;
    if (missing) showCount(missing, msgMissingOne, msgMissingMany);
}
