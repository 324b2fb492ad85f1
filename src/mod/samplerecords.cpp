// The sample players' records inside structure files: each map record is read into
// and written from the sample map that the node owns (nodemap.h). This is the
// handler the reader and writer use unless another one is installed.
#include "base/inout.h"
#include "mod/nodemap.h"
#include "mod/smodul.h"
#include "mod/structfile.h"
#include "mod/structtypes.h"

namespace {

// Records older than 161 hold a single sample in place of the map record.
bool holdsSingleSample(const KSModul& node, int32_t version) {
    return version < 161 && (node.type == 130 || node.type == 131);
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

    // Recording buffers are not kept by the nodes yet: the stored length stays.
    float recordingLength(KSModul&) override { return 0.0f; }
};

} // namespace

ISampleRecords& nodeSampleRecords() {
    static TNodeSampleRecords records;
    return records;
}
