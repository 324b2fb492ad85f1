// The foundation: the layer every other layer is built on.
//
// What is here:
// - TStr, the 8-bit text value type (tstr.h);
// - TBase, the root of the program's own classes with its live-object count, and the
//   intrusive lists TList/TLink with their typed forms EList, EIterator, and EPtr,
//   the owning pointer to an interface (tlist.h);
// - messages: TParamStr with $1..$3, raising an error (raiseError / TError with the
//   current error record), message boxes behind IMessageBox, assertion reports
//   (message.h);
// - short value texts for narrow fields (valfmt.h);
// - observable shared values TShared and their typed holders, the global sample rate
//   and sample-rate factor (shared.h);
// - the progress-reporting interface IProgress (progress.h).
//
// Threads: strings, lists and the live-object count are safe on any thread as long
// as each object is used by one thread at a time (the live count is atomic). A list
// that the audio thread walks is changed only under the engine lock; list
// operations never allocate, so the audio thread may use them. Message boxes,
// the global messages, shared values and their notifications belong to the
// user-interface thread; nothing here takes a lock. The current error record and
// the destructor guard depth are per thread, so an error raised on the MIDI or
// audio thread never tears the message the user-interface thread is showing. Code on
// the audio thread never raises, shows a message, formats a TStr or notifies.
#pragma once

#include "base/message.h"
#include "base/progress.h"
#include "base/shared.h"
#include "base/tlist.h"
#include "base/tstr.h"
#include "base/valfmt.h"
