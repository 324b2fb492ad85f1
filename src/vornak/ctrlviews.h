// The control views by kind (internal to the panel views; makeCtrlView chooses).
#pragma once

#include <memory>

class KSModul;
class TCtrlView;
class TPanelView;

// Each factory makes the view of one panel kind for the module; makeCtrlView chooses among them.
std::unique_ptr<TCtrlView> makeFaderView(TPanelView& surface, KSModul& module);
std::unique_ptr<TCtrlView> makeButtonView(TPanelView& surface, KSModul& module);
std::unique_ptr<TCtrlView> makeSwitchView(TPanelView& surface, KSModul& module);
std::unique_ptr<TCtrlView> makeLampView(TPanelView& surface, KSModul& module);
std::unique_ptr<TCtrlView> makeMeterView(TPanelView& surface, KSModul& module);
std::unique_ptr<TCtrlView> makeGraphView(TPanelView& surface, KSModul& module);
std::unique_ptr<TCtrlView> makeFileView(TPanelView& surface, KSModul& module);
// Frames are chosen for containers before the panel kind is looked at.
std::unique_ptr<TCtrlView> makeFrameView(TPanelView& surface, KSModul& module);
