#pragma once
// The date form of older item records: days since 30 December 1899 with the time
// of day as the fraction, and a status word (0 valid).
//
// TODO: the shared date functions are being written elsewhere; once they are in,
// this should call their conversion instead of keeping its own.

#include "platform/FileTime.h"

#include <cstdint>

// The time for a valid (status 0) date above 0 within the years 100 to 9999,
// rounded to the nearest second; 0 for anything else.
FileTime OldDateToFileTime(double date, int32_t status);
