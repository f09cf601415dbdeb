// The main of every test program: the tests, then the pool's threads joined.
//
// A test process ends without the program's own shut-down, so pool work that a test started
// (a poll, a sampling run, a dictionary parse) would otherwise outlive its test unseen. Joining
// here makes a thread left running fail the run instead of being torn down with the process.
#include <gtest/gtest.h>

#include "platform/cmt.h"

namespace {

class JoinPoolThreads : public ::testing::Environment {
 public:
  void TearDown() override {
    constexpr double kLimitSeconds = 10;
    EXPECT_EQ(CmtJoinThreadPool(DEFAULT_THREAD_POOL_HANDLE, kLimitSeconds), 0)
        << "a pool thread was still running " << kLimitSeconds << " s after the tests ended";
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new JoinPoolThreads);
  return RUN_ALL_TESTS();
}
