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
  again.timeBase = graph.timeBase;
  // A name whose GBK bytes also read as UTF-8 is written in UTF-8, where it can take more than
  // the 19 bytes a name may hold; it is then cut at a character, and only then may differ.
  auto cutFrom = [](const std::string& cut, const std::string& whole) {
    return cut == whole || (whole.size() > GRAPH_MAX_NAME && whole.starts_with(cut));
  };
  if (!cutFrom(again.ch1Name, graph.ch1Name) || !cutFrom(again.ch2Name, graph.ch2Name))
    fuzz::Fail("a file written reads back other names");
  GraphFile namesAsRead = graph;
  namesAsRead.ch1Name = again.ch1Name;
  namesAsRead.ch2Name = again.ch2Name;
  if (!(again == namesAsRead)) fuzz::Fail("a file written reads back other values");
  const bool cut = again.ch1Name != graph.ch1Name || again.ch2Name != graph.ch2Name;
  const std::string rewritten = GraphFile_Format(again);
  if (!cut && rewritten != written) fuzz::Fail("a file written twice differs");
  // After a cut the names fit, so the next round trip is exact.
  GraphFile third = caller;
  if (GraphFile_Parse(rewritten, &third) != GRAPHFILE_OK || GraphFile_Format(third) != rewritten)
    fuzz::Fail("a file written twice differs");
  return 0;
}
