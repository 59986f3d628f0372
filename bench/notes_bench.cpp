// Note windows: how long a category of 100 notes takes to open (every window shown),
// and how long one save on resize takes. Prints the figures beside the goals.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb).

#include "about/frmLogo.h"
#include "app/modVedivad.h"
#include "notes/frmJotlet.h"
#include "platform/forms/App.h"
#include "platform/forms/Testing.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestPlatform.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Times the program's note windows with Google Benchmark. main picks the platform before building
// QApplication, switches on the test hooks and starts the program on a database of one category of
// 100 notes, and only then hands control to the benchmark library. Each benchmark pushes its own
// wall-clock samples into the vectors below, and main prints their median and 99th percentile once
// the runs are over. The database stays alive for the whole run because the program works on it.
std::unique_ptr<testsupport::TestDatabase> database;
std::vector<double> openingMs;
std::vector<double> saveMs;

// A database with one category of 100 notes, and the program started on it.
void startProgram()
{
    database = std::make_unique<testsupport::TestDatabase>();
    const qint64 work = database->addCategory("Work");
    for (int i = 0; i < 100; ++i)
        database->addNote({work, QString("note %1").arg(i), QString("body of note %1").arg(i),
                           QDateTime::currentDateTime(), (i % 10) * 900, (i / 10) * 1200, 2000, 2000});
    forms::testing::setAppPath(database->dir());
    // This is registered before Main, which shows frmLogo modally. The handler clicks OK so the
    // start does not block, and the dynamic_cast throws std::bad_cast if some other form comes
    // first.
    forms::testing::onNextModal([](forms::Form& form) { dynamic_cast<frmLogo&>(form).cmdOK.Click(); });
    modVedivad::Main();
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenCategoryOf100Notes(benchmark::State& state)
{
    // The sample covers ShowCategory plus one pass of events, so the windows are actually shown
    // before the clock stops.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int32_t position = 0;
        modVedivad::ShowCategory(position);
        QApplication::processEvents();
        openingMs.push_back(msSince(start));

        // Hiding is kept out of the library's timing and out of openingMs, so each iteration
        // starts again from no windows shown.
        state.PauseTiming();
        modVedivad::HideAll();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCategoryOf100Notes)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SaveOnResize(benchmark::State& state)
{
    int32_t position = 0;
    modVedivad::ShowCategory(position);
    // at(0) throws std::out_of_range if the category opened no window.
    frmJotlet& note = *modVedivad::NoteWindows.at(0);
    float width = note.Width();
    for (auto _ : state) {
        // Width alternates between 3000 and 3015, so every iteration is a real change of size.
        width = width == 3000 ? 3015 : 3000;
        const auto start = std::chrono::steady_clock::now();
        note.setWidth(width);
        saveMs.push_back(msSince(start));
    }
    modVedivad::HideAll();
}
BENCHMARK(BM_SaveOnResize)->Unit(benchmark::kMicrosecond)->Iterations(1000);

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    // The index is p * size, truncated and capped at the last sample. With 30 samples, p = 0.99
    // gives 29, the slowest sample, and p = 0.5 gives 15. main calls this only on vectors that are
    // not empty.
    return samples[std::min(samples.size() - 1, static_cast<size_t>(p * samples.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    testsupport::chooseOffscreenPlatform();
    QApplication app(argc, argv);
    testsupport::enableTestHooks();
    startProgram();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nplatform %s\n", qPrintable(QGuiApplication::platformName()));
    if (!openingMs.empty())
        std::printf("open 100 windows: median %.1f ms, p99 %.1f ms   (goal: under 300 ms)\n",
                    percentile(openingMs, 0.5), percentile(openingMs, 0.99));
    if (!saveMs.empty())
        std::printf("save on resize:   median %.3f ms, p99 %.3f ms   (goal: median under 1 ms, p99 under 5 ms)\n",
                    percentile(saveMs, 0.5), percentile(saveMs, 0.99));
    modVedivad::ResetProgramState();
    return 0;
}
