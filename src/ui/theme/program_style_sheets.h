#pragma once

// The program's style sheets, each defined beside the widgets it styles and put on the screen by
// installProgramStyles (ui/theme/program_styles.h) alone. They colour through the theme's named
// colours (@mv_surface, @mv_accent, ...), so light and dark follow the theme provider.

namespace morvalen::style_sheets {

// Below the theme's own rules: the panels and the widgets they hold.
const char* panels();             // panel frames, title and tab bars, shared text sizes
const char* entityPanels();       // the detail panels' header, cards and frames
const char* summaryPanels();      // statistics, comments and the other summary panels
const char* options();            // the options, optional lectures and groupings pages
const char* objectList();         // the object lists and their tables
const char* board();              // the timetable board
const char* problems();           // the problems rail and panel
const char* lectureDialogs();     // the lecture panels and dialogs
const char* boardDialogs();       // the board's dialogs
const char* wishes();             // the wishes panel
const char* roomSelector();       // the room selector
const char* professorSelector();  // the professor selector
const char* profiles();           // the profiles and their wizard
const char* lectureRelations();   // the lecture relations panel
const char* synchronisation();    // the synchronisation panel

// Above the theme's rules: the screens around the document windows.
const char* signIn();        // the sign-in pages and their snack bar
const char* shellExtras();   // the welcome screen, the tour, the guide
const char* toolbar();       // the toolbar, its bell and account menu, the dialogs it opens
const char* exportDialog();  // the export dialog

}  // namespace morvalen::style_sheets
