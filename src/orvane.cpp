#include "orvane.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "advice.h"
#include "console.h"
#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "get_file_content.h"
#include "messages.h"
#include "open_folder.h"
#include "output_texts.h"
#include "stop.h"
#include "url_list.h"

namespace {

// The program's own name: fixed here, whatever its executable is called.
const std::string FileName = kProgramName;
const char kUrlListFile[] = "youtube_url.txt";

// "~/Desktop/orvane", made absolute against the start-up folder: from the
// first download on, the working folder is the download folder.
std::string download_folder_path() {
  const std::optional<std::string> home = home_folder();
  std::string path = (home ? *home : "~") + kPathSeparator + "Desktop" + kPathSeparator + FileName;
  if (!is_absolute_path(path))
    path = current_directory() + kPathSeparator + path;
  return path;
}

// The list in the start-up folder, in full for the reports; by its bare
// name where the system cannot tell that folder's path.
std::string url_list_path() {
  try {
    return current_directory() + kPathSeparator + kUrlListFile;
  } catch (const RunError&) {
    return kUrlListFile;
  }
}

// The entry as it is shown: a line of the list cannot drive a terminal,
// even through a pipe into tee. Such an entry is never downloaded.
std::string shown_entry(const std::string& entry) { return with_visible_controls(entry); }

// The entry header: two lines and an empty one, in one write.
void print_entry_header(const std::string& entry, const std::string& format_name) {
  print_line(std::string(kUrlLabel) + " " + shown_entry(entry) + " " + kLineEnd + kFormatLabel +
             " " + format_name + kLineEnd);
}

size_t count_failures(const std::vector<bool>& failed) {
  return static_cast<size_t>(std::count(failed.begin(), failed.end(), true));
}

// After the last entry: which downloads failed, by their lines in the list.
void report_failures(const UrlList& list, const std::vector<bool>& failed) {
  const size_t failures = count_failures(failed);
  if (failures == 0)
    return;
  print_error(message(Message::kDownloadsFailed,
                      {std::to_string(failures), std::to_string(list.size())}));
  std::string entry;
  size_t position = 0;
  for (size_t index = 0; list.next(&position, &entry); ++index) {
    if (failed[index])
      print_error_detail(
          message(Message::kFailedEntry,
                  {std::to_string(index + 1),
                   entry.empty() ? message(Message::kEmptyEntry) : shortened(shown_entry(entry))}));
  }
}

// When every download failed and the engine ran two or more (the rest
// refused unstarted): the report, with the command line of one it ran,
// `tried`. The version is asked for only then.
std::optional<Report> all_failed_report(Engine& engine, const std::vector<std::string>& tried,
                                        const std::vector<bool>& failed, size_t refused) {
  if (failed.size() - refused < 2 || count_failures(failed) != failed.size())
    return std::nullopt;
  const std::optional<std::string> version = engine.version();
  const std::optional<long> age =
      version ? version_age_days(*version, std::time(nullptr)) : std::nullopt;
  const bool old = age && *age > kOutOfDateDays;
  return Report{message(Message::kAllFailed,
                        {with_visible_controls(tried[0]),
                         version ? with_visible_controls(*version)
                                 : message(Message::kUnknownVersion),
                         old ? message(Message::kOutOfDate, {std::to_string(*age)}) : ""}),
                all_failed_step(tried, old)};
}

// The selector the format name picks, if any.
std::optional<std::string> selector_for(const std::string& format_name) {
  if (format_name == "MP3")
    return MP3_FORMAT;
  if (format_name == "MP4")
    return MP4_FORMAT;
  return std::nullopt;
}

}  // namespace

bool orvane(Engine& engine, const std::string& youtube_url, const std::string& format_name,
            const std::string& dl_fold_pass) {
  const std::optional<std::string> selector = selector_for(format_name);
  if (!selector) {
    print_line(kUnexpectedFormat);
    print_error(message(Message::kUnknownFormat, {with_visible_controls(format_name)}));
    throw EarlyExit{0};
  }
  change_directory(dl_fold_pass);

  switch (engine.download(download_arguments(*selector, youtube_url), dl_fold_pass)) {
    case ChildExit::kSuccess:
      print_line(kConverted);
      return true;
    case ChildExit::kFailure:
      print_line(kDownloadFailed);
      return false;
    case ChildExit::kStopped:
      break;
  }
  throw stop_error();
}

// The upper-case names (FORMAT_NAME, DL_FOLD_PASS, YOUTUBE_URL) are the
// names this program's design gives the run's values, kept so that the two
// can be read side by side.
int run_batch(const std::vector<std::string>& args) {
  const std::optional<std::string> engine_path = find_engine();
  if (!engine_path)
    throw RunError(message(Message::kEngineMissing), message(Message::kEngineMissingWhy),
                   install_engine_step());

  print_line(kBannerOpen + FileName + kBannerClose);
  if (args.size() < 2) {
    print_line(kRunProperly);
    print_error(message(Message::kUsage));
    return 0;
  }
  const std::string FORMAT_NAME = args[1];
  const std::string list_path = url_list_path();
  std::string list_text;
  try {
    list_text = get_TxtFile_Content(list_path, "shift_jis");
  } catch (NotFound& missing) {
    missing.next_step = make_list_step(list_path);
    throw;
  }
  const UrlList youtube_url_list(list_text, list_path);
  const std::string DL_FOLD_PASS = download_folder_path();
  make_download_folder(DL_FOLD_PASS);
  const FolderOpener opener = find_folder_opener();

  {
    // From here to the folder being shown, a stop is acted on where it can.
    const StopHandling stop_handling;
    {
      ProgressTitle title;
      Engine engine(*engine_path);
      std::vector<bool> failed(youtube_url_list.size());
      size_t refused = 0;  // entries that never reached the engine
      std::vector<std::string> tried;  // the command line of the first that did
      std::string YOUTUBE_URL;
      size_t position = 0;
      for (size_t index = 0; youtube_url_list.next(&position, &YOUTUBE_URL); ++index) {
        stop_if_requested();
        title.show(index + 1, youtube_url_list.size());
        print_entry_header(YOUTUBE_URL, FORMAT_NAME);
        failed[index] = !orvane(engine, YOUTUBE_URL, FORMAT_NAME, DL_FOLD_PASS);
        if (const std::optional<EntryRefusal> refusal = engine.refused()) {
          // In EntryRefusal's order.
          const Message why[] = {Message::kHoldsNul, Message::kHoldsControls,
                                 Message::kTooLongToPass};
          print_error(message(Message::kEntryRefused, {std::to_string(index + 1),
                                                       message(why[static_cast<int>(*refusal)])}));
          ++refused;
        } else if (tried.empty()) {
          tried = download_arguments(*selector_for(FORMAT_NAME), YOUTUBE_URL);
          tried.insert(tried.begin(), *engine_path);
        }
      }
      stop_if_requested();
      const std::optional<Report> all_failed =
          all_failed_report(engine, tried, failed, refused);
      stop_if_requested();
      report_failures(youtube_url_list, failed);
      if (all_failed)
        print_report(all_failed->line, all_failed->next_step);
    }
    stop_if_requested();
    open_folder(DL_FOLD_PASS, opener);
    stop_if_requested();
  }
  print_line(kRunComplete);
  return 0;
}
