#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/ProcessKit.h"

namespace {

namespace fs = std::filesystem;

TEST(Sltool, PacksListsAndKeepsTheArchiveOnBadInput) {
  const fs::path dir = fs::temp_directory_path() / ("dv-sltool-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.txt") << "[D\n  /Name 'Dravoneth'\n  /Count 3\n]\n";
  std::ofstream(dir / "b.txt") << "[A 1 2 3]\n";
  std::ofstream(dir / "bad.txt") << "[D /Name\n";
  const std::string archive = (dir / "Archives.sla").string();
  ChildProgram pack(SLTOOL_BIN, {"pack", archive, "Config\\Orvatek.ini=" + (dir / "a.txt").string(),
                                 "Units.stx=" + (dir / "b.txt").string()});
  ASSERT_EQ(pack.Wait(5000), 0) << pack.Stderr();
  const auto bytes = fs::file_size(archive);
  ChildProgram bad(SLTOOL_BIN, {"pack", archive, "X=" + (dir / "bad.txt").string()});
  EXPECT_EQ(bad.Wait(5000), 1);
  EXPECT_NE(bad.Stderr().find("[, 2] Syntax error"), std::string::npos) << bad.Stderr();
  EXPECT_EQ(fs::file_size(archive), bytes) << "a failed pack leaves the archive as it was";
  ChildProgram usage(SLTOOL_BIN, {"pack", archive});
  EXPECT_EQ(usage.Wait(5000), 2);
  fs::remove_all(dir);
}

}  // namespace
