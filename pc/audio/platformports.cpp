/*
 * Registers the two platform audio port kinds with the port factory.
 */
#include "pc/audio/platformports.h"

#include "pc/audio/aw8.h"
#include "pc/audio/mme.h"

void registerPlatformAudioPorts() {
    TAudioWerk::registerKind();
    TMultiMedia::registerKind();
}
