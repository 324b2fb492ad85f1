// TMultiMedia: settings, device selection with its fallback, the hooks and the
// dialog's operations. The ticks are in mmetick.cpp.
#include "pc/audio/mme.h"

#include <algorithm>
#include <cstring>

#include "audio/sampleconv.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/shared.h"
#include "engine/engineconsts.h"
#include "mod/ensemble.h"
#include "pc/audio/audiodevices.h"
#include "pc/audio/jackbridge.h"
#include "pc/audio/wavedev.h"
#include "pc/jack/jacksession.h"

namespace {

// Messages that openDevices reports, and openWithFallback shows, when a selection fails to open.
const char* const kFullDuplex = "Soundcard doesn't support full duplex mode.";
const char* const kInportBusy = "Audio inport is in use by another application.";
const char* const kOutportBusy = "Audio outport is in use by another application.";

IAudioInOut* createMultiMedia(KEnsemble* ensemble) {
    return new TMultiMedia(ensemble);
}

// Only 10 and 20 are kept, and every other value becomes 5: 15 gives 5.
int32_t validResolution(int32_t ms) {
    return ms == 10 || ms == 20 ? ms : 5;
}

// rfind at position 0 tests for a prefix only; an entry without it comes back whole.
std::string withoutPrefix(const TStr& entry, const char* prefix) {
    const std::string s = entry.c_str();
    const std::string p = prefix;
    return s.rfind(p, 0) == 0 ? s.substr(p.size()) : s;
}

} // namespace

bool TMultiMedia::available() {
    // Entry 0 of each list is "None", so more than one entry means a real device.
    return audioOutputDevices().size() > 1;
}

void TMultiMedia::registerKind() {
    registerAudioPortKind(
        {kAudioPortMultiMedia, "MultiMedia", &TMultiMedia::available, &createMultiMedia, 2});
}

TMultiMediaDevices systemMultiMediaDevices() {
    return {audioDeviceLists(), &createAlsaWaveOut, &createAlsaWaveIn, true};
}

TMultiMedia::TMultiMedia(KEnsemble* ensemble) : TMultiMedia(ensemble, systemMultiMediaDevices()) {}

TMultiMedia::TMultiMedia(KEnsemble* ensemble, TMultiMediaDevices devices)
    : TAudioInOut(ensemble), m_devices(std::move(devices)) {
    // Delays are stored in ms and held in blocks: 400 ms at 5 ms gives 80 blocks, and never fewer
    // than 1.
    m_resolution = validResolution(TSettings::readNumber("MmeResolution", 5));
    m_inDelay = std::max(1, TSettings::readNumber("MmeInDelay", 400) / m_resolution);
    m_outDelay = std::max(1, TSettings::readNumber("MmeOutDelay", 400) / m_resolution);
    m_inDevice =
        storedDeviceIndex(m_devices.lists.inputs, TSettings::readText("MmeInPort", TStr()));
    m_outDevice =
        storedDeviceIndex(m_devices.lists.outputs, TSettings::readText("MmeOutPort", TStr()));
    // An empty text means input opens first (see openDevices).
    m_inputFirst = TSettings::readText("MmeInputFirst", TStr()).c_str();
    m_prevIn = m_inDevice;
    m_prevOut = m_outDevice;
    gSampleRate.set(44100.0f);
    // Block sizes come first because the delay limits divide by the large block.
    computeBlockSizes();
    clampDelays();
}

TMultiMedia::~TMultiMedia() {
    if (running()) stop();
    closeHook();
    // Delays are written back in ms (blocks × resolution), the inverse of the constructor.
    TSettingsBatch batch;
    TSettings::writeNumber("MmeResolution", m_resolution);
    TSettings::writeText("MmeInPort", m_devices.lists.inputs[m_inDevice]);
    TSettings::writeNumber("MmeInDelay", m_inDelay * m_resolution);
    TSettings::writeText("MmeOutPort", m_devices.lists.outputs[m_outDevice]);
    TSettings::writeNumber("MmeOutDelay", m_outDelay * m_resolution);
    TSettings::writeText("MmeInputFirst", TStr(m_inputFirst.c_str()));
}

