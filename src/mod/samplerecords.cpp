// The sample players' records inside structure files: each map record is read into
// and written from the sample map that the node owns (nodemap.h). This is the
// handler the reader and writer use unless another one is installed.
#include "base/inout.h"
#include "base/message.h"
#include "mod/nodemap.h"
#include "mod/noderecording.h"
#include "mod/smodul.h"
#include "mod/structfile.h"
#include "mod/structtypes.h"
#include "mod/typenumbers.h"

namespace {

// Structure-file version from which the Samplers store a sample map record; older
// records hold a single sample in its place.
constexpr int32_t kVerSamplerMaps = 161;

bool holdsSingleSample(const KSModul& node, int32_t version) {
    return version < kVerSamplerMaps &&
           (node.type == kBasicSampler || node.type == kBasicSamplerFm);
}

bool anyEmbedded(const TAudioFileMap& map) {
    for (const TAudioFileMapEntry* e : map.entries())
        if (e->sample().state() == TAudioFileBuf::kFromBackup) return true;
    return false;
}

class TNodeSampleRecords final : public ISampleRecords {
  public:
    // The reader calls this before it binds the node, so the map is made here. A
    // refused record raises with the map left empty; the loader then drops the
    // whole document it was reading.
    void readMap(KSModul& node, TInOut& in, int32_t version) override {
        KNodeSampleMap* owned = node.ensureSampleMap();
        if (!owned) raiseError(msgStructNotValid); // not a sample player
        TAudioFileMap& map = owned->map;
        if (holdsSingleSample(node, version))
            map.readSingleSample(in);
        else
            map.read(in);
        owned->backupSound = anyEmbedded(map);
    }

    void writeMap(const KSModul& node, TInOut& out) override {
        if (const KNodeSampleMap* owned = node.sampleMap())
            owned->map.write(out, owned->backupSound);
        else
            TAudioFileMap().write(out, false); // the empty record
    }

    // The tapedeck's buffer is made here, before the node is bound, and takes the
    // recording file's frames. A file that cannot be read is reported and leaves an
    // empty buffer; the length then stays 0, so the file name is written back as read.
    float recordingLength(KSModul& node) override {
        KNodeRecording* owned = node.ensureRecording();
        if (!owned) return 0.0f;
        try {
            owned->buffer.load(node.fileName);
        } catch (const TError&) {
            showCurrentError();
            return 0.0f;
        }
        return owned->lengthSeconds();
    }
};

} // namespace

ISampleRecords& nodeSampleRecords() {
    static TNodeSampleRecords records;
    return records;
}
