// The map record (MAP files and the map inside ensemble files), loading and saving.
//
// Record: byte order (int32: 0 little-endian, 1 big-endian; missing in old files),
// version (200), entry count, the constant 1, two map settings, the map's file name
// (from version 191), then per entry the sample in its ensemble form and the sixteen
// fields (five int32, the pan as float32 from version 191, ten int32 of which the
// four loop fields exist from version 162).
#include <algorithm>
#include <vector>

#include "base/file.h"
#include "base/filename.h"
#include "samples/audiomsg.h"
#include "samples/filemap.h"

TParamStr msgMapNewer("File Version is more recent than Program Version.\nSorry - can't read Data");
TParamStr msgMapDiscardChanges("Are you sure you want to discard changes made to $1?");
TParamStr msgMapBackupQuestion(
    "Would you like to save a Backup-Copy of your Audio Data with the MAP-File?");

namespace {

// Restores the stream's byte order when the record is done (also on a refusal), so
// that the enclosing ensemble file reads on in its own order.
class TKeepOrder {
  public:
    explicit TKeepOrder(TInOut& s) : m_s(s), m_order(s.byteOrder()) {}
    ~TKeepOrder() { m_s.setByteOrder(m_order); }
    TKeepOrder(const TKeepOrder&) = delete;
    TKeepOrder& operator=(const TKeepOrder&) = delete;

