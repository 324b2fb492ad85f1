// The device dialogs: their field tables and what each field does to the port.
#include "vornak/devicedialogs.h"

#include <algorithm>
#include <functional>

#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "audio/iaudioio.h"
#include "base/message.h"
#include "midi/midiio.h"
#include "pc/audio/aw8.h"
#include "pc/audio/aw8dialog.h"
#include "pc/audio/mme.h"
#include "pc/midi/mmmidi.h"
#include "sky/dlgdesc.h"

namespace {

// Menu index 0, 1 and 2 stand for 5, 10 and 20 ms, in the order of the Resolution menu's texts.
constexpr int32_t kResolutions[] = {5, 10, 20};

// Calls entry for 0 to count - 1 and decodes each result as UTF-8; a count of 0 gives an empty
// list.
QStringList entries(int32_t count, const std::function<TStr(int32_t)>& entry) {
    QStringList list;
    for (int32_t i = 0; i < count; ++i)
        list << QString::fromUtf8(entry(i).c_str());
    return list;
}

// Gives null when the id has no controller or when its widget is not a W.
template <class W> W* widgetOf(const TPrpSheet& sheet, int32_t id) {
    const TCtrler* c = sheet.ctrler(id);
    return c ? qobject_cast<W*>(c->widget()) : nullptr;
}

// --- Sound card ---------------------------------------------------------------------------

std::unique_ptr<TPrpSheet> buildSoundCard(TMultiMedia& port, QWidget* parent) {
    // The two Text fields carry no label; the readout below fills them.
    const DField fields[] = {
        {.id = kFieldOutput,
         .kind = DKind::Menu,
         .label = "Output",
         .group = "Devices",
         .choices =
             entries(port.outputEntryCount(), [&](int32_t i) { return port.outputEntry(i); })},
        {.id = kFieldInput,
         .kind = DKind::Menu,
         .label = "Input",
         .choices = entries(port.inputEntryCount(), [&](int32_t i) { return port.inputEntry(i); })},
        {.id = kFieldResolution,
         .kind = DKind::Menu,
         .label = "Resolution",
         .group = "Timing",
         .choices = {"5 ms", "10 ms", "20 ms"}},
        // The port keeps play ahead and record ahead within what its rings hold.
        {.id = kFieldPlayAhead,
         .kind = DKind::UpDown,
         .label = "Play Ahead (ms)",
         .low = 5,
         .high = 4000},
        {.id = kFieldRecordAhead,
         .kind = DKind::UpDown,
         .label = "Record Ahead (ms)",
         .low = 5,
         .high = 4000},
        {.id = kFieldAveragePlay, .kind = DKind::Text},
        {.id = kFieldAverageRecord, .kind = DKind::Text},
    };
    std::unique_ptr<TPrpSheet> sheet =
        buildDialog(kSoundCardTitle, fields, TPrpSheet::DButtons::OkCancel, parent);
    sheet->setInitial<int32_t>(kFieldOutput, port.selectedOutput());
    sheet->setInitial<int32_t>(kFieldInput, port.selectedInput());
    // The port's resolution is looked up in kResolutions, and its index becomes the menu's initial
    // entry.
    const auto* at = std::find(std::begin(kResolutions), std::end(kResolutions), port.resolution());
    sheet->setInitial<int32_t>(kFieldResolution,
                               static_cast<int32_t>(at - std::begin(kResolutions)));
    sheet->setInitial<int32_t>(kFieldPlayAhead, port.playAhead());
    sheet->setInitial<int32_t>(kFieldRecordAhead, port.recordAhead());

    // The averages held since the dialog last asked, twice a second.
    auto* play = sheet->find<TCtrlerText>(kFieldAveragePlay);
    auto* record = sheet->find<TCtrlerText>(kFieldAverageRecord);
    // Captures the port by reference and the two text controllers by pointer, so it must not
    // outlive the sheet or the port. The connection below uses the sheet as its context, and Qt
    // drops the connection when the sheet is destroyed.
    const auto readout = [&port, play, record] {
        play->setText(QString::asprintf("Average play ahead: %.0f ms", port.averagePlayAhead()));
        record->setText(
            QString::asprintf("Average record ahead: %.0f ms", port.averageRecordAhead()));
    };
    // Filled once straight away, so the texts show before the first tick.
    readout();
    // Parented to the sheet, the timer is deleted with it and stops when the dialog goes.
    auto* timer = new QTimer(sheet.get());
    QObject::connect(timer, &QTimer::timeout, sheet.get(), readout);
    timer->start(500);

    // Timing first, then the devices (a device that cannot be opened is reported by
    // the port, which keeps what it had).
    TPrpSheet* s = sheet.get();
    // The handler keeps the sheet as a raw pointer and the port by reference; it is stored on the
    // sheet's own page.
    s->page(0)->apply = [s, &port] {
        // The index is clamped to 0 to 2, so the lookup always stays inside kResolutions.
        const int32_t r = std::clamp(s->valueOf<int32_t>(kFieldResolution), 0, 2);
        port.setResolution(kResolutions[r]);
        // The timing values are written on every apply. The devices below are selected again only
        // when their menu was changed, so OK without a device change does not reopen a device.
        port.setPlayAhead(s->valueOf<int32_t>(kFieldPlayAhead));
        port.setRecordAhead(s->valueOf<int32_t>(kFieldRecordAhead));
        if (s->changed(kFieldOutput)) port.selectOutput(s->valueOf<int32_t>(kFieldOutput));
        if (s->changed(kFieldInput)) port.selectInput(s->valueOf<int32_t>(kFieldInput));
    };
    return sheet;
}

// --- 8 outputs ----------------------------------------------------------------------------

QStringList choiceTexts(const TAw8Choice (&choices)[2]) {
    // Keeps the table order, so switch index i maps back to entry i of the same table in apply.
    return {choices[0].text, choices[1].text};
}

std::unique_ptr<TPrpSheet> buildAw8(TAudioWerk& port, QWidget* parent) {
    const DField fields[] = {
        {.id = kFieldAw8Inputs,
         .kind = DKind::Switch,
         .label = "Inputs",
         .choices = choiceTexts(kAw8Inputs)},
        {.id = kFieldAw8Buffer,
         .kind = DKind::Slider,
         .label = "Buffersize",
         .low = 0,
         .high = kAw8BufferPositions - 1},
        {.id = kFieldAw8BufferLabel, .kind = DKind::Text},
        {.id = kFieldAw8Mode,
         .kind = DKind::Switch,
         .label = "Driver Mode",
         .choices = choiceTexts(kAw8Modes)},
    };
    std::unique_ptr<TPrpSheet> sheet =
        buildDialog(kAw8DialogTitle, fields, TPrpSheet::DButtons::OkCancel, parent);
    // The initial index is 0 when the port's inputs are analog and 1 otherwise; apply maps the
    // chosen index back through kAw8Inputs.
    sheet->setInitial<int32_t>(kFieldAw8Inputs, port.inputAnalog() ? 0 : 1);
    sheet->setInitial<int32_t>(kFieldAw8Buffer, aw8BufferPosition(port.bufferLength()));
    // Driver mode 0 shows as the first choice, and any other mode as the second.
    sheet->setInitial<int32_t>(kFieldAw8Mode, port.driverMode() == 0 ? 0 : 1);

    // The label names the slider's length as it moves.
    auto* slider = widgetOf<QSlider>(*sheet, kFieldAw8Buffer);
    auto* label = sheet->find<TCtrlerText>(kFieldAw8BufferLabel);
    const auto showLength = [slider, label] {
        // The slider position indexes kAw8BufferSizes, and the label names that length.
        label->setText(QString::fromStdString(aw8BufferLabel(kAw8BufferSizes[slider->value()])));
    };
    QObject::connect(slider, &QSlider::valueChanged, sheet.get(), showLength);
    // Run once so the label is filled before the slider first moves.
    showLength();
    // Fast asks first; Cancel keeps Safe.
    const QList<QRadioButton*> modes =
        sheet->ctrler(kFieldAw8Mode)->widget()->findChildren<QRadioButton*>();
    QObject::connect(modes[0], &QRadioButton::clicked, sheet.get(), [modes] {
        const TParamStr caption(kAw8FastCautionCaption);
        // Any answer but OK to the caution checks the second mode instead.
        if (showMessage(TParamStr(kAw8FastCaution), kMsgOkCancel, &caption) != kAnswerOk)
            modes[1]->setChecked(true);
    });

    TPrpSheet* s = sheet.get();
    s->page(0)->apply = [s, &port] {
        // std::max turns an index of -1 (nothing chosen) into the first entry before the table
        // lookup.
        port.setInputAnalog(kAw8Inputs[std::max(s->valueOf<int32_t>(kFieldAw8Inputs), 0)].value !=
                            0);
        port.setDriverMode(kAw8Modes[std::max(s->valueOf<int32_t>(kFieldAw8Mode), 0)].value);
        const int32_t frames = kAw8BufferSizes[s->valueOf<int32_t>(kFieldAw8Buffer)];
        // The buffer length is set only when it differs from the port's current one.
        if (frames != port.bufferLength()) port.setBufferLength(frames);
    };
    return sheet;
}

// --- MIDI ---------------------------------------------------------------------------------

// One direction of the MIDI Port dialog: its two lists and what they show.
struct TMidiSide {
    // The member-function pointers let fillMidiSide and bindMidiSide serve inputs and outputs with
    // the same code.
    QListWidget* available;
    QListWidget* installed;
    int32_t (TMultiMediaMidi::*availableCount)() const;
    const TStr& (TMultiMediaMidi::*availableName)(int32_t) const;
    int32_t (TMultiMediaMidi::*installedCount)() const;
    const TStr& (TMultiMediaMidi::*installedName)(int32_t) const;
    // Install takes a device by name and reports whether it could be opened; uninstall takes a row
    // of the installed list.
    TMultiMediaMidi::TInstallResult (TMultiMediaMidi::*install)(const TStr&);
    void (TMultiMediaMidi::*uninstall)(int32_t);
};

void fillMidiSide(TMultiMediaMidi& midi, const TMidiSide& s) {
    // The available list's selected row is kept across the refill and lowered to the new last
    // entry if the list shrank. On an empty list it becomes -1, meaning no row is selected.
    const int32_t row = s.available->currentRow();
    s.available->clear();
    for (int32_t i = 0; i < (midi.*s.availableCount)(); ++i)
        s.available->addItem(QString::fromUtf8((midi.*s.availableName)(i).c_str()));
    s.available->setCurrentRow(std::min(row, s.available->count() - 1));
    s.installed->clear();
    for (int32_t i = 0; i < (midi.*s.installedCount)(); ++i)
        s.installed->addItem(QString::fromUtf8((midi.*s.installedName)(i).c_str()));
}

void bindMidiSide(TPrpSheet& sheet, TMultiMediaMidi& midi, const TMidiSide& s, int32_t insertId,
                  int32_t deleteId) {
    fillMidiSide(midi, s);
    // The side is captured by value and midi by reference, so midi must outlive the sheet.
    sheet.onClick(insertId, [&midi, s] {
        const int32_t row = s.available->currentRow();
        // A press with no row chosen, or with a row beyond the port's current list, does nothing.
        if (row < 0 || row >= (midi.*s.availableCount)()) return;
        const TStr name = (midi.*s.availableName)(row);
        const auto result = (midi.*s.install)(name);
        // Both lists are refilled first; only then is the chosen row's text replaced.
        fillMidiSide(midi, s);
        // A device another program holds says so in place of its entry.
        if (result == TMultiMediaMidi::kCouldNotOpen)
            s.available->item(row)->setText(kMidiNotAvailable);
    });
    sheet.onClick(deleteId, [&midi, s] {
        const int32_t row = s.installed->currentRow();
        if (row < 0 || row >= (midi.*s.installedCount)()) return;
        (midi.*s.uninstall)(row);
        fillMidiSide(midi, s);
    });
}

// A group starts a new section at the first field of each direction.
const DField kMidiFields[] = {
    {.id = kFieldMidiInAvailable,
     .kind = DKind::List,
     .label = "Available Inports",
     .group = "Inputs"},
    {.id = kFieldMidiInInsert, .kind = DKind::Button, .label = "Insert"},
    {.id = kFieldMidiInInstalled, .kind = DKind::List, .label = "Installed Inports"},
    {.id = kFieldMidiInDelete, .kind = DKind::Button, .label = "Delete"},
    {.id = kFieldMidiOutAvailable,
     .kind = DKind::List,
     .label = "Available Outports",
     .group = "Outputs"},
    {.id = kFieldMidiOutInsert, .kind = DKind::Button, .label = "Insert"},
    {.id = kFieldMidiOutInstalled, .kind = DKind::List, .label = "Installed Outports"},
    {.id = kFieldMidiOutDelete, .kind = DKind::Button, .label = "Delete"},
};

} // namespace

