// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile files against the real program, one row each: files planted where the program keeps
// its own (presets, the settings file) and paths given on the command line that are no text
// file at all. Every row makes its files at test time (links, FIFOs, deep JSON), starts the
// program, does what a writer would, and requires what must show within its time, that the
// process is still running and that its window still answers; rows that carry unsaved text
// require that text to be saved afterwards as typed.
//
// A new kind of hostile input is one more entry in hostile_rows().
#include "e2e_test.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>

class HostileFilesEndToEndTest;

namespace {

// One hostile input and what the program must make of it.
struct HostileRow {
    QString name;
    // Makes the row's files and gives the command-line arguments; false when it cannot (the row
    // then fails: a case that cannot be set up is no pass).
    std::function<bool(HostileFilesEndToEndTest&, QStringList& arguments)> set_up;
    // The first window that must show after the start, and within how long.
    QString first_window;
    int first_within_ms = kWindowTimeoutMs;
    // Keys that answer that first window when it is a message box; the window titled
    // "Untitled - Kavrel" (or `main_title`) is then the main window.
    QStringList dismiss_keys;
    QString main_title = QStringLiteral("Untitled - Kavrel");
    // Text typed into the document before `act`, and saved through Save As at the end.
    QString unsaved_text;
    // What the writer does to meet the hostile file (none: starting was enough).
    std::function<bool(HostileFilesEndToEndTest&, QProcess* app, const XWindow& main)> act;
    // What must hold after `act`, and within how long.
    std::function<bool(HostileFilesEndToEndTest&)> shows;
    int shows_within_ms = 5000;
    // What must hold of the files at the end (victims untouched, a repaired file in place):
    // empty when all is well, else what is wrong.
    std::function<QString(HostileFilesEndToEndTest&)> files_after;
};

// A JSON text `levels` arrays deep: valid, and small enough to pass any size limit.
QByteArray deep_json(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

bool make_fifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool is_fifo(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

class HostileFilesEndToEndTest : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::choose_in_menu;
    using E2eTest::home_dir;
    using E2eTest::home_file;
    using E2eTest::settings_path;

    // The app data folder of a window started with the test's HOME.
    QString app_data_file(const QString& name) const { return home_file(QStringLiteral("Documents/Kavrel/") + name); }
    QString writer_preset() const { return app_data_file(QStringLiteral("writer_mode.json")); }

    // Help › Writer Mode, the menu's first entry.
    bool writer_mode(QProcess* app, const XWindow& main) const
    {
        return choose_in_menu(app, main, QStringLiteral("alt+h"), {});
    }
    bool writer_mode_applied() const
    {
        return json_object(settings_path()).value(QStringLiteral("text_margin_percent")).toInt() == 25;
    }
    // A preset file repaired in place: a regular file of its own holding a JSON object.
    bool preset_repaired() const
    {
        const QFileInfo info(writer_preset());
        return info.exists() && !info.isSymLink() && info.isFile()
               && json_object(writer_preset()).value(QStringLiteral("text_margin_percent")).toInt() == 25;
    }

private Q_SLOTS:
    void hostile_file_is_met_calmly_data();
    void hostile_file_is_met_calmly();

private:
    // The window answers: its Help menu opens on Alt+H and closes again on Escape.
    bool answers(QProcess* app, const XWindow& main) const
    {
        const qsizetype base = windows_of(app).size();
        if (!focus(main) || !keys(main, {QStringLiteral("alt+h")}))
            return false;
        if (!wait_until([&] { return windows_of(app).size() > base; }, 5000))
            return false;
        // The second Escape leaves the menu bar, so later keys reach the editor again.
        bool closed = false;
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("Escape"),
                 QStringLiteral("Escape")},
                &closed);
        return closed && wait_until([&] { return windows_of(app).size() == base; }, 5000);
    }
};

