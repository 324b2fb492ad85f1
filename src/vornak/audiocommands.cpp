// The audio commands of sample players and tapedecks.
#include "vornak/audiocommands.h"

#include "base/filename.h"
#include "base/message.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "mod/noderecording.h"
#include "mod/structtypes.h"
#include "mod/undo.h"
#include "modules/playerrun.h"
#include "samples/audiomsg.h"
#include "samples/filemap.h"

// saveRecording sets parameter 1 to the bound file's name just before each showing, so $1 always
// names the file about to be written.
TParamStr msgOverwriteRecording("Write the tapedeck's recording over\n$1 ?");

bool isSamplePlayer(const KSModul& m) {
    return m.group == 0 && isSamplePlayer(m.type);
}

bool isTapedeck(const KSModul& m) {
    return m.group == 0 && (m.type == 80 || m.type == 81);
}

// Children are tested in their stored order, so when several are selected only the earliest one is
// returned.
KSModul* firstSelectedChild(const KSModul& container) {
    for (int32_t c = 0; c < container.childCount(); ++c)
        if (container.child(c)->selected) return container.child(c);
    return nullptr;
}

bool changeSampleMap(KSModul& module, bool& recorded, const std::function<bool()>& read,
                     const std::function<void(TAudioFileMap&)>& edit) {
    // A module without a sample map returns false at once: nothing is read, recorded or shown.
    KNodeSampleMap* owned = module.sampleMap();
    if (!owned) return false;
    KEnsemble& ens = *module.ensemble;
    try {
        // The read runs before the undo step, so a read that returns false or throws leaves no
        // undo step and the map untouched; a thrown TError is shown by the catch below.
        if (read && !read()) return false;
        // `recorded` is owned by the caller and outlives this call, so a series of changes on one
        // page shares the single undo step recorded by the first.
        if (!recorded) {
            ens.undo().recordNow(kUndoProperties, &module);
            recorded = true;
        }
        {
            // The bracket closes at the end of this block, before samplePlayerMapChanged runs, so
            // the players are told only after the edit and setChanged are complete.
            KChangeBracket bracket(&ens);
            edit(owned->map);
            owned->map.setChanged();
        }
        // Builds the analyses the players want before it takes the engine lock.
        samplePlayerMapChanged(module);
        return true;
    } catch (const TError&) {
        showCurrentError();
        return false;
    }
}

bool mayLoadAudio(const KSModul& m) {
    return isSamplePlayer(m) || isTapedeck(m);
}

bool mayReloadAudio(const KSModul& m) {
    // A module with a sample map is judged only by its entries, so an empty map cannot be reloaded
    // even if the module also has a recording.
    if (const KNodeSampleMap* owned = m.sampleMap()) return owned->map.count() > 0;
    const KNodeRecording* rec = m.recording();
    return rec && rec->buffer.hasFile();
}

bool mayExportAudio(const KSModul& m) {
    const KNodeRecording* rec = m.recording();
    return rec && rec->buffer.recordedFrames() > 0;
}

bool mayOverwriteAudio(const KSModul& m) {
    // When mayExportAudio is true, recording() has returned non-null, and this second test relies
    // on that.
    return mayExportAudio(m) && m.recording()->buffer.hasFile();
}

namespace {

// Loads a sound file into a tapedeck's recording, which is then bound to it. The file
// is read (and its rate reported) before the step is recorded and without the engine
// lock; the frames change hands under it.
void loadRecording(KSModul& m, const TStr& path) {
    KNodeRecording& rec = *m.recording();
    KEnsemble& ens = *m.ensemble;
    try {
        TAudioBuf recording;
        // The file is read into a local buffer first; if reading throws, no undo step is recorded
        // and the tapedeck keeps its old frames and name.
        rec.buffer.readFile(path, recording);
        ens.undo().recordNow(kUndoProperties, &m);
        // The bracket covers the hand-over of the frames and the module's name and maxValue, which
        // becomes the new recording's length in seconds.
        KChangeBracket bracket(&ens);
        rec.buffer.take(recording, path);
        m.fileName = path;
        m.maxValue = rec.lengthSeconds();
    } catch (const TError&) {
        showCurrentError();
    }
}

} // namespace

