// Reads a Shift_JIS list the way orvane does, its text read whole and then
// walked entry by entry, and prints the entries' total length, for timing
// the whole reader against other readers of the same file.
#include <cstdio>

#include "error.h"
#include "get_file_content.h"
#include "url_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_list FILE\n");
    return 2;
  }
  try {
    const std::string text = get_TxtFile_Content(argv[1], "shift_jis");
    const UrlList list(text, argv[1]);
    std::string entry;
    size_t position = 0;
    size_t total = 0;
    while (list.next(&position, &entry))
      total += entry.size();
    std::printf("%zu\n", total);
  } catch (const RunError& error) {
    std::fprintf(stderr, "read_list: %s\n", error.what());
    return 1;
  }
  return 0;
}
