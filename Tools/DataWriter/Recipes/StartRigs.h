#pragma once
// The start-up scene's two rigs for the Animator's play-through: a humanoid with its transform
// hierarchy and a generic model without one, each played by an Animator from a stored controller
// and an avatar stored as a blob.
//
// kStartHumanoid is a root whose bones ("Hips", "Hips/LeftUpperLeg", ...: the human bone names,
// each below its parent bone) form a small humanoid in a T-pose, 1 unit from the ground to the
// hips, whose stored transforms all stand at their parent's origin: the Animator puts them where
// the human pose says (the left hand kStartHumanoidHandOffset from the left forearm). Its clip
// moves kStartHumanoidProp, a child of the hips that is no bone, from x 0 to
// kStartHumanoidPropReach in a second, looping.
//
// kStartRobot, at x kStartRobotX, is a generic model whose hierarchy was optimized away: its
// avatar's skeleton holds "Arm" (resting 1 to the right of the root) and "Arm/Hand" (1 above the
// arm), and only kStartRobotHand stands below the root, exposed. Its clip moves the arm from x 0
// to kStartRobotReach in a second, looping, so the exposed hand follows it.
//
// Nothing draws them (no renderer, no camera): the rigs are for the Animator play-through alone,
// and the writer adds them only when its command line carries kStartRigsOption.
//
// Threads: main thread. Failures: false with `error` set when an object cannot be made or added.

#include <string>

class ObjectFileBuilder;

inline constexpr const char* kStartRigsOption = "--start-rigs";
inline constexpr const char* kStartHumanoid = "StartHumanoid";
inline constexpr const char* kStartHumanoidProp = "Prop";
inline constexpr float kStartHumanoidPropReach = 2.0f;
inline constexpr float kStartHumanoidHandOffset = -0.25f;
inline constexpr const char* kStartRobot = "StartRobot";
inline constexpr const char* kStartRobotHand = "Hand";
inline constexpr float kStartRobotX = 5.0f;
inline constexpr float kStartRobotReach = 1.0f;

// Into the start-up scene's file.
bool AddStartRigs(ObjectFileBuilder& builder, std::string* error);
