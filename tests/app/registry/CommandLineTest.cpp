/*
 * Checks how the command-line parser splits arguments into positional words and '-' options.
 * Options are looked up by name without regard to case, and an option's value is whatever follows
 * its first colon. A repeated option keeps its first value and is reported with its spelling as
 * written. The start mode is read only from the first argument, and only when that argument
 * matches a mode name exactly, in any case.
 */
#include <gtest/gtest.h>

#include "app/registry/CommandLine.h"

namespace {

TEST(CommandLine, SplitsOptionsAndPositionalArguments) {
  // The Script value keeps its own later colons. The lone "-" is taken as an option and not as a
  // positional word, so "x" follows "host1" directly in the positional list.
  const auto line = TCommandLine::Parse({"CLIENT", "host1", "-NoForm", "-Script:C:\\a:b.sct", "-", "x"});
  EXPECT_EQ(line.positional, (std::vector<std::string>{"CLIENT", "host1", "x"}));
  ASSERT_TRUE(line.Value("noform"));
  EXPECT_EQ(*line.Value("noform"), "");
  EXPECT_EQ(*line.Value("SCRIPT"), "C:\\a:b.sct") << "the value is everything after the first colon";
  EXPECT_TRUE(line.Has("")) << "a lone '-' is an option with an empty name";
  EXPECT_TRUE(line.duplicationMessages.empty());
}

TEST(CommandLine, DuplicateKeepsTheFirstValueAndNamesTheRepeatAsWritten) {
  // The third spelling has no value at all, yet it still counts as a repeat of the first one.
  const auto line = TCommandLine::Parse({"-TP2BAUD:9600", "-tp2baud:19200", "-TP2BAUD"});
  EXPECT_EQ(*line.Value("TP2BAUD"), "9600");
  EXPECT_EQ(line.duplicationMessages,
            (std::vector<std::string>{"Error: Command Line Parameter Duplication of '-tp2baud'",
                                      "Error: Command Line Parameter Duplication of '-TP2BAUD'"}));
}

TEST(CommandLine, StartModeComesFromTheFirstArgumentAlone) {
  const struct {
    std::vector<std::string> args;
    TStartMode mode;
  } cases[] = {
      {{}, smNormal},
      {{"client", "host"}, smClient},
      {{"Server"}, smServer},
      {{"DEVELOP", "-NoForm"}, smDevelop},
      {{"-NoForm", "SERVER"}, smNormal},
      {{"SERVERX"}, smNormal},
  };
  // "-NoForm" in front hides the "SERVER" after it, and "SERVERX" matches no mode, so both cases
  // fall back to smNormal.
  for (const auto& c : cases) EXPECT_EQ(StartModeOf(c.args), c.mode) << (c.args.empty() ? "" : c.args[0]);
}

}  // namespace
