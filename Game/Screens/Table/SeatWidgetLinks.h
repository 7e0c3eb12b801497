#pragma once
// The screens' side of the table controllers' seat-widget link: a seat view's clock is its
// `TurnCountdown` (or, for the ring, its `CountdownRing`), an action mark its `ClaimAnnouncement`,
// a counter its `SeatCounterLabel`, a meld stack its `MeldRowView`, the upgrade popup its
// `ClaimOptionsPanel`, a claim prompt its `ClaimConfirmPrompt` (with the hand: `TableChoicePopup`), the
// hand-choice panel its `CardGroupChoicePanel`, a table card its `CardView`, the discard row its
// `DiscardPileView`, the result panel its `RoundResultPanel`, the settlement list its
// `SettlementListPopup`, a floating score its `FloatingScore`, a gift's flight its `PropFlyEffect`;
// effects go to the game's sound player. An object without that component raises
// NullReferenceException. Installed by PublishScreenClasses.
// Threads: main thread only.
void InstallScreenSeatWidgets();
