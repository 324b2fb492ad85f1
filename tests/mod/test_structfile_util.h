// Helpers for the structure-file tests: a byte-by-byte file builder that follows the
// documented record layouts (independent of the program's writer), an audio port
// double, and small file-system helpers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/inout.h"
#include "fakeport.h"
#include "mod/mod.h"
#include "mod/structfile.h"

// Emits records item by item, little-endian.
class TFileBuilder {
  public:
    TMemInOut m;
    void preamble() {
        const uint8_t p[5] = {':', 1, 1, 0, 0};
        m.writeBytes(p, 5);
    }
    void preamble(bool bigEndian) {
        const uint8_t p[5] = {':', 2, 2, 0, 1};
        if (!bigEndian) return preamble();
        m.writeBytes(p, 5);
        m.setByteOrder(TInOut::kBigEndian);
    }
    // Tags are little-endian in either byte order.
    void tag(const char* name) {
        const auto n = static_cast<uint8_t>(std::strlen(name));
        const uint8_t head[5] = {'[', n, 0, 0, 0};
        const uint8_t one[4] = {1, 0, 0, 0};
        m.writeBytes(head, 5);
        m.writeBytes(reinterpret_cast<const uint8_t*>(name), n);
        m.writeBytes(one, 4);
    }
    void i(int32_t v) { m.writeInt32(v); }
    void f(float v) { m.writeFloat(v); }
    void s(const char* t) { m.writeStr(t); }
    void end() { m.writeByte(']'); }
    static int32_t header(int32_t v, int32_t c0 = 0, int32_t c1 = 0) {
        return c0 | (v << 8) | (c1 << 20);
    }

    // Ensemble record of version v (v >= 100, not restoring).
    void ensemble(int32_t v, int32_t rate) {
        tag("KEnsemble");
        i(header(v));
        if (v > 100) s("Ensemble");
        if (v > 97) i(rate);
        if (v >= 196) i(200), i(0), f(120.0f);
        end();
    }

    // The fixed part of a node record up to and including the flags (items 1-10) for
    // a module that is not a container.
    void moduleHead(int32_t v, bool first, int32_t group, int32_t type, int32_t ins, int32_t outs,
                    uint32_t flags, int32_t c0 = 0) {
        tag("KSModul");
        i(header(v, c0));
        if (first && v >= 101) s("Module");
        i(40), i(24), i(group), i(type);
        i(-1), i(ins);
        if (v < 120) i(0), i(0), i(0);
        i(outs);
        if (v < 120) i(0);
        i(0);
        if (v < 120) i(0);
        i(0), i(0), i(0);
        if (v < 120) i(0), i(0);
        i(0); // mono
        if (v >= 96) i(static_cast<int32_t>(flags));
    }

    // A container record (items 1-12 with both texts following the type), with the
    // given child and port counts.
    void containerHead(int32_t v, bool first, int32_t group, int32_t ins, int32_t outs,
                       int32_t children) {
        tag("KSModul");
        i(header(v));
        if (first && v >= 101) s("Module");
        i(0), i(0), i(group), i(0);
        i(-1), i(ins);
        if (v < 120) i(0), i(0), i(0);
        i(outs);
        if (v < 120) i(0);
        i(0);
        if (v < 120) i(0);
        i(0), i(0), i(children);
        if (v < 120) i(0), i(0);
        i(0);
        i(kModLabelFollows | kModDescFollows);
        if (v < 120) i(0);
        if (v >= 157) {
            for (int k = 0; k < 12; ++k)
                i(k);
        } else {
            for (int k = 0; k < 8; ++k)
                i(100 + k);
        }
        if (v >= 192) i(0), i(0);
        if (v >= 195) i(0);
        if (v >= 200) i(0), i(0), s(""), s(""), s(""), s("");
        // Macros and instruments have a panel kind; their style is read from 122 on.
        if (v >= 122) i(group == 9 ? 110 : 100);
    }

    // Instrument data (item 17) for version v: one voice, the given channel (0-based).
    void instrumentData(int32_t v, int32_t channel, float tune = 0.0f) {
        i(1), i(0), i(127), i(64), i(66);
        if (v < 197) i(1);
        i(0), i(0);
        if (v >= 144) f(tune);
        if (v >= 145) f(0.05f);
        i(channel);
        if (v >= 142)
            i(0);
        else
            for (int k = 0; k < kSnapshots; ++k)
                s(""), i(0);
        if (v >= 197) i(0);
        if (v >= 190) i(0), i(0);
    }

    // A top instrument record with no ports and `children` children.
    void topInstrument(int32_t v, int32_t children, int32_t channel = 0, float tune = 0.0f) {
        containerHead(v, true, 9, 0, 0, children);
        if (v >= 99) instrumentData(v, channel, tune);
        end();
    }

    // An input port record with the given wires (child, port pairs).
    void inPort(int32_t v, int32_t kind, int32_t index,
                std::vector<std::pair<int, int>> wires = {}) {
        tag("KInPort");
        i(kind), i(index), i(static_cast<int32_t>(wires.size()));
        for (auto [c, p] : wires)
            i(c), i(p);
        if (v < 120) i(0), i(0), i(0);
        i(kPortLabelFollows | kPortDescFollows);
        end();
    }
    void outPort(int32_t v, int32_t kind, int32_t index) {
        tag("KOutPort");
        i(kind), i(index);
        if (v < 120) i(0), i(0), i(0);
        i(kPortLabelFollows | kPortDescFollows);
        end();
    }

    std::vector<uint8_t> bytes() const { return {m.data(), m.data() + m.size()}; }
};

// An audio port with chosen channel counts that answers for the Audio In/Out types.
class TestPort : public FakeAudioPort {
  public:
    TestPort(int32_t ins, int32_t outs) : FakeAudioPort(ins, outs) { setModTypePort(this); }
    ~TestPort() override { setModTypePort(nullptr); }
};

inline std::vector<uint8_t> ensembleBytes(const KEnsemble& doc) {
    TMemInOut out;
    writeEnsemble(doc, out);
    return {out.data(), out.data() + out.size()};
}
