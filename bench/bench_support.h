// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmark programs share: the generated text, the missing-data message, a reporter
// that keeps every run's time for limits judged at the end.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kavrel::bench {

// The path of the generated text file `name` (for example "mixed_10MiB.txt").
inline std::string data_path(const char* name)
{
    return std::string(KAVREL_BENCH_DATA_DIR "/") + name;
}

// Marks the benchmark skipped because the generated text `name` is missing.
inline void skip_missing_data(benchmark::State& state, const char* name)
{
    state.SkipWithError(
        (data_path(name) + " is missing: run scripts/bench-data DIR and configure with -DKAVREL_BENCH_DATA_DIR=DIR")
            .c_str());
}

// The first `bytes` bytes of the generated text `name`, cut after the last complete line;
// empty when the file is missing.
inline QString text_prefix(const char* name, qsizetype bytes)
{
    QFile file(QString::fromStdString(data_path(name)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray data = file.read(bytes);
    const qsizetype last_line_end = data.lastIndexOf('\n');
    if (last_line_end >= 0)
        data.truncate(last_line_end);
    return QString::fromUtf8(data);
}

// Keeps the time of every run besides printing it, so limits can be judged after the runs.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time (in the benchmark's unit) of the benchmark whose name, before any "/"
    // arguments, is `name`; 0 when it did not run.
    double time_of(const std::string& name) const
    {
        for (const auto& [full_name, time] : times) {
            if (full_name == name || full_name.rfind(name + "/", 0) == 0)
                return time;
        }
        return 0.0;
    }

    std::map<std::string, double> times;
};

} // namespace kavrel::bench
