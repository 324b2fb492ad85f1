// Renders an ensemble with a MIDI file to a WAV file, without sound hardware.
#include "lib/rendertool.h"

int main(int argc, char** argv) {
    return renderToolMain(argc, argv);
}