namespace {

const QByteArray NOVEL = QStringLiteral("அத்தியாயம் ஒன்று\nChapter one, never to be touched.\n").toUtf8();

std::vector<HostileRow> hostile_rows()
{
    using Test = HostileFilesEndToEndTest;
    std::vector<HostileRow> rows;

    // A preset in the app data folder that is a link to the writer's own novel.
    {
        HostileRow row;
        row.name = QStringLiteral("preset linked to the writer's novel");
        row.set_up = [](Test& t, QStringList&) {
            return write_bytes(t.home_file(QStringLiteral("novel.txt")), NOVEL) && QDir().mkpath(t.app_data_file({}))
                   && QFile::link(t.home_file(QStringLiteral("novel.txt")), t.writer_preset());
        };
        row.first_window = QStringLiteral("Untitled - Kavrel");
        row.unsaved_text = QStringLiteral("தமிழ் draft");
        row.act = [](Test& t, QProcess* app, const XWindow& main) { return t.writer_mode(app, main); };
        row.shows = [](Test& t) { return t.writer_mode_applied() && t.preset_repaired(); };
        row.files_after = [](Test& t) {
            return file_bytes(t.home_file(QStringLiteral("novel.txt"))) == NOVEL ? QString()
                                                                                 : QStringLiteral("the novel changed");
        };
        rows.push_back(row);
    }

    // A valid preset nested 150,000 deep (300 KB, under the preset size limit), met with
    // unsaved text in an untitled document.
    {
        HostileRow row;
        row.name = QStringLiteral("preset nested 150,000 deep");
        row.set_up = [](Test& t, QStringList&) {
            return QDir().mkpath(t.app_data_file({})) && write_bytes(t.writer_preset(), deep_json(150000));
        };
        row.first_window = QStringLiteral("Untitled - Kavrel");
        row.unsaved_text = QStringLiteral("வணக்கம் deep");
        row.act = [](Test& t, QProcess* app, const XWindow& main) { return t.writer_mode(app, main); };
        row.shows = [](Test& t) { return t.writer_mode_applied() && t.preset_repaired(); };
        rows.push_back(row);
    }

    // A preset that is a link to a FIFO no one writes to.
    {
        HostileRow row;
        row.name = QStringLiteral("preset linked to a FIFO");
        row.set_up = [](Test& t, QStringList&) {
            return make_fifo(t.home_file(QStringLiteral("pipe"))) && QDir().mkpath(t.app_data_file({}))
                   && QFile::link(t.home_file(QStringLiteral("pipe")), t.writer_preset());
        };
        row.first_window = QStringLiteral("Untitled - Kavrel");
        row.unsaved_text = QStringLiteral("குழாய் pipe");
        row.act = [](Test& t, QProcess* app, const XWindow& main) { return t.writer_mode(app, main); };
        row.shows = [](Test& t) { return t.writer_mode_applied() && t.preset_repaired(); };
        row.files_after = [](Test& t) {
            return is_fifo(t.home_file(QStringLiteral("pipe"))) ? QString() : QStringLiteral("the FIFO was replaced");
        };
        rows.push_back(row);
    }

    // The settings file beside the program, nested 100,000 deep: offered for reset at start-up.
    {
        HostileRow row;
        row.name = QStringLiteral("settings nested 100,000 deep");
        row.set_up = [](Test& t, QStringList&) { return write_bytes(t.settings_path(), "{\"a\": " + deep_json(100000) + "}"); };
        row.first_window = QStringLiteral("Corrupted Settings");
        row.dismiss_keys = {QStringLiteral("Return")}; // Reset to Defaults, the default button
        row.shows = [](Test& t) {
            const QJsonObject settings = json_object(t.settings_path());
            return !settings.isEmpty() && !settings.contains(QStringLiteral("a"));
        };
        rows.push_back(row);
    }

    // Paths on the command line that are no text file: each is named for what it is.
    for (const char* kind : {"FIFO", "folder"}) {
        HostileRow row;
        const QString name = QString::fromLatin1(kind);
        row.name = QStringLiteral("a %1 on the command line").arg(name);
        row.set_up = [name](Test& t, QStringList& arguments) {
            const QString path = t.home_file(QStringLiteral("not-text"));
            arguments = {path};
            return name == u"FIFO" ? make_fifo(path) : QDir().mkpath(path);
        };
        row.first_window = QStringLiteral("Cannot Open File");
        row.dismiss_keys = {QStringLiteral("Return")};
        rows.push_back(row);
    }

    // 1 MiB of NUL characters opens as text (the status bar counts them).
    {
        HostileRow row;
        row.name = QStringLiteral("1 MiB of NUL characters");
        row.set_up = [](Test& t, QStringList& arguments) {
            arguments = {t.home_file(QStringLiteral("nuls.txt"))};
            return write_bytes(arguments.first(), QByteArray(1048576, '\0'));
        };
        row.first_window = QStringLiteral("nuls.txt - Kavrel");
        row.main_title = row.first_window;
        rows.push_back(row);
    }

    return rows;
}

} // namespace

