// KNodeSampleMap: the sample map that a sample-player node owns.
//
// "Sampler", "Sampler FM", "Sampler Loop" and "Lookup" play their samples as they
// are; "Resynth", "Pitch Former" and "Beat Loop" also need each sample's analysis,
// so embedded samples without one are analysed as they are read. The map is made
// when the node is bound to its type (or when its record is read, which comes
// first) and lives as long as the node.
//
// Thread: user-interface thread. The sampler routines read the map on the audio
// thread; the node is removed from the engine before it (and so the map) is deleted.
#pragma once

#include <cstdint>

#include "samples/filemap.h"

class KSModul;

class KNodeSampleMap final : public IAudioFileMapOwner {
  public:
    explicit KNodeSampleMap(bool analysis) : m_analysis(analysis) {}
    KNodeSampleMap(const KNodeSampleMap&) = delete;
    KNodeSampleMap& operator=(const KNodeSampleMap&) = delete;

    // Keys play by zones: every key has an entry as soon as the map has one.
    int keyTableMode() const override { return 2; }
    // The rate the engine runs at now (device rate x the ensemble's rate factor).
    double engineRate() const override;
    double referenceValue() const override { return 1.0; }
    bool wantsAnalysis() const override { return m_analysis; }

    TAudioFileMap map{this};
    // Embed the samples' audio data in saved ensembles ("Backup Sound"). Not part of
    // the map record: a map read with embedded samples keeps embedding them.
    bool backupSound = false;

  private:
    const bool m_analysis;
};

// Whether nodes of (group, type) own a sample map, and whether it analyses.
bool ownsSampleMap(int32_t group, int32_t type);
bool sampleMapAnalyses(int32_t type);
