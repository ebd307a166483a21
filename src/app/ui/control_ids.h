#pragma once

namespace qm {

// Control ids of the main window; commands and tests refer to them.
enum MainControl : int {
    IdOptions = 1002,
    IdMinimise = 1003,
    IdClose = 1004,
    IdTitle = 1005,
    IdMaximise = 1006,
    IdStartScan = 1007,
    IdLogo = 1008,
    IdPreviousPage = 1009,
    IdNextPage = 1010,
    IdZoomOut = 1011,
    IdRedo = 1012,
    IdZoomIn = 1013,
    IdUndo = 1014,
    IdColourMode = 1017,
    IdFit = 1018,
    IdActualSize = 1019,
    IdTreeSwitch = 1020,
    IdRotateLeft = 1021,
    IdRotateRight = 1022,
    IdSource = 1023,
    IdCurve = 1024,
    IdPen = 1025,
    IdCrop = 1026,
    IdShowRight = 1027,
    IdShowLeft = 1028,
    IdFreeRotate = 1029,
    IdSwitchView = 1030,
    IdFlattenAgain = 1031,
    IdOcr = 1032,
    IdImageProcessing = 1033,
    IdPrint = 1034,
    IdAssist = 1035,
    IdHome = 1036,
    IdHomeLabel = 1037,  // the home button's text: what a click on it does
    IdStartScanLabel = 1039,
    IdAssistLabel = 1040,
    IdImageProcessingLabel = 1041,
    IdGreyMode = 1079,
    IdBlackWhiteMode = 1080,
    IdRemoveBackgroundMode = 1081,
    IdWhitePaperSealMode = 1082,
};

}  // namespace qm
