#include "engine_helper_posix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "deadline.h"
#include "engine.h"
#include "engine_helper_code.h"
#include "messages.h"
#include "stop.h"
#include "stop_posix.h"

namespace {

// What the helper's command line holds instead of its code: it reads the
// code from the channel as one field and runs it as __main__.
const char kBootstrap[] =
    "import os, sys\n"
    "def read(count):\n"
    "    data = b''\n"
    "    while len(data) < count:\n"
    "        data += os.read(3, count - len(data)) or sys.exit(1)\n"
    "    return data\n"
    "length = b''\n"
    "while not length.endswith(b'\\n'):\n"
    "    length += read(1)\n"
    "code = read(int(length) + 1)[:-1]\n"
    "exec(compile(code, 'orvane-engine-helper', 'exec'), {'__name__': '__main__'})\n";

// The folder the helper starts in: one that holds nothing of the user's, so
// that nothing can be imported from it before the helper's first statement.
const char kStartFolder[] = "/";

// One field: its length on a line, then its bytes and a line end.
void append_field(std::string* message, const std::string& field) {
  *message += std::to_string(field.size()) + "\n" + field + "\n";
}

}  // namespace

std::unique_ptr<EngineHelper> EngineHelper::start(const PythonForm& engine, int ready_ms) {
  std::unique_ptr<EngineHelper> helper(new EngineHelper(engine));
  std::string line;
  Reply reply = helper->read_line(&line, ChildProcess::OnStop::kEndAtOnce, ready_ms);
  if (reply == Reply::kStopped)
    return nullptr;
  if (reply == Reply::kData && line.rfind("unsupported ", 0) == 0)
    return nullptr;
  if (reply == Reply::kData && line == "ready")
    reply = helper->read_field(&helper->package_path_, ready_ms);
  helper->stuck_ = reply == Reply::kTimedOut;
  if (reply == Reply::kStopped)
    return nullptr;
  if (reply != Reply::kData || line != "ready")
    throw RunError(message(Message::kCannotStartHelper), message(Message::kHelperNotReady));
  helper->package_state_ = state_of(helper->package_path_);
  return helper;
}

EngineHelper::EngineHelper(const PythonForm& engine)
    : engine_path_(engine.path), engine_state_(state_of(engine.path)) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
    throw RunError(message(Message::kCannotStartHelper), system_error_text(errno));
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  channel_.reset(ends[0]);
#ifdef SO_NOSIGPIPE
  const int on = 1;
  setsockopt(ends[0], SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
  // The helper's end is closed here once passed on, so that the helper's
  // death shows as the end of the channel.
  const FileDescriptor helper_end(ends[1]);
  ChildSetup setup;
  setup.pass_fd = helper_end.get();
  setup.working_folder = kStartFolder;
  const char* form = engine.form == PythonForm::Form::kZip ? "zip" : "launcher";
  std::string stop_signals;
  for (const int signal_number : kStopSignals)
    stop_signals += (stop_signals.empty() ? "" : ",") + std::to_string(signal_number);
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{engine.interpreter, "-c", kBootstrap, form, engine.path,
                               stop_signals},
      setup);
  std::string code;
  append_field(&code, kEngineHelperCode);
  // A helper that has gone already shows at its first answer.
  write_all(channel_.get(), code);
}

EngineHelper::~EngineHelper() {
  channel_.reset();  // the helper reads the end of its requests and leaves
  // After a stop an idle helper has nothing to finish: it is ended at once.
  process_->end(stop_requested() || stuck_ ? 0 : kGraceMs);
}

EngineHelper::FileState EngineHelper::state_of(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return std::nullopt;
  return std::make_tuple(info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                         info.st_mtim.tv_nsec);
}

bool EngineHelper::engine_replaced() const {
  // A file that cannot be seen is never the same.
  return !engine_state_ || engine_state_ != state_of(engine_path_) || !package_state_ ||
         package_state_ != state_of(package_path_);
}

