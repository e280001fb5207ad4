#include "ui/icons.h"

#include "platform/dialog.h"

namespace gtrx {
namespace {

// Drawn for this program: a globe with a page (the program), an envelope
// (the e-mail dialog), the globe at rest and eleven steps of it turning.
#include "ui/icons/email.xpm"
#include "ui/icons/globe_frame_00.xpm"
#include "ui/icons/globe_frame_01.xpm"
#include "ui/icons/globe_frame_02.xpm"
#include "ui/icons/globe_frame_03.xpm"
#include "ui/icons/globe_frame_04.xpm"
#include "ui/icons/globe_frame_05.xpm"
#include "ui/icons/globe_frame_06.xpm"
#include "ui/icons/globe_frame_07.xpm"
#include "ui/icons/globe_frame_08.xpm"
#include "ui/icons/globe_frame_09.xpm"
#include "ui/icons/globe_frame_10.xpm"
#include "ui/icons/globe_still.xpm"
#include "ui/icons/program.xpm"

const char* const* const kFrames[kAnimationFrameCount] = {kFrame0, kFrame1, kFrame2, kFrame3,
                                                          kFrame4, kFrame5, kFrame6, kFrame7,
                                                          kFrame8, kFrame9, kFrame10};

}  // namespace

void RegisterProgramIcons() {
    platform::RegisterIcon(kProgramIconId, kProgramIcon);
    platform::RegisterIcon(kEmailIconId, kEmailIcon);
    platform::RegisterIcon(kStillIconId, kStillIcon);
    for (int frame = 0; frame < kAnimationFrameCount; ++frame) {
        platform::RegisterIcon(kFirstFrameIconId + frame, kFrames[frame]);
    }
}

}  // namespace gtrx
