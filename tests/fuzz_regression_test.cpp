// Every saved fuzz input, crashes found once among them, through its target.
#include <filesystem>

#include <gtest/gtest.h>

#include "fuzz/fuzz_targets.h"
#include "test_support.h"

namespace {

void replay(const char* target, void (*entry)(const uint8_t*, size_t)) {
  const std::filesystem::path folder = std::filesystem::path(ZELKA_FUZZ_CORPUS) / target;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  size_t inputs = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string bytes = readFile(file.path().string());
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++inputs;
  }
  EXPECT_GT(inputs, 0u);
}

TEST(FuzzInputs, NodelistsLoadWithoutFault) { replay("nodelist", fuzzNodelist); }
TEST(FuzzInputs, PackedFilesUnpackWithoutFault) { replay("unpack", fuzzUnpack); }
TEST(FuzzInputs, NodediffsApplyWithoutFault) { replay("nodediff", fuzzNodediff); }
TEST(FuzzInputs, LinesSplitWithoutFault) { replay("field_split", fuzzFieldSplit); }
// The comparison's writers also take every saved nodelist as the newer edition.
TEST(FuzzInputs, ComparisonsGiveValidJsonAndPages) {
  replay("outputs", fuzzOutputs);
  replay("nodelist", fuzzOutputs);
}
TEST(FuzzInputs, HistoriesGiveValidJsonAndPages) { replay("history", fuzzHistory); }
TEST(FuzzInputs, ArcArchivesUnpackWithoutFault) { replay("arc", fuzzArc); }
TEST(FuzzInputs, CommandLinesParseWithoutFault) { replay("command_line", fuzzCommandLine); }

}  // namespace
