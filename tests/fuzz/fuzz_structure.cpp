// fuzz-link: qv_mod
// Structure files (ensemble, instrument/macro, paste) on arbitrary bytes. Besides
// crashes, hangs and runaway memory it checks what the loaders promise: a refused
// file leaves the document exactly as it was, and an accepted one comes out of the
// writer in a form that reads and writes again byte for byte the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/inout.h"
#include "base/message.h"
#include "mod/mod.h"
#include "mod/structfile.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

class Silent : public IMessageBox {
  public:
    int show(const TStr&, const TStr&, int) override { return 0; }
};

// Answers for the Audio In/Out types, so that ensemble loads run their merge.
class StereoTypes : public IModTypePort {
  public:
    const KModType* inputModType() const override { return audioInModType(); }
    const KModType* outputModType() const override { return audioOutModType(2); }
};

std::vector<uint8_t> bytesOf(const KEnsemble& doc) {
    TMemInOut out;
    writeEnsemble(doc, out);
    return {out.data(), out.data() + out.size()};
}

std::vector<uint8_t> bytesOf(const KSModul& node) {
    TMemInOut out;
    writeModule(node, out);
    return {out.data(), out.data() + out.size()};
}

void fuzzEnsemble(const uint8_t* data, size_t size) {
    KEnsemble doc;
    doc.top()->createChild(0, 140);
    const std::vector<uint8_t> before = bytesOf(doc);
    TMemInOut in(data, size, "fuzz");
    try {
        loadEnsemble(doc, in, KStructSource{"fuzz", false});
    } catch (const TError&) {
        check(bytesOf(doc) == before);
        return;
    }
    const std::vector<uint8_t> written = bytesOf(doc);
    KEnsemble again;
    TMemInOut in2(written.data(), written.size(), "again");
    loadEnsemble(again, in2, KStructSource{"again", false});
    check(bytesOf(again) == written);
}

void fuzzModule(const uint8_t* data, size_t size) {
    KEnsemble doc;
    KSModul* macro = doc.top()->createChild(4, 0);
    macro->createChild(0, 140);
    const std::vector<uint8_t> before = bytesOf(doc);
    TMemInOut in(data, size, "fuzz");
    KSModul* node = nullptr;
    try {
        node = loadModule(*macro, in, KStructSource{"fuzz", false});
    } catch (const TError&) {
        check(bytesOf(doc) == before);
    }
    if (node) {
        const std::vector<uint8_t> written = bytesOf(*node);
        KEnsemble other;
        TMemInOut in2(written.data(), written.size(), "again");
        KSModul* back = loadModule(*other.top(), in2, KStructSource{"again", false});
        check(back && bytesOf(*back) == written);
    }

    TPnt paste{0, 0};
    const std::vector<uint8_t> beforePaste = bytesOf(doc);
    TMemInOut clip(data, size, "clip");
    try {
        mergeModuleFile(*macro, paste, clip, KStructSource{"clip", true});
    } catch (const TError&) {
        check(bytesOf(doc) == beforePaste);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Silent silent;
    static StereoTypes stereo;
    setMessageBox(&silent);
    setModTypePort(&stereo);
    fuzzEnsemble(data, size);
    fuzzModule(data, size);
    return 0;
}