TCardBlocks cardBlockFrames(int32_t rate, int32_t resolutionMs) {
    // One tick consumes rate x R frames (220.5 x R / 5 at 44100 Hz); the small block
    // is 216/220.5 of that rounded down and the large one 224/220.5 rounded up, both
    // whole conversion cycles (4 frames), so that the small one always drains the
    // queue and the large one always fills it, at any device rate.
    const int64_t tickMilliFrames = static_cast<int64_t>(rate) * resolutionMs;
    constexpr int64_t kCycleDivisor = 2205 * 1000 * 4;
    // At 44100 Hz and 5 ms: 220500 × 2160 / 8820000 = 54 cycles (216 frames); 220500 × 2240
    // rounded up gives 56 cycles (224 frames). At 96000 Hz and 20 ms this gives 1880 and 1952.
    const int64_t smallCycles = tickMilliFrames * 2160 / kCycleDivisor;
    const int64_t largeCycles = (tickMilliFrames * 2240 + kCycleDivisor - 1) / kCycleDivisor;
    auto frames = [](int64_t cycles) {
        return std::clamp<int32_t>(static_cast<int32_t>(cycles * 4), 4,
                                   TMultiMedia::kMaxBlockFrames);
    };
    return {frames(smallCycles), frames(largeCycles)};
}

void TMultiMedia::computeBlockSizes() {
    const TCardBlocks b = cardBlockFrames(m_rate, m_resolution);
    m_smallFrames = b.small;
    m_largeFrames = b.large;
}

int32_t TMultiMedia::maxPlayAheadBlocks() const {
    // Blocks in flight reach the target plus the slack, and one more is being filled.
    int32_t most = kBuffersPerClass - kQueueSlack - 2;
    // 300 - 20 - 2 = 278 blocks. The bridge allows 131072 / 224 - 22 = 563 blocks at 44100 Hz and
    // 5 ms, but only 67 - 22 = 45 at 96 kHz and 20 ms.
    most = std::min(most, TJackBridge::kRingFrames / m_largeFrames - kQueueSlack - 2);
    return std::max(most, 1);
}

int32_t TMultiMedia::maxRecordAheadBlocks() const {
    // The input runs ahead of the engine by the record ahead and up to a few blocks
    // of timer jitter.
    return std::max(kWaveInRingFrames / m_largeFrames - 4, 1);
}

void TMultiMedia::clampDelays() {
    m_outDelay = std::clamp(m_outDelay, 1, maxPlayAheadBlocks());
    m_inDelay = std::clamp(m_inDelay, 1, maxRecordAheadBlocks());
}

void TMultiMedia::adoptDeviceRate() {
    computeBlockSizes();
    clampDelays();
    // Every open decides the rate anew, on resume too: a device switch may go from
    // ALSA at 44100 Hz to a JACK server at its own rate and back.
    const float engineRate = static_cast<float>(m_rate) * factor();
    // Compared before applying, so the bracket below runs only when the engine rate really moved.
    const bool changed = gConsts.sampleRate != engineRate;
    gSampleRate.set(static_cast<float>(m_rate));
    applySampleRate(engineRate);
    // Pitches became phase steps at the old rate: the sources send again.
    if (changed && ensemble()) KChangeBracket bracket(ensemble());
}

bool TMultiMedia::bridgeOutput() const {
    // Outputs are "None", then alsaOutputs ALSA entries, then bridge entries; the first bridge
    // entry is device 0 of TJackBridge.
    return m_outDevice > m_devices.lists.alsaOutputs;
}

// --- Devices ----------------------------------------------------------------------------

bool TMultiMedia::openInput() {
    // Without input modules and without forcing, input stays closed and counts as success.
    const bool wanted = m_inDevice > 0 && (audioInModuleCount() > 0 || m_forceInput);
    if (!wanted) return true;
    // The wave devices are created once and reused across reopens.
    if (!m_waveIn) m_waveIn = m_devices.waveIn();
    const std::string pcm = withoutPrefix(m_devices.lists.inputs[m_inDevice], kAlsaPrefix);
    m_inputOpen = m_waveIn->open(pcm, m_rate, m_largeFrames);
    return m_inputOpen;
}

