/*
 * Entries pair a shared sample with the map's per-key values and cache a pitch factor and a block
 * factor, both taken from the owner's engine rate and reference. The map keeps its entries in an
 * EList ordered by left split. Adding an entry and dragging a split both call sort(), which
 * rebuilds the 128-slot key table read by entryForKey. A drag runs through beginDrag,
 * dragLeftSplit and endDrag, which share the dragged and displaced pointers so that a neighbour
 * swapped out of the way gets its key back when the drag moves on.
 */
#include "samples/filemap.h"

#include <cmath>

#include "base/file.h"
#include "base/filename.h"
#include "samples/audiomsg.h"

// --- Entry ---------------------------------------------------------------------------

TAudioFileMapEntry::TAudioFileMapEntry(TAudioFileMap& map, TAudioFileBuf& sample)
    : m_map(map), m_sample(&sample) {
    // The entry registers as a user of the sample; its sampleChanged override then recomputes the
    // cached factors.
    sample.attach(this);
    recompute();
}

TAudioFileMapEntry::~TAudioFileMapEntry() {
    m_sample->detach(this);
}

void TAudioFileMapEntry::recompute() {
    const IAudioFileMapOwner* owner = m_map.owner();
    const double engineRate = owner ? owner->engineRate() : 44100.0;
    const double reference = owner ? owner->referenceValue() : 1.0;
    const TAudioBuf& buf = m_sample->buffer();
    // Semitones from the root to key 69 plus the tuning: root 60, tune 0 and fine 50 give 9.5.
    const double semis = 69 - values.rootKey + values.tune + values.fineTune * 0.01;
    // For example, root 69, no tuning and a 44100 Hz sample at a 44100 Hz engine rate give 1/440,
    // so a 440 Hz note advances one frame per engine sample.
    m_pitchFactor = engineRate > 0.0
                        ? buf.rate() * std::pow(2.0, semis / 12.0) * (1.0 / engineRate) / 440.0
                        : 0.0;
    // A zero-rate buffer counts as zero length, which always yields the smallest factor, 4.
    const double lengthMs = buf.rate() > 0 ? buf.frames() * 1000.0 / buf.rate() : 0.0;
    m_blockFactor = blockFactorFor(lengthMs, reference);
}

int32_t TAudioFileMapEntry::blockFactorFor(double lengthMs, double reference) {
    // Without a usable reference every length fits at d = 1.
    const double limit = reference > 0.0 ? 60000.0 / reference : HUGE_VAL;
    int32_t d = 1;
    // Doubles d until the limit exceeds the length per d, capped at 2^28 so that d x 4 fits in 32
    // bits. With reference 120 the limit is 500 ms, and 1700 ms stops at d = 4 (425 < 500), giving
    // 16.
    while (!(limit > lengthMs / d) && d < (1 << 28))
        d *= 2;
    return d * 4;
}

// --- Map -----------------------------------------------------------------------------

TAudioFileMap::TAudioFileMap(IAudioFileMapOwner* owner) : m_owner(owner) {}

TAudioFileMap::~TAudioFileMap() {
    m_entries.deleteAll();
}

TStr TAudioFileMap::displayName() const {
    if (!m_mapFile.isEmpty()) return TFileName(m_mapFile).nameWithExt();
    if (count() == 1) return TFileName(m_entries.first()->sample().path()).nameWithExt();
    return count() > 1 ? TStr("untitled Map") : TStr("empty");
}

bool TAudioFileMap::anyStereo() const {
    for (const TAudioFileMapEntry* e : m_entries)
        if (e->sample().buffer().channels() > 1) return true;
    return false;
}

TAudioFileMapEntry* TAudioFileMap::addSample(const TStr& path) {
    if (count() >= kMaxEntries) raiseError(msgAudioMapFull);
    TAudioFileBuf* sample = TAudioFileBuf::obtain(path);
    // The entry holds the sample from here on, so that a failed load frees it.
    auto* entry = new TAudioFileMapEntry(*this, *sample);
    try {
        // A sample that is already loaded or restored from backup is not read again.
        if (sample->state() != TAudioFileBuf::kLoaded &&
            sample->state() != TAudioFileBuf::kFromBackup) {
            sample->load();
            // A missing file shows up as the kNotFound state after load(), so it is raised here as
            // a cannot-open error.
            if (sample->state() == TAudioFileBuf::kNotFound) {
                msgCannotOpenFile.setParam(1, path);
                raiseError(msgCannotOpenFile);
            }
        }
    } catch (...) {
        // The entry has not joined m_entries yet, so deleting it detaches the sample and leaves
        // the map as it was.
        delete entry;
        throw;
    }
    const TLoopInfo& loop = sample->loop();
    TMapEntryValues& v = entry->values;
    // A sample with no root key in its loop data starts its zone at key 60.
    v.leftSplit = loop.rootKey != 0 ? loop.rootKey : 60;
    v.loopOn = loop.on ? 1 : 0;
    v.alternating = loop.alternating ? 1 : 0;
    v.loopInRelease = 1;
    bool taken = false;
    int32_t highest = 0;
    // A split already in use moves the new entry above every existing one; for example, splits 60
    // and 72 with a new 60 give 73.
    for (const TAudioFileMapEntry* e : m_entries) {
        taken = taken || e->values.leftSplit == v.leftSplit;
        highest = std::max(highest, e->values.leftSplit);
    }
    if (taken) v.leftSplit = highest + 1;
    entry->recompute();
    m_entries.append(entry);
    sort();
    m_changed = true;
    return entry;
}

