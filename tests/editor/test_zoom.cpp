// SPDX-License-Identifier: GPL-3.0-or-later
// Zoom: the Ctrl wheel and trackpad accumulator, pinch gestures, the clamped size change with
// its messages, the deferred save of a burst, and the Font dialog.
#include "app/notepad.h"
#include "editor/code_editor.h"
#include "editor/editor_view.h"
#include "platform/monotonic_clock.h"
#include "settings/settings_json.h"
#include "settings/settings_manager.h"
#include "support/json_files.h"
#include "support/window_fixture.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Counts the font changes a widget receives.
class FontChangeCounter : public QObject {
public:
    // Installs itself as an event filter on the widget, so only font changes delivered after
    // construction are counted.
    explicit FontChangeCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count() const { return _count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange)
            ++_count;
        // Returning false lets every event, the FontChange included, still reach the widget; the
        // filter only observes.
        return false;
    }

private:
    int _count = 0;
};

// Sends one wheel event to the editor's viewport, as the pointer over the text delivers it.
void wheel(CodeEditor& editor, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers mods = Qt::ControlModifier)
{
    // Position (20, 20) is viewport-local and the global point is mapped from it. The pixel delta
    // comes before the angle delta in this constructor, so the default empty pixel delta leaves a
    // pure mouse-notch event.
    QWheelEvent event(QPointF(20, 20), editor.viewport()->mapToGlobal(QPointF(20, 20)), pixels, angle,
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &event);
}

void pinch(CodeEditor& editor, Qt::NativeGestureType type, double value = 0.0)
{
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(20, 20), QPointF(20, 20),
                              QPointF(20, 20), value, QPointF());
    QApplication::sendEvent(editor.viewport(), &event);
}

// The steps the spy saw, in order.
QList<int> emitted(const QSignalSpy& spy)
{
    // Each emission's first argument is its step count, so a spy that saw +1 then -1 yields {1,
    // -1}.
    QList<int> steps;
    for (const QList<QVariant>& call : spy)
        steps.append(call.at(0).toInt());
    return steps;
}

int revision_of(const QString& path)
{
    // Falls back to -1 when the file has no "settings_revision" entry.
    return read_json(path).value("settings_revision", -1);
}

void set_point_size(CodeEditor& editor, int size)
{
    // Starts from the editor's current font, so the family and other attributes stay and only the
    // point size changes.
    QFont font = editor.font();
    font.setPointSize(size);
    editor.setFont(font);
}

} // namespace

