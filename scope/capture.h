// The scope's last capture and the one way to put a new capture on the scope graph.
//
// How to use it:
//  1. Decode into buffers of your own, never straight into Ch1Data / Ch2Data.
//  2. Call ScopeShowCapture(...) or ScopeShowStepTest(...) from any thread: under
//     ScopeCaptureLock it copies the samples in, replaces the two traces, sets every axis title
//     and scale, and sets ScopePlotSamples, ScopePlotKind, ScopeTimeBase, ScopeAxisRange.
//  3. To read the capture (cursors, file save) hold `ScopeCaptureGuard guard;` and read no
//     further than ScopePlotSamples; never call ScopeShowCapture while you hold it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

inline constexpr int SCOPE_MAX_SAMPLES = 2000;

// Samples of the capture on the graph: element i is sample i of each channel.
extern int32_t Ch1Data[SCOPE_MAX_SAMPLES];
extern int32_t Ch2Data[SCOPE_MAX_SAMPLES];
// Samples in the traces now drawn (0 before any capture). A step test draws 400 while the
// recorder layout may hold 2000, so this, not SampleNum, bounds what a reader may use.
extern int ScopePlotSamples;
extern float ScopeTimeBase;  // milliseconds per sample of the drawn capture
extern int ScopePlot1, ScopePlot2;  // the channel-1 (red, left axis) and channel-2 (yellow, right axis) traces
extern int ScopePlotCount;          // 2 while both traces exist, 0 otherwise

// The axis range right after the last plot; a right click on the graph restores it.
struct ScopeRange {
  int xMode;
  double xMin, xMax;
  int yMode;
  double yMin, yMax;
};
extern ScopeRange ScopeAxisRange;

// Everything above is guarded by this lock.
extern std::mutex ScopeCaptureLock;
using ScopeCaptureGuard = std::lock_guard<std::mutex>;

// The recorder layout the last sampling run chose: samples per channel (400 or 2000), blocks of
// 100 registers that hold them (8, 16 or 160), 1 when they lie at register 1600 (0: at 30000).
extern std::atomic<int> SampleNum;
extern std::atomic<int> SampleBlocks;
extern std::atomic<int> SampleAtReg1600;

// What the drawn capture is. It decides how the traces are drawn, and a graph file keeps it so
// that a capture loaded back is drawn as it was.
enum class ScopeCaptureKind {
  Signals,      // two recorded signals, each on an axis fitted to it, named after its signal
  CurrentStep,  // the current step test: command and response on one milliampere scale
};
extern ScopeCaptureKind ScopePlotKind;  // of the traces now drawn

// Shows a recording of two signals, `count` samples per channel (clamped to
// 0..SCOPE_MAX_SAMPLES): deletes the old traces, plots ch1 in red on the left axis and ch2 in
// yellow on the right one, each axis fitted to its trace, with the signal names as legends and
// in the name fields, sets the x-axis gain to `timeBase` (ms per sample), keeps the axis range
// and brings the cursors onto the new traces. Safe from any thread.
void ScopeShowCapture(const int32_t* ch1, const int32_t* ch2, int count, const char* name1, const char* name2,
                      float timeBase);
// Shows a current step test the same way, but with every point marked, both y axes on one scale
// named in milliamperes, its own legends, and the name fields left as they are.
void ScopeShowStepTest(const int32_t* command, const int32_t* measured, int count, float timeBase);

// Keeps the axis titles the panel file gives the scope graph: a recording of signals is drawn
// under them, whatever an earlier plot named the axes. Called once the test panel is loaded.
void ScopeKeepPanelAxisTitles();

// The label of a ring's current item on the test panel (the name a channel selector shows).
std::string ScopeSignalLabel(int ring);
