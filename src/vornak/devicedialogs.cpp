// The device dialogs: their field tables, the builder and what each field does.
#include "vornak/devicedialogs.h"

#include <algorithm>
#include <map>
#include <memory>

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "audio/iaudioio.h"
#include "base/message.h"
#include "midi/midiio.h"
#include "pc/audio/aw8.h"
#include "pc/audio/aw8dialog.h"
#include "pc/audio/mme.h"
#include "pc/midi/mmmidi.h"

namespace {

using K = TDeviceFieldKind;

constexpr TDeviceField kSoundCardFields[] = {
    {K::kChoice, 5510, "Output", "Devices"},
    {K::kChoice, 5511, "Input", "Devices"},
    {K::kChoice, 5512, "Resolution", "Timing"},
    {K::kNumber, 5513, "Play Ahead (ms)", "Timing"},
    {K::kNumber, 5514, "Record Ahead (ms)", "Timing"},
    {K::kReadout, 5515, "Average Play Ahead", "Timing"},
    {K::kReadout, 5516, "Average Record Ahead", "Timing"},
};
constexpr int32_t kResolutions[] = {5, 10, 20};

constexpr TDeviceField kAw8Fields[] = {
    {K::kRadio, 5520, "Inputs", ""},
    {K::kSlider, 5521, "Buffersize", ""},
    {K::kRadio, 5522, "Driver Mode", ""},
};

constexpr TDeviceField kMidiFields[] = {
    {K::kList, 6001, "Available Inports", "Inputs"},   {K::kButton, 6002, "Insert", "Inputs"},
    {K::kList, 6003, "Installed Inports", "Inputs"},   {K::kButton, 6004, "Delete", "Inputs"},
    {K::kList, 6005, "Available Outports", "Outputs"}, {K::kButton, 6006, "Insert", "Outputs"},
    {K::kList, 6007, "Installed Outports", "Outputs"}, {K::kButton, 6008, "Delete", "Outputs"},
};

QString fieldName(int32_t id) {
    return QString("field%1").arg(id);
}

// The one builder: a frame per group, a row per field, OK (and Cancel when the dialog
// applies on OK) at the bottom. Widgets are found again by their field's id.
template <size_t N>
QDialog* buildDialog(QWidget* parent, const char* title, const TDeviceField (&fields)[N],
                     bool cancel) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    auto* top = new QVBoxLayout(dialog);
    std::map<QString, QFormLayout*> groups;
    for (const TDeviceField& f : fields) {
        QFormLayout*& form = groups[f.group];
        if (!form) {
            form = new QFormLayout;
            if (*f.group) {
                auto* box = new QGroupBox(f.group, dialog);
                box->setLayout(form);
                top->addWidget(box);
            } else {
                top->addLayout(form);
            }
        }
        QWidget* w = nullptr;
        switch (f.kind) {
        case K::kChoice:
            w = new QComboBox(dialog);
            break;
        case K::kNumber:
            w = new QSpinBox(dialog);
            break;
        case K::kSlider: {
            w = new QWidget(dialog);
            auto* row = new QHBoxLayout(w);
            row->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal, w);
            auto* label = new QLabel(w);
            slider->setObjectName("slider");
            label->setObjectName("label");
            label->setMinimumWidth(60);
            row->addWidget(slider);
            row->addWidget(label);
            break;
        }
        case K::kRadio:
            w = new QWidget(dialog);
            (new QHBoxLayout(w))->setContentsMargins(0, 0, 0, 0);
            break;
        case K::kList:
            w = new QListWidget(dialog);
            w->setMinimumWidth(260);
            w->setMaximumHeight(90);
            break;
        case K::kButton:
            w = new QPushButton(f.label, dialog);
            break;
        case K::kReadout:
            w = new QLabel(dialog);
            break;
        }
        w->setObjectName(fieldName(f.id));
        if (f.kind == K::kButton)
            form->addRow(QString(), w);
        else
            form->addRow(QString(f.label) + ":", w);
    }
    auto* buttons = new QDialogButtonBox(
        cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    top->addWidget(buttons);
    return dialog;
}

template <class W> W* field(QDialog* dialog, int32_t id) {
    return dialog->findChild<W*>(fieldName(id));
}

// Radio buttons for `texts` in the field's row; the checked one is `selected`.
QButtonGroup* fillRadio(QDialog* dialog, int32_t id, const TAw8Choice* choices, int32_t count,
                        int32_t selected) {
    QWidget* row = field<QWidget>(dialog, id);
    auto* group = new QButtonGroup(row);
    for (int32_t i = 0; i < count; ++i) {
        auto* b = new QRadioButton(choices[i].text, row);
        row->layout()->addWidget(b);
        group->addButton(b, i);
        b->setChecked(i == selected);
    }
    return group;
}

