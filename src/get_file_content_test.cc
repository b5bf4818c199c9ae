/*
 * Runs the text file functions against real files in a temporary folder and compares the text, the
 * error or the bytes left on disk. The read tests go through tables of cases, each put in the same
 * file and read back. The write tests call the functions one after another on one path, so each
 * expectation there depends on the calls before it.
 */
#include "get_file_content.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "error.h"
#include "file_system.h"
#include "temp_folder.h"

namespace {

struct ReadCase {
  std::string bytes;
  std::string encoding;
  std::string text;
};

}  // namespace

TEST(GetTxtFileContent, TranslatesLineEndsAndStripsOnlyTrailingLineFeeds) {
  // Line ends are translated before the trailing ones go: "\r\n\n\r" becomes three LFs, all at the
  // end, so nothing is left. Spaces, tabs and leading LFs stay.
  const ReadCase cases[] = {
      {"a\r\nb\r\n\r\n", "UTF-8", "a\nb"},
      {"\r\n\n\r", "UTF-8", ""},
      {"", "UTF-8", ""},
      {"  word  \n", "UTF-8", "  word  "},
      {"one\rtwo", "UTF-8", "one\ntwo"},
      {"\n\nlead\t\n", "UTF-8", "\n\nlead\t"},
      {"\xEF\xBB\xBFx", "UTF-8", "\xEF\xBB\xBFx"},  // the mark stays as U+FEFF
      {"\x81\x60\r\n", "shift_jis", "\xE3\x80\x9C"},  // U+301C
      {"\x81\x5F", "shift_jis", "\xEF\xBC\xBC"},      // U+FF3C, not a backslash
      {"~\\\r\n", "SJIS", "~\\"},
      // Half-width katakana whose bytes also form UTF-8 (ﾆｺ is C6 BA, "ƺ").
      {"https://v/\xC6\xBA\xC6\xBA\r\nhttps://v/\xC8\xBA\r\n", "shift_jis",
       "https://v/ﾆｺﾆｺ\nhttps://v/ﾈｺ"},
      {"x\r\n", "utf8", "x"},
  };
  TempFolder folder;
  for (const ReadCase& c : cases) {
    write_file(folder / "in.txt", c.bytes, false);
    EXPECT_EQ(get_TxtFile_Content(folder / "in.txt", c.encoding), c.text)
        << testing::PrintToString(c.bytes);
  }
}

TEST(GetTxtFileContent, FailsWholeOnInvalidBytesOrAMissingFile) {
  TempFolder folder;
  const std::string path = folder / "in.txt";
  const struct {
    std::string bytes;
    std::string encoding;
    std::string message;
  } cases[] = {
      {"ok\n\x87\x40", "shift_jis", "line 2, column 1: \"①\" is a Windows-only character"},
      {"\xEF\xBB\xBFhttp://x", "shift_jis", "line 1, column 1: the list is UTF-8 with a byte-order"},
      // UTF-8 that also decodes as Shift_JIS, to 迪ｫ縺ｮ蜍慕判.
      {"http://x/?q=\xE7\x8C\xAB\xE3\x81\xAE\xE5\x8B\x95\xE7\x94\xBB", "shift_jis",
       "line 1, column 13: the list is UTF-8 (\"猫\"), not Shift_JIS"},
      // One line typed in UTF-8 in a list of Shift_JIS (猫 in Shift_JIS).
      {"https://v/\x94\x4C\nhttps://v/猫の動画\n", "shift_jis",
       "line 2, column 11: the line is UTF-8 (\"猫\"), and the rest of the list is not"},
      // A Latin letter with an accent, though its bytes are ﾃｩ in Shift_JIS.
      {"https://v/caf\xC3\xA9", "shift_jis", "line 1, column 14: the list is UTF-8, and "
                                            "Shift_JIS has no \"é\""},
      {"a\r\nb\rcaf\xE9", "UTF-8", "line 3, column 4: byte 0xE9 is not UTF-8"},
      {"x", "latin-1", "unknown encoding: latin-1"},
  };
  for (const auto& c : cases) {
    write_file(path, c.bytes, false);
    try {
      get_TxtFile_Content(path, c.encoding);
      // Not fatal, so the cases after this one still run.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RunError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  EXPECT_THROW(get_TxtFile_Content(folder / "missing.txt"), NotFound);
  EXPECT_THROW(get_TxtFile_Content(folder.path()), RunError);  // a folder
}

#ifndef _WIN32
TEST(GetTxtFileContent, RefusesAFileLargerThanTheLimitBeforeReadingIt) {
  TempFolder folder;
  // Sparse: its size says it all, and nothing of it need be read.
  const std::string big = folder / "big.txt";
  write_file(big, "", false);
  // 134217729 bytes, one more than the limit, so the smallest size that must be refused.
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kLargestTextFile + 1)), 0);
  try {
    get_TxtFile_Content(big, "shift_jis");
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot read " + big + ": larger than 128 MiB");
  }
}
#endif

TEST(SetTxtFileContent, WritesPlatformLineEndsAndReplacesOrAppends) {
  TempFolder folder;
  const std::string path = folder / "out.txt";
  const std::string nl = kLineEnd;
  // Longer than the text written next, so that a write which did not empty the file would leave a
  // tail of it.
  write_file(path, "old content that is longer", false);

  set_TxtFile_Content(path, "one\ntwo");
  EXPECT_EQ(read_file(path), "one" + nl + "two" + nl);

  // The earlier write ended with a line end, so the appended text starts a line of its own.
  set_TxtFile_Content(path, "three", "UTF-8", "a");
  EXPECT_EQ(read_file(path), "one" + nl + "two" + nl + "three" + nl);

  // The default mode empties the file again. U+301C takes two bytes and the half-width U+FF61 one,
  // so three bytes precede the line end.
  set_TxtFile_Content(path, "\xE3\x80\x9C\xEF\xBD\xA1", "shift_jis");  // U+301C U+FF61
  EXPECT_EQ(read_file(path), "\x81\x60\xA1" + nl);
}

TEST(SetTxtFileContent, ARefusedWriteLeavesTheFileAsItWas) {
  TempFolder folder;
  const std::string path = folder / "out.txt";
  write_file(path, "keep", false);
  // Only the last character has no Shift_JIS form, so the whole text must be converted before the
  // file is opened for emptying.
  EXPECT_THROW(set_TxtFile_Content(path, "yen \xC2\xA5", "shift_jis"), RunError);
  EXPECT_THROW(set_TxtFile_Content(path, "x", "UTF-8", "r+"), RunError);
  // UTF-8 text is checked too, though it needs no conversion: 0xFF occurs in no valid sequence.
  EXPECT_THROW(set_TxtFile_Content(path, "bad \xFF", "UTF-8"), RunError);
  // One look is enough for all three refusals, as nothing has put "keep" back in between.
  EXPECT_EQ(read_file(path), "keep");
  EXPECT_THROW(set_TxtFile_Content(folder / "no/out.txt", "x"), RunError);
}

TEST(SetTxtNewFileCreate, LeavesAnEmptyFile) {
  TempFolder folder;
  const std::string path = folder / "new.txt";
  // The first call finds no file, the second one with content to drop.
  set_TxtNewFile_Create(path);
  EXPECT_EQ(read_file(path), "");
  write_file(path, "something", false);
  set_TxtNewFile_Create(path);
  EXPECT_EQ(read_file(path), "");
}
