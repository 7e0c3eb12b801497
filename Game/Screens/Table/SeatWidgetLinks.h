#pragma once
// The screens' side of the table controllers' seat-widget link: a seat view's clock is its
// `TurnCountdown` (or, for the ring, its `CountdownRing`), an action mark its `ClaimAnnouncement`,
// a counter its `SeatCounterLabel`. An object without that component raises
// NullReferenceException. Installed by PublishScreenClasses.
// Threads: main thread only.
void InstallScreenSeatWidgets();
