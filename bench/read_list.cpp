// Reads a Shift_JIS list the way orvane does and prints its length, for
// timing the whole reader against other readers of the same file.
#include <cstdio>

#include "get_file_content.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_list FILE\n");
    return 2;
  }
  std::printf("%zu\n", get_TxtFile_Content(argv[1], "shift_jis").size());
  return 0;
}
