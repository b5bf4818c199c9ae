/*
 * Turns a recorded stop into an exception wherever the caller asks.
 */
#include "interruption.h"

void stop_if_requested() {
  if (stop_requested())
    throw interruption();
}
