// Bad command lines, option by option: each is refused with exit code 2 and one short line that
// names the option, before anything is written (neither the data directory given, nor the
// default one, nor the working folder).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/program.h"

namespace {

namespace fs = std::filesystem;

// Both strings are plain text to the test. `args` is pasted unquoted into a shell command, so the
// shell does the splitting and quoting: '' arrives as an empty argument, and a $(printf ...) is
// run first. `option` is only searched for as a substring of the output.
struct Bad {
  const char* args;    // after --headless
  const char* option;  // what the line names
};

// Each row is run after a --headless of its own, which is why a lone "--headless" counts as a flag
// given twice. 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer can hold.
// Repeats are refused even when both values agree, as in "--frames 5 --frames 5". The consent row
// built with printf puts a line break inside the value, and the message must still fit on one
// line.
const Bad kBad[] = {
    // --seed: negative, huge, not a number, empty, hex, repeated.
    {"--seed -4", "--seed"},
    {"--seed 18446744073709551616", "--seed"},
    {"--seed 99999999999999999999999", "--seed"},
    {"--seed 1.5", "--seed"},
    {"--seed ''", "--seed"},
    {"--seed 0x10", "--seed"},
    {"--seed +3", "--seed"},
    {"--seed 1 --seed 2", "--seed"},
    // --frames
    {"--frames -1", "--frames"},
    {"--frames 18446744073709551616", "--frames"},
    {"--frames x", "--frames"},
    {"--frames ''", "--frames"},
    {"--frames 0x10", "--frames"},
    {"--frames 5 --frames 5", "--frames"},
    // --levels
    {"--levels 0", "--levels"},
    {"--levels -1", "--levels"},
    {"--levels 100001", "--levels"},
    {"--levels 99999999999999999999", "--levels"},
    {"--levels three", "--levels"},
    {"--levels 1e3", "--levels"},
    {"--levels ''", "--levels"},
    {"--levels 0x10", "--levels"},
    {"--levels 3 --levels 4", "--levels"},
    {"--levels", "--levels"},
    // --scene
    {"--scene -1", "--scene"},
    {"--scene 5", "--scene"},
    {"--scene 99999999999999999999", "--scene"},
    {"--scene x", "--scene"},
    {"--scene ''", "--scene"},
    {"--scene 0x1", "--scene"},
    {"--scene 2 --scene 2", "--scene"},
    // Paths.
    {"--data-dir ''", "--data-dir"},
    {"--data-dir a --data-dir b", "--data-dir"},
    {"--report ''", "--report"},
    {"--report a.json --report b.json", "--report"},
    {"--report", "--report"},
    {"--screenshot ''", "--screenshot"},
    // Choices.
    {"--ads sometimes", "--ads"},
    {"--ads ''", "--ads"},
    {"--ads ALWAYS", "--ads"},
    {"--ads never --ads never", "--ads"},
    {"--bot-ads maybe", "--bot-ads"},
    {"--bot-ads ''", "--bot-ads"},
    {"--consent us", "--consent"},
    {"--consent ''", "--consent"},
    {"--consent \"$(printf 'eea\\nnone')\"", "--consent"},
    // Flags given twice.
    {"--headless", "--headless"},
    {"--quiet --quiet", "--quiet"},
    {"--mute --mute", "--mute"},
    {"--demo --demo", "--demo"},
    {"--fps-report --fps-report", "--fps-report"},
    // Unknown options and words.
    {"--unknown-option", "--unknown-option"},
    {"--lev 3", "--lev"},
    {"stray", "stray"},
};

TEST(CommandLine, EveryBadValueExitsWithTwoInOneLineNamingTheOptionAndWritesNothing) {
  const testing_support::ScratchDir scratch("voltlift-command-line");
  for (const Bad& bad : kBad) {
    SCOPED_TRACE(bad.args);
    // A new folder for each row, so that files left by one command cannot be counted against the
    // next.
    const fs::path root = scratch.Fresh("run");
    fs::create_directories(root / "home");
    // Relative paths land in the working folder, the default data directory in the home.
    const std::string command = "cd '" + root.string() + "' && env HOME='" +
                                (root / "home").string() + "' XDG_DATA_HOME='" +
                                (root / "home").string() + "' '" + VOLTLIFT_EXE + "' --headless " +
                                bad.args;
    const testing_support::Outcome run = testing_support::Shell(command);
    const std::string& output = run.output;
    EXPECT_EQ(run.status, 2) << output;
    // The first line break must also be the last character: "ab\n" has it at index 2 with size 3.
    // Empty output gets past this line, because npos equals size() - 1 wrapped round, so the
    // search for the option's name below is what rejects it.
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line:\n" << output;
    EXPECT_LT(output.size(), 160u) << output;
    EXPECT_NE(output.find(bad.option), std::string::npos) << output;
    // The walk is recursive and counts every file and folder under the root. The "home" folder
    // made above is the single entry expected, so a file written inside it or next to it makes the
    // count 2 or more.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), {}), 1)
        << "something was written";
  }
}

TEST(CommandLine, VersionAndHelpAnswerOnStdoutWithExitZeroAndWriteNothing) {
  const testing_support::ScratchDir scratch("voltlift-command-line");
  struct Case {
    const char* args;
    std::string expected;  // the whole output, or its start
    // True compares the whole output, false only its beginning, so the help text can grow without
    // changing this test.
    bool whole;
  };
  const Case cases[] = {
      {"--version", std::string("voltlift ") + VOLTLIFT_VERSION + "\n", true},
      {"--help", "Voltlift: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path root = scratch.Fresh("run");
    fs::create_directories(root / "home");
    // Standard error is dropped, so the text compared below can only have come from standard
    // output. No --headless is added here.
    const testing_support::Outcome run = testing_support::Shell(
        "cd '" + root.string() + "' && env HOME='" + (root / "home").string() +
        "' XDG_DATA_HOME='" + (root / "home").string() + "' '" + VOLTLIFT_EXE + "' " + c.args +
        " 2>/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    if (c.whole)
      EXPECT_EQ(run.output, c.expected);
    else
      EXPECT_EQ(run.output.rfind(c.expected, 0), 0u) << run.output;
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), {}), 1)
        << "something was written";
  }
  // The prefix check above says nothing about the body of the help, so a second run looks for one
  // option it must list.
  EXPECT_NE(
      testing_support::Shell(std::string("'") + VOLTLIFT_EXE + "' --help").output.find("--version"),
      std::string::npos);
}

}  // namespace
