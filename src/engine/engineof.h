// The engine a module runs on: the one its ensemble was given, which code that has a
// module at hand asks for rather than the process's current engine (a renderer made
// beside the live port is a second one).
#pragma once

class KEnsemble;
class KSModul;
class TEngine;

// Null when the ensemble has no engine, or one that is no TEngine (as the model's own
// tests install).
TEngine* engineOf(const KSModul& module);
TEngine* engineOf(const KEnsemble& ensemble);
