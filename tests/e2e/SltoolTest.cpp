/*
 * Runs the sltool binary on files in a temporary directory to check packing archives, running
 * scripts and enciphering files, judged by exit status and output. Packing runs through
 * ChildProgram, which collects stderr only, while RunSltool goes through the shell with stderr
 * folded into stdout, so printed stacks, log lines and errors are compared as one text. Across
 * these calls status 0 is success, 1 a failure on bad input and 2 a call with too few arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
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
  // Each entry is name=file; the stored name may contain a backslash path.
  ChildProgram pack(SLTOOL_BIN, {"pack", archive, "Config\\Orvatek.ini=" + (dir / "a.txt").string(),
                                 "Units.stx=" + (dir / "b.txt").string()});
  ASSERT_EQ(pack.Wait(5000), 0) << pack.Stderr();
  // The size after the good pack is what the failed pack must leave unchanged.
  const auto bytes = fs::file_size(archive);
  ChildProgram bad(SLTOOL_BIN, {"pack", archive, "X=" + (dir / "bad.txt").string()});
  EXPECT_EQ(bad.Wait(5000), 1);
  EXPECT_NE(bad.Stderr().find("[, 2] Syntax error"), std::string::npos) << bad.Stderr();
  EXPECT_EQ(fs::file_size(archive), bytes) << "a failed pack leaves the archive as it was";
  ChildProgram usage(SLTOOL_BIN, {"pack", archive});
  EXPECT_EQ(usage.Wait(5000), 2);
  fs::remove_all(dir);
}

// Runs sltool through the shell: its stdout, and its exit status.
std::pair<std::string, int> RunSltool(const std::string& args) {
  std::string out;
  // The shell strips the quotes around -e arguments, and 2>&1 puts errors into the captured text.
  FILE* pipe = popen((std::string(SLTOOL_BIN) + " " + args + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = pclose(pipe);
  // Any end other than a normal exit yields -1.
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Sltool, RunsScriptsAndPrintsTheStack) {
  const fs::path dir = fs::temp_directory_path() / ("dv-sltool-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // sq takes x from its parameter array and returns r, so 7 sq leaves 49; the stack prints bottom
  // first, one item per line.
  std::ofstream(dir / "ok.sct") << "[B\n  /sq [P [A /x ] /r x x mul def [A /r ] ] def\n  7 sq 'done'\n]\n";
  std::ofstream(dir / "bad.sct") << "[B\n  1\n  0 idiv\n]\n";
  EXPECT_EQ(RunSltool("run " + (dir / "ok.sct").string()), std::make_pair(std::string("49\n'done'\n"), 0));
  EXPECT_EQ(RunSltool("run -e \"1 2 add [A 1 ] 'x'\""), std::make_pair(std::string("3\n[A 1 ]\n'x'\n"), 0));
  const auto [text, status] = RunSltool("run " + (dir / "bad.sct").string());
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("[bad.sct, 3] Runtime error: TSLIdivProcedure.Execute: division by zero"), std::string::npos)
      << text;
  // The log line comes out before the printed stack.
  EXPECT_EQ(RunSltool("run -e \"'hello' log 1\""), std::make_pair(std::string("***INFO: hello\n1\n"), 0));
  EXPECT_EQ(RunSltool("run").second, 2);
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(Sltool, EnciphersAndDeciphersFilesTheProgramReads) {
  const fs::path dir = fs::temp_directory_path() / ("dv-sltool-cipher-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "plain.ini") << "% comment\n[D /ViewConfig [D /UnitSystem 'SI' ] ]\n";
  const std::string plain = (dir / "plain.ini").string(), secret = (dir / "secret.ini").string(),
                    back = (dir / "back.ini").string();
  EXPECT_EQ(RunSltool("encipher " + plain + " " + secret).second, 0);
  std::ifstream in(secret, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.substr(0, 4), "%SLE");
  // None of the plain text may appear in the enciphered bytes.
  EXPECT_EQ(bytes.find("ViewConfig"), std::string::npos) << "nothing of the text shows";
  // decode reads both the enciphered file and the deciphered copy and prints the same value,
  // without the comment line.
  EXPECT_EQ(RunSltool("decode " + secret), (std::pair<std::string, int>{"[D /ViewConfig [D /UnitSystem 'SI' ] ] \n", 0}));
  EXPECT_EQ(RunSltool("decipher " + secret + " " + back).second, 0);
  EXPECT_EQ(RunSltool("decode " + back), (std::pair<std::string, int>{"[D /ViewConfig [D /UnitSystem 'SI' ] ] \n", 0}));
  EXPECT_EQ(RunSltool("encipher " + (dir / "missing.ini").string() + " " + back).second, 1);
  EXPECT_EQ(RunSltool("encipher " + plain).second, 2);
  fs::remove_all(dir);
}

}  // namespace