  private:
    TInOut& m_s;
    int m_order;
};

uint32_t swapped(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

[[noreturn]] void raiseCorrupt(const TStr& name) {
    raiseAudioError(msgAudioCorrupt, name);
}

// Old single samples without a file are stored under this name; a second one in the
// same run gets a number, so that two of them never share one buffer.
TStr freeUnnamedPath() {
    TStr name("Unnamed");
    for (int n = 2; TAudioFileBuf::find(name); ++n)
        name = TStr::format("Unnamed %d", n);
    return name;
}

TStr& lastFolder() {
    static TStr folder;
    return folder;
}

} // namespace

const TStr& TAudioFileMap::lastSampleFolder() {
    return lastFolder();
}

TAudioFileMapEntry* TAudioFileMap::readEntry(TInOut& in, int32_t version) {
    const bool analyse = m_owner && m_owner->wantsAnalysis();
    TAudioFileBuf* sample = TAudioFileBuf::readFromEnsemble(in, analyse);
    auto* entry = new TAudioFileMapEntry(*this, *sample);
    try {
        TMapEntryValues& v = entry->values;
        v.leftSplit = in.readInt32();
        v.rootKey = in.readInt32();
        v.tune = in.readInt32();
        v.fineTune = in.readInt32();
        v.gain = in.readInt32();
        if (version > 190) v.pan = in.readFloat();
        v.setting7 = in.readInt32();
        v.setting8 = in.readInt32();
        if (version > 161) {
            v.reverse = in.readInt32();
            v.loopOn = in.readInt32();
            v.alternating = in.readInt32();
            v.loopInRelease = in.readInt32();
        }
        v.setting13 = in.readInt32();
        v.setting14 = in.readInt32();
        v.informed = in.readInt32();
        v.setting16 = in.readInt32();
    } catch (...) {
        delete entry;
        throw;
    }
    entry->recompute();
    return entry;
}

void TAudioFileMap::read(TInOut& in) {
    clear();
    TKeepOrder keep(in);
    in.setByteOrder(TInOut::kLittleEndian);
    const int32_t first = in.readInt32();
    int32_t version = 0;
    if (first == 0 || first == 1) {
        in.setByteOrder(first);
        version = in.readInt32();
    } else if (swapped(uint32_t(first)) <= 1) {
        in.setByteOrder(int(swapped(uint32_t(first))));
        version = in.readInt32();
    } else {
        version = first;
    }
    if (version > kVersion) raiseError(msgMapNewer);
    const int32_t entries = in.readInt32();
    in.readInt32(); // the constant 1
    oscilMode = in.readInt32();
    noStereo = in.readInt32();
    TFileName name;
    if (version > 190) name.readFrom(in);
    if (entries < 0 || entries > kMaxEntries)
        raiseCorrupt(name.fullPath().isEmpty() ? TStr("Sample map") : name.fullPath());
    try {
        for (int32_t i = 0; i < entries; ++i)
            m_entries.append(readEntry(in, version));
    } catch (...) {
        clear();
        throw;
    }
    m_mapFile = name.fullPath();
    sort();
    m_changed = false;
}

void TAudioFileMap::write(TInOut& out, bool backup) const {
    TKeepOrder keep(out);
    out.setByteOrder(TInOut::kLittleEndian);
    out.writeInt32(0);
    out.writeInt32(kVersion);
    out.writeInt32(count());
    out.writeInt32(1);
    out.writeInt32(oscilMode);
    out.writeInt32(noStereo);
    TFileName(m_mapFile).writeTo(out);
    for (const TAudioFileMapEntry* e : m_entries) {
        e->sample().writeToEnsemble(out, backup);
        const TMapEntryValues& v = e->values;
        const int32_t head[5] = {v.leftSplit, v.rootKey, v.tune, v.fineTune, v.gain};
        out.writeInt32s(head, 5);
        out.writeFloat(v.pan);
        const int32_t tail[10] = {v.setting7,    v.setting8,      v.reverse,   v.loopOn,
                                  v.alternating, v.loopInRelease, v.setting13, v.setting14,
                                  v.informed,    v.setting16};
        out.writeInt32s(tail, 10);
    }
}

void TAudioFileMap::readSingleSample(TInOut& in) {
    clear();
    const int32_t key = in.readInt32();
    const float frameCount = in.readFloat();
    TFileName name;
    name.readFrom(in);
    TAudioFileBuf* sample = nullptr;
    if (!name.fullPath().isEmpty()) {
        TMemInOut form;
        name.writeTo(form);
        form.writeInt32(0);
        TMemInOut back(form.data(), form.size());
        sample = TAudioFileBuf::readFromEnsemble(back, false);
    } else {
        // 16-bit mono frames (value x 2^-15). Read in pieces, so that a hostile count
        // allocates no more than the data really hold.
        const int32_t rate = in.readInt32();
        if (!(frameCount >= 0.0f && frameCount < 2147483520.0f) || rate <= 0)
            raiseCorrupt("Unnamed");
        const int32_t frames = int32_t(frameCount);
        std::vector<float> data;
        int16_t block[4096];
        while (int32_t(data.size()) < frames) {
            const int want = int(std::min<int64_t>(4096, frames - int64_t(data.size())));
            if (in.readInt16s(block, want) != want) raiseCorrupt("Unnamed");
            for (int i = 0; i < want; ++i)
                data.push_back(block[i] * (1.0f / 32768.0f));
        }
        // Handed over as an embedded sample, which the buffer layer checks and keeps.
        TMemInOut form;
        const TStr path = freeUnnamedPath();
        TFileName(path).writeTo(form);
        const int64_t values = int64_t(data.size());
        form.writeInt32(int32_t(24 + values * 4 + 16));
        const int32_t header[6] = {int32_t(values), 1, rate, 0, 32, 1};
        form.writeInt32s(header, 6);
        form.writeFloats(data.data(), int(values));
        const int32_t loop[4] = {0, int32_t(values), key, 0};
        form.writeInt32s(loop, 4);
        TMemInOut back(form.data(), form.size());
        sample = TAudioFileBuf::readFromEnsemble(back, false);
    }
    auto* entry = new TAudioFileMapEntry(*this, *sample);
    entry->values.rootKey = key;
    entry->recompute();
    m_entries.append(entry);
    sort();
    m_changed = false;
}

void TAudioFileMap::adopt(TAudioFileMap& other) {
    clear();
    // Entries belong to their map: move them over one by one.
    while (TAudioFileMapEntry* e = other.m_entries.removeFirst()) {
        auto* moved = new TAudioFileMapEntry(*this, e->sample());
        moved->values = e->values;
        moved->recompute();
        delete e;
        m_entries.append(moved);
    }
    oscilMode = other.oscilMode;
    noStereo = other.noStereo;
    m_mapFile = other.m_mapFile;
    m_changed = other.m_changed;
    sort();
}

bool TAudioFileMap::readFile(const TStr& path, TAudioFileMap& into) const {
    if (count() >= 2 && m_changed) {
        msgMapDiscardChanges.setParam(1, displayName());
        if (showMessage(msgMapDiscardChanges, kMsgYesNo) == kAnswerNo) return false;
    }
    TFileName name(path);
    if (name.type() != kFileMap) {
        // A sound file: the map becomes this one sample.
        into.addSample(path);
        into.m_changed = false;
        return true;
    }
    {
        TFile file;
        file.openRead(path);
        into.read(file);
    }
    into.m_mapFile = name.fullPath();
    lastFolder() = name.folder();
    TAudioFileBuf::loadMissingSamples();
    return true;
}

void TAudioFileMap::load(const TStr& path) {
    TAudioFileMap loaded(m_owner);
    if (readFile(path, loaded)) adopt(loaded);
}

void TAudioFileMap::save(const TStr& path) {
    const bool backup = showMessage(msgMapBackupQuestion, kMsgYesNo) == kAnswerYes;
    const TStr before = m_mapFile;
    m_mapFile = path;
    try {
        TAudioFileBuf::beginSave();
        TSafeFile file;
        file.createWrite(path);
        write(file, backup);
        file.commit();
    } catch (...) {
        m_mapFile = before;
        throw;
    }
    m_changed = false;
}
