#include "handle_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

TEST(WriteAll, FailsWhenAWriteMakesNoProgressForTooLong) {
  // A non-blocking pipe whose reader never reads takes nothing, and says
  // so with success: the write must end, with an error.
  const std::wstring name = L"\\\\.\\pipe\\orvane-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const HANDLE reader = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Shared with the writer, which a failing test leaves running.
  const auto bytes = std::make_shared<const std::string>(1 << 20, 'x');
  const auto result = std::make_shared<std::promise<DWORD>>();
  std::future<DWORD> error = result->get_future();
  std::thread writer([pipe, bytes, result] { result->set_value(write_all(pipe, *bytes)); });
  const bool ended = error.wait_for(std::chrono::milliseconds(kWriteStallMs + 20000)) ==
                     std::future_status::ready;
  if (!ended) {
    writer.detach();  // it holds the handles: they stay open
    FAIL() << "the write never ended";
  }
  writer.join();
  EXPECT_EQ(error.get(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  CloseHandle(reader);
  CloseHandle(pipe);
}
