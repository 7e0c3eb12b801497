#pragma once
// Game code for the layering check's own test (never compiled): one planted include in a header.
#include "Services/Logging/Logging.h"
