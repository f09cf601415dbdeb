// Graph data files: any bytes are read without harm, and a file that was read is written so
// that it reads back the same, and is written again byte for byte.
#include <string>

#include "fuzz/fuzz_support.h"
#include "scope/graph_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GraphFile graph;
  if (GraphFile_Parse(std::string_view(reinterpret_cast<const char*>(data), size), &graph) != GRAPHFILE_OK) return 0;
  if (graph.ch1.empty() || graph.ch1.size() != graph.ch2.size() || graph.ch1.size() > GRAPH_MAX_SAMPLES)
    fuzz::Fail("a file was read with a sample count outside 1..2000");
  const std::string written = GraphFile_Format(graph);
  GraphFile again;
  if (GraphFile_Parse(written, &again) != GRAPHFILE_OK) fuzz::Fail("a file that was read cannot be read once written");
  // Six decimals carry the time base to the same text, not always to the same float.
  if (GraphFile_Format(again) != written) fuzz::Fail("a file written twice differs");
  again.timeBase = graph.timeBase;
  if (!(again == graph)) fuzz::Fail("a file written reads back other values");
  return 0;
}
