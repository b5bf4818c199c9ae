#include "handle_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

TEST(ConsolePiece, TakesAtMostAPieceAndNeverHalfASurrogatePair) {
  const std::wstring pair = L"\xD83D\xDE00";  // U+1F600, two units
  const std::wstring before_pair(kConsolePiece - 1, L'a');
  const struct {
    std::wstring text;
    size_t piece;
  } cases[] = {
      {L"", 0},
      {L"short", 5},
      {std::wstring(kConsolePiece, L'a'), kConsolePiece},
      {std::wstring(3 * kConsolePiece, L'a'), kConsolePiece},
      // The pair would straddle the end of the piece: it goes whole into
      // the next one.
      {before_pair + pair + L"b", kConsolePiece - 1},
      // The pair ends the piece exactly.
      {std::wstring(kConsolePiece - 2, L'a') + pair + L"b", kConsolePiece},
      {before_pair + pair, kConsolePiece - 1},
      {before_pair + L"\xD83D", kConsolePiece},  // all of it fits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    EXPECT_EQ(console_piece(c.text), c.piece);
  }
}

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
  std::thread writer([pipe, bytes, result] { result->set_value(write_all(pipe, *bytes, 200)); });
  const bool ended = error.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!ended) {
    writer.detach();  // it holds the handles: they stay open
    FAIL() << "the write never ended";
  }
  writer.join();
  EXPECT_EQ(error.get(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  CloseHandle(reader);
  CloseHandle(pipe);
}
