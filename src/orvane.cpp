#include "orvane.h"

#include <algorithm>
#include <optional>

#include "child_process.h"
#include "console.h"
#include "error.h"
#include "file_system.h"
#include "get_file_content.h"
#include "open_folder.h"

namespace {

// The program's own name: fixed here, whatever its executable is called.
const std::string FileName = "orvane";
const char kUrlListFile[] = "youtube_url.txt";

// Run values, set once in run_batch().
std::string ENGINE_PATH;
std::string FORMAT_NAME;
std::string DL_FOLD_PASS;

// Runs the engine on one URL and waits for it. A URL that cannot reach it
// whole (it holds a NUL, or is longer than the system passes on) fails like
// a download that failed.
ChildExit run_engine(const std::string& selector, const std::string& url) {
  try {
    ChildProcess engine({ENGINE_PATH, "--ignore-config", "-f", selector, "--", url});
    return engine.wait();
  } catch (const ArgumentsRefused&) {
    return ChildExit::kFailure;
  }
}

// "~/Desktop" + separator + "orvane", the home folder taken from the
// environment. Made absolute against the start-up folder, because from the
// first download on the working folder is the download folder itself.
std::string download_folder_path() {
  const std::optional<std::string> home = home_folder();
  std::string desktop = home ? *home + "/Desktop" : "~/Desktop";
  std::string path = desktop + kPathSeparator + FileName;
  if (!is_absolute_path(path))
    path = current_directory() + kPathSeparator + path;
  return path;
}

}  // namespace

void orvane(const std::string& youtube_url, const std::string& format_name,
            const std::string& dl_fold_pass) {
  std::string selector;
  if (format_name == "MP3") {
    selector = MP3_FORMAT;
  } else if (format_name == "MP4") {
    selector = MP4_FORMAT;
  } else {
    print_line("想定外のフォーマットが指定されました");
    throw EarlyExit{0};
  }
  change_directory(dl_fold_pass);

  switch (run_engine(selector, youtube_url)) {
    case ChildExit::kSuccess:
      print_line("変換完了");
      break;
    case ChildExit::kFailure:
      print_line("DLに失敗しました");
      break;
    case ChildExit::kInterrupted:
      throw Interrupted(interruption_description(), interruption_exit_status());
  }
}

int run_batch(const std::vector<std::string>& args) {
  const std::optional<std::string> engine = find_program("yt-dlp");
  if (!engine)
    throw RunError("cannot find the download engine",
                   "yt-dlp is neither beside orvane nor on PATH");
  ENGINE_PATH = *engine;

  print_line("「" + FileName + "」実行開始");
  if (args.size() < 2) {
    print_line("正しいフローで実行して下さい");
    return 0;
  }
  FORMAT_NAME = args[1];
  const std::string list_text = get_TxtFile_Content(kUrlListFile, "shift_jis");
  const std::vector<std::string_view> youtube_url_list = split_lines(list_text);
  DL_FOLD_PASS = download_folder_path();
  create_directory(DL_FOLD_PASS);

  for (const std::string_view entry : youtube_url_list) {
    const std::string YOUTUBE_URL(entry);
    // The entry header: two lines and an empty one, in one write.
    print_line("youtube_url: " + YOUTUBE_URL + " " + kLineEnd + "フォーマット: " + FORMAT_NAME +
               kLineEnd);
    orvane(YOUTUBE_URL, FORMAT_NAME, DL_FOLD_PASS);
  }
  open_folder(DL_FOLD_PASS);
  print_line("実行完了致しました！");
  return 0;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos)
      return lines;
    start = end + 1;
  }
}