bool hasAudioSettings(const IAudioInOut& port) {
    // Only a TMultiMedia or TAudioWerk port has a settings dialog.
    return dynamic_cast<const TMultiMedia*>(&port) || dynamic_cast<const TAudioWerk*>(&port);
}

bool hasMidiSettings(const TMidiInOut& midi) {
    return dynamic_cast<const TMultiMediaMidi*>(&midi) != nullptr;
}

std::unique_ptr<TPrpSheet> buildAudioSettings(IAudioInOut& port, QWidget* parent) {
    if (auto* card = dynamic_cast<TMultiMedia*>(&port)) return buildSoundCard(*card, parent);
    if (auto* werk = dynamic_cast<TAudioWerk*>(&port)) return buildAw8(*werk, parent);
    // Returns null for a port without settings; the show functions then do nothing.
    return nullptr;
}

std::unique_ptr<TPrpSheet> buildMidiSettings(TMidiInOut& midi, QWidget* parent) {
    auto* devices = dynamic_cast<TMultiMediaMidi*>(&midi);
    if (!devices) return nullptr;
    std::unique_ptr<TPrpSheet> sheet =
        buildDialog(kMidiPortTitle, kMidiFields, TPrpSheet::DButtons::OkCancel, parent);
    using M = TMultiMediaMidi;
    const auto list = [&](int32_t id) { return widgetOf<QListWidget>(*sheet, id); };
    // Inputs and outputs share one binding and differ only in their list widgets, port methods and
    // button ids.
    bindMidiSide(*sheet, *devices,
                 {list(kFieldMidiInAvailable), list(kFieldMidiInInstalled), &M::availableInputCount,
                  &M::availableInput, &M::installedInputCount, &M::installedInput, &M::installInput,
                  &M::uninstallInput},
                 kFieldMidiInInsert, kFieldMidiInDelete);
    bindMidiSide(*sheet, *devices,
                 {list(kFieldMidiOutAvailable), list(kFieldMidiOutInstalled),
                  &M::availableOutputCount, &M::availableOutput, &M::installedOutputCount,
                  &M::installedOutput, &M::installOutput, &M::uninstallOutput},
                 kFieldMidiOutInsert, kFieldMidiOutDelete);
    return sheet;
}

void showAudioSettings(IAudioInOut& port, QWidget* parent) {
    // The sheet runs modally and is destroyed on return, taking its timer and connections with it.
    if (std::unique_ptr<TPrpSheet> sheet = buildAudioSettings(port, parent)) sheet->exec();
}

void showMidiSettings(TMidiInOut& midi, QWidget* parent) {
    if (std::unique_ptr<TPrpSheet> sheet = buildMidiSettings(midi, parent)) sheet->exec();
}
