#pragma once

namespace morvalen {

// Installs, once, the rules of the lecture panels and dialogs (error lines, info boxes, section
// titles, swatches) over the theme's light and dark colours.
void installLectureDialogStyle();

}  // namespace morvalen
