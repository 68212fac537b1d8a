// The documents of these tests get their connection (see the header).
#include "common/DocConnectionMaker.h"
