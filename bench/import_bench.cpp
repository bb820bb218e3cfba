// Conversions of large generated exports: the whole file is parsed and built in one stretch on
// the user-interface thread, so this is how long the wizard waits.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "export/excel/xlsx_writer.h"
#include "services/additio_converter_service.h"
#include "services/asc_converter_service.h"
#include "services/excel_template_converter_service.h"
#include "services/penalara_converter_service.h"
#include "services/timetabler_converter_service.h"
#include "services/untis_gpu_converter_service.h"
#include "services/vedrix_converter_service.h"

namespace {

// A school of `classes` classes with 10 subjects each, 4 lessons a week, one card per lesson.
std::string ascSchool(int classes) {
    std::string text = "<timetable ascttversion=\"2019\"><periods>";
    for (int p = 1; p <= 8; ++p)
        text += "<period period=\"" + std::to_string(p) + "\" starttime=\"8:00\" endtime=\"8:45\"/>";
    // The five masks stand for the five days, and the `days="10000"` of each card below must be
    // one of them.
    text += "</periods><daysdef days=\"10000,01000,00100,00010,00001\"/>";
    for (int s = 0; s < 10; ++s)
        text += "<subject id=\"S" + std::to_string(s) + "\" name=\"Subject " + std::to_string(s) + "\"/>";
    for (int t = 0; t < classes; ++t)
        text += "<teacher id=\"T" + std::to_string(t) + "\" name=\"Teacher " + std::to_string(t) + "\"/>";
    for (int c = 0; c < classes; ++c) {
        const std::string id = std::to_string(c);
        text += "<class id=\"C" + id + "\" name=\"" + std::to_string(c / 8 + 1) + "-" + id + "\"/>";
        for (int s = 0; s < 10; ++s) {
            const std::string lesson = id + "_" + std::to_string(s);
            // Teachers rotate so that the work is spread: with 40 classes, class 39 has T39 for
            // subject 0 and wraps to T0 for subject 1. The modulo keeps the id among the `classes`
            // teachers written above.
            text += "<lesson id=\"L" + lesson + "\" subjectid=\"S" + std::to_string(s) + "\" classids=\"C" + id +
                    "\" teacherids=\"T" + std::to_string((c + s) % classes) + "\" periodsperweek=\"4\"/>";
            // The period wraps at the eight declared above, so subject 7 gets period 8 and subject
            // 8 gets period 1 again. One card against `periodsperweek="4"` leaves three lessons of
            // each subject without a place.
            text += "<card lessonid=\"L" + lesson + "\" period=\"" + std::to_string(s % 8 + 1) + "\" days=\"10000\"/>";
        }
    }
    return text + "</timetable>";
}

// The text is built once before the loop, so only the conversion is timed.
void BM_AscConversion(benchmark::State& state) {
    const std::string text = ascSchool(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh envelope for each run, so that no run starts with what the one before left in
        // it. Creating and destroying it falls inside the measured time.
        nlohmann::ordered_json envelope;
        benchmark::DoNotOptimize(morvalen::AscConverterService::convertBytes(text, "school.xml", envelope));
    }
    // `iterations()` holds the number of runs made once the loop has ended, so this total must be
    // set after it. It lets the report give bytes per second, which can be compared between the
    // two sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// 40 classes make 400 lessons and 400 make 4,000: a conversion that grows in step with its input
// takes about ten times as long for the second.
BENCHMARK(BM_AscConversion)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_PenalaraConversion(benchmark::State& state) {
    std::string text = "<ghc><marcosDeHorario><marcoHorario id=\"A\">";
    // Days and indices both count from 0 here, giving 5 × 8 = 40 slots in the one frame.
    for (int d = 0; d < 5; ++d)
        for (int i = 0; i < 8; ++i)
            text += "<tramo><dia>" + std::to_string(d) + "</dia><indice>" + std::to_string(i) + "</indice></tramo>";
    text += "</marcoHorario></marcosDeHorario><sesionesLectivas>";
    // The session id `g * 10 + s` is unique only while there are at most ten subjects: group 3,
    // subject 7 gives 37. Each group has a single teacher for all its sessions.
    for (int g = 0; g < state.range(0); ++g)
        for (int s = 0; s < 10; ++s)
            text += "<sesion id=\"" + std::to_string(g * 10 + s) + "\"><materia>M" + std::to_string(s) +
                    "</materia><grupo>G" + std::to_string(g) + "</grupo><profesor>P" + std::to_string(g) +
                    "</profesor><duracionSemanal>4" + "</duracionSemanal></sesion>";
    text += "</sesionesLectivas></ghc>";
    for (auto _ : state) benchmark::DoNotOptimize(morvalen::PenalaraConverterService::convertBytes(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PenalaraConversion)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_VedrixConversion(benchmark::State& state) {
    std::string text =
        "<school><name>S</name><timeCollection id=\"1\"><days>5</days><day><slot/><slot/><slot/><slot/>"
        "<slot/><slot/><slot/><slot/></day></timeCollection><course id=\"1\">";
    for (int s = 0; s < 10; ++s)
        text += "<lecture id=\"" + std::to_string(s) + "\"><name>L_eacute;" + std::to_string(s) + "</name></lecture>";
    // The counter runs on through all groups, so no session id repeats: 40 groups of 10 lectures
    // with 4 sessions use 1 to 1,600.
    int session = 1;
    for (int g = 0; g < state.range(0); ++g) {
        text += "<group id=\"" + std::to_string(g) + "\"><name>G</name>";
        for (int s = 0; s < 10; ++s) {
            // These ids repeat those of the course's lectures above, which carry the names; the
            // group's entries hold only sessions.
            text += "<lecture id=\"" + std::to_string(s) + "\">";
            for (int k = 0; k < 4; ++k) text += "<session id=\"" + std::to_string(session++) + "\"/>";
            text += "</lecture>";
        }
        text += "</group>";
    }
    text += "</course></school>";
    for (auto _ : state) benchmark::DoNotOptimize(morvalen::VedrixConverterService::convertBytes(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VedrixConversion)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// An Untis folder of `classes` classes with 10 subjects each, 4 periods a week, one placed.
void BM_UntisConversion(benchmark::State& state) {
    morvalen::UntisGpuFolder folder;
    folder.folder = "Untis";
    std::string lessons;
    std::string timetable;
    const auto classes = static_cast<int>(state.range(0));
    // The number ties a lesson row to its timetable row, so both must be written in the same pass.
    // It is never reset between classes: class 2, subject 3 gets 2 × 10 + 3 + 1 = 24.
    int number = 1;
    for (int c = 0; c < classes; ++c) {
        // The class index stays in the code because the year alone repeats: class 17 becomes
        // "3c17".
        const std::string code = std::to_string(c / 8 + 1) + "c" + std::to_string(c);
        for (int s = 0; s < 10; ++s, ++number) {
            const std::string subject = "S" + std::to_string(s);
            const std::string teacher = "T" + std::to_string((c + s) % classes);
            lessons += std::to_string(number) + ";4;;;" + code + ";" + teacher + ";" + subject + ";R1\n";
            timetable += std::to_string(number) + ";" + code + ";" + teacher + ";" + subject + ";R1;1;" +
                         std::to_string(s % 8 + 1) + "\n";
        }
    }
    folder.texts.lessons = lessons;
    folder.texts.timetable = timetable;
    for (auto _ : state) {
        nlohmann::ordered_json envelope;
        benchmark::DoNotOptimize(morvalen::UntisGpuConverterService::convertFolder(folder, envelope));
    }
    // Both texts are input of the conversion, so both count towards the bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (lessons.size() + timetable.size())));
}
BENCHMARK(BM_UntisConversion)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// A filled template of `groups` groups with 10 subjects each, 4 hours a week: the workbook read,
// parsed, checked and built.
void BM_TemplateConversion(benchmark::State& state) {
    morvalen::XlsxWorkbook book;
    // The three references are kept while further sheets are added, so this relies on `addSheet`
    // leaving earlier sheets where they are.
    auto& teachers = book.addSheet("Teachers");
    auto& courses = book.addSheet("Courses");
    auto& lectures = book.addSheet("Lectures");
    teachers.setCell(0, 0, "Name");
    courses.setCell(0, 0, "Name");
    // The column order must match the cell indices 0 to 4 filled in for each lecture row below.
    const std::vector<std::string> headers = {"Course", "Group", "Subject", "Teacher", "Hours per week"};
    for (std::size_t i = 0; i < headers.size(); ++i) lectures.setCell(0, static_cast<int>(i), headers[i]);
    const auto groups = static_cast<int>(state.range(0));
    for (int t = 0; t < groups; ++t) teachers.setCell(t + 1, 0, "Teacher " + std::to_string(t));
    // The bound is inclusive so that a partly filled last year is listed too: 41 groups need Year
    // 6, and 41 / 8 = 5 gives y from 0 to 5. When the groups divide evenly by 8, the last year
    // listed has no lectures.
    for (int y = 0; y <= groups / 8; ++y) courses.setCell(y + 1, 0, "Year " + std::to_string(y + 1));
    int row = 1;
    for (int g = 0; g < groups; ++g) {
        for (int s = 0; s < 10; ++s, ++row) {
            // Year and teacher names must be spelled exactly as in the other two sheets, since the
            // lectures refer to them by name alone.
            lectures.setCell(row, 0, "Year " + std::to_string(g / 8 + 1));
            lectures.setCell(row, 1, "G" + std::to_string(g));
            lectures.setCell(row, 2, "Subject " + std::to_string(s));
            lectures.setCell(row, 3, "Teacher " + std::to_string((g + s) % groups));
            lectures.setCell(row, 4, "4");
        }
    }
    // Encoding happens once, outside the loop: writing the workbook is not part of the figure,
    // reading it is.
    const std::string bytes = book.encode();
    for (auto _ : state) {
        nlohmann::ordered_json envelope;
        benchmark::DoNotOptimize(morvalen::ExcelTemplateConverterService::convertBytes(bytes, "t.xlsx", envelope));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TemplateConversion)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// `classes` class sections of 10 subjects, each roster of 30 students.
void BM_AdditioConversion(benchmark::State& state) {
    std::string text;
    for (int c = 0; c < state.range(0); ++c) {
        for (int s = 0; s < 10; ++s) {
            // The cast is needed because `'A' + c % 4` is an int, which cannot be appended to a
            // string with `+`. Class 5 becomes "2 ESO B".
            const std::string section = std::to_string(c / 4 + 1) + " ESO " + static_cast<char>('A' + c % 4);
            // The pool of teachers stays at 50 whatever the size, so at 400 classes each teacher
            // has 80 rosters.
            text += "Grup:;" + section + " - Subject " + std::to_string(s) + ";\nAssignatura:;Subject " +
                    std::to_string(s) + ";\nProfessor:;Teacher " + std::to_string((c + s) % 50) +
                    ";\nNom;Cognoms;Nota\n";
            // The same 30 names return in every roster, so 400 classes give 120,000 student rows
            // but only 30 different students by name.
            for (int k = 0; k < 30; ++k) text += "Student" + std::to_string(k) + ";Family;7\n";
            text += "Mitjana;;7\n\n";
        }
    }
    for (auto _ : state) {
        nlohmann::ordered_json envelope;
        benchmark::DoNotOptimize(morvalen::AdditioConverterService::convertBytes(text, "rosters.csv", envelope));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AdditioConversion)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// `classes` classes with 10 subjects of 4 lessons a week, the two-week file of one teacher per
// class and subject, and one joint lesson of each pair of classes.
void BM_TimetablerConversion(benchmark::State& state) {
    std::string text;
    const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri"};
    for (int c = 0; c < state.range(0); ++c) {
        // Eight classes share a year, starting from 7: class 0 is "7A", class 9 is "8B".
        const std::string code = std::to_string(c / 8 + 7) + static_cast<char>('A' + c % 8);
        for (int s = 0; s < 10; ++s) {
            for (int k = 0; k < 4; ++k) {
                // Each lesson is written once for either week, with the same day, period, teacher
                // and room.
                for (const char* week : {"A", "B"}) {
                    // The four lessons of a subject fall on different days: subject 3 has Thu 5,
                    // Fri 6, Mon 7 and Tue 8. Even subjects use periods 1 to 4, odd ones 5 to 8.
                    text += std::string(days[(s + k) % 5]) + " " + week + "," + std::to_string((s * 4 + k) % 8 + 1) +
                            ",1,C," + code + ",,T" + std::to_string(c) + "_" + std::to_string(s) + ",Subject " +
                            std::to_string(s) + ",,R" + std::to_string(c) + ",,,\n";
                }
            }
        }
        // `c / 2` gives both classes of a pair the same teacher at the same time: classes 0 and 1
        // both get J0. This row has no week letter, unlike those above.
        text += "Fri,8,1,C," + code + ",,J" + std::to_string(c / 2) + ",Games,,,,,\n";
    }
    for (auto _ : state) {
        nlohmann::ordered_json envelope;
        benchmark::DoNotOptimize(morvalen::TimetablerConverterService::convertBytes(text, "export.csv", envelope));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Each class adds 81 rows, so the sizes run from 3,240 to 32,400; the two in between show where
// the time begins to grow faster than the input.
BENCHMARK(BM_TimetablerConversion)->Arg(40)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