void TAudioFileMap::deleteEntry(TAudioFileMapEntry* entry) {
    // Clearing both drag pointers keeps dragLeftSplit from touching a deleted entry.
    if (entry == m_dragged || entry == m_displaced) m_dragged = m_displaced = nullptr;
    m_entries.remove(entry);
    delete entry;
    rebuildKeyTable();
    // An emptied map forgets its MAP file, so displayName falls back to "empty".
    if (m_entries.isEmpty()) m_mapFile = TStr();
    m_changed = true;
}

void TAudioFileMap::clear() {
    m_dragged = m_displaced = nullptr;
    m_entries.deleteAll();
    m_mapFile = TStr();
    rebuildKeyTable();
}

// Repeatedly takes the minimum; the strict < keeps the earliest of equal splits, so ties keep
// their order.
void TAudioFileMap::sort() {
    EList<TAudioFileMapEntry> sorted;
    while (!m_entries.isEmpty()) {
        TAudioFileMapEntry* smallest = m_entries.first();
        for (TAudioFileMapEntry* e : m_entries)
            if (e->values.leftSplit < smallest->values.leftSplit) smallest = e;
        m_entries.remove(smallest);
        sorted.append(smallest);
    }
    m_entries.appendAll(sorted);
    rebuildKeyTable();
}

void TAudioFileMap::applyToAll(const TAudioFileMapEntry& selected) {
    for (TAudioFileMapEntry* e : m_entries) {
        e->values.reverse = selected.values.reverse;
        e->values.loopOn = selected.values.loopOn;
        e->values.loopInRelease = selected.values.loopInRelease;
        e->values.alternating = selected.values.alternating;
    }
    m_changed = true;
}

void TAudioFileMap::beginDrag(TAudioFileMapEntry* entry) {
    m_dragged = entry;
    m_dragStart = entry ? entry->values.leftSplit : 0;
    m_displaced = nullptr;
}

void TAudioFileMap::dragLeftSplit(TAudioFileMapEntry* entry, int32_t key) {
    // A different entry restarts the drag, so m_dragStart holds its split from before the first
    // move.
    if (entry != m_dragged) beginDrag(entry);
    // The neighbour displaced at the previous step gets its own key back before the new key is
    // checked.
    if (m_displaced) {
        m_displaced->values.leftSplit = m_displacedKey;
        m_displaced = nullptr;
    }
    // Only the first entry on the target key swaps, taking the dragged entry's starting split.
    // Dragging from 48 onto 60 sends the entry at 60 to 48 until the drag moves on.
    for (TAudioFileMapEntry* e : m_entries)
        if (e != entry && e->values.leftSplit == key) {
            m_displaced = e;
            m_displacedKey = key;
            e->values.leftSplit = m_dragStart;
            break;
        }
    entry->values.leftSplit = key;
    sort();
    m_changed = true;
}

void TAudioFileMap::endDrag() {
    m_dragged = m_displaced = nullptr;
}

void TAudioFileMap::rebuildKeyTable() {
    const int mode = m_owner ? m_owner->keyTableMode() : 2;
    for (auto& slot : m_keys)
        slot = nullptr;
    TAudioFileMapEntry* first = m_entries.first();
    // Mode 0, or an empty map, leaves every key null.
    if (mode == 0 || !first) return;
    if (mode == 1) {
        for (auto& slot : m_keys)
            slot = first;
        return;
    }
    int32_t top = kKeys - 1;
    // Walks from the highest split down, and each entry fills from its split (negative counts as
    // 0) up to just below the next higher one; splits 36 and 60 give keys 60..127 to the second
    // and 36..59 to the first.
    for (TAudioFileMapEntry* e = m_entries.last(); e; e = EList<TAudioFileMapEntry>::prev(e)) {
        const int32_t low = std::max(e->values.leftSplit, int32_t(0));
        for (int32_t k = top; k >= low; --k)
            m_keys[k] = e;
        // min keeps top at 127 when a split lies above the keyboard.
        top = std::min(top, low - 1);
    }
    // Keys below the lowest split play the first entry.
    for (int32_t k = top; k >= 0; --k)
        m_keys[k] = first;
}

void TAudioFileMap::recomputeAll() {
    for (TAudioFileMapEntry* e : m_entries)
        e->recompute();
}
