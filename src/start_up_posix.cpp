#include "start_up.h"

// Nothing to set up: a POSIX program loads no library by a bare name from
// the working folder.
void prepare_process() {}
