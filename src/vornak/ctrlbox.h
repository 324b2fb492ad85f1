// TCtrlBox: the control box, the two toolbars at the top of the main window.
//
// The ensemble toolbar: New, Open, Save, Run/Stop Audio, the processor usage, the
// input and output level meters, the sample rate, the MIDI activity lamp, hints and
// window buttons, clock Stop and Start and the tempo. The instrument toolbar shows the
// current instrument (the one the computer keyboard plays): its list, Goto Panel and
// Structure, Info and Properties, Solo, Mute, Lock, the snapshot list with Store and
// Reload, voices, unison voices, MIDI Learn, its MIDI lamp and its MIDI channel.
//
// Buttons send commands through the application's routing, so that a gadget does what
// the menu item does. Every edit of the instrument records its undo step first. The
// display refreshes every 100 ms: meters show the peak of the last second, the usage
// text the engine's usage once a second ("Off" while audio is stopped, "Over" on an
// overload), and while a measurement runs the module boxes their figures; the fields
// follow the instrument unless the user is typing in them.
//
// The current instrument is kept as its node and checked against the tree before use,
// so that a deleted or replaced instrument is never reached; it falls back to the
// ensemble's own instrument.
//
// Thread: user-interface thread only. Levels, lamps and usage are written by the audio
// and MIDI threads and read here without locks; a stale value shows one tick late.
#pragma once

#include <cstdint>
#include <vector>

#include <QObject>
#include <QStringList>

class DToolBars;
class KInstr;
class KSModul;
class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QTimer;
class QToolBar;
class TLampGadget;
class TMeterGadget;
class TVornak;

class TCtrlBox : public QObject {
  public:
    TCtrlBox(TVornak& app, DToolBars& bars);
    ~TCtrlBox() override;

    // --- The current instrument ----------------------------------------------------------
    // Null: none (while an ensemble is replaced). Also what the piano plays and the MIDI
    // port watches for the instrument lamp.
    void setInstrument(KInstr* instrument);
    // The current instrument when it is still in the tree, else null.
    KInstr* instrument() const;
    // Its place in the instrument list (-1: none).
    int32_t instrumentIndex() const;
    // The instrument at that place becomes current (nothing for a place not in the list).
    void setInstrumentAt(int32_t index);
    // The same, chosen by the user: it also becomes the selection of its structure.
    void chooseInstrument(int32_t index);
    // Fills the lists and fields from the model.
    void update();

    // --- Display refresh -------------------------------------------------------------
    // One 100 ms tick (the timer calls it; tests call it directly).
    void tick();
    QString usageText() const;
    // Meters 0..3: input left, input right, output left, output right.
    int32_t meterFrame(int32_t meter) const;

    // --- Visibility ----------------------------------------------------------------------
    // ShowCtrlBox: the whole box; written with the hints' and bars' settings at exit.
    void store() const;

    // The gadgets, for the application's tests.
    QComboBox* instrumentList() const { return m_instruments; }
    QComboBox* snapshotList() const { return m_snapshots; }
    QComboBox* sampleRateList() const { return m_rates; }
    QSpinBox* voicesField() const { return m_voices; }
    QSpinBox* unisonField() const { return m_unison; }
    QSpinBox* channelField() const { return m_channel; }
    QSpinBox* tempoField() const { return m_tempo; }

  protected:
    // A gadget shows its hint only while hints are switched on (Show Hints).
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildEnsembleBar(QToolBar* bar);
    void buildInstrumentBar(QToolBar* bar);
    void button(QToolBar* bar, int32_t id, const QString& glyph, const QString& hint);
    void instrumentButton(QToolBar* bar, const QString& glyph, const QString& hint,
                          void (TCtrlBox::*action)());
    QSpinBox* numberField(QToolBar* bar, const QString& label, const QString& hint, int32_t low,
                          int32_t high);
    // The usage to show: while a measurement runs the module figures are brought up to
    // date and the whole structure's figure read, else the engine's total.
    float readUsage();
    // The instruments of the tree, the top first, each before the ones it holds.
    std::vector<KSModul*> instrumentNodes() const;

    // Instrument toolbar actions (each records its undo step first).
    void gotoPanel();
    void gotoStructure();
    void showInfo();
    void showProperties();
    void toggleSolo();
    void toggleMute();
    void reloadSnapshot();
    void recallSnapshot(int32_t entry);
    void setVoices();
    void setUnison();
    void setChannel();
    void setSampleRate(int32_t index);
    void setTempo();
    // Enables the instrument gadgets and fills the fields (blank without an instrument).
    void updateInstrumentGadgets();
    void updateEnsembleGadgets();
    void showLevels(bool running);

    TVornak& m_app;
    DToolBars& m_bars;
    KSModul* m_current = nullptr;
    QTimer* m_timer;
    int32_t m_ticks = 0;
    bool m_wasRunning = false; // at the last tick
    float m_peaks[4] = {};
    bool m_filling = false; // the box is filling its own gadgets: their signals do nothing

    QLabel* m_usage = nullptr;
    TMeterGadget* m_meters[4] = {};
    TLampGadget* m_midiLamp = nullptr;
    TLampGadget* m_instrumentLamp = nullptr;
    QComboBox* m_rates = nullptr;
    QSpinBox* m_tempo = nullptr;
    QComboBox* m_instruments = nullptr;
    QStringList m_instrumentTexts;
    QComboBox* m_snapshots = nullptr;
    QStringList m_snapshotTexts;
    std::vector<int32_t> m_snapshotSlots; // entry -> snapshot slot
    QSpinBox* m_voices = nullptr;
    QSpinBox* m_unison = nullptr;
    QSpinBox* m_channel = nullptr;
    std::vector<QWidget*> m_instrumentGadgets; // disabled without a current instrument
    std::vector<QAction*> m_instrumentActions;
    QAction* m_solo = nullptr;
    QAction* m_mute = nullptr;
};
