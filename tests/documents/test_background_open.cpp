// SPDX-License-Identifier: GPL-3.0-or-later
// A large file named at start-up: the window shows that it is loading while a thread reads and
// decodes it, and ends as an ordinary open would have; closing meanwhile leaves nothing behind.
#include "analysis/status_counters.h"
#include "app/notepad.h"
#include "documents/background_load.h"
#include "editor/clickable_label.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QDir>
#include <QLabel>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QtTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

// Tamil and English prose with CR LF line ends, just over `bytes` long.
QByteArray large_text(qsizetype bytes)
{
    const QByteArray line = QStringLiteral("தமிழ் நாடு is a state of India. அது பெரியது! Is it?\r\n").toUtf8();
    return line.repeated(bytes / line.size() + 1);
}

// Writes `bytes` to `name` in `dir`; returns the path.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The threads of this process (Linux); -1 where that cannot be told.
qsizetype thread_count()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    return tasks.exists() ? tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() : -1;
}

// What the user meets after an open: the text, the format state, the lock, the counters, the
// title, and that the editor takes input again.
struct Outcome {
    QString text;
    std::optional<QString> path;
    QString encoding;
    bool bom;
    QString newline;
    bool owns_lock;
    QStringList counters;
    QString title;
    bool modified;
    bool read_only;
    QString status;

    static Outcome of(const Notepad& w)
    {
        const NotepadProbe probe(w);
        const StatusCounters& c = probe.counters();
        return {w.editor->documentText(),
                probe.document().current_path,
                probe.document().source_format().encoding,
                probe.document().source_format().had_bom,
                probe.document().source_format().newline,
                probe.document()._holds_document_lock(),
                {c.words_label->text(), c.sentences_label->text(), c.chars_label->text(), c.line_label->text(),
                 c.col_label->text()},
                w.windowTitle(),
                w.editor->document()->isModified(),
                w.editor->isReadOnly(),
                w.statusBar()->currentMessage()};
    }
    bool operator==(const Outcome&) const = default;
};

} // namespace