bool TMultiMedia::openOutput() {
    if (m_outDevice <= 0) return true;
    if (bridgeOutput()) {
        if (!m_bridge) m_bridge = std::make_unique<TJackBridge>();
        m_outputOpen = m_bridge->open(m_outDevice - m_devices.lists.alsaOutputs - 1);
        if (m_outputOpen) {
            // A JACK server dictates its own rate, so block sizes are recomputed for it before
            // streaming.
            m_rate = static_cast<int32_t>(m_bridge->session()->sampleRate());
            computeBlockSizes();
        }
        return m_outputOpen;
    }
    if (!m_waveOut) m_waveOut = m_devices.waveOut();
    const std::string pcm = withoutPrefix(m_devices.lists.outputs[m_outDevice], kAlsaPrefix);
    m_outputOpen = m_waveOut->open(pcm, m_rate, m_largeFrames);
    return m_outputOpen;
}

void TMultiMedia::closeDevices() {
    if (m_waveIn) m_waveIn->close();
    if (m_waveOut) m_waveOut->close();
    if (m_bridge) m_bridge->close();
    m_inputOpen = m_outputOpen = false;
    // The rate goes back to 44100 Hz so the next ALSA open starts at 44100 Hz whatever the last
    // server ran at.
    m_rate = 44100;
    computeBlockSizes();
}

bool TMultiMedia::openDevices(std::string& failure) {
    const bool inputFirst = m_inputFirst.empty();
    auto first = [&] { return inputFirst ? openInput() : openOutput(); };
    auto second = [&] { return inputFirst ? openOutput() : openInput(); };
    const char* firstBusy = inputFirst ? kInportBusy : kOutportBusy;
    const char* secondBusy = inputFirst ? kOutportBusy : kInportBusy;
    // On the first failure the first device is reported busy.
    if (!first()) {
        closeDevices();
        failure = firstBusy;
        return false;
    }
    if (second()) return true;
    closeDevices();
    // Retrying the second device alone tells a busy device from a card without full duplex.
    if (second()) { // alone it opens: the card cannot do both at once
        closeDevices();
        failure = kFullDuplex;
    } else {
        closeDevices();
        failure = secondBusy;
    }
    return false;
}

void TMultiMedia::openWithFallback() {
    std::string failure;
    // Each failure with a changed selection reverts to the previous one; failing again on the
    // previous one drops both to "None". The loop ends because index 0 on both sides opens without
    // a device.
    while (!openDevices(failure)) {
        if (m_inDevice != m_prevIn || m_outDevice != m_prevOut) {
            showMessage(TParamStr(failure.c_str()), kMsgOk);
            m_inDevice = m_prevIn;
            m_outDevice = m_prevOut;
        } else {
            m_inDevice = m_outDevice = m_prevIn = m_prevOut = 0; // "None": always opens
        }
    }
}

// --- Hooks ------------------------------------------------------------------------------

void TMultiMedia::openHook() {
    // Buffers are allocated once and survive pause and resume: two classes × 300 blocks × 2048
    // stereo frames.
    if (!m_buffers) m_buffers = new int16_t[2 * kBuffersPerClass * 2 * kMaxBlockFrames]();
    if (!m_inBlock) m_inBlock = new int16_t[2 * kMaxBlockFrames]();
    openWithFallback();
    // What opened becomes the fallback for the next device switch.
    m_prevIn = m_inDevice;
    m_prevOut = m_outDevice;
    adoptDeviceRate();
    startStreaming();
}

void TMultiMedia::closeHook() {
    stopStreaming();
    closeDevices();
    delete[] m_buffers;
    m_buffers = nullptr;
    delete[] m_inBlock;
    m_inBlock = nullptr;
}

// Pausing keeps the buffers; only closeHook frees them.
void TMultiMedia::pauseHook() {
    stopStreaming();
    closeDevices();
}

void TMultiMedia::resumeHook() {
    openWithFallback();
    adoptDeviceRate();
    startStreaming();
}

void TMultiMedia::silenceHook() {
    // Only the block being computed is cleared; m_current is null between ticks.
    if (m_current) std::memset(m_current, 0, sizeof(int16_t) * 2 * m_currentFrames);
}

void TMultiMedia::clearBuffers() {
    if (m_buffers)
        std::memset(m_buffers, 0, sizeof(int16_t) * 2 * kBuffersPerClass * 2 * kMaxBlockFrames);
}

// --- The dialog's operations ------------------------------------------------------------

