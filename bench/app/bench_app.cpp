// Main window timings: creating and showing the window, and refilling the library selector with a
// million rows (goals: under 1.5 s to the shown window, under 0.5 s for the refill).
#include "list_selector.h"
#include "main_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_WindowToFirstShow(benchmark::State& state)
{
    QTemporaryDir folder;
    for (auto _ : state) {
        sonavo::app::TForm1_SNV window(folder.path());
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.isVisible());
    }
    state.SetLabel("goal: < 1.5 s");
}
BENCHMARK(BM_WindowToFirstShow)->Unit(benchmark::kMillisecond);

void BM_RefillLibrarySelector(benchmark::State& state)
{
    QTemporaryDir folder;
    sonavo::app::TForm1_SNV window(folder.path());
    const int rows = int(state.range(0));
    sonavo::app::TWindowSources sources;
    sources.State = [rows] {
        sonavo::app::TCommandState s;
        s.LibraryCount = rows;
        return s;
    };
    sources.LibraryRow = [](int row) { return QStringLiteral("Interpret %1 | Titel %1 | (3:45m)").arg(row); };
    window.SetSources(sources);
    window.show();
    window.CB_MedienBib->setFocus();
    QApplication::processEvents();
    int index = 0;
    for (auto _ : state) {
        window.FillMedienBibAnzeige(index++ % rows);
        QApplication::processEvents();
    }
    state.SetLabel("goal: < 0.5 s at 1,000,000 rows");
}
BENCHMARK(BM_RefillLibrarySelector)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
