// The messages of the audio-file layer. $1 is the file's full path wherever a file
// is named. raiseAudioError fills $1 and raises; the text of each is in audiomsg.cpp.
#pragma once

#include "base/message.h"

extern TParamStr msgAudioMemoryLow;      // "Memory is low. Cannot finish operation!"
extern TParamStr msgAudioFormat;         // "Format of $1 is not supported."
extern TParamStr msgAudioNotWave;        // "The file $1\nis not a waveform-audio file."
extern TParamStr msgAudioCorrupt;        // "$1 is corrupt."
extern TParamStr msgAudioNoData;         // "File $1 contains no data."
extern TParamStr msgAudioChannels;       // "Format of $1 ... 1-channel or 2-channel files ..."
extern TParamStr msgAudioRateDiffers;    // "The sample rate in $1\nis different ..."
extern TParamStr msgAudioBits;           // "Unable to read file $1.\nOnly 8-bit or 16-bit ..."
extern TParamStr msgAudioNoSpace;        // "Not enough space to write file\n$1."
extern TParamStr msgAudioMapFull;        // "Sorry - map cannot hold more than 128 samples"
extern TParamStr msgAudioEditorQuestion; // "Is there a sample-editing-application installed?"

// Sets $1 of msg to path and raises it.
[[noreturn]] void raiseAudioError(TParamStr& msg, const TStr& path);
