// The sample-map pages.
#include "vornak/samplerprp.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include "base/filename.h"
#include "base/message.h"
#include "base/settings.h"
#include "mod/mod.h"
#include "mod/nodemap.h"
#include "mod/undo.h"
#include "samples/audiomsg.h"
#include "samples/filemap.h"
#include "sky/qtext.h"
#include "vornak/audiocommands.h"
#include "vornak/prpfields.h"

namespace {

// Gives the text appended to an entry's list line for a sample's load state. Any state other than
// these three gets an empty suffix, so a sample that loaded normally shows only its key and name.
QString stateSuffix(int state) {
    switch (state) {
    case TAudioFileBuf::kNotFound:
        return " (missing)";
    case TAudioFileBuf::kNoMemory:
        return " (too large)";
    case TAudioFileBuf::kFromBackup:
        return " (restored)";
    default:
        return {};
    }
}

// Walks the entries in map order and counts them, returning the one at position `row`. A negative
// row or one past the end matches nothing and gives null, which is how "no selection" (-1) reads
// as no entry.
TAudioFileMapEntry* entryAt(const TAudioFileMap& map, int32_t row) {
    int32_t i = 0;
    for (TAudioFileMapEntry* e : map.entries())
        if (i++ == row) return e;
    return nullptr;
}

// The reverse of entryAt: finds an entry's position by pointer identity, or -1 when the pointer is
// not in the map. After a change re-sorts the map, this is how callers follow an entry to its new
// line.
int32_t rowOf(const TAudioFileMap& map, const TAudioFileMapEntry* entry) {
    int32_t i = 0;
    for (const TAudioFileMapEntry* e : map.entries()) {
        if (e == entry) return i;
        ++i;
    }
    return -1;
}

// The controls of the selected entry: disabled (and the sliders at 0) without one.
const int32_t kEntryControls[] = {kMapReplace,       kMapDelete,    kMapEdit,      kMapReload,
                                  kMapLeftSplit,     kMapRootKey,   kMapDetune,    kMapGain,
                                  kMapPan,           kMapDirection, kMapLoop,      kMapAlternating,
                                  kMapLoopInRelease, kMapInformed,  kMapApplyToAll};

} // namespace

// m_general is built before the controls are bound, so the sheet exists when bindControls looks up
// its controls. refresh fills the list with m_row still -1, and only then is the first line
// selected, if the map has any.
TSamplerPrp::TSamplerPrp(KSModul& module, QWidget* parent)
    : m_module(module), m_general(module, parent) {
    bindControls();
    refresh();
    select(map().count() > 0 ? 0 : -1);
}

TSamplerPrp::~TSamplerPrp() = default;

bool TSamplerPrp::exec() {
    return m_general.exec();
}

// Every call goes through the module's sample map, so this expects the module to have one.
TAudioFileMap& TSamplerPrp::map() const {
    return m_module.sampleMap()->map;
}

TAudioFileMapEntry* TSamplerPrp::selected() const {
    return entryAt(map(), m_row);
}

// For example, a left split of 60 gives "60 ", then " (" and the note name, so two spaces come
// before the bracket. The file name comes next, then the state suffix, if any.
QString TSamplerPrp::lineOf(const TAudioFileMapEntry& e) {
    const int32_t key = e.values.leftSplit;
    return QString::asprintf("%d ", key) + " (" + qs(TStr::noteName(key)) + ") - " +
           qs(TFileName(e.sample().path()).name()) + stateSuffix(e.sample().state());
}

// m_recorded is passed by reference, so changeSampleMap can record the undo step only once per
// page. The list is rebuilt afterwards whether or not the change was refused, so it always shows
// the map as it now is.
void TSamplerPrp::change(const std::function<void(TAudioFileMap&)>& edit,
                         const std::function<bool()>& read) {
    changeSampleMap(m_module, m_recorded, read, edit);
    refresh();
}

