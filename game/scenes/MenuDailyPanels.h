#pragma once
// The main menu's two pop-ups of the day, built by code for the menu scene's builder:
// the daily-mission panel (the day's four missions, each with its tick, its progress
// bar and its raw count such as "1800/1500", and a close button) and the records
// panel (the lifetime distance and snack totals of two eras and the day's card count
// against their targets). Both are built hidden; the daily panel shows itself once
// per start of the program (its dailyMissionManager decides), the records panel when
// the daily panel's "MY RECORDS" button or the menu opens it.
//
// The components (`dailyMissionManager`, `distantRecord`) are added to `host`, an
// object that stays active while the menu runs (the menu manager's object is the
// natural one): each fills its panel when it starts. Both panels' buttons call their
// operations on `host`, so build both on the same host for the records button to work;
// the order of the two calls does not matter.
//
// Paths (under `parent`): "DailyMission" (the panel root, for `p_DailyMission`), with
// "Card/Missions/Mission{0..3}/{Text,Tick,Bar,Progress}", "Card/Close", "Card/Records";
// "Records" (the panel root) with "Card/Rows/Record{0..5}" and "Card/Back".

namespace sb {
class GameObject;
class UiNode;
}  // namespace sb

namespace game {

// The daily-mission panel under `parent` (normally the menu's canvas), hidden, and its
// dailyMissionManager on `host`. Returns the panel root.
sb::GameObject* buildDailyMissionPanel(const sb::UiNode& parent, sb::GameObject& host);

// The records panel under `parent`, hidden, and its distantRecord on `host`. Returns
// the panel root.
sb::GameObject* buildRecordsPanel(const sb::UiNode& parent, sb::GameObject& host);

}  // namespace game
