// The test panel's graph-file buttons: saving the capture on the scope with its settings and the
// drive's tuning registers, and loading one back onto the scope, into the image and, with the link
// up, into the drive.
//
// A load takes a file only when the whole of it is right: nothing (traces, image or drive) changes
// for a file that is not. A download that fails stops at the failed block and says so.
#include <cstdint>
#include <string>

#include "Torvexa.h"
#include "common/common.h"
#include "modbus/modbus.h"
#include "platform/userint.h"
#include "scope/capture.h"
#include "scope/graph_file.h"
#include "scope/scope.h"

static_assert(GRAPH_MAX_SAMPLES == SCOPE_MAX_SAMPLES, "a graph file holds what a capture can hold");

namespace {

constexpr int kDownloadBlock = 20;  // registers per write of the download
constexpr double kBetweenBlocks = 0.001;

char GraphPath[MAX_PATHNAME_LEN] = "";  // the file chosen in the last dialog

int ControlValue(int control) {
  int value = 0;
  GetCtrlVal(ScopePanel, control, &value);
  return value;
}

// The two channel selectors' values and labels as the panel shows them.
void TakeSignals(GraphFile* graph) {
  graph->ch1Signal = ControlValue(SCOPE_CH1_SIGNAL);
  graph->ch1Name = ScopeSignalLabel(SCOPE_CH1_SIGNAL);
  graph->ch2Signal = ControlValue(SCOPE_CH2_SIGNAL);
  graph->ch2Name = ScopeSignalLabel(SCOPE_CH2_SIGNAL);
}

// Sets a channel selector to a value from a file when the selector offers it; a value it does not
// offer (a file from another drive) leaves it as it is.
void SelectSignal(int ring, int value) {
  int index = -1;
  if (GetIndexFromValue(ScopePanel, ring, &index, value) >= 0 && index >= 0) SetCtrlIndex(ScopePanel, ring, index);
}

// Writes registers 600..699 to the drive, 20 at a time, from the file's own words; stops at the
// first block that fails. True when every block was written.
bool DownloadTuning(const uint16_t (&words)[GRAPH_TUNING_COUNT]) {
  for (int offset = 0; offset < GRAPH_TUNING_COUNT; offset += kDownloadBlock) {
    const MbResult result = MB_WriteMulReg(ComPortNum, SlaveAddr, static_cast<uint16_t>(GRAPH_TUNING_FIRST + offset),
                                           kDownloadBlock, words + offset);
    if (MbReportResult(result) != MBERR_OK) {
      ConsoleLine("Parameter download error!");
      return false;
    }
    DelayWithEventProcessing(kBetweenBlocks);
  }
  return true;
}

}  // namespace

int graph_Save_to_file(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  GraphFile graph;
  // The file carries the drive's tuning registers as they are now; when they cannot be read the
  // engineer is told, and the file gets the image's.
  bool tuningRead = false;
  if (ComConnected == 1) {
    RefreshSlaveAddr();
    tuningRead = MbReportResult(MB_Read(ComPortNum, SlaveAddr, GRAPH_TUNING_FIRST, GRAPH_TUNING_COUNT, graph.tuning)) ==
                 MBERR_OK;
  }
  if (!tuningRead)
    for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) graph.tuning[i] = MBReg[GRAPH_TUNING_FIRST + i];

  if (FileSelectPopup("", "*.qvgpd", "datafile", "Save the graph data file to disk", VAL_SAVE_BUTTON, 0, 0, 1, 0,
                      GraphPath) == VAL_NO_FILE_SELECTED)
    return 0;
  TakeSignals(&graph);
  graph.passWaitMs = ControlValue(SCOPE_PASS_WAIT);
  graph.interval = ControlValue(SCOPE_INTERVAL);
  {
    // The samples of the traces now drawn, and no more: a step test draws fewer than a recorder
    // layout holds, and the rest of the arrays belong to an older capture.
    ScopeCaptureGuard guard(ScopeCaptureLock);
    graph.timeBase = ScopeTimeBase;
    graph.stepTest = ScopePlotKind == ScopeCaptureKind::CurrentStep;
    graph.ch1.assign(Ch1Data, Ch1Data + ScopePlotSamples);
    graph.ch2.assign(Ch2Data, Ch2Data + ScopePlotSamples);
  }
  const int result = GraphFile_Write(GraphPath, graph);
  MessagePopup("Save", result == GRAPHFILE_OK ? "Save success!" : GraphFile_ErrorText(result, GraphPath).c_str());
  return 0;
}
TORVEXA_CALLBACK(graph_Save_to_file);

int graph_Load_from_file(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  if (FileSelectPopup("", "*.qvgpd", "datafile", "Read the graph data file from the hard disk", VAL_LOAD_BUTTON, 0, 0,
                      1, 0, GraphPath) == VAL_NO_FILE_SELECTED)
    return 0;
  // What a file leaves out stays as it is: the selectors, the time base and the image's registers.
  GraphFile graph;
  TakeSignals(&graph);
  {
    ScopeCaptureGuard guard(ScopeCaptureLock);
    graph.timeBase = ScopeTimeBase;
  }
  for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) graph.tuning[i] = MBReg[GRAPH_TUNING_FIRST + i];
  if (const int result = GraphFile_Read(GraphPath, &graph); result != GRAPHFILE_OK) {
    MessagePopup("Load", GraphFile_ErrorText(result, GraphPath).c_str());
    return 0;
  }

  // A sampling run still going would draw its next pass over the loaded traces.
  Scope_StopSampling();
  SetCtrlVal(ScopePanel, SCOPE_START, 0);

  // With the link up the image takes the file's registers together with the drive.
  auto storeTuning = [&] {
    for (int i = 0; i < GRAPH_TUNING_COUNT; ++i) MBReg[GRAPH_TUNING_FIRST + i] = graph.tuning[i];
  };
  if (ComConnected == 1) {
    BusClaim bus(BUS_BUSY_LINE);
    if (!bus) return 0;
    storeTuning();
    RefreshSlaveAddr();
    const bool sent = DownloadTuning(graph.tuning);
    // The fields show what the drive now holds, read back: a download that stopped part-way, or
    // a drive that kept other values than it was sent, is not shown as the file's. Without the
    // read-back, a whole download is what the drive took.
    const bool readBack = MbReportResult(MB_Read(ComPortNum, SlaveAddr, GRAPH_TUNING_FIRST, GRAPH_TUNING_COUNT)) ==
                          MBERR_OK;
    if (sent || readBack) ShowScopeParams(GRAPH_TUNING_FIRST, GRAPH_TUNING_COUNT);
  } else {
    storeTuning();
  }

  SetWaitCursor(1);
  SelectSignal(SCOPE_CH1_SIGNAL, graph.ch1Signal);
  SelectSignal(SCOPE_CH2_SIGNAL, graph.ch2Signal);
  const int count = static_cast<int>(graph.ch1.size());
  if (graph.stepTest)
    ScopeShowStepTest(graph.ch1.data(), graph.ch2.data(), count, graph.timeBase);
  else
    ScopeShowCapture(graph.ch1.data(), graph.ch2.data(), count, graph.ch1Name.c_str(), graph.ch2Name.c_str(),
                     graph.timeBase);
  SetWaitCursor(0);
  return 0;
}
TORVEXA_CALLBACK(graph_Load_from_file);