// The read step checks capacity before anything is loaded: at kMaxEntries entries, raiseError
// stops the change. `added` stays null when the change is refused, and the selection then stays
// where it was.
void TSamplerPrp::addSample(const QString& path) {
    // The sample is read into a map of its own first; the page's map then shares it.
    TAudioFileMap loaded(m_module.sampleMap());
    TAudioFileMapEntry* added = nullptr;
    change([&](TAudioFileMap& m) { added = m.addSample(ts(path)); },
           [&] {
               if (map().count() >= TAudioFileMap::kMaxEntries) raiseError(msgAudioMapFull);
               loaded.addSample(ts(path));
               return true;
           });
    if (added) select(rowOf(map(), added));
}

// The new sample takes over the old entry's zone and settings. Without a selection nothing
// happens. When the change is refused, `added` stays null and the old row is selected again.
void TSamplerPrp::replaceSample(const QString& path) {
    TAudioFileMapEntry* old = selected();
    if (!old) return;
    TAudioFileMap loaded(m_module.sampleMap());
    TAudioFileMapEntry* added = nullptr;
    change(
        [&](TAudioFileMap& m) {
            // The values are copied before deleteEntry runs, because `old` must not be used after
            // it is deleted.
            const TMapEntryValues values = old->values;
            added = m.addSample(ts(path));
            m.deleteEntry(old);
            added->values = values;
            // The values are copied as a whole, so the derived state is rebuilt, and the map is
            // re-sorted to put the new entry where its split belongs.
            added->recompute();
            m.sort();
        },
        [&] {
            loaded.addSample(ts(path));
            return true;
        });
    select(added ? rowOf(map(), added) : m_row);
}

// readFile fills `loaded` during the read step. A file that cannot be read therefore refuses the
// change before anything is recorded. Only the edit step puts the loaded entries into the page's
// map. Afterwards the first line is selected, or none if the map is empty.
void TSamplerPrp::loadMap(const QString& path) {
    TAudioFileMap loaded(m_module.sampleMap());
    change([&](TAudioFileMap& m) { m.adopt(loaded); },
           [&] { return map().readFile(ts(path), loaded); });
    select(map().count() > 0 ? 0 : -1);
}

// The row is saved before the change because refresh may clamp m_row.
void TSamplerPrp::deleteSelected() {
    TAudioFileMapEntry* e = selected();
    if (!e) return;
    const int32_t row = m_row;
    change([&](TAudioFileMap& m) { m.deleteEntry(e); });
    // The entry now in its place, else the one before, else none.
    select(std::min(row, map().count() - 1));
}

