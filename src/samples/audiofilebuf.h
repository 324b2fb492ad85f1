// TAudioFileBuf: a sample held in memory, loaded once per file and shared.
//
// The sample is the whole file as 32-bit floats, one block per channel, with 4
// margin frames at either end, plus the file's loop settings, root key and analysis.
// Every buffer lives in one process-wide list; obtain() returns the buffer already
// loaded for a path, so that all users of one file share it. Users (the map entries)
// attach and detach; when the last one detaches the buffer leaves the list and is
// destroyed.
//
// A buffer can also travel inside an ensemble or map file as a backup of the sample
// data (writeToEnsemble / readFromEnsemble).
//
// Thread: user-interface thread. Loading swaps the new data in only when it is
// complete; callers suspend the audio port around it, as for every long operation.
#pragma once

#include <memory>
#include <vector>

#include "samples/audiobuf.h"
#include "samples/audiofile.h"

class TInOut;
class TAudioFileBuf;

// Told when a sample's data changed under it (reload).
class IAudioFileBufUser {
  public:
    virtual ~IAudioFileBufUser() = default;
    virtual void sampleChanged(TAudioFileBuf& sample) = 0;
};

// Builds the analysis table of a loaded sample; TAudioAnalysis::analyse unless a
// front end or a test installs another. A null result means nothing could be computed.
using TAnalyser = std::unique_ptr<TAudioAnalysis> (*)(const TAudioBuf& sample);

extern TParamStr msgLoadingSound;         // "Loading Your Sound.."
extern TParamStr msgAnalysedSaveQuestion; // "Your sound has been analysed. ..."
extern TParamStr msgLocateEditor;         // "Please locate sample-editing application"
extern TParamStr msgNoMemoryOne;          // "A Soundfile could not be loaded due to ..."
extern TParamStr msgNoMemoryMany;         // "%ld Soundfiles could not be loaded due to ..."
extern TParamStr msgNotFoundQuestion;     // "$1 could not be found.\nWould you like to ..."
extern TParamStr msgMissingOne;           // "A Soundfile was referenced but not found. ..."
extern TParamStr msgMissingMany;          // "%ld Soundfiles were referenced but not found. ..."

class TAudioFileBuf : public TLink {
  public:
    enum TState { kLoaded = 0, kFromBackup = 1, kNotFound = 2, kNoMemory = 3 };
    enum { kMargin = 4 };

    // The buffer for path: the one in the list, or a new one (state kNotFound, not
    // loaded) that joins the list. It has no users yet.
    static TAudioFileBuf* obtain(const TStr& path);
    // The buffer in the list for path, or null.
    static TAudioFileBuf* find(const TStr& path);
    static const EList<TAudioFileBuf>& all();

    void attach(IAudioFileBufUser* user);
    // Removes the user; the last one to leave destroys the buffer (do not use it after).
    void detach(IAudioFileBufUser* user);
    int userCount() const { return int(m_users.size()); }

    const TStr& path() const { return m_path; }
    void setPath(const TStr& path) { m_path = path; }
    // Where the sample is looked for when path does not exist (its backup location).
    const TStr& secondPath() const { return m_secondPath; }
    void setSecondPath(const TStr& path) { m_secondPath = path; }
    int state() const { return m_state; }
    bool written() const { return m_written; }

    const TAudioBuf& buffer() const { return m_buffer; }
    TAudioBuf& buffer() { return m_buffer; }
    TLoopInfo& loop() { return m_loop; }
    const TLoopInfo& loop() const { return m_loop; }
    const TAudioAnalysis* analysis() const { return m_analysis.get(); }
    void setAnalysis(std::unique_ptr<TAudioAnalysis> table) { m_analysis = std::move(table); }

    // Loads the file (or, when path does not exist, secondPath): state kLoaded from
    // path, kFromBackup from secondPath. Neither found: state kNotFound, nothing
    // raised. A file that cannot be read raises its message; out of memory sets
    // kNoMemory and raises. On any failure the data held before stay as they were.
    void load();
    // Loads again; analyses again when the sample had an analysis and the file has
    // none; then tells the users.
    void reload();
    // Builds the analysis with the installed analyser; for a sample from its own file
    // asks whether to save the analysed file; on Yes the analysis is appended to the
    // file (other chunks kept), or the whole sample saved when that cannot be done.
    void analyse();
    // The two halves of analyse(), for batch analysis: builds the analysis (false when
    // none could be built), and writes it into the sample's file as analyse() does
    // after a Yes.
    bool computeAnalysis();
    void storeAnalysis();
    // What a re-synthesising player calls when it takes the sample: the analysis,
    // built first (with analyse(), so the analysed-file question included) when the
    // sample has data but none yet. Null when none can be had.
    const TAudioAnalysis* analysisWanted();
    // Null restores TAudioAnalysis::analyse.
    static void setAnalyser(TAnalyser analyser);
    // Writes the sample as a 16-bit file: to path (WAV or AIFF by its type), or to
    // another path of the given type.
    void save();
    void saveAs(const TStr& path, int type);

    // Ensemble form: the file name, then 0, or the size and the embedded data (only
    // when backup is wanted and the sample was not yet written during this save).
    void writeToEnsemble(TInOut& out, bool backup);
    // Reads the ensemble form and returns the shared buffer for its file name. With
    // embedded data the sample takes them (state kFromBackup) unless it is already
    // loaded; without, it is loaded from its file when it is not already (failures
    // are recorded in its state for loadMissingSamples). The caller attaches to it.
    static TAudioFileBuf* readFromEnsemble(TInOut& in, bool analyseIfMissing);
    // Clears every buffer's written flag: call before each save.
    static void beginSave();

    // Starts the external sample editor on the sample's file (or on a WAV copy in
    // the temporary folder when the file does not exist). Only for samples in state
    // kLoaded or kFromBackup. Returns false when nothing was started.
    bool editExternally();

    // After an ensemble or map was read: reports the samples that had no memory,
    // offers to locate the missing ones, and reports those still missing.
    static void loadMissingSamples();

    ~TAudioFileBuf() override;

  private:
    explicit TAudioFileBuf(const TStr& path);
    void readEmbedded(TInOut& in, int32_t size);

    TStr m_path;
    TStr m_secondPath;
    TAudioBuf m_buffer;
    int m_state = kNotFound;
    bool m_written = false;
    TLoopInfo m_loop;
    std::unique_ptr<TAudioAnalysis> m_analysis;
    std::vector<IAudioFileBufUser*> m_users;
};
