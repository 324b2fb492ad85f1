/*
 * Decides which nodes own a sample map and whether it analyses, makes the map on first request,
 * and gives the engine rate as device rate times rate factor.
 */
#include "mod/nodemap.h"

#include "base/shared.h"
#include "mod/smodul.h"
#include "mod/structtypes.h"
#include "mod/typenumbers.h"

double KNodeSampleMap::engineRate() const {
    return double(gSampleRate.value()) * double(gSampleRateFactor.value());
}

bool ownsSampleMap(int32_t group, int32_t type) {
    return group == 0 && isSamplePlayer(type);
}

bool sampleMapAnalyses(int32_t type) {
    return type == kBasicBeatLoop || type == kBasicResynth || type == kBasicPitchFormer;
}

// Does nothing for a node that owns no map or already has one.
KNodeSampleMap* KSModul::ensureSampleMap() {
    if (!m_sampleMap && ownsSampleMap(group, type))
        m_sampleMap = std::make_unique<KNodeSampleMap>(sampleMapAnalyses(type));
    return m_sampleMap.get();
}