void TSamplerPrp::bindControls() {
    TPrpSheet& s = sheet();
    s.onClick(kMapLoad, [this] {
        TFileName name;
        if (name.openDialog("Open Map-File or Audio-File", kFilterSamples))
            loadMap(qs(name.fullPath()));
    });
    s.onClick(kMapAdd, [this] {
        TFileName name;
        if (name.openDialog("Add Audio-File to Map", kFilterAudio)) addSample(qs(name.fullPath()));
    });
    s.onClick(kMapSort, [this] { change([](TAudioFileMap& m) { m.sort(); }); });
    // Saving does not change the map, so it runs outside `change` and records no undo step. A
    // failed save shows the error. refresh runs in either case, so the file field shows the map's
    // display name as it now is.
    s.onClick(kMapSave, [this] {
        TFileName name;
        if (!name.saveDialog("Save Sample-Map", kFileMap - 1)) return;
        try {
            map().save(name.fullPath());
        } catch (const TError&) {
            showCurrentError();
        }
        refresh();
    });
    s.onClick(kMapReplace, [this] {
        TFileName name;
        if (name.openDialog("Replace Audio-File", kFilterAudio)) replaceSample(qs(name.fullPath()));
    });
    s.onClick(kMapDelete, [this] { deleteSelected(); });
    s.onClick(kMapReload, [this] {
        if (TAudioFileMapEntry* e = selected())
            change([e](TAudioFileMap&) { e->sample().reload(); });
    });
    // Starts the external editor from the "EditorPath" setting on the selected sample's file. With
    // no selection or no editor set, this does nothing. The map is not changed here, so no undo
    // step is recorded.
    s.onClick(kMapEdit, [this] {
        TAudioFileMapEntry* e = selected();
        const TStr editor = TSettings::readText("EditorPath", "");
        if (!e || editor.isEmpty()) return;
        TFileName(editor).runWithArgument(e->sample().path());
    });
    s.onClick(kMapApplyToAll, [this] {
        if (TAudioFileMapEntry* e = selected()) change([e](TAudioFileMap& m) { m.applyToAll(*e); });
    });
    if (auto* list = qobject_cast<QListWidget*>(s.ctrler(kMapList)->widget()))
        QObject::connect(list, &QListWidget::currentRowChanged, [this](int row) {
            if (row != m_row) select(row);
        });
    // Sliders and switches of the selected entry act at once.
    const auto onSlider = [this](int32_t id, std::function<void(TMapEntryValues&, int32_t)> set) {
        // A slider is bound only if the sheet has it. Each move writes the value into the selected
        // entry, rebuilds its derived state and re-sorts the map, since a new left split can move
        // the entry. The entry is then selected again by pointer, so the selection follows it to
        // its new line.
        if (auto* slider = sheet().find<TSliderParam>(id))
            slider->onChange = [this, set = std::move(set)](int32_t v) {
                TAudioFileMapEntry* e = selected();
                if (!e) return;
                change([&](TAudioFileMap& m) {
                    set(e->values, v);
                    e->recompute();
                    m.sort();
                });
                select(rowOf(map(), e));
            };
    };
    onSlider(kMapLeftSplit, [](TMapEntryValues& v, int32_t x) { v.leftSplit = x; });
    onSlider(kMapRootKey, [](TMapEntryValues& v, int32_t x) { v.rootKey = x; });
    onSlider(kMapDetune, [](TMapEntryValues& v, int32_t x) { v.fineTune = x; });
    onSlider(kMapGain, [](TMapEntryValues& v, int32_t x) { v.gain = x; });
    // The pan slider works in hundredths: a slider value of 50 stores 0.5f, and showSelected turns
    // it back into 50 by rounding 0.5 × 100.
    onSlider(kMapPan, [](TMapEntryValues& v, int32_t x) { v.pan = static_cast<float>(x) * 0.01f; });
    // Binds a checkbox to an int flag of the selected entry, stored as 0 or 1. A control that is
    // missing, or is not a checkbox, is skipped.
    const auto onFlag = [this](int32_t id, int32_t TMapEntryValues::*field) {
        QWidget* w = sheet().has(id) ? sheet().ctrler(id)->widget() : nullptr;
        auto* box = qobject_cast<QCheckBox*>(w);
        if (!box) return;
        QObject::connect(box, &QCheckBox::clicked, [this, field](bool on) {
            if (TAudioFileMapEntry* e = selected())
                change([&](TAudioFileMap&) { e->values.*field = on ? 1 : 0; });
            // This runs even with no selection, so the checkbox's own toggle is reset to the shown
            // values instead of staying out of step with the map.
            showSelected();
        });
    };
    onFlag(kMapLoop, &TMapEntryValues::loopOn);
    onFlag(kMapAlternating, &TMapEntryValues::alternating);
    onFlag(kMapLoopInRelease, &TMapEntryValues::loopInRelease);
    onFlag(kMapInformed, &TMapEntryValues::informed);
    // The map's own switches.
    const auto onMapSwitch = [this](int32_t id, int32_t TAudioFileMap::*field) {
        // These switches change the map itself, not an entry, so they work without a selection.
        // kEntryControls does not disable them.
        QWidget* w = sheet().has(id) ? sheet().ctrler(id)->widget() : nullptr;
        if (auto* box = qobject_cast<QCheckBox*>(w))
            QObject::connect(box, &QCheckBox::clicked, [this, field](bool on) {
                change([&](TAudioFileMap& m) { m.*field = on ? 1 : 0; });
            });
    };
    onMapSwitch(kMapOscilMode, &TAudioFileMap::oscilMode);
    onMapSwitch(kMapNoStereo, &TAudioFileMap::noStereo);
    // The clicked button is told apart by its text: "Backward" sets reverse to 1, and any other
    // button sets it to 0. As with the flags, showSelected then puts the buttons back in line with
    // the entry.
    if (sheet().has(kMapDirection))
        for (QRadioButton* b :
             sheet().ctrler(kMapDirection)->widget()->findChildren<QRadioButton*>())
            QObject::connect(b, &QRadioButton::clicked, [this, b] {
                const bool backward = b->text() == "Backward";
                if (TAudioFileMapEntry* e = selected())
                    change([&](TAudioFileMap&) { e->values.reverse = backward ? 1 : 0; });
                showSelected();
            });
}

