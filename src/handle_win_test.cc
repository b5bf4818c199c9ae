#include "handle_win.h"

#include <gtest/gtest.h>

#include <string>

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
