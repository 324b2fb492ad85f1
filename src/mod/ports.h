// Input and output ports of a structure node, and the wires between them.
//
// A wire is recorded on both ends: the input port holds its sources (with the
// numbers a file stores), the output port holds the inputs it feeds. Both sides have
// fixed capacity (20), so the engine can walk them under the lock without ever seeing
// a reallocation. Ports are created and destroyed by their owning KSModul only.
#pragma once

#include <array>
#include <cstdint>

#include "base/tstr.h"

class KSModul;
class KOutPort;
class IPortView;
class IWireView;

constexpr int32_t kMaxWires = 20;
constexpr int32_t kMaxSources = 20;

// Port flag bits (8-bit set). An input with any of kPortDisabled, kPortIncompatible,
// kPortChannelOff or kPortSwitchedOff set counts as not connected.
enum : uint8_t {
    kPortDisabled = 1u << 0, // container port of a muted terminal, input of a muted out-terminal
    kPortLabelFollows = 1u << 1, // label comes from the type, not stored
    kPortDescFollows = 1u << 2,  // description comes from the type, not stored
    kPortIncompatible = 1u << 3, // input: a resolved source is poly and cannot be taken
    kPortChannelOff = 1u << 4,   // input: Audio Out channel the active port lacks
    kPortSwitchedOff = 1u << 5,  // input: switch input not selected by the position
    kOutChannelOff = 1u << 3,    // output: Audio In channel beyond the port's inputs
};
constexpr uint8_t kPortNotConnectedMask =
    kPortDisabled | kPortIncompatible | kPortChannelOff | kPortSwitchedOff;

// One wire as the input port keeps it.
struct KWire {
    IWireView* view = nullptr;
    KOutPort* source = nullptr;
    int32_t sourceChild = -1; // number of the source node among the container's children
    int32_t sourcePort = -1;  // number of the source port among that node's outputs
};

// One wire as the output port keeps it.
struct KFeed {
    IWireView* view = nullptr;
    class KInPort* target = nullptr;
};

class KInPort {
  public:
    explicit KInPort(KSModul* owner) : owner(owner) {}
    KInPort(const KInPort&) = delete;
    KInPort& operator=(const KInPort&) = delete;
    // Unhooks every wire from its source port (no change bracket: the owner is going).
    ~KInPort();

    // Draws a wire from `source` to this input. Refused (false, nothing changes) when
    // both ports belong to the same node, when an audio output would feed an event
    // input, when the two nodes are not children of one container, or when the wire
    // exists already. An audio input, or the input of an out-terminal, loses its
    // previous wire first. A full source or input (20 wires) raises "Too many wires on
    // the inport" and changes nothing. Runs inside a change bracket.
    bool connect(KOutPort& source);
    // The checks of connect without the wire: false where connect refuses, raising
    // where it raises. An editor asks before it announces its undo step.
    bool mayConnect(const KOutPort& source) const;
    // Removes the wire from `source`, if there is one, inside a change bracket.
    void disconnect(KOutPort& source);
    // Removes every wire of this input, inside a change bracket.
    void disconnectAll();

    int32_t wireCount() const { return m_wireCount; }
    const KWire& wire(int32_t i) const { return m_wires[i]; }
    // The wire's view is the editor's business; it sets it after a connect.
    void setWireView(int32_t i, IWireView* view) { m_wires[i].view = view; }
    int32_t findWire(const KOutPort* source) const;

    // Sources after tracing through containers, terminals and switches.
    int32_t sourceCount() const { return m_sourceCount; }
    KOutPort* source(int32_t i) const { return m_sources[i]; }

    bool isAudio() const;
    bool isEvent() const;
    // False when any of the not-connected flags is set.
    bool counts() const { return (flags & kPortNotConnectedMask) == 0; }
    // Position of this port among the owner's inputs.
    int32_t number() const;

    // Follows every wire back to the ports that really produce the signal and sets
    // or clears the incompatible flag. Called for every input at the end of each
    // outermost change.
    void retrace();

    // Loader access: records a wire already validated by the reader, on both ends.
    // Returns false (nothing recorded) when either side is full.
    bool addLoadedWire(KOutPort& source, int32_t sourceChild, int32_t sourcePort);
    // Recomputes the stored child and port numbers of every wire from the structure.
    void renumberWires();

    KSModul* const owner;
    IPortView* view = nullptr;
    int32_t kind = 0;   // port kind 0..3
    int32_t index = -1; // audio: input pointer number; event: routine id or -1
    TStr label;
    TStr desc;
    uint8_t flags = 0;

  private:
    friend class KOutPort;
    friend class KTracer;
    void removeWireAt(int32_t i);

    std::array<KWire, kMaxWires> m_wires{};
    int32_t m_wireCount = 0;
    std::array<KOutPort*, kMaxSources> m_sources{};
    int32_t m_sourceCount = 0;
};

class KOutPort {
  public:
    explicit KOutPort(KSModul* owner) : owner(owner) {}
    KOutPort(const KOutPort&) = delete;
    KOutPort& operator=(const KOutPort&) = delete;
    // Removes every wire from the inputs it feeds (no change bracket).
    ~KOutPort();

    int32_t feedCount() const { return m_feedCount; }
    KInPort* feed(int32_t i) const { return m_feeds[i].target; }
    IWireView* feedView(int32_t i) const { return m_feeds[i].view; }
    void setFeedView(int32_t i, IWireView* view) { m_feeds[i].view = view; }
    // Removes every wire leaving this output, inside a change bracket.
    void disconnectAll();

    bool isAudio() const;
    bool isPoly() const;
    int32_t number() const;

    KSModul* const owner;
    IPortView* view = nullptr;
    int32_t kind = 0;
    int32_t index = -1; // state word number; -1 on terminals and containers
    TStr label;
    TStr desc;
    uint8_t flags = 0;

  private:
    friend class KInPort;
    bool addFeed(KInPort* target);
    void dropAllFeeds();
    void removeFeed(KInPort* target);

    std::array<KFeed, kMaxWires> m_feeds{};
    int32_t m_feedCount = 0;
};
