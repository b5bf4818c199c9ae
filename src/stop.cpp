/*
 * Turns a recorded stop request into an exception where asked.
 */
#include "stop.h"

void stop_if_requested() {
  if (stop_requested())
    throw stop_error();
}
