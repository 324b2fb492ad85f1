/*
 * Holds the audio-file layer's message texts and the helper that raises one of them with a file
 * path. The messages are global objects, and raiseAudioError fills a message's $1 before raising
 * it.
 */
#include "samples/audiomsg.h"

TParamStr msgAudioMemoryLow("Memory is low. Cannot finish operation!");
TParamStr msgAudioFormat("Format of $1 is not supported.");
TParamStr msgAudioNotWave("The file $1\nis not a waveform-audio file.");
TParamStr msgAudioCorrupt("$1 is corrupt.");
TParamStr msgAudioNoData("File $1 contains no data.");
TParamStr msgAudioChannels(
    "Format of $1 is not supported.\nOnly 1-channel or 2-channel files can be read.");
TParamStr msgAudioRateDiffers(
    "The sample rate in $1\nis different from the program's current rate and will be "
    "ignored.\nThe file will be played at the program's rate instead.");
TParamStr msgAudioBits("Unable to read file $1.\nOnly 8-bit or 16-bit files can be read.");
TParamStr msgAudioNoSpace("Not enough space to write file\n$1.");
TParamStr msgAudioMapFull("Sorry - map cannot hold more than 128 samples");
TParamStr msgAudioEditorQuestion("Is there a sample-editing-application installed?");

// Because msg is shared and global, setting $1 changes that message for every later use until $1
// is set again.
void raiseAudioError(TParamStr& msg, const TStr& path) {
    msg.setParam(1, path);
    raiseError(msg);
}
