#pragma once
// Game code for the layering check's own test (never compiled): one planted include in a header.
#include "Runtime/Services/Logging/Logging.h"