// The list is cleared and refilled with its signals blocked, so rebuilding it does not call select
// through currentRowChanged.
void TSamplerPrp::refresh() {
    auto* list = qobject_cast<QListWidget*>(sheet().ctrler(kMapList)->widget());
    const QSignalBlocker quiet(list);
    list->clear();
    for (const TAudioFileMapEntry* e : map().entries())
        list->addItem(lineOf(*e));
    sheet().setInitial(kFieldFile, qs(map().displayName()));
    // This keeps the selection inside the list after entries are removed. For example, m_row 3
    // with only two entries left becomes 1, and an empty map gives -1.
    if (m_row >= map().count()) m_row = map().count() - 1;
    list->setCurrentRow(m_row);
    showSelected();
}

void TSamplerPrp::select(int32_t row) {
    // Any row outside 0 to count-1 means no selection, so stale or negative rows are safe to pass.
    m_row = row >= 0 && row < map().count() ? row : -1;
    auto* list = qobject_cast<QListWidget*>(sheet().ctrler(kMapList)->widget());
    const QSignalBlocker quiet(list);
    list->setCurrentRow(m_row);
    showSelected();
}

// Brings every control in line with the selected entry and the map. Without an entry, the entry
// controls are disabled, the sliders show 0 and the direction shows no choice.
void TSamplerPrp::showSelected() {
    TPrpSheet& s = sheet();
    const TAudioFileMapEntry* e = selected();
    for (int32_t id : kEntryControls)
        s.setEnabled(id, e != nullptr);
    // In oscillator mode the pitch of the map's samples is not the user's to set.
    const bool oscilMode = map().oscilMode != 0;
    // This runs after the loop above, so in oscillator mode it disables the root key and detune
    // even when an entry is selected.
    for (int32_t id : {kMapRootKey, kMapDetune})
        if (s.has(id)) s.setEnabled(id, e != nullptr && !oscilMode);
    if (s.has(kMapOscilMode)) s.setInitial(kMapOscilMode, oscilMode);
    if (s.has(kMapNoStereo)) s.setInitial(kMapNoStereo, map().noStereo != 0);
    // A default-built value set stands in when nothing is selected, so the flags below read from
    // it.
    const TMapEntryValues v = e ? e->values : TMapEntryValues{};
    const auto show = [&](int32_t id, int32_t value) {
        if (auto* slider = s.find<TSliderParam>(id)) slider->setInitial(e ? value : 0);
    };
    show(kMapLeftSplit, v.leftSplit);
    show(kMapRootKey, v.rootKey);
    show(kMapDetune, v.fineTune);
    show(kMapGain, v.gain);
    show(kMapPan, static_cast<int32_t>(std::lround(v.pan * 100.0f)));
    s.setInitial(kMapLoop, v.loopOn != 0);
    s.setInitial(kMapAlternating, v.alternating != 0);
    s.setInitial(kMapLoopInRelease, v.loopInRelease != 0);
    s.setInitial(kMapInformed, v.informed != 0);
    // Index 0 is "Forward" and 1 is "Backward", in the order of the direction field's choices. -1
    // shows no choice.
    s.setInitial(kMapDirection, e ? (v.reverse ? 1 : 0) : -1);
    s.setInitial(kMapList, m_row);
}
