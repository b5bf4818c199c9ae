/*
 * Screens a download's arguments, runs the engine and works out how old its version is. download()
 * clears the last refusal first, then looks for a stop, then checks the arguments, and only then
 * hands over to serve(). Refusals and stops come back as results, not exceptions.
 */
#include "engine.h"

#include <cstdio>

#include "console.h"
#include "stop.h"

Engine::Engine(const std::string& path) : path_(path) {}

Engine::~Engine() = default;

std::optional<EntryRefusal> Engine::refusal(const std::vector<std::string>& args) const {
  for (const std::string& arg : args) {
    if (arg.find('\0') != std::string::npos)
      return EntryRefusal::kNul;
    if (holds_control_characters(arg))
      return EntryRefusal::kControlCharacters;
  }
  // The path counts towards the limit too, as the first argument.
  std::vector<std::string> argv = {path_};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!within_system_limits(argv))
    return EntryRefusal::kTooLong;
  return std::nullopt;
}

ChildExit Engine::download(const std::vector<std::string>& args, const std::string& folder) {
  refused_.reset();
  // A stop that came while the entry was announced starts no engine.
  if (stop_requested())
    return ChildExit::kStopped;
  refused_ = refusal(args);
  if (refused_)
    return ChildExit::kFailure;
  const ChildExit exit = serve(args, folder);
  // One rule for every form: an outcome that comes with a stop is the
  // stop's, whatever the engine made of it.
  return stop_requested() ? ChildExit::kStopped : exit;
}

ChildExit Engine::run_as_process(const std::vector<std::string>& args) {
  if (stop_requested())
    return ChildExit::kStopped;
  std::vector<std::string> argv = {path_};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    ChildProcess engine(argv);
    return engine.wait();
  } catch (const ArgumentsRefused&) {
    return ChildExit::kFailure;  // with the environment, over the system's limit (E2BIG)
  }
}

std::optional<std::string> Engine::version_from_process(int deadline_ms) {
  if (stop_requested())
    return std::nullopt;
  try {
    ChildSetup setup;
    setup.capture_output = true;
    ChildProcess engine({path_, "--version"}, setup);
    if (engine.wait(deadline_ms) != ChildExit::kSuccess)
      return std::nullopt;
    return first_line_of(engine.captured_output());
  } catch (const RunError&) {
    return std::nullopt;
  }
}

std::optional<std::string> first_line_of(const std::string& output) {
  // Without a line end the whole output is taken; output that begins with one gives none, whatever
  // follows.
  const std::string line = output.substr(0, output.find_first_of("\r\n"));
  if (line.empty())
    return std::nullopt;
  return shortened(line);
}

std::vector<std::string> download_arguments(const std::string& selector, const std::string& url) {
  // The -- ends the options, so a URL that begins with a dash is not read as one.
  return {"--ignore-config", "-f", selector, "--", url};
}

std::optional<long> version_age_days(const std::string& version, std::time_t now) {
  int year = 0;
  int month = 0;
  int day = 0;
  char end = '\0';
  // The last item tells a suffix from a longer number: 2025.01.15 reads three items,
  // 2025.01.15.123456 a fourth that is a dot, and 2025.01.155 a fourth that is 5, which is
  // refused.
  const int read = std::sscanf(version.c_str(), "%4d.%2d.%2d%c", &year, &month, &day, &end);
  if (read < 3 || (read == 4 && end != '.') || year < 2000 || month < 1 || month > 12 ||
      day < 1 || day > 31)
    return std::nullopt;
  // Days from the civil date, as a proleptic Gregorian count: no time zone
  // comes into it.
  const auto days_from_civil = [](long y, long m, long d) {
    // Years run from March, so that a leap day comes last: January 1970 counts as 1969.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long year_of_era = y - era * 400;
    const long day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // For 1 January 1970, era 4 and day 135080 give 584388 + 135080 - 719468 = 0, where Unix time
    // starts.
    return era * 146097 + day_of_era - 719468;
  };
  // A version dated after now gives a negative age.
  return static_cast<long>(now / 86400) - days_from_civil(year, month, day);
}