void loadAudio(KSModul& m, const TStr& folder) {
    if (isSamplePlayer(m)) {
        TFileName name(folder, TStr(), 0);
        if (!name.openDialog("Open Map-File or Audio-File", kFilterSamples)) return;
        const TStr path = name.fullPath();
        // `loaded` starts from the current map and is filled by readFile; adopt moves it into the
        // map only after the read returned true.
        TAudioFileMap loaded(m.sampleMap());
        bool recorded = false;
        changeSampleMap(
            m, recorded, [&] { return m.sampleMap()->map.readFile(path, loaded); },
            [&](TAudioFileMap& map) { map.adopt(loaded); });
    } else if (isTapedeck(m)) {
        TFileName name(folder, TStr(), 0);
        if (name.openDialog("Load Audio", kFilterAudio)) loadRecording(m, name.fullPath());
    }
}

void reloadAudio(KSModul& m) {
    if (isSamplePlayer(m)) {
        bool recorded = false;
        // No read step is needed: each entry's sample reloads inside the edit, under the bracket
        // and after the undo step.
        changeSampleMap(m, recorded, {}, [](TAudioFileMap& map) {
            for (TAudioFileMapEntry* e : map.entries())
                e->sample().reload();
        });
    } else if (mayReloadAudio(m)) {
        // A tapedeck is reloaded from the file it is bound to, through the same path as Load
        // Audio, so a reload is one undoable step.
        loadRecording(m, m.recording()->buffer.fileName());
    }
}

void exportAudio(KSModul& m, const TStr& folder) {
    if (!mayExportAudio(m)) return;
    TFileName name(folder, TStr(), 0);
    if (!name.saveDialog("Export Audio", kFileWav - 1)) return;
    const TStr path = name.fullPath();
    TRecordBuffer& rec = m.recording()->buffer;
    try {
        // The file is written before anything is recorded; if writing throws, the error is shown
        // and the module stays bound to its old file with no undo step.
        rec.writeTo(path);
        // The ensemble now names the new file: that is a change of the module.
        m.ensemble->undo().recordNow(kUndoProperties, &m);
        rec.bindTo(path);
        m.fileName = path;
    } catch (const TError&) {
        showCurrentError();
    }
}

void overwriteAudio(KSModul& m) {
    if (mayOverwriteAudio(m)) saveRecording(m);
}

bool saveRecording(KSModul& tapedeck) {
    TRecordBuffer& rec = tapedeck.recording()->buffer;
    try {
        // A path that may not be written is refused before the question, so the user is never
        // asked about a write that cannot happen.
        if (!TRecordBuffer::mayWriteTo(rec.fileName()))
            raiseAudioError(msgRecordingNotOverSound, rec.fileName());
        msgOverwriteRecording.setParam(1, rec.fileName());
        if (showMessage(msgOverwriteRecording, kMsgYesNo) != kAnswerYes) return false;
        rec.save();
        return true;
    } catch (const TError&) {
        showCurrentError();
        return false;
    }
}

namespace {
bool holdsUnsavedRecording(const KSModul& m) {
    const KNodeRecording* rec = m.recording();
    return rec && rec->buffer.hasFile() && rec->buffer.unsaved();
}
} // namespace

void saveUnsavedRecordings(const KEnsemble& doc) {
    // Each tapedeck with an unsaved recording gets its own question; a No or an error on one does
    // not stop the others, since saveRecording's result is ignored.
    doc.forEachNode([](KSModul* m) {
        if (holdsUnsavedRecording(*m)) saveRecording(*m);
    });
}

bool hasUnsavedRecordings(const KEnsemble& doc) {
    bool any = false;
    // The || stops testing once one is found, but forEachNode still visits every node.
    doc.forEachNode([&any](KSModul* m) { any = any || holdsUnsavedRecording(*m); });
    return any;
}
