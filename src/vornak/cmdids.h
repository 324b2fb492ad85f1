// Every command number of the desktop program, in one place. Menus, accelerators,
// toolbar buttons and the command tables of the application and of its windows use
// these names; the numbers are the ones files and the control box know them by, so
// they never change. The Insert menu's numbers (1600..2983) and the library menus'
// (8000.., 10000..) are data of their tables (insertmenu.cpp, the library scan).
#pragma once

#include <cstdint>

enum TCmdId : int32_t {
    // --- File -------------------------------------------------------------------------
    kCmdNewEnsemble = 1000,
    kCmdOpen = 1001,
    kCmdSave = 1002,
    kCmdSaveAs = 1003,
    kCmdBatchAnalysis = 1004, // no menu item or key reaches it
    kCmdRecentSeparator = 1020,
    kCmdRecentFirst = 1021, // recent file n is kCmdRecentFirst + n (n = 0..7)
    kCmdRecentLast = 1028,
    kCmdSaveWindowAs = 1500,
    kCmdLoadAudio = 1501,
    kCmdReloadAudio = 1502,
    kCmdExportAudio = 1503,
    kCmdOverwriteAudio = 1504,
    kCmdExit = 24310,

    // --- Edit -------------------------------------------------------------------------
    kCmdUndo = 1050,
    kCmdRedo = 1051,
    kCmdCut = 1550,
    kCmdCopy = 1551,
    kCmdPaste = 1552,
    kCmdDelete = 1553,
    kCmdSelectAll = 1554,
    kCmdMute = 1555,
    kCmdMono = 1556,
    kCmdSolo = 1557,           // no window handles it
    kCmdEditProperties = 1558, // no window handles it

    // --- Insert ------------------------------------------------------------------------
    kCmdInsertKnob = 1601, // a Fader labelled "Knob" in control style 2

    // --- Insert from a file -------------------------------------------------------------
    kCmdInsertMacroFile = 3101,
    kCmdInsertInstrumentFile = 3102,

    // --- System -----------------------------------------------------------------------
    kCmdExternalSync = 1152,
    kCmdClockStart = 1153,
    kCmdClockStop = 1154,
    kCmdSampleRateFirst = 1160,  // 1160..1165: factors 1/2, 3/4, 1, 3/2, 2, 3
    kCmdControlRateFirst = 1170, // 1170..1176: 25 .. 1600 Hz
    kCmdRunAudio = 1200,
    kCmdMeasureUsage = 1201,
    kCmdAudioSettings = 1203,
    kCmdMidiSettings = 1204,
    kCmdPreferences = 1205,
    kCmdAudioPortFirst = 1210, // 1210..1213: audio port kinds 1..4

    // --- Window -----------------------------------------------------------------------
    kCmdStoreSnapshot = 3000,
    kCmdLearn = 3001,
    kCmdLock = 3002,
    kCmdProperties = 3003,
    kCmdGotoPanel = 3020,
    kCmdGotoStructure = 3021,
    kCmdGotoParent = 3022,
    kCmdSwitchPanelStructure = 3100,
    kCmdEnsembleToolbar = 1251,
    kCmdInstrumentToolbar = 1252,
    kCmdShowHints = 1253,
    kCmdShowEnsemble = 1254,
    kCmdCloseAllPanels = 1255,
    kCmdCloseAllStructures = 1256,
    kCmdAllPanelsToFront = 1257,
    kCmdNothing = 1300,
    kCmdCascade = 24361,
    kCmdTileHorizontally = 24362,
    kCmdTileVertically = 24363,
    kCmdArrangeIcons = 24364,
    kCmdAbout = 5001,

    // --- Context menus of the structure window (their own tables) --------------------------
    kCmdModuleProperties = 4000,  // module menu; on a port menu: Create Control
    kCmdModuleLoadAudio = 4001,   // module menu; on a port menu: Wire/Unwire
    kCmdModuleReloadAudio = 4002, // module menu; on a port menu: Mute
    kCmdModuleExportAudio = 4003, // module menu; on a port menu: Properties
    kCmdModuleOverwriteAudio = 4004,
    kCmdModuleSaveAs = 4011,
    kCmdModuleStructure = 4012,
    kCmdModulePanel = 4013,
    kCmdModuleMute = 4014,
    kCmdModuleMono = 4015,
    kCmdModuleSolo = 4016,
    kCmdPortCreateControl = 4000,
    kCmdPortWire = 4001,
    kCmdPortMute = 4002,
    kCmdPortProperties = 4003,
    kCmdWireDelete = 4000,

    // --- Context menus of the panel's control views (their own tables) -----------------
    kCmdCtrlProperties = 4000,
    kCmdCtrlSaveAs = 4006,
    kCmdCtrlStructure = 4007,
    kCmdCtrlPanel = 4008,
    kCmdCtrlMute = 4009,
    kCmdCtrlSolo = 4010,
};
