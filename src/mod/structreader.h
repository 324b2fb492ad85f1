// The record reader behind structfile.h (internal to the structure-file code).
//
// It reads one stream into one document: preamble, ensemble record, node subtrees
// with their port records, converting old layouts as it goes. It never shows
// anything and never touches the engine directly; the loaders in structload.cpp run
// it twice (first into a scratch document, then into the real one inside a change
// bracket) and do the steps that follow a read.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/message.h"

class TInOut;
class KEnsemble;
class KSModul;
class KInPort;
class KInstr;

class KStructReader {
  public:
    // `notValid` is the message every format refusal raises (the plain or the Module
    // form). `apply` lets the ensemble record set the engine-wide settings.
    KStructReader(KEnsemble& doc, TInOut& in, const TParamStr& notValid, bool apply);

    void readPreamble();
    // The ensemble record; the document's read state goes from 0 to 1.
    void readEnsembleRecord();
    // Reads the record, ports and children of `node`, which already hangs under its
    // parent (or is the top instrument). Wires of `node`'s own inputs are dropped:
    // their sources are not part of the stream.
    void readSubtree(KSModul& node);
    // Reads the record and ports of `holder` and then appends its children to
    // `target` (after its existing children) instead; terminals among them get new
    // ports of `target`. Used for pasting.
    void readSubtreeInto(KSModul& holder, KSModul& target);

    // Voice settings read for each instrument, applied once the whole tree exists.
    void applyVoiceSettings();
    [[noreturn]] void invalid() const;

    int32_t firstNodeVersion = -1; // version of the first node record read
    int32_t holderChildren = 0;    // children stored under the holder of readSubtreeInto
    int32_t holderInTerminals = 0;
    int32_t holderOutTerminals = 0;

  private:
    struct PendingWire {
        KInPort* input;
        int32_t child;
        int32_t port;
    };
    struct PendingVoices {
        KInstr* instr;
        int32_t packed;
    };

    int32_t readHeader(int32_t& c0, int32_t& c1);
    void expectTag(const char* name);
    void expectEnd();
    void expectText(const char* text);
    int32_t readCount(int32_t max);
    void readLegacyInstrument(KInstr* instr, int32_t version);

    // Node record, then its port records; returns the stored child count.
    int32_t readNode(KSModul& node, std::vector<PendingWire>* wires);
    void readNodeRecord(KSModul& node, int32_t& inCount, int32_t& outCount, int32_t& children);
    void readPanelPlacement(KSModul& node, int32_t v, bool styleRead);
    void readTypeData(KSModul& node, int32_t v, int32_t storedType);
    void readSourceData(KSModul& node, int32_t v, int32_t storedType);
    void readInstrumentData(KSModul& node, int32_t v);
    void readInPort(KSModul& node, KInPort& port, int32_t v, std::vector<PendingWire>* wires);
    void readOutPort(KSModul& node, KOutPort& port, int32_t v);
    // Outputs the file stored for a node, counting those read past (see readNode).
    int32_t storedOutCount(const KSModul& node) const;
    void bindNode(KSModul& node);
    void readChildren(KSModul& container, int32_t count, bool newTerminalPorts);
    void checkTerminals(const KSModul& container) const;

    KEnsemble& m_doc;
    TInOut& m_in;
    const TParamStr& m_notValid;
    bool m_apply;
    int32_t m_depth = 0;
    int32_t m_recordInCount = 0; // input count of the node record being read
    std::vector<PendingVoices> m_voices;
    // Stored output counts of the nodes whose surplus outputs were read past.
    std::unordered_map<const KSModul*, int32_t> m_droppedOutputs;
};
