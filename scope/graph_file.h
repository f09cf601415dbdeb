// Graph data files ("*.qvgpd"): one scope capture with the settings that produced it, the tuning
// registers 600..699 and the samples of both channels, as text lines:
//
//   ch1 = <ring value> <signal name>        ch2 = <ring value> <signal name>
//   waitrime_ms = <pass wait>               smplerate = <sample interval>
//   scope_time = <ms per sample, %f>        sampleNum = <samples per channel>
//   steptest = 1                            only when the samples are a current step test's
//   [Mb_data]     then  Mb_data[600] = <word> ... Mb_data[699] = <word>
//   [ch1_data]    then  ch1_data[0] = <sample> ... one line per sample
//   [ch2_data]    then  ch2_data[0] = <sample> ...
//
// A file without the steptest line holds a recording of the two signals named on its first lines;
// a reader that passes over lines it does not know reads a step test's file as such a recording.
//
// The keys are spelt exactly as above. Signal names are written in GBK; a file that is valid
// UTF-8 is read as UTF-8.
//
// Reading: each line is searched for the keys still to come, in the order above ("ch1 =", "ch2 =",
// "waitrime_ms", "smplerate", "scope_time", "sampleNum", "[Mb_data]", "[ch1_data]", "[ch2_data]"),
// anywhere in the line; the first found handles the line and is not looked for again, so the keys
// may come in any order and a repeated one is skipped, as is a line that holds none. A value is the
// third word of its line. A section takes the lines after its header whatever they hold, the third
// word of each its value: 100 register lines, and a sample count's worth of sample lines (400
// while the file has given none). A key the file leaves out leaves the value as the caller had it.
//
// The reader checks the whole file before it hands anything over, so a caller changes its traces
// or the drive only for a file that is whole and right: it refuses a file with a line of more than
// GRAPH_MAX_LINE bytes or with a control character, a value that is not a number of its type
// (a register outside 0..65535, a sample outside 32 bits, a count outside 1..2000, a selector,
// wait or interval outside 0..65535), a section that ends early, a signal name of more than
// GRAPH_MAX_NAME bytes or not in the file's encoding, and a file without both sample sections or
// whose two sections differ in count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int GRAPH_TUNING_FIRST = 600;  // the registers the file carries: P06
inline constexpr int GRAPH_TUNING_COUNT = 100;
inline constexpr int GRAPH_MAX_SAMPLES = 2000;  // samples per channel a capture can hold
// The longest line, without its line end, that a reader of these files takes in one piece.
inline constexpr int GRAPH_MAX_LINE = 48;
// The longest signal name, in bytes of the file (a name is held in 20 bytes with its terminator).
inline constexpr int GRAPH_MAX_NAME = 19;

struct GraphFile {
  int ch1Signal = 0;        // the channel-1 selector's value
  std::string ch1Name;      // its label (UTF-8)
  int ch2Signal = 0;
  std::string ch2Name;
  int passWaitMs = 0;       // the scope's pass wait
  int interval = 1;         // the scope's sample-period multiplier
  float timeBase = 0;       // milliseconds per sample
  bool stepTest = false;    // the samples are a current step test's command and response
  uint16_t tuning[GRAPH_TUNING_COUNT] = {};  // registers 600..699
  std::vector<int32_t> ch1, ch2;             // samples, the same count in both (1..2000)

  bool operator==(const GraphFile&) const = default;
};

enum GraphFileResult {
  GRAPHFILE_OK = 0,
  GRAPHFILE_CANNOT_READ = -1,   // missing, unreadable, or not a plain file
  GRAPHFILE_BAD_FORMAT = -2,    // not a whole graph data file
  GRAPHFILE_CANNOT_WRITE = -3,  // the new file could not be created, written or closed
  GRAPHFILE_BAD_CONTENT = -4,   // nothing to write: no samples, or channels of unequal length
};

// The file's bytes. A signal name that GBK cannot hold keeps both names in UTF-8 (the file is
// then read back as UTF-8); a name longer than GRAPH_MAX_NAME bytes is cut at a character.
std::string GraphFile_Format(const GraphFile& graph);
// Parses a whole file: GRAPHFILE_OK with `*graph` given what the file holds (what it leaves out
// stays as `*graph` had it), or GRAPHFILE_BAD_FORMAT with `*graph` as it was. Lines may end in LF
// or CR LF; the last line end may be missing.
int GraphFile_Parse(std::string_view bytes, GraphFile* graph);

// The two on a file. The write replaces the file only once the new one is complete; on
// GRAPHFILE_CANNOT_WRITE GraphFile_ErrorText says which step failed and why.
int GraphFile_Write(const char* path, const GraphFile& graph);
int GraphFile_Read(const char* path, GraphFile* graph);
// What went wrong with `path`, in the user interface's language, for a message pop-up.
std::string GraphFile_ErrorText(int result, const char* path);