// --- Sound card ---------------------------------------------------------------------------

QDialog* buildSoundCard(TMultiMedia& port, QWidget* parent) {
    QDialog* d = buildDialog(parent, kSoundCardTitle, kSoundCardFields, true);
    auto* output = field<QComboBox>(d, 5510);
    auto* input = field<QComboBox>(d, 5511);
    auto* resolution = field<QComboBox>(d, 5512);
    auto* playAhead = field<QSpinBox>(d, 5513);
    auto* recordAhead = field<QSpinBox>(d, 5514);
    for (int32_t i = 0; i < port.outputEntryCount(); ++i)
        output->addItem(QString::fromUtf8(port.outputEntry(i).c_str()));
    for (int32_t i = 0; i < port.inputEntryCount(); ++i)
        input->addItem(QString::fromUtf8(port.inputEntry(i).c_str()));
    output->setCurrentIndex(port.selectedOutput());
    input->setCurrentIndex(port.selectedInput());
    for (int32_t ms : kResolutions) {
        resolution->addItem(QString("%1 ms").arg(ms), ms);
        if (ms == port.resolution()) resolution->setCurrentIndex(resolution->count() - 1);
    }
    // The limits follow the resolution: a whole number of blocks within the rings.
    const auto limits = [&port, playAhead, recordAhead](int32_t ms) {
        const int32_t now = port.resolution(); // the port keeps what it can hold
        playAhead->setRange(ms, port.maxPlayAheadBlocks() * now / ms * ms);
        recordAhead->setRange(ms, port.maxRecordAheadBlocks() * now / ms * ms);
        playAhead->setSingleStep(ms);
        recordAhead->setSingleStep(ms);
    };
    limits(port.resolution());
    playAhead->setValue(port.playAhead());
    recordAhead->setValue(port.recordAhead());
    QObject::connect(resolution, &QComboBox::currentIndexChanged, d,
                     [resolution, limits] { limits(resolution->currentData().toInt()); });

    // The averages since the dialog last asked, twice a second.
    auto* readPlay = field<QLabel>(d, 5515);
    auto* readRecord = field<QLabel>(d, 5516);
    const auto readout = [&port, readPlay, readRecord] {
        readPlay->setText(QString::asprintf("%.0f ms", port.averagePlayAhead()));
        readRecord->setText(QString::asprintf("%.0f ms", port.averageRecordAhead()));
    };
    readout();
    auto* timer = new QTimer(d);
    QObject::connect(timer, &QTimer::timeout, d, readout);
    timer->start(500);

    // OK applies to the running port, timing first, then the devices (a device that
    // cannot be opened is reported by the port, which keeps what it had).
    QObject::connect(d, &QDialog::accepted, d, [=, &port] {
        port.setResolution(resolution->currentData().toInt());
        port.setPlayAhead(playAhead->value());
        port.setRecordAhead(recordAhead->value());
        if (output->currentIndex() != port.selectedOutput())
            port.selectOutput(output->currentIndex());
        if (input->currentIndex() != port.selectedInput()) port.selectInput(input->currentIndex());
    });
    return d;
}

// --- 8 outputs ----------------------------------------------------------------------------

QDialog* buildAw8(TAudioWerk& port, QWidget* parent) {
    QDialog* d = buildDialog(parent, kAw8DialogTitle, kAw8Fields, true);
    QButtonGroup* inputs = fillRadio(d, 5520, kAw8Inputs, 2, port.inputAnalog() ? 0 : 1);
    QButtonGroup* modes = fillRadio(d, 5522, kAw8Modes, 2, port.driverMode() == 0 ? 0 : 1);
    auto* row = field<QWidget>(d, 5521);
    auto* slider = row->findChild<QSlider*>("slider");
    auto* label = row->findChild<QLabel*>("label");
    slider->setRange(0, kAw8BufferPositions - 1);
    slider->setPageStep(1);
    const auto showLength = [slider, label] {
        label->setText(QString::fromStdString(aw8BufferLabel(kAw8BufferSizes[slider->value()])));
    };
    QObject::connect(slider, &QSlider::valueChanged, d, showLength);
    slider->setValue(aw8BufferPosition(port.bufferLength()));
    showLength();
    // Fast asks first; Cancel keeps Safe.
    QObject::connect(modes, &QButtonGroup::idClicked, d, [modes](int id) {
        if (kAw8Modes[id].value != 0) return;
        const TParamStr caption(kAw8FastCautionCaption);
        if (showMessage(TParamStr(kAw8FastCaution), kMsgOkCancel, &caption) != kAnswerOk)
            modes->button(1)->setChecked(true);
    });
    QObject::connect(d, &QDialog::accepted, d, [=, &port] {
        port.setInputAnalog(kAw8Inputs[std::max(inputs->checkedId(), 0)].value != 0);
        port.setDriverMode(kAw8Modes[std::max(modes->checkedId(), 0)].value);
        const int32_t frames = kAw8BufferSizes[slider->value()];
        if (frames != port.bufferLength()) port.setBufferLength(frames);
    });
    return d;
}

