/* The floor for start-up: a C program that prints what orvane prints when
   started without an argument, and ends. */
#include <stdio.h>

int main(void) {
  fputs("「orvane」実行開始\n正しいフローで実行して下さい\n", stdout);
  return 0;
}
