// SPDX-License-Identifier: GPL-3.0-or-later
// Opening files into the window: what the user sees on success and on every kind of failure.
#include "app/notepad.h"
#include "documents/document_loader.h"
#include "editor/code_editor.h"
#include "support/window_fixture.h"

#include <QStatusBar>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kavrel;
using namespace kavrel::test;

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(KAVREL_FIXTURES_DIR "/") + name;
}

struct DocumentSnapshot {
    QString text;
    std::optional<QString> path;
    std::optional<QString> grant;
    QString encoding;
    bool bom;
    QString newline;
    QString title;
    bool modified;

    static DocumentSnapshot of(const Notepad& w)
    {
        const NotepadProbe probe(w);
        return {w.editor->documentText(),
                probe.document().current_path,
                probe.document()._grant_path,
                probe.document().source_format().encoding,
                probe.document().source_format().had_bom,
                probe.document().source_format().newline,
                w.windowTitle(),
                w.editor->document()->isModified()};
    }
    bool operator==(const DocumentSnapshot&) const = default;
};

} // namespace

class TestOpenFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opens_unicode_files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QString>("newline");
        QTest::addColumn<QString>("starts_with");
        QTest::addColumn<QString>("status"); // the last status message

        const QString note = QStringLiteral("Note: saving this file will convert it — ");
        QTest::newRow("utf-8 with CRLF") << "utf8-crlf.txt" << "utf-8" << false << "CRLF" << "first\nsecond\nthird"
                                         << note + "CRLF → LF line endings";
        QTest::newRow("utf-8 with mark") << "utf8-bom.txt" << "utf-8-sig" << true << "LF" << "வணக்கம்"
                                         << note + "byte-order mark removed";
        QTest::newRow("utf-16 LE without mark, Tamil")
            << "utf16le-nobom.txt" << "utf-16" << false << "LF" << "வணக்கம்" << note + "UTF-16 → UTF-8";
        QTest::newRow("utf-16 BE with mark") << "utf16be-bom.txt" << "utf-16" << true << "LF" << "Kavrel: தமிழ்"
                                             << note + "UTF-16 → UTF-8; byte-order mark removed";
        QTest::newRow("utf-32 LE without mark") << "utf32le-nobom.txt" << "utf-32" << false << "LF" << "Plain ASCII"
                                                << note + "UTF-32 → UTF-8";
        QTest::newRow("utf-8 with NUL") << "utf8-nul.txt" << "utf-8" << false << "LF" << QStringLiteral("ab") + QChar(0) + "cd"
                                        << "Note: this file holds 1 NUL character (U+0000)";
    }

    void opens_unicode_files()
    {
        QFETCH(QString, name);
        QFETCH(QString, encoding);
        QFETCH(bool, bom);
        QFETCH(QString, newline);
        QFETCH(QString, starts_with);
        QFETCH(QString, status);

        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QVERIFY(probe._open_file_path(fixture(name)));
        QCOMPARE(probe.document().source_format().encoding, encoding);
        QCOMPARE(probe.document().source_format().had_bom, bom);
        QCOMPARE(probe.document().source_format().newline, newline);
        QVERIFY2(w.editor->documentText().startsWith(starts_with), qPrintable(w.editor->documentText()));
        QVERIFY(!w.editor->documentText().contains(QLatin1Char('\r')));
        QCOMPARE(probe.document().current_path, fixture(name));
        QCOMPARE(probe.document()._grant_path, fixture(name));
        QCOMPARE(probe.document()._saves_since_grant.load(), 0);
        QCOMPARE(w.windowTitle(), name + " - Kavrel");
        QVERIFY(!w.editor->document()->isModified());
        QVERIFY(!w.editor->document()->isUndoAvailable());
        QCOMPARE(probe.default_directory(), QStringLiteral(KAVREL_FIXTURES_DIR));
        QCOMPARE(w.statusBar()->currentMessage(), status);
        QVERIFY(f.prompts->records().isEmpty());
    }

    void failures_are_reported_and_change_nothing_data()
    {
        QTest::addColumn<QString>("file");   // name inside the temporary home, or a fixture
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");   // "{path}" stands for the normalised path

        const QString cannot = QStringLiteral(
            "This file could not be opened.\n\nIt does not appear to be a Unicode text file (UTF-8, UTF-16, or "
            "UTF-32).\nIt may be a binary file or use an unsupported encoding.");
        QTest::newRow("missing") << "missing.txt" << "warning" << "File Not Found" << "File not found:\n{path}";
        // Named for what they are, never opened, so none of them can hold the window.
        const QString not_regular = QStringLiteral("This could not be opened:\n{path}\n\nIt is not a regular file: a "
                                                   "folder, a named pipe or a device holds no text to edit.");
        QTest::newRow("directory") << "folder" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("fifo") << "fifo" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("link to a fifo") << "link-to-fifo" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("device") << "device" << "critical" << "Cannot Open File" << not_regular;
        QTest::newRow("binary") << "fixture:not-unicode.bin" << "critical" << "Cannot Open File" << cannot;
        QTest::newRow("utf-16 mark, odd length") << "fixture:utf16-bom-odd.txt" << "critical" << "Cannot Open File" << cannot;
        QTest::newRow("one byte over the limit")
            << "huge.txt" << "warning" << "File Too Large"
            << "This file is 50.0 MB, which exceeds the 50 MB limit.\n\n"
               "Kavrel is a plain-text editor and is not designed for very large files.";
        QTest::newRow("invalid path") << "" << "critical" << "Error" << "Invalid file path:\n";
    }

    void failures_are_reported_and_change_nothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, text);

        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QDir(f.home.path()).mkdir(QStringLiteral("folder"));
        const QByteArray fifo = QFile::encodeName(f.home.filePath(QStringLiteral("fifo")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(QFile::link(f.home.filePath(QStringLiteral("fifo")), f.home.filePath(QStringLiteral("link-to-fifo"))));
        // The null device's numbers, made in the test's own folder.
        const QByteArray device = QFile::encodeName(f.home.filePath(QStringLiteral("device")));
        QCOMPARE(::mknod(device.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        {
            QFile huge(QDir(f.home.path()).filePath(QStringLiteral("huge.txt")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.resize(MAX_OPEN_FILE_BYTES + 1)); // sparse: costs no disk
        }
        QVERIFY(probe._open_file_path(fixture(QStringLiteral("utf8-crlf.txt"))));
        w.editor->insertPlainText(QStringLiteral("edited "));
        const DocumentSnapshot before = DocumentSnapshot::of(w);

        QString path;
        if (file.startsWith(QLatin1String("fixture:")))
            path = fixture(file.mid(8));
        else if (!file.isEmpty())
            path = QDir(f.home.path()).filePath(file);
        QVERIFY(!probe._open_file_path(path));

        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().kind, kind);
        QCOMPARE(f.prompts->last().title, title);
        QCOMPARE(f.prompts->last().text, QString(text).replace(QLatin1String("{path}"), path));
        QVERIFY(DocumentSnapshot::of(w) == before);
    }

    void a_file_of_nul_bytes_opens_and_says_how_many()
    {
        WindowFixture f;
        const QString path = f.write_file(QStringLiteral("nuls.txt"), QByteArray(1048576, '\0'));
        QVERIFY(NotepadProbe(*f.window)._open_file_path(path));
        QCOMPARE(f.window->editor->documentText(), QString(1048576, QChar(u'\0')));
        QCOMPARE(f.window->windowTitle(), QStringLiteral("nuls.txt - Kavrel"));
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Note: this file holds 1,048,576 NUL characters (U+0000)"));
        QVERIFY(f.prompts->records().isEmpty());

        // With a conversion to announce as well, the note carries it on.
        const QString wide = f.write_file(QStringLiteral("wide.txt"), QByteArray("\xFF\xFE" "a\0\0\0b\0", 8));
        QVERIFY(NotepadProbe(*f.window)._open_file_path(wide));
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Note: this file holds 1 NUL character (U+0000). Note: saving this file will "
                                "convert it — UTF-16 → UTF-8; byte-order mark removed"));
    }

    void silent_when_asked()
    {
        WindowFixture f;
        QVERIFY(!NotepadProbe(*f.window)._open_file_path(f.home.filePath(QStringLiteral("missing.txt")), false, true));
        QVERIFY(!NotepadProbe(*f.window)._open_file_path(fixture(QStringLiteral("not-unicode.bin")), false, true));
        QVERIFY(f.prompts->records().isEmpty());

        QVERIFY(NotepadProbe(*f.window)._open_file_path(fixture(QStringLiteral("utf8-nul.txt")), true, false));
        QCOMPARE(f.window->statusBar()->currentMessage(), QString());
    }

    void path_is_normalised()
    {
        WindowFixture f;
        const QString path = f.write_file(QStringLiteral("sub/notes.txt"), "text\n");
        const QString messy = f.home.path() + QStringLiteral("//sub/./notes.txt");
        QVERIFY(NotepadProbe(*f.window)._open_file_path(messy));
        QCOMPARE(NotepadProbe(*f.window).document().current_path, path);
        QCOMPARE(f.window->statusBar()->currentMessage(), QStringLiteral("Opened: ") + path);
    }

    void size_limit_is_inclusive()
    {
        // At the loader, so the editor need not lay out 50 MiB.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("limit.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray line(99, 'a');
        line.append('\n');
        QByteArray block = line.repeated(10486); // 1,048,600 bytes
        for (int i = 0; i < 50; ++i)
            QVERIFY(file.write(block) == block.size());
        QVERIFY(file.resize(MAX_OPEN_FILE_BYTES));
        file.close();
        const auto loaded = load_text_document({path, dir.path(), dir.path(), false});
        QVERIFY(std::holds_alternative<LoadedDocument>(loaded));
        QCOMPARE(std::get<LoadedDocument>(loaded).text.size(), MAX_OPEN_FILE_BYTES);
    }

    void loader_reports_damaged_utf8()
    {
        // Line ends CR LF, lone CR and LF, and a Latin-1 «é» on the third line after an emoji.
        const QString path = fixture(QStringLiteral("utf8-stray-byte.txt"));
        const auto loaded = load_text_document({path, QDir::homePath(), QDir::currentPath(), false});
        QVERIFY(std::holds_alternative<LoadedDocument>(loaded));
        const LoadedDocument& doc = std::get<LoadedDocument>(loaded);
        QCOMPARE(doc.encoding, QStringLiteral("utf-8"));
        QVERIFY(doc.damage.has_value());
        QCOMPARE(doc.damage->sequences, 1);
        QCOMPARE(doc.damage->bytes, 1);
        QCOMPARE(doc.damage->first_offset, 38);
        // Line and column hold for the text as the editor gets it, line ends unified.
        QCOMPARE(doc.damage->first_line, 3);
        QCOMPARE(doc.damage->first_column, 13);
        QCOMPARE(doc.text.split(QLatin1Char('\n')).at(2).at(12), QChar(0xFFFD));

        const auto clean = load_text_document({fixture(QStringLiteral("utf8-crlf.txt")), QDir::homePath(),
                                               QDir::currentPath(), false});
        QVERIFY(!std::get<LoadedDocument>(clean).damage.has_value());
    }

    void open_dialog()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        f.prompts->answer_path(QString()); // cancelled
        w.open_file();
        QCOMPARE(f.prompts->last().kind, QStringLiteral("open_file_name"));
        QCOMPARE(f.prompts->last().title, QStringLiteral("Open Text File"));
        QCOMPARE(f.prompts->last().text, probe.default_directory());
        QCOMPARE(f.prompts->last().buttons,
                 QStringList{QStringLiteral("Text Files (*.txt);;Markdown Files (*.md);;All Files (*)")});
        QVERIFY(!probe.document().current_path);

        f.prompts->answer_path(fixture(QStringLiteral("utf8-crlf.txt")));
        w.open_file();
        QCOMPARE(probe.document().current_path, fixture(QStringLiteral("utf8-crlf.txt")));

        // Unsaved changes, answered with Cancel: no dialog at all.
        w.editor->insertPlainText(QStringLiteral("more"));
        f.prompts->clear_records();
        f.prompts->answer_button(StandardButton::Cancel);
        w.open_file();
        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().title, QStringLiteral("Unsaved Changes"));
        QVERIFY(w.editor->document()->isModified());
        QCOMPARE(f.prompts->verdict(), QString());
    }

    void initial_path_falls_back_to_last_session_file()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        const QString fallback = f.write_file(QStringLiteral("last.txt"), "last session\n");
        const QString missing = f.home.filePath(QStringLiteral("gone.txt"));
        probe.set_last_session_file(fallback);
        QSignalSpy messages(w.statusBar(), &QStatusBar::messageChanged);

        probe._load_initial_path(missing);

        QCOMPARE(f.prompts->records().size(), 1);
        QCOMPARE(f.prompts->last().title, QStringLiteral("File Not Found"));
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages.at(messages.size() - 2).at(0).toString(), QStringLiteral("Could not open ") + missing);
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Opened last session file: ") + fallback);
        QCOMPARE(probe.document().current_path, fallback);
        QVERIFY(!probe.last_session_file());
    }

    void initial_path_success_forgets_fallback()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        DocumentState& document = probe.document();
        probe.set_last_session_file(f.write_file(QStringLiteral("last.txt"), "x"));
        probe._load_initial_path(fixture(QStringLiteral("utf8-nul.txt")));
        QVERIFY(!probe.last_session_file());
        QCOMPARE(document.current_path, fixture(QStringLiteral("utf8-nul.txt")));

        // A failure without a fallback leaves only the status message.
        probe._load_initial_path(f.home.filePath(QStringLiteral("gone.txt")));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Could not open ") + f.home.filePath(QStringLiteral("gone.txt")));
        QCOMPARE(document.current_path, fixture(QStringLiteral("utf8-nul.txt")));
    }

    void initial_file_from_constructor()
    {
        WindowFixture f(QStringLiteral(KAVREL_FIXTURES_DIR "/utf16le-nobom.txt"));
        QCOMPARE(f.window->windowTitle(), QStringLiteral("utf16le-nobom.txt - Kavrel"));
        QVERIFY(!f.window->editor->document()->isModified());
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("Note: saving this file will convert it — UTF-16 → UTF-8"));
    }

    void format_description()
    {
        WindowFixture f;
        Notepad& w = *f.window;
        const NotepadProbe probe(w);
        QCOMPARE(probe.document()._describe_source_format(),
                 QStringLiteral("New document (will be saved as UTF-8, no BOM, LF)"));
        QVERIFY(probe._open_file_path(fixture(QStringLiteral("utf8-bom.txt"))));
        QCOMPARE(probe.document()._describe_source_format(), QStringLiteral("utf-8, with BOM, LF"));
        QCOMPARE(probe.document()._pending_conversions(), QStringList{QStringLiteral("byte-order mark removed")});
        const QString empty = f.write_file(QStringLiteral("empty.txt"), {});
        QVERIFY(probe._open_file_path(empty));
        QCOMPARE(probe.document()._describe_source_format(), QStringLiteral("utf-8, no BOM, single line"));
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Opened: ") + empty);
    }
};

QTEST_MAIN(TestOpenFile)
#include "test_open_file.moc"