// --- MIDI ---------------------------------------------------------------------------------

// One direction of the MIDI Port dialog: its two lists and two buttons.
struct TMidiSide {
    QListWidget* available;
    QListWidget* installed;
    int32_t (TMultiMediaMidi::*availableCount)() const;
    const TStr& (TMultiMediaMidi::*availableName)(int32_t) const;
    int32_t (TMultiMediaMidi::*installedCount)() const;
    const TStr& (TMultiMediaMidi::*installedName)(int32_t) const;
    TMultiMediaMidi::TInstallResult (TMultiMediaMidi::*install)(const TStr&);
    void (TMultiMediaMidi::*uninstall)(int32_t);
};

void fillMidiSide(TMultiMediaMidi& midi, const TMidiSide& s) {
    const int32_t row = s.available->currentRow();
    s.available->clear();
    for (int32_t i = 0; i < (midi.*s.availableCount)(); ++i)
        s.available->addItem(QString::fromUtf8((midi.*s.availableName)(i).c_str()));
    s.available->setCurrentRow(std::min(row, s.available->count() - 1));
    s.installed->clear();
    for (int32_t i = 0; i < (midi.*s.installedCount)(); ++i)
        s.installed->addItem(QString::fromUtf8((midi.*s.installedName)(i).c_str()));
}

void connectMidiSide(QDialog* d, TMultiMediaMidi& midi, const TMidiSide& s, int32_t insertId,
                     int32_t deleteId) {
    fillMidiSide(midi, s);
    QObject::connect(field<QPushButton>(d, insertId), &QPushButton::clicked, d, [&midi, s] {
        const int32_t row = s.available->currentRow();
        if (row < 0 || row >= (midi.*s.availableCount)()) return;
        const TStr name = (midi.*s.availableName)(row);
        const auto result = (midi.*s.install)(name);
        fillMidiSide(midi, s);
        // A device another program holds says so in place of its entry.
        if (result == TMultiMediaMidi::kCouldNotOpen)
            s.available->item(row)->setText(kMidiNotAvailable);
    });
    QObject::connect(field<QPushButton>(d, deleteId), &QPushButton::clicked, d, [&midi, s] {
        const int32_t row = s.installed->currentRow();
        if (row < 0 || row >= (midi.*s.installedCount)()) return;
        (midi.*s.uninstall)(row);
        fillMidiSide(midi, s);
    });
}

} // namespace

bool hasAudioSettings(const IAudioInOut& port) {
    return dynamic_cast<const TMultiMedia*>(&port) || dynamic_cast<const TAudioWerk*>(&port);
}

bool hasMidiSettings(const TMidiInOut& midi) {
    return dynamic_cast<const TMultiMediaMidi*>(&midi) != nullptr;
}

QDialog* buildAudioSettings(IAudioInOut& port, QWidget* parent) {
    if (auto* card = dynamic_cast<TMultiMedia*>(&port)) return buildSoundCard(*card, parent);
    if (auto* werk = dynamic_cast<TAudioWerk*>(&port)) return buildAw8(*werk, parent);
    return nullptr;
}

QDialog* buildMidiSettings(TMidiInOut& midi, QWidget* parent) {
    auto* devices = dynamic_cast<TMultiMediaMidi*>(&midi);
    if (!devices) return nullptr;
    QDialog* d = buildDialog(parent, kMidiPortTitle, kMidiFields, false);
    using M = TMultiMediaMidi;
    connectMidiSide(d, *devices,
                    {field<QListWidget>(d, 6001), field<QListWidget>(d, 6003),
                     &M::availableInputCount, &M::availableInput, &M::installedInputCount,
                     &M::installedInput, &M::installInput, &M::uninstallInput},
                    6002, 6004);
    connectMidiSide(d, *devices,
                    {field<QListWidget>(d, 6005), field<QListWidget>(d, 6007),
                     &M::availableOutputCount, &M::availableOutput, &M::installedOutputCount,
                     &M::installedOutput, &M::installOutput, &M::uninstallOutput},
                    6006, 6008);
    return d;
}

void showAudioSettings(IAudioInOut& port, QWidget* parent) {
    std::unique_ptr<QDialog> d(buildAudioSettings(port, parent));
    if (d) d->exec();
}

void showMidiSettings(TMidiInOut& midi, QWidget* parent) {
    std::unique_ptr<QDialog> d(buildMidiSettings(midi, parent));
    if (d) d->exec();
}
