// Test helper: the program's lines as a test expects them on standard output.
#ifndef ORVANE_TEST_EXPECTED_OUTPUT_H_
#define ORVANE_TEST_EXPECTED_OUTPUT_H_

#include <string>

#include "file_system.h"

inline const std::string nl = kLineEnd;
inline const std::string kBanner = "「orvane」実行開始" + nl;
inline const std::string kDone = "変換完了" + nl;
inline const std::string kFailed = "DLに失敗しました" + nl;
inline const std::string kFinished = "実行完了致しました！" + nl;

/// The two header lines and the empty line printed before each entry.
inline std::string header(const std::string& url, const std::string& format) {
  return "youtube_url: " + url + " " + nl + "フォーマット: " + format + nl + nl;
}

#endif  // ORVANE_TEST_EXPECTED_OUTPUT_H_