void HostileFilesEndToEndTest::hostile_file_is_met_calmly_data()
{
    QTest::addColumn<int>("row");
    const std::vector<HostileRow> rows = hostile_rows();
    for (size_t i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(rows[i].name)) << int(i);
}

void HostileFilesEndToEndTest::hostile_file_is_met_calmly()
{
    QFETCH(int, row);
    const HostileRow r = hostile_rows().at(size_t(row));
    QStringList arguments;
    QVERIFY2(r.set_up(*this, arguments), "the row's files could not be made");

    QElapsedTimer clock;
    clock.start();
    QProcess* app = launch(arguments);
    const std::optional<XWindow> first = wait_window(app, named(r.first_window), r.first_within_ms);
    QVERIFY2(first, qPrintable(QStringLiteral("\"%1\" did not show within %2 ms").arg(r.first_window).arg(r.first_within_ms)));
    if (!r.dismiss_keys.isEmpty()) {
        QVERIFY(focus(*first));
        QVERIFY(keys(*first, r.dismiss_keys));
    }
    std::optional<XWindow> main = wait_window(app, named(r.main_title), kStepTimeoutMs);
    QVERIFY(main);
    QVERIFY(focus(*main));

    if (!r.unsaved_text.isEmpty()) {
        QVERIFY(type(*main, r.unsaved_text));
        main = wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs);
        QVERIFY(main);
    }
    if (r.act) {
        clock.restart();
        QVERIFY(r.act(*this, app, *main));
    }
    if (r.shows) {
        QVERIFY2(wait_until([&] { return r.shows(*this); }, r.shows_within_ms),
                 qPrintable(QStringLiteral("what must show did not within %1 ms").arg(r.shows_within_ms)));
    }
    qInfo("%s: shown after %lld ms", qPrintable(r.name), static_cast<long long>(clock.elapsed()));

    QCOMPARE(app->state(), QProcess::Running);
    QVERIFY2(answers(app, *main), "the window does not answer");

    if (!r.unsaved_text.isEmpty()) {
        // The text typed before the hostile file was met is all there, and saves as typed.
        const QString saved = home_file(QStringLiteral("saved.txt"));
        // Writer Mode may have switched to a built-in Tamil keyboard: the file name is English.
        QVERIFY(keys(*main, {QStringLiteral("ctrl+comma")}));
        QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
        QVERIFY(save_as_through_dialog(app, saved));
        QVERIFY(wait_until([&] { return file_bytes(saved) == r.unsaved_text.toUtf8(); }, kStepTimeoutMs));
    }
    if (r.files_after) {
        const QString wrong = r.files_after(*this);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    QVERIFY(focus(*main));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(HostileFilesEndToEndTest)
#include "test_e2e_hostile_files.moc"
