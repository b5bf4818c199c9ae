#include "engine_helper_posix.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "engine_helper_code.h"

namespace {

// How long a helper that has been told to end gets before it is killed.
constexpr int kEndGraceMs = 2000;

// One field of a request: its length on a line, then its bytes and a line
// end.
void append_field(std::string* request, const std::string& field) {
  *request += std::to_string(field.size()) + "\n" + field + "\n";
}

}  // namespace

EngineHelper::EngineHelper(const PythonEngine& engine) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    throw RunError("cannot start the engine helper", std::strerror(errno));
  channel_.reset(ends[0]);
  // The helper's end is closed here once passed on, so that the helper's
  // death shows as the end of the channel.
  const FileDescriptor helper_end(ends[1]);
  const char* form = engine.form == PythonEngine::Form::kZip ? "zip" : "launcher";
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{engine.interpreter, "-c", kEngineHelperCode, form, engine.path},
      helper_end.get());
}

EngineHelper::~EngineHelper() {
  channel_.reset();  // the helper reads the end of its requests and ends
  process_->end(kEndGraceMs);
}

EngineHelper::Reply EngineHelper::read_line(std::string* line) {
  for (;;) {
    const size_t end = received_.find('\n');
    if (end != std::string::npos) {
      *line = received_.substr(0, end);
      received_.erase(0, end + 1);
      return Reply::kLine;
    }
    switch (process_->wait_for_input(channel_.get())) {
      case ChildProcess::Event::kEnded:
        return Reply::kGone;
      case ChildProcess::Event::kInterrupted:
        return Reply::kInterrupted;
      case ChildProcess::Event::kReadable:
        break;
    }
    char buffer[256];
    const ssize_t got = read(channel_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return Reply::kGone;
    received_.append(buffer, static_cast<size_t>(got));
  }
}

std::optional<ChildExit> EngineHelper::download(const std::vector<std::string>& args,
                                                const std::string& folder) {
  std::string line;
  if (!ready_) {
    switch (read_line(&line)) {
      case Reply::kLine:
        ready_ = line == "ready";
        break;
      case Reply::kGone:
        break;
      case Reply::kInterrupted:
        usable_ = false;
        return ChildExit::kInterrupted;
    }
    if (!ready_) {
      usable_ = false;
      process_->end(kEndGraceMs);
      return std::nullopt;
    }
  }
  std::string request = "download " + std::to_string(args.size() + 1) + "\n";
  append_field(&request, folder);
  for (const std::string& arg : args)
    append_field(&request, arg);
  if (write_all(channel_.get(), request) == 0) {
    switch (read_line(&line)) {
      case Reply::kLine:
        if (line == "done 0")
          return ChildExit::kSuccess;
        if (line.rfind("done ", 0) == 0 || line.rfind("error ", 0) == 0)
          return ChildExit::kFailure;
        break;  // nonsense
      case Reply::kGone:
        break;
      case Reply::kInterrupted:
        usable_ = false;
        return ChildExit::kInterrupted;
    }
  }
  // The helper is of no further use: this download failed with it.
  usable_ = false;
  process_->end(kEndGraceMs);
  return ChildExit::kFailure;
}
