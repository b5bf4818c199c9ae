/*
 * Checks which variables and folders child_environment lets through and, on POSIX, how the helpers
 * for reaping, retrying and writing behave at their limits. The environment tests pass in a list
 * of their own, so the machine's variables play no part, and compare whole vectors, so order
 * counts too. The POSIX tests call the helpers directly, without starting a child.
 */
#include "child_process.h"

#include <gtest/gtest.h>

TEST(ChildEnvironment, SearchPathsKeepOnlyFullyQualifiedEntries) {
#ifdef _WIN32
  // Names match in any case yet keep their spelling, and a quoted folder keeps its quotes. The
  // inherited NoDefaultCurrentDirectoryInExePath goes, and the one with "=1" comes last.
  const std::vector<std::string> own = {
      "Path=;C:\\bin;.;bin;\"C:\\quoted dir\";", "PYTHONPATH=;C:\\x", "PythonInspect=1",
      "NoDefaultCurrentDirectoryInExePath=", "OTHER=;.;"};
  const std::vector<std::string> expected = {"Path=C:\\bin;\"C:\\quoted dir\"",
                                             "PYTHONPATH=C:\\x", "OTHER=;.;",
                                             "NoDefaultCurrentDirectoryInExePath=1"};
#else
  // As `export PYTHONPATH=$PYTHONPATH:/x` leaves it when it was not set.
  const std::vector<std::string> own = {"PATH=:/bin:.:bin::/usr/bin:", "PYTHONPATH=:/x",
                                        "PYTHONINSPECT=1", "PYTHONPATHS=:a", "path=:a",
                                        "OTHER=:.:"};
  // Two of PATH's seven entries are left. "path" stays whole because case counts here.
  const std::vector<std::string> expected = {"PATH=/bin:/usr/bin", "PYTHONPATH=/x",
                                             "PYTHONPATHS=:a", "path=:a", "OTHER=:.:"};
#endif
  EXPECT_EQ(child_environment(own), expected);
}

TEST(ChildEnvironment, FolderVariablesThatAreRelativeAreDropped) {
#ifdef _WIN32
  const std::string root = "C:\\";
  const char separator = ';';
#else
  const std::string root = "/";
  const char separator = ':';
#endif
  // "TMPDIR=" names an empty folder and is dropped; XDG_DATA_DIRS is a list and loses only
  // "share". HOMEWORK merely begins with a listed name, so it stays.
  const std::vector<std::string> own = {
      "PYTHONUSERBASE=.", "XDG_CONFIG_HOME=xdg", "HOME=" + root + "home", "TMPDIR=",
      "XDG_DATA_DIRS=share" + std::string(1, separator) + root + "usr",
      "XDG_CACHE_HOME=" + root + "cache", "HOMEWORK=."};
  const std::vector<std::string> expected = {"HOME=" + root + "home",
                                             "XDG_DATA_DIRS=" + root + "usr",
                                             "XDG_CACHE_HOME=" + root + "cache", "HOMEWORK=."};
  std::vector<std::string> got = child_environment(own);
#ifdef _WIN32
  got.pop_back();  // NoDefaultCurrentDirectoryInExePath=1
#endif
  EXPECT_EQ(got, expected);
}

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "descriptor_posix.h"
#include "guard_posix.h"
#include "spawn_posix.h"

TEST(ReapChildren, WithNoChildLeftAndNoneToKeepItSaysSo) {
  // What a run that lost its guard meets once the engine has been reaped.
  EXPECT_FALSE(reap_children(-1, nullptr));
}

TEST(RetryingWhileBusy, TriesAgainOnlyWhileNoProcessIsSpareAndNotForever) {
  const struct {
    std::vector<int> answers;  // the last one repeats
    int expected;
    size_t calls;  // 0: as many as the time allows
  } cases[] = {
      {{EAGAIN, EAGAIN, 0}, 0, 3},
      {{ENOENT}, ENOENT, 1},
      {{EAGAIN, E2BIG}, E2BIG, 2},
      {{EAGAIN}, EAGAIN, 0},
  };
  for (const auto& c : cases) {
    size_t calls = 0;
    // The index moves on with each call and stops at the last answer. {EAGAIN, E2BIG} thus ends on
    // the second call, while {EAGAIN} alone repeats until the limit of 200 is used up.
    const int got = retrying_while_busy(
        [&] { return c.answers[std::min(calls++, c.answers.size() - 1)]; }, 200);
    EXPECT_EQ(got, c.expected);
    EXPECT_TRUE(c.calls == 0 || calls == c.calls) << calls;
  }
}

TEST(WriteAll, GivesUpOnAReaderThatTakesNothing) {
  int ends[2];
  // Non-blocking, so that a full pipe refuses the write with EAGAIN instead of holding the test
  // there.
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  // Kept open though never read from: without a read end the write would fail as a broken pipe,
  // not time out.
  const FileDescriptor reader(ends[0]);
  const FileDescriptor writer(ends[1]);
  // More than the pipe holds, which nobody reads.
  EXPECT_EQ(write_all(writer.get(), std::string(1 << 20, 'x'), 200), ETIMEDOUT);
}
#endif
