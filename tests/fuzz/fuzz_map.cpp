// Reads arbitrary bytes as a sample-map record (a MAP file or the map inside an
// ensemble file), in either byte order of the enclosing stream, and as the
// single-sample form of old ensembles. Whatever the bytes, the map must hold at most
// 128 sorted entries, its key table must name only its own entries, and nothing may
// stay allocated once the map is gone.
// fuzz-link: qv_samples
#include <cstddef>
#include <cstdint>

#include "base/inout.h"
#include "samples/filemap.h"

namespace {

void check(const TAudioFileMap& map) {
    if (map.count() > TAudioFileMap::kMaxEntries) __builtin_trap();
    int32_t previous = INT32_MIN;
    for (const TAudioFileMapEntry* e : map.entries()) {
        if (e->values.leftSplit < previous) __builtin_trap();
        previous = e->values.leftSplit;
    }
    for (int key = 0; key < TAudioFileMap::kKeys; ++key) {
        const TAudioFileMapEntry* e = map.entryForKey(key);
        if (!e && map.count() > 0) __builtin_trap();
        bool found = false;
        for (const TAudioFileMapEntry* x : map.entries())
            found = found || x == e;
        if (e && !found) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int order : {TInOut::kLittleEndian, TInOut::kBigEndian}) {
        TMemInOut in(data, size, "fuzz.map");
        in.setByteOrder(order);
        {
            TAudioFileMap map;
            try {
                map.read(in);
            } catch (const TError&) {
                if (map.count() != 0) __builtin_trap(); // a refused record leaves it empty
            }
            if (in.byteOrder() != order) __builtin_trap();
            check(map);
        }
        in.seek(0);
        {
            TAudioFileMap map;
            try {
                map.readSingleSample(in);
            } catch (const TError&) {
            }
            check(map);
        }
        if (TAudioFileBuf::all().count() != 0) __builtin_trap();
    }
    return 0;
}
