// The test panel: tuning parameters, motion tests, the scope and the current step test.
#pragma once

extern int ScopePanel;  // the test panel

void initTestPanel();     // start-up: loads the test panel
void UpdateScopePanel();  // toolbar: reads what the test panel shows
// Reads the command block 1200..1219 into the register image: 0 on success or with the link
// down, -1 on a bus-busy time-out or a failed read.
int Read1200Reg();

// The one place that binds a tuning control of the test panel to its 16-bit drive register.
struct ScopeParam {
  int control;
  int reg;
};
inline constexpr int SCOPE_PARAM_COUNT = 31;
extern const ScopeParam ScopeParamMap[SCOPE_PARAM_COUNT];
// The register of a tuning control, -1 for a control without one.
int ScopeParamRegister(int control);
// Shows the image's words of registers first..first+count-1 in the tuning controls bound to them.
void ShowScopeParams(int first, int count);

// 1 while the demo toggle stands on: while the demo may run at the station last addressed (a
// switch-on went out or the drive showed it on, and no switch-off has been confirmed since).
extern int DemoEnable;

// Stops what the motion test may have left running: sends the stop wherever a jog is held or a
// command went unconfirmed, and the switch-off wherever the demo may run, and warns in a pop-up
// of each that still did not arrive. The test panel calls it when it is hidden and the shell
// before the program ends, when no release or switch-off could reach the drive any more.
void StopTestMotion();

// Scope sampling on a pool thread. The start toggle's commit schedules a run, or asks the run
// under way to stop. DataSampling is the run: 0 when it ends normally, -1 after a failed request.
int DataSampling(void* unused);
// Ends a sampling run and waits for its thread (when the link closes or the port fails, at exit,
// before a graph file replaces the capture); returns at once when none runs. On a thread of the
// pool it only asks the run to stop.
void Scope_StopSampling();
bool Scope_SamplingRuns();  // true from the commit that starts a run until the run has ended
// True while the current step test runs (main thread): a sampling run would draw over its response,
// so the start toggle is refused meanwhile.
bool Scope_StepTestRuns();

// The cursor readout: four annotations on the scope graph, two for each cursor.
void InitScopeCursors();
// After a new plot: brings both cursors onto its traces and shows what lies under them.
void ScopeCursorsOntoCapture();
