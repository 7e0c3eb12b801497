#pragma once
// Engine version texts packed into one comparable number.

#include <cstdint>

// "major.minor.revision" + release letter + patch as binary-coded decimal:
// major in bits 24-31, minor 20-23, revision 16-19, release type 12-15
// (a 4, b 6, d 2, f 8, r 8, p 10, other 0), patch digits 0-11.
// "4.6.9p3" gives 0x0469A003. Only single-digit minors and revisions are read.
uint32_t ParseVersionString(const char* version);
