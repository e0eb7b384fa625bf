// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one key through a built-in Tamil keyboard: the m17n method alone (Tamil99 and
// Phonetic), and a whole key press delivered to an editor through the application's event
// filter (the method, the pre-edit shown, the finished text typed), beside the same key
// typed with no keyboard of Kavrel's in between.
#include "bench_widget_main.h"
#include "keyboard/builtin_keyboard_input.h"
#include "keyboard/m17n_input_method.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

using namespace kavrel;

namespace {

// வணக்கம் தமிழ் in Tamil99, வணக்கம் தமிழ் in Phonetic.
const QString TAMIL99_KEYS = QStringLiteral("vphhkf lks/f ");
const QString PHONETIC_KEYS = QStringLiteral("vaNakkam thamiz ");

void method_key(benchmark::State& state, const QString& method, const QString& keys)
{
    std::unique_ptr<M17nInputContext> context = M17nInputContext::open(QStringLiteral("ta"), method);
    if (!context) {
        state.SkipWithError("the m17n method cannot be opened");
        return;
    }
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(context->filter(QString(keys.at(i))));
        i = (i + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Tamil99MethodKey(benchmark::State& state)
{
    method_key(state, QStringLiteral("tamil99"), TAMIL99_KEYS);
}
BENCHMARK(BM_Tamil99MethodKey);

void BM_PhoneticMethodKey(benchmark::State& state)
{
    method_key(state, QStringLiteral("phonetic"), PHONETIC_KEYS);
}
BENCHMARK(BM_PhoneticMethodKey);

void press(QWidget* editor, QChar key)
{
    const int code = key.isLetter() ? Qt::Key_A + (key.toLower().unicode() - 'a') : key.unicode();
    QKeyEvent down(QEvent::KeyPress, code, key.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(key));
    QCoreApplication::sendEvent(editor, &down);
    QKeyEvent up(QEvent::KeyRelease, code, key.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(key));
    QCoreApplication::sendEvent(editor, &up);
}

// Key presses into a focused editor, a paragraph of 120 keys ended by Return, the document
// emptied every 3,000 keys outside the timing.
void editor_key(benchmark::State& state, const QString& method)
{
    QPlainTextEdit editor;
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QCoreApplication::processEvents();
    std::unique_ptr<BuiltinKeyboardInput> input;
    if (!method.isEmpty()) {
        std::unique_ptr<M17nInputContext> context = M17nInputContext::open(QStringLiteral("ta"), method);
        if (!context) {
            state.SkipWithError("the m17n method cannot be opened");
            return;
        }
        input = std::make_unique<BuiltinKeyboardInput>(std::move(context));
        input->start();
    }
    const QString& keys = TAMIL99_KEYS;
    qsizetype i = 0;
    int typed = 0;
    for (auto _ : state) {
        if (typed % 120 == 119) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(&editor, &down);
        } else {
            press(&editor, keys.at(i));
            i = (i + 1) % keys.size();
        }
        if (++typed == 3000) {
            state.PauseTiming();
            editor.clear();
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EditorKeyThroughTamil99(benchmark::State& state)
{
    editor_key(state, QStringLiteral("tamil99"));
}
BENCHMARK(BM_EditorKeyThroughTamil99);

void BM_EditorKeyTypedDirectly(benchmark::State& state)
{
    editor_key(state, QString());
}
BENCHMARK(BM_EditorKeyTypedDirectly);

} // namespace

int main(int argc, char** argv)
{
    return kavrel::bench::run_widget_benchmarks(argc, argv);
}
