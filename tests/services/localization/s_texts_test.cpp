// The generated tables: sample keys of every group of texts, exact to the character.
#include <climits>

#include <gtest/gtest.h>

#include "generated/s.h"
#include "services/localization/lookup_s.h"

namespace morvalen {
namespace {

TEST(STextsTest, ShellAndAccountTexts) {
    const SEn s;
    EXPECT_EQ(s.canvasToolbarLabelSolve(), "Solve");
    // The step comes first and the total second; swapped arguments would give "5 of 2".
    EXPECT_EQ(s.firstRunTourStep(2, 5), "2 of 5");
    EXPECT_EQ(s.welcomeScreenOpenedFile("week.mvx"), "Opened: week.mvx");
    EXPECT_EQ(s.updateNoticeAvailableVersion("2.1.0"), "Morvalen Timetable 2.1.0 is available.");
    EXPECT_EQ(s.twoFactorEnrolSetupError(), "Couldn't start two-factor setup. Please try again.");
    EXPECT_EQ(s.profileScreenRequired(), "Required.");
}

TEST(STextsTest, BoardPanelsProblemsAndSolverTexts) {
    const SEn s;
    // Both numbers are written as passed: day 0 stays 0 and is not shifted to count from 1.
    EXPECT_EQ(s.fixSessionsPanelDayHour(0, 3), "Day: 0, Hour: 3");
    // Numbers go in without a thousands separator, so 1234 must not become "1,234".
    EXPECT_EQ(s.fixSessionsPanelSessionLabel(1234), "Session 1234");
    // The two leading spaces belong to the text itself; trimming them in the source would fail
    // here.
    EXPECT_EQ(s.synchronisationPanelTooltipRoom("A, B"), "  Room: A, B");
    // The ending is the single character U+2026, not three dots. Other texts, such as the one
    // standByDialogAdding gives, do end in three dots, so the two spellings are not
    // interchangeable.
    EXPECT_EQ(s.copyFromButton(), "Copy from\u2026");
    EXPECT_EQ(s.solverProgressDialogStarting(), "Starting\u2026");
    // Three texts are inserted in the order of the arguments, and the quotation marks around the
    // last two come from the sentence, not from the caller.
    EXPECT_EQ(s.problemMultiSessionProfessorSharedDesc("Ann", "Maths 1", "Maths 2"),
              "Ann is assigned to both \"Maths 1\" and \"Maths 2\" which are synchronized (run at the same time).");
    EXPECT_EQ(s.problemMultiSessionRoomSharedDesc("Lab", "A", "B"),
              "Lab is assigned to both \"A\" and \"B\" which are synchronized (run at the same time).");
    // The placed count comes first, then the count left over, then the blocking session. The
    // wording "session(s)" serves for one and for many, so this text has no plural forms and 1
    // reads like any other number.
    EXPECT_EQ(s.solverStatusBestApplied(5, 1, "Maths"),
              "5 session(s) placed (best attempt); 1 could not be placed. First blocked session: Maths");
    EXPECT_EQ(s.solverStatusBestAppliedNoBlocker(10, 2),
              "10 session(s) placed (best attempt); 2 left unplaced. Each remaining session still has free slots "
              "\u2014 their combination could not be solved. Try Solve again or place some manually.");
}

TEST(STextsTest, PluralKeyChoosesItsFormByTheTablesLanguage) {
    // English has one form for exactly 1 and another for everything else, 0 included. Each form
    // writes the count itself, so the number shown is the argument and not a fixed digit.
    EXPECT_EQ(SEn().fixSessionsPanelToPlaceBadgeTooltip(1), "1 session still to place");
    EXPECT_EQ(SEn().fixSessionsPanelToPlaceBadgeTooltip(2), "2 sessions still to place");
    EXPECT_EQ(SEn().fixSessionsPanelToPlaceBadgeTooltip(0), "0 sessions still to place");
    EXPECT_EQ(SEn().fixSessionsPanelToPlaceBadgeTooltip(1000000), "1000000 sessions still to place");
    // The smallest long long has no positive counterpart in its type. Code that negated the count
    // to choose a form or to write its digits would overflow here, so this value pins both steps
    // at the edge of the range.
    EXPECT_EQ(SEn().fixSessionsPanelToPlaceBadgeTooltip(LLONG_MIN), "-9223372036854775808 sessions still to place");
    // French and Portuguese take the one form for 0 as well; the form writes the count, so 0 reads as 0.
    EXPECT_EQ(SFr().fixSessionsPanelToPlaceBadgeTooltip(0), "0 s\u00e9ance \u00e0 placer");
    EXPECT_EQ(SFr().meetingConfigParticipantsCount(0), "0 participant");
    // From 2 on French takes its plural, so with the 0 above both sides of its boundary are
    // covered.
    EXPECT_EQ(SFr().fixSessionsPanelToPlaceBadgeTooltip(2), "2 s\u00e9ances \u00e0 placer");
    EXPECT_EQ(SPt().fixSessionsPanelToPlaceBadgeTooltip(0), "0 sess\u00e3o por colocar");
    // German sides with English for 0 and takes the plural, unlike French and Portuguese. The rule
    // therefore has to come from the table's language and cannot be shared by all the tables.
    EXPECT_EQ(SDe().fixSessionsPanelToPlaceBadgeTooltip(0), "0 Stunden noch zu platzieren");
    EXPECT_EQ(SDe().fixSessionsPanelToPlaceBadgeTooltip(1), "1 Stunde noch zu platzieren");
    EXPECT_EQ(SEt().fixSessionsPanelToPlaceBadgeTooltip(5), "5 tundi paigutamata");
    EXPECT_EQ(SCa().fixSessionsPanelToPlaceBadgeTooltip(3), "3 sessions per col\u00b7locar");
}

TEST(STextsTest, ZeroFormComesFirstForZero) {
    // This key has a form of its own for 0, which is looked at before the language's rule. English
    // cannot show the difference, since its ordinary plural would also read "0 students".
    EXPECT_EQ(SEn().lectureMgmtPanelsStudentCount(0), "0 students");
    EXPECT_EQ(SEn().lectureMgmtPanelsStudentCount(1), "1 student");
    EXPECT_EQ(SEn().lectureMgmtPanelsStudentCount(2), "2 students");
    // Here the difference shows: by the French rule 0 would take the singular, as "0 participant"
    // does in the test above. The plural proves that the zero form was taken first.
    EXPECT_EQ(SFr().lectureMgmtPanelsStudentCount(0), "0 \u00e9l\u00e8ves");
    // Without a zero form French takes its one form, which here shows the count.
    EXPECT_EQ(SFr().synchronisationPanelHeader(0), "Synchronisation \u2014 0 mati\u00e8re");
    // The same key in English falls to the plural for 0, so the two languages part ways on one
    // argument.
    EXPECT_EQ(SEn().synchronisationPanelHeader(0), "Synchronisation \u2014 0 lectures");
}

TEST(STextsTest, EditorsSettingsListsAndCommonWords) {
    const SEn s;
    // The space after the colon is part of this label and the next one, while the distribution
    // label below ends at its colon. A cleanup that trims the texts would change what is laid out
    // beside them.
    EXPECT_EQ(s.timeCollectionSettingsDialogStartTimeLabel(), "Start Time: ");
    EXPECT_EQ(s.timeCollectionSettingsDialogDaysInWeekLabel(), "Days in Week: ");
    EXPECT_EQ(s.distributionDropdownSessionDistribution(), "Session Distribution:");
    EXPECT_EQ(s.timeCollectionSettingsDialogDaysCount(5), "5 Days");
    EXPECT_EQ(s.timeCollectionSettingsDialogStartTimeTooEarly("08:00"),
              "Start time cannot be earlier than Main Collection (08:00)");
    EXPECT_EQ(s.objectGeneratorListAddEntity("Room"), "Add Room");
    // The accessor ends in an underscore because delete is a C++ keyword; the text has none. The
    // same holds for export_ further down.
    EXPECT_EQ(s.delete_(), "Delete");
    EXPECT_EQ(s.ok(), "OK");
    EXPECT_EQ(s.sessionLunch(), "Lunch");
    EXPECT_EQ(s.sunday(), "Sunday");
}

TEST(STextsTest, ObjectDialogsInsertNamesUnchanged) {
    const SEn s;
    EXPECT_EQ(s.courseLectureDialogCourseLabel("Maths"), "Course: Maths");
    // An empty name is inserted like any other: nothing is put in its place, and the space before
    // it stays at the end.
    EXPECT_EQ(s.courseLectureDialogCourseLabel(""), "Course: ");
    EXPECT_EQ(s.meetingDialogCreatedSuccess("Staff"), "Meeting \"Staff\" created successfully");
    // The name holds quotation marks and something that looks like a placeholder. Both must come
    // out untouched, so inserted text may not be scanned again for arguments or escaped.
    EXPECT_EQ(s.meetingDialogCreatedSuccess("\"Q\" {1}"), "Meeting \"\"Q\" {1}\" created successfully");
    EXPECT_EQ(s.standByDialogNameMinLength(2), "Name must be at least 2 characters");
    // The 2 is written in the sentence itself: passing 7 gives the same text, so the argument does
    // not reach the output.
    EXPECT_EQ(s.standByDialogNameMinLength(7), "Name must be at least 2 characters");
    EXPECT_EQ(s.standByDialogAdding(), "Adding...");
}

TEST(STextsTest, DiversificationAndEntityPanels) {
    EXPECT_EQ(SEn().diverRoleMain("Arts"), "Main lecture of Arts");
    // The Estonian text starts with the inserted name, where the English one ends with it. Callers
    // therefore have to pass the name to the table and not append it to a fixed beginning.
    EXPECT_EQ(SEt().diverRoleMain("Arts"), "Arts p\u00f5hiaine");
    // With an empty name the sentence begins with the space that would have followed it; the text
    // is not trimmed.
    EXPECT_EQ(SEn().diverMoveFromMainMessage(""),
              " returns to the normal groups. Its diversification group lectures and their placed sessions will be "
              "removed.");
    // This key has no plural forms, so 1 still reads "minutes". The courses, items and lectures
    // texts below behave alike.
    EXPECT_EQ(SEn().specializedPanelsMinutes(1), "1 minutes");
    EXPECT_EQ(SEn().optionsPanelsNone(), "(None)");
}

TEST(STextsTest, SchoolNameAndQuickSetup) {
    const SEn s;
    EXPECT_EQ(s.quickSetupRoomName("1 ESO", "A"), "Room 1 ESO-A");
    // The quotation marks around A are the curly pair U+201C and U+201D, not the straight ones
    // used in the meeting text above.
    EXPECT_EQ(s.quickSetupDoneCourses(1), "1 courses, each with a student group \u201cA\u201d");
    EXPECT_EQ(s.quickSetupDoneProfessors(3), "3 sample professors created");
    // The introduction is long, so only a stretch around its dash is looked for; the rest can be
    // reworded without touching this test.
    EXPECT_NE(s.quickSetupDialogIntro().find("on the timetable \u2014 so you can see Morvalen"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(s.schoolNameDialogNameHint().rfind("e.g., ", 0), 0u);
}

TEST(STextsTest, ExportTexts) {
    const SEn s;
    // The plural is chosen inside a longer sentence, and the line break before the folder is part
    // of the text.
    EXPECT_EQ(s.exportPdfSuccessBody(1, "/out"), "Generated 1 PDF file in:\n/out");
    EXPECT_EQ(s.exportPdfSuccessBody(0, "/out"), "Generated 0 PDF files in:\n/out");
    // The folder is inserted as it comes; the word "unknown" gets no special treatment.
    EXPECT_EQ(s.exportPdfSuccessBody(2, "unknown"), "Generated 2 PDF files in:\nunknown");
    EXPECT_EQ(s.exportPdfCancelledBody(1, "/out"),
              "Export was cancelled.\nGenerated 1 PDF file before cancellation in:\n/out");
    EXPECT_EQ(s.exportSuccessItems(1), "Exported 1 items to:");
    EXPECT_EQ(s.exportGeneratingTimetables(3, 12), "Generating timetables (3 of 12)...");
    EXPECT_EQ(s.pdfDayNumber(8), "Day 8");
    EXPECT_EQ(s.export_(), "Export");
    EXPECT_EQ(s.exportServerWindowsNote(),
              "If \"python\" is not found, try \"py\" instead, or install Python from python.org.");
    // These two labels read the same in the seven languages other than English. The table's own
    // name is added to the message because all seven go through the same two lines.
    for (const S& table : {S(SCa()), S(SDe()), S(SEs()), S(SEt()), S(SFr()), S(SIt()), S(SPt())}) {
        EXPECT_EQ(table.exportServerMacLinux(), "macOS / Linux") << table.localeName();
        EXPECT_EQ(table.exportServerWindows(), "Windows") << table.localeName();
    }
}

TEST(STextsTest, ImportAndCourseWizardTexts) {
    const SEn s;
    EXPECT_EQ(s.awsImportDialogErrorFetchingResults(403), "Error fetching results (403)");
    EXPECT_EQ(s.importWizardDialogImportedFile("school.mvx"), "Imported: school.mvx");
    EXPECT_EQ(s.importWizardDialogSelectPenalaraFile(), "Select Pe\u00f1alara GHC .xml File");
    EXPECT_EQ(s.importWizardDialogTemplateSaved(), "Template saved \u2014 fill it in, then import it");
    EXPECT_EQ(s.import_(), "Import");
    EXPECT_EQ(s.courseWizardDialogCreate(1), "Create 1 Courses");
    EXPECT_EQ(s.courseWizardDialogLectureCount(1), "1 lectures");
    EXPECT_EQ(s.courseWizardGenericYear(12), "Year 12");
    EXPECT_EQ(s.courseWizardDialogCountry(), "Country: ");
    EXPECT_EQ(s.courseWizardCountryOther(), "Other country (generic courses)");
}

TEST(STextsTest, TranslationsThatPlaceArgumentsOtherwise) {
    // The number comes first and the verb last, the reverse of "Create 4 Courses". Texts with
    // numbers must be built by the table for this reason and not joined from pieces by the caller.
    EXPECT_EQ(SDe().courseWizardDialogCreate(4), "4 Kurse erstellen");
    EXPECT_EQ(SDe().exportPdfSuccessBody(1, "X"), "1 PDF-Datei generiert in:\nX");
    EXPECT_EQ(SDe().exportPdfCancelledBody(2, "X"),
              "Der Export wurde abgebrochen.\n2 PDF-Dateien vor dem Abbruch generiert in:\nX");
    EXPECT_EQ(SDe().exportSuccessItems(3), "3 Elemente exportiert nach:");
    // A translation may replace the words between its arguments entirely: here only a slash is
    // left of "2 of 5".
    EXPECT_EQ(SEt().firstRunTourStep(2, 5), "2/5");
    // The full stop after the number marks an ordinal in Estonian, so 8 reads as "8th day"; the
    // year text below is formed in the same way.
    EXPECT_EQ(SEt().pdfDayNumber(8), "8. p\u00e4ev");
    EXPECT_EQ(SEt().courseWizardGenericYear(7), "7. klass");
    EXPECT_EQ(SFr().exportSuccessItems(3), "3 \u00e9l\u00e9ments export\u00e9s vers :");
    // With 0 the French noun takes the singular "fichier", while the written "(s)" is fixed text
    // that no plural rule touches.
    EXPECT_EQ(SFr().exportPdfCancelledBody(0, "X"),
              "L'exportation a \u00e9t\u00e9 annul\u00e9e.\n0 fichier PDF g\u00e9n\u00e9r\u00e9(s) avant "
              "l'annulation dans :\nX");
    // The Italian word is the same in singular and plural, so 1 and 2 differ only in the digit.
    EXPECT_EQ(SIt().exportPdfSuccessBody(1, "X"), "Generati 1 file PDF in:\nX");
    EXPECT_EQ(SIt().exportPdfSuccessBody(2, "X"), "Generati 2 file PDF in:\nX");
    EXPECT_EQ(SPt().exportSuccessItems(3), "3 itens exportados para:");
    EXPECT_EQ(SDe().applyScopeCancel(), "Abbrechen");
    EXPECT_EQ(SIt().applyScopeCancel(), "Annulla");
    EXPECT_EQ(SEt().profileScreenTitle(), "Profiil");
    EXPECT_EQ(SEt().completeProfileContinue(), "J\u00e4tka");
}

TEST(STextsTest, TablesOfOneLanguageAgree) {
    // One table is made directly and the other found by a locale name with a region. The lookup
    // has to drop GB and end at the same English table, which the name and a text with arguments
    // confirm.
    const S a = SEn();
    const S b = lookupS("en_GB");
    EXPECT_EQ(a.localeName(), b.localeName());
    EXPECT_EQ(a.exportPdfSuccessBody(2, "X"), b.exportPdfSuccessBody(2, "X"));
    // Values that make no sense as steps are written all the same, minus sign included: the table
    // checks no range.
    EXPECT_EQ(SEn().firstRunTourStep(1234, -3), "1234 of -3");
}

// Every language has its own text for every key (a missing key fails the build); a sample of
// each, with a plural key at 0, 1 and 2 (French and Portuguese take the singular for 0).
TEST(STextsTest, EveryLanguageGivesItsOwnTexts) {
    // One language with the texts expected of it. The rows below fill the fields by position, so a
    // field added or moved here must be added or moved in each row as well.
    struct Row {
        S table;
        const char* solve;
        const char* checklistTitle;
        const char* overbooked;
        const char* groups0;
        const char* groups1;
        const char* groups2;
        const char* demoSchool;
    };
    const Row rows[] = {
        {SCa(), "Resoldre", "Comprovaci\u00f3 incompleta",
         "Lab est\u00e0 reservada per 12 sessions, per\u00f2 el seu horari nom\u00e9s t\u00e9 10 posicions. Algunes no "
         "es poden col\u00b7locar enlloc.",
         "0 grups", "1 grup", "2 grups", "Institut de Demostraci\u00f3"},
        {SDe(), "L\u00f6sen", "Pr\u00fcfliste unvollst\u00e4ndig",
         "Lab ist von 12 Sitzungen belegt, sein Stundenplan hat aber nur 10 Pl\u00e4tze. Einige davon k\u00f6nnen "
         "nirgends platziert werden.",
         "0 Gruppen", "1 Gruppe", "2 Gruppen", "Demo-Schule"},
        {SEs(), "Resolver", "Comprobaci\u00f3n incompleta",
         "Lab est\u00e1 reservada por 12 sesiones, pero su horario solo tiene 10 posiciones. Algunas no se pueden "
         "colocar en ning\u00fan sitio.",
         "0 grupos", "1 grupo", "2 grupos", "Instituto de Demostraci\u00f3n"},
        {SEt(), "Lahenda", "Kontrollnimekiri on l\u00f5petamata",
         "Ruumi Lab on broneerinud 12 seanssi, kuid selle tunniplaanis on ainult 10 kohta. M\u00f5nda neist ei saa "
         "kuhugi paigutada.",
         "0 r\u00fchma", "1 r\u00fchm", "2 r\u00fchma", "N\u00e4idiskool"},
        {SFr(), "R\u00e9soudre", "V\u00e9rifications incompl\u00e8tes",
         "Lab est r\u00e9serv\u00e9e par 12 s\u00e9ances, mais son emploi du temps n'a que 10 places. Certaines ne "
         "peuvent \u00eatre plac\u00e9es nulle part.",
         "0 groupe", "1 groupe", "2 groupes", "\u00c9tablissement de d\u00e9monstration"},
        {SIt(), "Risolvi", "Verifiche incomplete",
         "Lab \u00e8 prenotata da 12 sessioni, ma il suo orario ha solo 10 posti. Alcune non possono essere collocate "
         "da nessuna parte.",
         "0 gruppi", "1 gruppo", "2 gruppi", "Scuola dimostrativa"},
        {SPt(), "Resolver", "Verifica\u00e7\u00e3o incompleta",
         "Lab est\u00e1 reservada por 12 sess\u00f5es, mas o seu hor\u00e1rio s\u00f3 tem 10 posi\u00e7\u00f5es. "
         "Algumas n\u00e3o podem ser colocadas em lado nenhum.",
         "0 grupo", "1 grupo", "2 grupos", "Escola de Demonstra\u00e7\u00e3o"},
    };
    for (const Row& row : rows) {
        // The table is held through the base type, so the calls below must reach the row's own
        // language and not one chosen at compile time.
        const S& s = row.table;
        EXPECT_EQ(s.canvasToolbarLabelSolve(), row.solve) << s.localeName();
        EXPECT_EQ(s.validationNotPerformedTitle(), row.checklistTitle) << s.localeName();
        // The two numbers differ, 12 sessions against 10 slots, so a translation that swapped them
        // would be caught.
        EXPECT_EQ(s.problemRoomOverbookedDesc("Lab", 12, 10), row.overbooked) << s.localeName();
        EXPECT_EQ(s.courseConfigGroupsCount(0), row.groups0) << s.localeName();
        EXPECT_EQ(s.courseConfigGroupsCount(1), row.groups1) << s.localeName();
        EXPECT_EQ(s.courseConfigGroupsCount(2), row.groups2) << s.localeName();
        EXPECT_EQ(s.demoSchoolName(), row.demoSchool) << s.localeName();
        // A language that fell back to the English text would still give a sensible word;
        // comparing it with "Solve" exposes that.
        EXPECT_NE(s.canvasToolbarLabelSolve(), SEn().canvasToolbarLabelSolve()) << s.localeName();
    }
}

}  // namespace
}  // namespace morvalen
