// Graph data files: any bytes are read without harm, a refused file changes nothing, and a file
// that was read is written so that it reads back the same (names included), and is written again
// byte for byte.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/text.h"
#include "scope/graph_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GraphFile caller;  // what a file's missing keys leave as it is
  caller.ch1Name = "before";
  caller.ch2Signal = 7;
  caller.timeBase = 0.25f;
  caller.tuning[3] = 3;
  GraphFile graph = caller;
  if (GraphFile_Parse(std::string_view(reinterpret_cast<const char*>(data), size), &graph) != GRAPHFILE_OK) {
    if (!(graph == caller)) fuzz::Fail("a refused file changed the graph");
    return 0;
  }
  if (!IsValidUtf8(graph.ch1Name) || !IsValidUtf8(graph.ch2Name)) fuzz::Fail("a name handed on is not UTF-8");
  if (graph.ch1.empty() || graph.ch1.size() != graph.ch2.size() || graph.ch1.size() > GRAPH_MAX_SAMPLES)
    fuzz::Fail("a file was read with a sample count outside 1..2000");
  const std::string written = GraphFile_Format(graph);
  GraphFile again = caller;
  if (GraphFile_Parse(written, &again) != GRAPHFILE_OK) fuzz::Fail("a file that was read cannot be read once written");
  // Six decimals carry the time base to the same text, not always to the same float.
  if (GraphFile_Format(again) != written) fuzz::Fail("a file written twice differs");
  again.timeBase = graph.timeBase;
  if (!(again == graph)) fuzz::Fail("a file written reads back other values");
  return 0;
}
