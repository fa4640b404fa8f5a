#pragma once
// Where each check point of the program shell stands: the number of the
// statement that follows it. The run-time error report prints it
// ("Error 53  at pgm-ctr: 4010") and tests key on it, so the numbers never
// change. The scheme:
//   start-up                   10-80
//   the preview                1000 + 10 x item + step, step 9 being the output; 1170 after the last item
//   the colour entry           2010-2180 (ShowColorChart 2010-2038, ChangeColors 2110-2180)
//   the quit keys              3010-3030 (F3), 3110-3160 (F10)
//   the configuration file     4010-4020 (reading), 4110-4140 (saving)
// The window stack's are in windows/locations.h.

namespace shell::location {

// Start-up.
inline constexpr int kStartConsole = 10;
inline constexpr int kFirstClear = 20;
inline constexpr int kSetSizes = 30;
inline constexpr int kCreateTables = 40;
inline constexpr int kLoadScheme = 50;
inline constexpr int kSelectValuePair = 60;
inline constexpr int kClearInValuePair = 61;
inline constexpr int kBindKeys = 70;
inline constexpr int kEnableKeys = 71;
inline constexpr int kRepaint = 80;

// The preview: item 1 to 16, step 0 to 2, or the output.
inline constexpr int kPreviewOutputStep = 9;
constexpr int PreviewStep(int item, int step) { return 1000 + 10 * item + step; }
constexpr int PreviewOutput(int item) { return PreviewStep(item, kPreviewOutputStep); }
inline constexpr int kPreviewEnd = 1170;

// ShowColorChart and ChangeColors.
inline constexpr int kOpenChart = 2010;
inline constexpr int kTitleChart = 2020;
constexpr int ChartLine(int n) { return 2030 + n; }  // n = 1 to 8
inline constexpr int kShowChart = 2110;
inline constexpr int kSelectEntryPair = 2120;
inline constexpr int kBlankStatusLine = 2130;
inline constexpr int kShowHint = 2140;
inline constexpr int kPlacePrompt = 2150;
inline constexpr int kInputLine = 2160;
inline constexpr int kRefuseLine = 2161;
inline constexpr int kAskAgain = 2162;
inline constexpr int kCloseChart = 2170;
inline constexpr int kEntryDone = 2180;

// QuitNoSave and QuitAndSave.
inline constexpr int kQuitSelectPair = 3010;
inline constexpr int kQuitClear = 3020;
inline constexpr int kQuitEnd = 3030;
inline constexpr int kSaveCloseFiles = 3110;
inline constexpr int kSaveScheme = 3120;
inline constexpr int kSavedClear = 3130;
inline constexpr int kSavedMessage = 3140;
inline constexpr int kSavedClearAgain = 3150;
inline constexpr int kSavedEnd = 3160;

// LoadColorScheme and SaveColorScheme.
inline constexpr int kOpenInput = 4010;
inline constexpr int kReadRecord = 4020;
inline constexpr int kOpenOutput = 4110;
inline constexpr int kWriteValues = 4120;
inline constexpr int kEndRecord = 4130;
inline constexpr int kCompleteFile = 4140;
constexpr bool InSave(int location) { return location >= kOpenOutput && location <= kCompleteFile; }

}  // namespace shell::location