void TMultiMedia::setResolution(int32_t ms) {
    ms = validResolution(ms);
    if (ms == m_resolution) return;
    suspend();
    const int32_t old = m_resolution;
    // Delays and statistics sums are rescaled to keep their ms: 80 blocks at 5 ms become 20 blocks
    // at 20 ms.
    m_inDelay = std::max(1, m_inDelay * old / ms);
    m_outDelay = std::max(1, m_outDelay * old / ms);
    m_aheadSum.store(m_aheadSum.load() * old / ms);
    m_recordSum.store(m_recordSum.load() * old / ms);
    m_resolution = ms;
    computeBlockSizes();
    clampDelays();
    resume();
}

void TMultiMedia::setRecordAhead(int32_t ms) {
    const int32_t count = std::clamp(ms / m_resolution, 1, maxRecordAheadBlocks());
    if (count == m_inDelay) return;
    // Record ahead only takes effect as the initial silence set when streaming starts, so the
    // stream is restarted.
    suspend();
    m_inDelay = count;
    resume();
}

void TMultiMedia::setPlayAhead(int32_t ms) {
    const int32_t count = std::clamp(ms / m_resolution, 1, maxPlayAheadBlocks());
    // There is no restart here: a positive adjustment skips that many ticks and a negative one
    // queues extra silent blocks. Going from 80 to 100 blocks queues 20.
    m_adjust.fetch_add(m_outDelay - count);
    m_outDelay = count;
}

float TMultiMedia::averagePlayAhead() {
    const uint32_t n = m_aheadCount.exchange(0);
    const uint64_t sum = m_aheadSum.exchange(0);
    // Sums are in blocks, so multiplying by the resolution gives ms; with no samples the result is
    // 0.
    return n ? static_cast<float>(sum) * m_resolution / n : 0.0f;
}

float TMultiMedia::averageRecordAhead() {
    const uint32_t n = m_recordCount.exchange(0);
    const uint64_t sum = m_recordSum.exchange(0);
    return n ? static_cast<float>(sum) * m_resolution / n : 0.0f;
}

int32_t TMultiMedia::inputEntryCount() const {
    return static_cast<int32_t>(m_devices.lists.inputs.size());
}

TStr TMultiMedia::inputEntry(int32_t i) const {
    // An index out of range gives an empty entry.
    return i >= 0 && i < inputEntryCount() ? m_devices.lists.inputs[i] : TStr();
}

int32_t TMultiMedia::outputEntryCount() const {
    return static_cast<int32_t>(m_devices.lists.outputs.size());
}

TStr TMultiMedia::outputEntry(int32_t i) const {
    return i >= 0 && i < outputEntryCount() ? m_devices.lists.outputs[i] : TStr();
}

bool TMultiMedia::selectDevice(int32_t& selected, int32_t i, int32_t count) {
    if (i < 0 || i >= count) return false;
    suspend();
    // The current selection is saved first so that a failed reopen reverts to it.
    m_prevIn = m_inDevice;
    m_prevOut = m_outDevice;
    selected = i;
    resume(); // reopens; a failure falls back to the previous selection
    if (ensemble()) KChangeBracket bracket(ensemble()); // rebuild the processing state
    // The fallback may have changed the selection, so success means it still holds i.
    return selected == i;
}

bool TMultiMedia::selectInput(int32_t i) {
    return selectDevice(m_inDevice, i, inputEntryCount());
}

bool TMultiMedia::selectOutput(int32_t i) {
    return selectDevice(m_outDevice, i, outputEntryCount());
}

// --- Statistics -------------------------------------------------------------------------

uint32_t TMultiMedia::xruns() const {
    // An open bridge reports its own shortfalls; otherwise the wave output's count is used, and 0
    // when there is none.
    if (m_bridge && m_bridge->isOpen()) return m_bridge->underruns();
    return m_waveOut ? m_waveOut->xruns() : 0;
}

float TMultiMedia::takeWorstBlockShare() {
    // The worst share is stored in millionths; exchange reads it and resets it in one step.
    return static_cast<float>(m_worstShareMicro.exchange(0)) * 1e-6f;
}

bool TMultiMedia::deviceLost() const {
    return m_bridge && m_bridge->isOpen() && m_bridge->session()->shutDown();
}
