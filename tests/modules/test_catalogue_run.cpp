// Whole-catalogue smoke run: every basic and source type that has routines is built
// alone, compiled, given its catalogue defaults and run for one second at 44100 Hz;
// no output word of any voice may then hold a NaN or an infinity. Voice-selectable
// types run a second time inside a 6-voice instrument so every voice lane is covered.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/modrun.h"
#include "engine/routines.h"
#include "fixture.h"
#include "mod/modtype.h"
#include "modules/families.h"

namespace {

struct KCatalogueCase {
    int32_t group;
    int32_t type;
    const KModType* record;
    bool inInstrument;
};

std::vector<KCatalogueCase> casesWithRoutines(bool inInstrument) {
    registerModuleFamilies(); // cases are listed before any test environment is set up
    std::vector<KCatalogueCase> cases;
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    for (int32_t i = 0; i < count; ++i) {
        const KModTypeEntry& e = entries[i];
        if (e.group != kGroupBasic && e.group != kGroupSource) continue;
        if (!findRoutines(e.group, e.type)) continue;
        if (inInstrument && !e.record->voiceSelectable) continue;
        cases.push_back({e.group, e.type, e.record, inInstrument});
    }
    return cases;
}

// "Sawtooth_0_5": the type's name reduced to letters and digits, then the pair.
std::string caseName(const ::testing::TestParamInfo<KCatalogueCase>& info) {
    std::string name;
    for (const char* c = info.param.record->name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name + "_" + std::to_string(info.param.group) + "_" + std::to_string(info.param.type);
}

class CatalogueRun : public ModuleRig, public ::testing::WithParamInterface<KCatalogueCase> {
  protected:
    // Gives every input its catalogue default: audio inputs read a value holding the
    // default, event inputs with a routine receive it once in every voice.
    void applyDefaults(KSModul* m) {
        const KInBlock& inputs = *m->modType->inputs;
        audioDefaults.assign(inputs.count, 0.0f);
        for (int32_t i = 0; i < inputs.count; ++i) {
            const KInSlot& slot = inputs.slots[i];
            if (isAudioKind(slot.kind)) {
                audioDefaults[i] = slot.def;
                for (int32_t v = 0; v < m->run->voiceCount; ++v)
                    m->run->inputPtr(v, slot.index) = &audioDefaults[i];
                continue;
            }
            const TEventRoutine routine = eventRoutine(slot.index);
            if (!routine) continue;
            for (int32_t v = 0; v < m->run->voiceCount; ++v)
                routine(m->run, v, slot.def);
        }
    }

    std::vector<float> audioDefaults; // read by the module while it runs
};

TEST_P(CatalogueRun, OneSecondAtDefaultsKeepsEveryOutputFinite) {
    const KCatalogueCase& c = GetParam();
    KSModul* container = c.inInstrument ? addInstrument() : nullptr;
    KSModul* m = add(c.group, c.type, container);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->run, nullptr) << "module not compiled";
    ASSERT_NE(m->modType, nullptr);
    ASSERT_EQ(m->run->voiceCount, c.inInstrument ? 6 : 1);
    applyDefaults(m);

    constexpr int32_t kBlock = 441; // ten milliseconds, as a device block would be
    for (int32_t done = 0; done < 44100; done += kBlock)
        run(kBlock);

    const KOutBlock& outputs = *m->modType->outputs;
    for (int32_t o = 0; o < outputs.count; ++o) {
        const KOutSlot& slot = outputs.slots[o];
        if (slot.index < 0) continue;
        for (int32_t v = 0; v < m->run->voiceCount; ++v)
            EXPECT_TRUE(std::isfinite(m->run->out(v, slot.index)))
                << "output " << o << " \"" << slot.label << "\" (word " << slot.index << ") voice "
                << v << " holds " << m->run->out(v, slot.index);
    }
}

INSTANTIATE_TEST_SUITE_P(Mono, CatalogueRun, ::testing::ValuesIn(casesWithRoutines(false)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(InInstrument, CatalogueRun, ::testing::ValuesIn(casesWithRoutines(true)),
                         caseName);

} // namespace
