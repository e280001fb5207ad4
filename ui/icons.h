// The program's icons, by the ids the dialogs name them with.
#pragma once

namespace gtrx {

inline constexpr int kProgramIconId = 1;
inline constexpr int kEmailIconId = 3;
inline constexpr int kStillIconId = 4;
// The status window's animation: ids kFirstFrameIconId and on, in order.
inline constexpr int kFirstFrameIconId = 10;
inline constexpr int kAnimationFrameCount = 11;

// Registers every icon with the dialog layer; call once at start-up.
void RegisterProgramIcons();

}  // namespace gtrx