class TestBackgroundOpen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pieces_hold_what_the_whole_file_gives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("in_pieces");

        const QByteArray tamil = QStringLiteral("தமிழ் நாடு, a line\n").toUtf8();
        QTest::newRow("utf-8, LF") << tamil.repeated(9) << true;
        QTest::newRow("utf-8, CR LF and lone CR")
            << QByteArray("one\r\ntwo\r\n") + tamil + QByteArray("three\rfour\r\n") << true;
        QTest::newRow("utf-8 with its mark") << QByteArray("\xEF\xBB\xBF") + tamil.repeated(3) << true;
        QTest::newRow("no line end at all") << QStringLiteral("ஒரே வரி without an end").toUtf8() << true;
        QTest::newRow("utf-16 with its mark")
            << QByteArray("\xFF\xFE") + QByteArray::fromRawData(reinterpret_cast<const char*>(u"line\nவரி\n"), 18)
            << false;
        QTest::newRow("utf-8 holding NUL") << QByteArray("a\nb\0c\n", 7) << false;
        QTest::newRow("damaged utf-8") << tamil.repeated(4) + QByteArray("\xE0\xAE") + tamil << false;
    }

    void pieces_hold_what_the_whole_file_gives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, in_pieces);
        QTemporaryDir dir;
        const QString path = write_file(dir, QStringLiteral("f.txt"), bytes);
        QVERIFY(!path.isEmpty());
        const auto whole = load_text_document({path, dir.path(), dir.path(), false});
        LoadRequest request{path, dir.path(), dir.path(), false};
        request.piece_bytes = 7; // pieces of a line or so each
        const auto pieced = load_text_document(request);
        QVERIFY(std::holds_alternative<LoadedDocument>(whole));
        QVERIFY(std::holds_alternative<LoadedDocument>(pieced));
        const LoadedDocument& w = std::get<LoadedDocument>(whole);
        const LoadedDocument& p = std::get<LoadedDocument>(pieced);

        QCOMPARE(!p.pieces.empty(), in_pieces);
        QString joined = p.text;
        for (const QString& piece : p.pieces)
            joined += piece;
        QCOMPARE(joined, w.text);
        QCOMPARE(p.encoding, w.encoding);
        QCOMPARE(p.had_bom, w.had_bom);
        QCOMPARE(p.newline, w.newline);
        QCOMPARE(p.damage.has_value(), w.damage.has_value());
    }

    void large_initial_file_shows_loading_then_ends_as_an_ordinary_open()
    {
        QTemporaryDir dir;
        // Two pieces of UTF-8.
        const QString path = write_file(dir, QStringLiteral("large.txt"),
                                        large_text(BACKGROUND_LOAD_PIECE_BYTES + BACKGROUND_LOAD_MIN_BYTES));
        QVERIFY(!path.isEmpty());

        // Today's open, on the window's thread, as File › Open does it.
        Outcome ordinary;
        {
            WindowFixture f;
            QVERIFY(NotepadProbe(*f.window)._open_file_path(path));
            ordinary = Outcome::of(*f.window);
            QCOMPARE(f.prompts->verdict(), QString());
        }
        QCOMPARE(ordinary.title, QStringLiteral("large.txt - Kavrel"));
        QCOMPARE(ordinary.newline, QStringLiteral("CRLF"));
        QVERIFY(ordinary.owns_lock);

        WindowFixture f(path);
        Notepad& w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("large.txt (loading…) - Kavrel"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Loading %1…").arg(path));
        QVERIFY(w.editor->isReadOnly());
        QVERIFY(w.editor->documentText().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(!w.windowTitle().contains(QStringLiteral("loading")), 20000);
        QCOMPARE(Outcome::of(w), ordinary);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void closing_while_loading_asks_nothing_and_leaves_no_thread()
    {
        QTemporaryDir dir;
        const QString path =
            write_file(dir, QStringLiteral("large.txt"), large_text(8 * BACKGROUND_LOAD_MIN_BYTES));
        QVERIFY(!path.isEmpty());
        const qsizetype threads_before = thread_count();

        WindowFixture f(path);
        Notepad& w = *f.window;
        w.show();
        QVERIFY(w.windowTitle().contains(QStringLiteral("loading")));
        QVERIFY(w.close());

        QCOMPARE(thread_count(), threads_before);
        QCoreApplication::processEvents();
        QTest::qWait(50); // a result the load could still have sent would have arrived by now
        QVERIFY(f.prompts->records().isEmpty());
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Kavrel"));
        QVERIFY(w.editor->documentText().isEmpty());
        QVERIFY(!NotepadProbe(w).document().current_path);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void undecodable_large_file_cannot_be_opened()
    {
        QTemporaryDir dir;
        QByteArray bytes(BACKGROUND_LOAD_MIN_BYTES + 100, Qt::Uninitialized);
        QRandomGenerator(23).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        const QString path = write_file(dir, QStringLiteral("data.bin"), bytes);
        QVERIFY(!path.isEmpty());

        WindowFixture f(path);
        Notepad& w = *f.window;
        QVERIFY(w.windowTitle().contains(QStringLiteral("loading")));
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts->records().size(), 1, 20000);
        QCOMPARE(f.prompts->last().kind, QStringLiteral("critical"));
        QCOMPARE(f.prompts->last().title, QStringLiteral("Cannot Open File"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Untitled - Kavrel"));
        QVERIFY(!w.editor->isReadOnly());
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Could not open ") + path);
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void destroying_a_load_stops_it_and_tells_no_one()
    {
        QTemporaryDir dir;
        const QString path =
            write_file(dir, QStringLiteral("large.txt"), large_text(4 * BACKGROUND_LOAD_MIN_BYTES));
        QVERIFY(!path.isEmpty());
        const qsizetype threads_before = thread_count();
        int finished = 0;
        {
            std::unique_ptr<BackgroundLoad> load =
                BackgroundLoad::start_if_large({path, dir.path(), dir.path(), false});
            QVERIFY(load);
            connect(load.get(), &BackgroundLoad::finished, this, [&finished] { ++finished; });
        }
        QCOMPARE(thread_count(), threads_before);
        QTest::qWait(50);
        QCOMPARE(finished, 0);

        // Below the threshold, or no regular file: no load; the caller opens the ordinary way.
        const QString small = dir.filePath(QStringLiteral("small.txt"));
        QFile(small).open(QIODevice::WriteOnly);
        QVERIFY(!BackgroundLoad::start_if_large({small, dir.path(), dir.path(), false}));
        QVERIFY(!BackgroundLoad::start_if_large({dir.path(), dir.path(), dir.path(), false}));
    }
};

QTEST_MAIN(TestBackgroundOpen)
#include "test_background_open.moc"