EngineHelper::Reply EngineHelper::receive(size_t count, ChildProcess::OnStop on_stop,
                                          int deadline_ms) {
  const Deadline deadline(deadline_ms);
  for (;;) {
    if (count == 0 ? received_.find('\n') != std::string::npos : received_.size() >= count)
      return Reply::kData;
    if (!ended_) {
      switch (process_->wait_for_input(channel_.get(), on_stop, deadline.left_ms())) {
        case ChildProcess::Event::kEnded:
          // What it answered before it ended is still to be read.
          ended_ = true;
          break;
        case ChildProcess::Event::kStopped:
          return Reply::kStopped;
        case ChildProcess::Event::kTimedOut:
          return Reply::kTimedOut;
        case ChildProcess::Event::kReadable:
          break;
      }
    }
    char buffer[4096];
    const ssize_t got =
        recv(channel_.get(), buffer, sizeof buffer, ended_ ? MSG_DONTWAIT : 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return Reply::kGone;
    received_.append(buffer, static_cast<size_t>(got));
  }
}

EngineHelper::Reply EngineHelper::read_line(std::string* line, ChildProcess::OnStop on_stop,
                                            int deadline_ms) {
  const Reply reply = receive(0, on_stop, deadline_ms);
  if (reply == Reply::kData) {
    const size_t end = received_.find('\n');
    *line = received_.substr(0, end);
    received_.erase(0, end + 1);
  }
  return reply;
}

EngineHelper::Reply EngineHelper::read_field(std::string* field, int deadline_ms) {
  std::string line;
  const Reply reply = read_line(&line, ChildProcess::OnStop::kEndAtOnce, deadline_ms);
  if (reply != Reply::kData)
    return reply;
  if (line.empty() || line.size() > 9 || line.find_first_not_of("0123456789") != std::string::npos)
    return Reply::kGone;
  const size_t length = std::stoul(line);
  const Reply data = receive(length + 1, ChildProcess::OnStop::kEndAtOnce, deadline_ms);
  if (data != Reply::kData)
    return data;
  if (received_[length] != '\n')
    return Reply::kGone;
  *field = received_.substr(0, length);
  received_.erase(0, length + 1);
  return Reply::kData;
}

std::optional<std::string> EngineHelper::version(int deadline_ms) {
  const std::string id = std::to_string(++requests_);
  std::string line;
  std::string version;
  if (ended_ || write_all(channel_.get(), "version " + id + " 0\n") != 0)
    return std::nullopt;
  Reply reply = read_line(&line, ChildProcess::OnStop::kEndAtOnce, deadline_ms);
  if (reply == Reply::kData && line == "version " + id)
    reply = read_field(&version, deadline_ms);
  stuck_ = reply == Reply::kTimedOut;
  if (reply != Reply::kData || line != "version " + id || version.empty())
    return std::nullopt;
  return version;
}

HelperOutcome EngineHelper::download(const std::vector<std::string>& args,
                                     const std::string& folder) {
  const std::string id = std::to_string(++requests_);
  std::string request = "download " + id + " " + std::to_string(args.size() + 1) + "\n";
  append_field(&request, folder);
  for (const std::string& arg : args)
    append_field(&request, arg);
  if (ended_ || write_all(channel_.get(), request) != 0)
    return {HelperOutcome::kNotServed};
  // From here on the helper may be running the entry, whether or not its
  // "started" has been read: a stop gets the grace an engine process gets.
  std::string line;
  Reply reply = read_line(&line, ChildProcess::OnStop::kGrace, kHelperReadyMs);
  stuck_ = reply == Reply::kTimedOut;
  if (reply == Reply::kData && line != "started " + id)
    return {HelperOutcome::kBroken};  // something else speaks on the channel
  if (reply == Reply::kData)  // then the download itself, which has no deadline
    reply = read_line(&line, ChildProcess::OnStop::kGrace, -1);
  else if (reply != Reply::kStopped)
    return {HelperOutcome::kNotServed};
  if (reply == Reply::kStopped)
    return {HelperOutcome::kDone, ChildExit::kStopped};
  const std::string done = "done " + id + " ";
  const std::string status = line.substr(std::min(done.size(), line.size()));
  if (reply != Reply::kData || line.rfind(done, 0) != 0 || status.empty() ||
      status.find_first_not_of("0123456789") != std::string::npos)
    return {HelperOutcome::kBroken};
  return {HelperOutcome::kDone, status == "0" ? ChildExit::kSuccess : ChildExit::kFailure};
}
