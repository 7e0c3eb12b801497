#pragma once
// Links and registers the rooms' script components (called by PublishScreenClasses).
void PublishRoomClasses();
