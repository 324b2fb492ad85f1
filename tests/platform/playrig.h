// What the tests of quarvel-play share: where the program and the library are, and
// the offline render every live recording is held against.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/render.h"
#include "base/tstr.h"

inline std::string sourcePath(const std::string& relative) {
    const char* root = std::getenv("QUARVEL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/" + relative;
}

// quarvel-play of the same build: tools/ beside the tests/ folder of this program.
inline std::string playProgram() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "tools" / "quarvel-play").string();
}

inline std::vector<int16_t> offlineRender(const std::string& ensemble, double seconds) {
    TOfflineRenderer r(1.0f);
    r.load(TStr(ensemble.c_str()));
    r.start();
    std::vector<int16_t> out(2 * static_cast<size_t>(seconds * kRenderRate));
    out.resize(2 * static_cast<size_t>(r.render(out.data(), static_cast<int32_t>(out.size() / 2))));
    return out;
}
