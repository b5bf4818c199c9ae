// Reads a Shift_JIS list the way orvane does, every entry decoded in turn,
// and prints the entries' total length, for timing the whole reader against
// other readers of the same file.
#include <cstdio>

#include "url_list.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_list FILE\n");
    return 2;
  }
  const UrlList list = UrlList::read(argv[1]);
  std::string entry;
  size_t position = 0;
  size_t total = 0;
  while (list.next(&position, &entry))
    total += entry.size();
  std::printf("%zu\n", total);
  return 0;
}
