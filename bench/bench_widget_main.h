// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the benchmark programs that need widgets.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

namespace kavrel::bench {

// Runs the registered benchmarks inside an offscreen QApplication. With a reporter, the runs
// go through it.
inline int run_widget_benchmarks(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kavrel::bench