class TestZoom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each event: "[+seconds] a<angle>", "p<pixels>" or "b<angle>/<pixels>" (both deltas).
    void wheel_deltas_become_whole_steps_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("one notch") << QStringList{"a120"} << QList<int>{1};
        QTest::newRow("three notches in one event") << QStringList{"a360"} << QList<int>{3};
        QTest::newRow("notch down") << QStringList{"a-120"} << QList<int>{-1};
        // Unprefixed events are 0.05 s apart. Here the two half notches are 0.2 s apart and still
        // add up to one step, while the next row's 0.3 s gap discards the first half.
        QTest::newRow("two halves within the pause") << QStringList{"a60", "+0.2 a60"} << QList<int>{1};
        QTest::newRow("two halves across a pause") << QStringList{"a60", "+0.3 a60"} << QList<int>{};
        // Pixel rows step every 80 px: 30+30+30 = 90 gives one step and leaves 10. The next row's
        // 70 brings that to 80, which makes a second step.
        QTest::newRow("trackpad 30 30 30") << QStringList{"p30", "p30", "p30"} << QList<int>{1};
        QTest::newRow("remainder 10 is kept") << QStringList{"p30", "p30", "p30", "p70"} << QList<int>{1, 1};
        // After the step, 10 px is left over. Going the other way throws it away, so -30-40 = -70
        // falls short of -80 and gives no step.
        QTest::newRow("reversal drops the remainder") << QStringList{"p30", "p30", "p30", "p-30", "p-40"}
                                                       << QList<int>{1};
        // The 60 is thrown away on reversal, so -120 alone makes -1. Kept, it would give -60 and
        // no step.
        QTest::newRow("reversal counts at once") << QStringList{"a60", "a-120"} << QList<int>{-1};
        QTest::newRow("both deltas: pixels only") << QStringList{"b120/40", "b120/40"} << QList<int>{1};
        // The 100 of angle is discarded when pixel deltas arrive, and the 40 pixels are discarded
        // when angles return. Neither total ever completes a step.
        QTest::newRow("pixels after angles start afresh") << QStringList{"a100", "p40", "a100"} << QList<int>{};
    }

    void wheel_deltas_become_whole_steps()
    {
        QFETCH(QStringList, events);
        QFETCH(QList<int>, steps);
        ManualClock clock;
        CodeEditor editor;
        QSignalSpy spy(&editor, &CodeEditor::zoom_steps_requested);
        // An optional "+seconds " prefix moves the manual clock by that amount. Otherwise each
        // event is 0.05 s after the last.
        for (QString event : events) {
            if (event.startsWith(QLatin1Char('+'))) {
                const qsizetype space = event.indexOf(QLatin1Char(' '));
                clock.advance(event.mid(1, space - 1).toDouble());
                event = event.mid(space + 1);
            } else {
                clock.advance(0.05);
            }
            const QStringList numbers = event.mid(1).split(QLatin1Char('/'));
            if (event.startsWith(QLatin1Char('a')))
                wheel(editor, QPoint(0, numbers[0].toInt()));
            else if (event.startsWith(QLatin1Char('p')))
                wheel(editor, QPoint(0, 120), QPoint(0, numbers[0].toInt()));
            else
                wheel(editor, QPoint(0, numbers[0].toInt()), QPoint(0, numbers[1].toInt()));
        }
        QCOMPARE(emitted(spy), steps);
    }

    void a_ctrl_wheel_never_scrolls()
    {
        CodeEditor editor;
        editor.resize(300, 200);
        editor.setWordWrap(false);
        // Forty repeats make one line far wider than 300 px, and 200 newlines far taller than 200
        // px, so both scroll bars have room to move.
        editor.setPlainText(QString(QStringLiteral("a long line of words, ")).repeated(40).append(
            QString(QLatin1Char('\n')).repeated(200)));
        editor.show();
        // The editor must be shown and exposed before its scroll bars get a range. Otherwise the
        // zero values checked below would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy spy(&editor, &CodeEditor::zoom_steps_requested);

        // Horizontal only: neither zoom nor scroll.
        wheel(editor, QPoint(-120, 0));
        QCOMPARE(editor.horizontalScrollBar()->value(), 0);
        // A fraction of a notch: no step, still no scrolling.
        wheel(editor, QPoint(0, -40));
        QCOMPARE(editor.verticalScrollBar()->value(), 0);
        QVERIFY(spy.isEmpty());
        // Without Ctrl the wheel scrolls as ever.
        wheel(editor, QPoint(0, -120), {}, Qt::NoModifier);
        // Proves the viewport could scroll, so the zeros above come from Ctrl-wheel handling
        // rather than from a lack of range.
        QVERIFY(editor.verticalScrollBar()->value() > 0);
    }

    void pinching_makes_one_step_at_a_time_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<int>>("steps");
        // Steps come every 0.2: the eight 0.05 values reach it after the fourth and again after
        // the eighth.
        QTest::newRow("0.05 four times") << QList<double>{0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05}
                                         << QList<int>{1, 1};
        // 0.5 gives a single step however large it is and keeps 0.3. Adding 0.1 gives 0.4, which
        // is a second step.
        QTest::newRow("0.5 keeps 0.3") << QList<double>{0.5, 0.1} << QList<int>{1, 1};
        // The -0.1 discards the earlier 0.15, and -0.1 twice reaches -0.2, which is one step down.
        QTest::newRow("reversal drops the rest") << QList<double>{0.15, -0.1, -0.1} << QList<int>{-1};
        QTest::newRow("shrinking") << QList<double>{-0.7} << QList<int>{-1};
    }

    void pinching_makes_one_step_at_a_time()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<int>, steps);
        ManualClock clock;
        CodeEditor editor;
        QSignalSpy spy(&editor, &CodeEditor::zoom_steps_requested);
        pinch(editor, Qt::BeginNativeGesture);
        for (double value : values) {
            // Values come 0.02 s apart, well inside the 0.5 s after which a pinch counts as stale.
            clock.advance(0.02);
            pinch(editor, Qt::ZoomNativeGesture, value);
        }
        pinch(editor, Qt::EndNativeGesture);
        QCOMPARE(emitted(spy), steps);
    }

    void a_pinch_holds_the_wheel_until_it_ends_or_goes_stale()
    {
        ManualClock clock;
        CodeEditor editor;
        QSignalSpy spy(&editor, &CodeEditor::zoom_steps_requested);
        // A zoom event without a preceding Begin is enough to start a pinch. From then on,
        // Ctrl-wheel events are ignored.
        pinch(editor, Qt::ZoomNativeGesture, 0.1);
        wheel(editor, QPoint(0, 120));
        QVERIFY(spy.isEmpty());
        QVERIFY(editor._native_pinch_in_progress());

        // Silent for more than 0.5 s: the pinch is over, and its remainder with it.
        clock.advance(0.6);
        wheel(editor, QPoint(0, 120));
        QCOMPARE(emitted(spy), QList<int>{1});
        QVERIFY(!editor._native_pinch_in_progress());
        // Only 0.1 accumulates here. If the stale pinch's 0.1 had survived, the total would be 0.2
        // and would emit a step.
        pinch(editor, Qt::ZoomNativeGesture, 0.1);
        QCOMPARE(emitted(spy), QList<int>{1});

        pinch(editor, Qt::EndNativeGesture);
        // The End gesture releases the wheel at once, with no 0.5 s wait.
        wheel(editor, QPoint(0, -120));
        QCOMPARE(emitted(spy), (QList<int>{1, -1}));
    }

    void the_size_changes_within_its_limits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("one notch") << 12 << 1 << 13 << "Font size: 13pt";
        QTest::newRow("three notches at once") << 12 << 3 << 15 << "Font size: 15pt";
        // Sizes are clamped to 6..100. The limit message appears only when the size cannot move at
        // all, so 99 by three still reports "Font size: 100pt".
        QTest::newRow("at 100") << 100 << 1 << 100 << "Font size limit reached";
        QTest::newRow("99 by three") << 99 << 3 << 100 << "Font size: 100pt";
        QTest::newRow("at 6") << 6 << -1 << 6 << "Font size limit reached";
        // A size below the minimum snaps to 6 whichever way the step goes.
        QTest::newRow("4 up") << 4 << 1 << 6 << "Font size: 6pt";
        QTest::newRow("4 down") << 4 << -1 << 6 << "Font size: 6pt";
    }

    void the_size_changes_within_its_limits()
    {
        QFETCH(int, size);
        QFETCH(int, steps);
        QFETCH(int, expected);
        QFETCH(QString, message);
        WindowFixture f;
        Notepad& w = *f.window;
        set_point_size(*w.editor, size);
        // The counter is created after the starting size is set, so that setup change is not
        // counted.
        FontChangeCounter changes(*w.editor);

        // All the notches arrive in one event, for example 360 for three steps.
        wheel(*w.editor, QPoint(0, 120 * steps));
        QCOMPARE(w.editor->font().pointSize(), expected);
        QCOMPARE(w.statusBar()->currentMessage(), message);
        // However many steps, one font change.
        QCOMPARE(changes.count(), expected == size ? 0 : 1);
    }

    void a_font_sized_in_pixels_counts_as_12_points()
    {
        WindowFixture f;
        QFont font = f.window->editor->font();
        font.setPixelSize(30);
        f.window->editor->setFont(font);
        // Calls the view's delta method directly rather than sending a wheel event. A pixel-sized
        // font has no point size, so 12 + 2 gives the expected 14.
        NotepadProbe(*f.window).view()._apply_font_size_delta(2);
        QCOMPARE(f.window->editor->font().pointSize(), 14);
    }

    void a_burst_of_steps_is_saved_once()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        PreferencesStore& store = NotepadProbe(w).preferences();
        const QString path = store.manager().path();
        const int before = revision_of(path);
        QSignalSpy due(&store, &PreferencesStore::save_due);
        // The 400 ms wait is shortened; it restarts with every step all the same.
        store.deferred_save_timer()->setInterval(150);

        const int start = w.editor->font().pointSize();
        for (int i = 0; i < 5; ++i) {
            wheel(*w.editor, QPoint(0, 120));
            // While the wheel is turning, the settings file is untouched, and each step leaves the
            // deferred-save timer running.
            QCOMPARE(revision_of(path), before);
            QVERIFY(store.deferred_save_timer()->isActive());
        }
        QCOMPARE(w.editor->font().pointSize(), start + 5);
        // Waits up to 2 s for the single save that follows the last step.
        QVERIFY(due.wait(2000));
        QCOMPARE(revision_of(path), before + 1);
        QCOMPARE(read_json(path)["font_size"], SettingsDict(start + 5));
        // No second save follows, so the five steps cost exactly one write.
        QVERIFY(!due.wait(400));
        QCOMPARE(due.count(), 1);
    }

    void the_font_dialog_sets_the_font_and_saves_at_once()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const QString path = NotepadProbe(w).preferences().manager().path();
        const int before = revision_of(path);
        const QFont initial = w.editor->font();

        // A nullopt answer stands for a cancelled dialog. The font and the settings file must both
        // stay as they were.
        f.prompts->answer_font(std::nullopt);
        w.font_act->trigger();
        QCOMPARE(f.prompts->last().title, QStringLiteral("Choose Font"));
        QCOMPARE(w.editor->font(), initial);
        QCOMPARE(revision_of(path), before);

        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSize(18);
        f.prompts->answer_font(chosen);
        w.font_act->trigger();
        QCOMPARE(w.editor->font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(w.editor->font().pointSize(), 18);
        // The revision rises right after the trigger, with no deferred-save wait, unlike wheel
        // zoom.
        QCOMPARE(revision_of(path), before + 1);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Font: DejaVu Serif 18pt"));
        QVERIFY(f.prompts->verdict().isEmpty());
    }
};

QTEST_MAIN(TestZoom)
#include "test_zoom.moc"
