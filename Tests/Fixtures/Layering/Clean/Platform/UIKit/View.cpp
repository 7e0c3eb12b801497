// Platform code for the layering check's own test (never compiled): the services and the stand-ins
// only.
#include "Platform/UIKit/View.h"
#include "Services/Logging/Logging.h"
#include "Platform/Foundation/Notifications.h"
#include <SDL2/SDL.h>
