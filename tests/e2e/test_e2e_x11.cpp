// SPDX-License-Identifier: GPL-3.0-or-later
// The real kavrel binary as a user meets it: a private Xvfb server, real key presses through
// xdotool, and only what can be seen from outside (window titles, files, the settings file,
// exit codes). Every scenario copies the binary into its own temporary folder, because the
// settings file lives beside the program, and runs it with a temporary HOME.
//
// KAVREL_E2E_DISPLAY=:0 runs the scenarios on an existing display instead of a private Xvfb,
// so they can be watched.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kWindowTimeoutMs = 30000;
constexpr int kStepTimeoutMs = 15000;
constexpr int kToolTimeoutMs = 10000;

struct XWindow {
    QString id;
    QString name;
};

using NameMatch = std::function<bool(const QString&)>;

NameMatch named(const QString& title)
{
    return [title](const QString& name) { return name == title; };
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QJsonObject json_object(const QString& path)
{
    return QJsonDocument::fromJson(file_bytes(path)).object();
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void untitled_document_is_saved_through_save_as();
    void utf16_file_from_command_line_is_saved_as_utf8();
    void closing_with_unsaved_changes_asks_first();
    void line_spacing_and_margins_survive_restart();
    void second_window_marks_the_shared_document();
    void corrupt_settings_exit_leaves_the_file_alone();
    void word_index_shortcut_toggles_and_is_remembered();
    void cut_tamil_file_opens_with_a_warning_and_keeps_its_original();

private:
    QString program_dir() const { return _dir->filePath(QStringLiteral("program")); }
    QString home_dir() const { return _dir->filePath(QStringLiteral("home")); }
    QString settings_path() const { return program_dir() + QStringLiteral("/settings.json"); }
    QString home_file(const QString& name) const { return home_dir() + QLatin1Char('/') + name; }

    QProcess* launch(const QStringList& arguments);
    QString xdotool(const QStringList& arguments, bool* ok = nullptr) const;
    QList<XWindow> windows_of(const QProcess* app) const;
    std::optional<XWindow> wait_window(const QProcess* app, const NameMatch& match, int timeout_ms) const;
    bool wait_gone(const QProcess* app, const NameMatch& match) const;
    bool focus(const XWindow& window) const;
    bool keys(const XWindow& window, const QStringList& key_names) const;
    bool type(const XWindow& window, const QString& text) const;
    bool finished_cleanly(QProcess* app) const;
    bool choose_in_view_menu(const QProcess* app, const XWindow& main, int submenu_row, int item_row) const;
    bool save_as_through_dialog(const QProcess* app, const QString& path) const;

    QString _xdotool;
    QString _display;
    std::unique_ptr<QProcess> _xvfb;
    std::unique_ptr<QTemporaryDir> _dir;
    std::vector<std::unique_ptr<QProcess>> _apps;
};

void EndToEndTest::initTestCase()
{
    _xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (_xdotool.isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY2(QFileInfo(QStringLiteral(KAVREL_BINARY)).isExecutable(), KAVREL_BINARY);

    _display = qEnvironmentVariable("KAVREL_E2E_DISPLAY");
    if (!_display.isEmpty())
        return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");

    // -displayfd lets the server pick a free display itself and report it on stdout, so
    // concurrent runs never race for a display number. -noreset keeps the server from
    // regenerating when the last program disconnects: a program started right after another
    // one closed would otherwise find no display for a moment.
    _xvfb = std::make_unique<QProcess>();
    _xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    _xvfb->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24")});
    QVERIFY2(_xvfb->waitForStarted(kToolTimeoutMs), qPrintable(_xvfb->errorString()));
    QByteArray reported;
    const bool got_display = wait_until(
        [&] {
            reported += _xvfb->readAllStandardOutput();
            return reported.contains('\n') || _xvfb->state() == QProcess::NotRunning;
        },
        kStepTimeoutMs);
    QVERIFY2(got_display && reported.contains('\n'), _xvfb->readAllStandardError().constData());
    _display = QLatin1Char(':') + QString::fromLatin1(reported.trimmed());
}

void EndToEndTest::cleanupTestCase()
{
    if (!_xvfb)
        return;
    _xvfb->terminate();
    if (!_xvfb->waitForFinished(5000)) {
        _xvfb->kill();
        _xvfb->waitForFinished(5000);
    }
    _xvfb.reset();
}

void EndToEndTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    QVERIFY(QDir().mkpath(program_dir()));
    QVERIFY(QDir().mkpath(home_dir()));
    QVERIFY(QDir().mkpath(_dir->filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(_dir->filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(QFile::copy(QStringLiteral(KAVREL_BINARY), program_dir() + QStringLiteral("/kavrel")));
}

void EndToEndTest::cleanup()
{
    for (const auto& app : _apps) {
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished(5000);
        }
        if (QTest::currentTestFailed()) {
            const QByteArray output = app->readAll();
            if (!output.isEmpty())
                qWarning("kavrel said:\n%s", output.constData());
        }
    }
    _apps.clear();
    _dir.reset();
}

QProcess* EndToEndTest::launch(const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"WAYLAND_DISPLAY", "XAUTHORITY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "SESSION_MANAGER",
                             "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), _display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home_dir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), _dir->filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (!qEnvironmentVariableIsEmpty("KAVREL_E2E_DISPLAY") && qEnvironmentVariableIsSet("XAUTHORITY"))
        env.insert(QStringLiteral("XAUTHORITY"), qEnvironmentVariable("XAUTHORITY"));
    // In a sanitizer build, allocations the X11 stack (xcb, xkbcommon, fonts) keeps until exit
    // would turn a clean exit into a leak report and a non-zero exit code; the leak checks
    // belong to the in-process tests, the exit code here must mean what the program returned.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));

    auto app = std::make_unique<QProcess>();
    app->setProcessEnvironment(env);
    app->setWorkingDirectory(home_dir());
    app->setProcessChannelMode(QProcess::MergedChannels);
    app->start(program_dir() + QStringLiteral("/kavrel"), arguments);
    if (!app->waitForStarted(kToolTimeoutMs))
        qWarning("kavrel did not start: %s", qPrintable(app->errorString()));
    _apps.push_back(std::move(app));
    return _apps.back().get();
}

QString EndToEndTest::xdotool(const QStringList& arguments, bool* ok) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), _display);
    if (qEnvironmentVariableIsEmpty("KAVREL_E2E_DISPLAY"))
        env.remove(QStringLiteral("XAUTHORITY"));
    tool.setProcessEnvironment(env);
    tool.start(_xdotool, arguments);
    // A bounded wait: "windowfocus --sync" would otherwise wait forever for a window that
    // never takes the focus.
    const bool done = tool.waitForFinished(kToolTimeoutMs);
    if (!done) {
        tool.kill();
        tool.waitForFinished(2000);
    }
    if (ok)
        *ok = done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QList<XWindow> EndToEndTest::windows_of(const QProcess* app) const
{
    QList<XWindow> found;
    bool ok = false;
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 QString::number(app->processId())},
                                &ok);
    if (!ok)
        return found;
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool named_ok = false;
        const QString name = xdotool({QStringLiteral("getwindowname"), id}, &named_ok);
        if (named_ok)
            found.append({id, name});
    }
    return found;
}

std::optional<XWindow> EndToEndTest::wait_window(const QProcess* app, const NameMatch& match, int timeout_ms) const
{
    std::optional<XWindow> hit;
    wait_until(
        [&] {
            for (const XWindow& w : windows_of(app)) {
                if (match(w.name)) {
                    hit = w;
                    return true;
                }
            }
            return app->state() == QProcess::NotRunning;
        },
        timeout_ms);
    if (!hit) {
        QStringList seen;
        for (const XWindow& w : windows_of(app))
            seen << QLatin1Char('"') + w.name + QLatin1Char('"');
        qWarning("no matching window; visible windows of the program: %s", qPrintable(seen.join(u", ")));
    }
    return hit;
}

bool EndToEndTest::wait_gone(const QProcess* app, const NameMatch& match) const
{
    return wait_until(
        [&] {
            for (const XWindow& w : windows_of(app)) {
                if (match(w.name))
                    return false;
            }
            return true;
        },
        kStepTimeoutMs);
}

bool EndToEndTest::focus(const XWindow& window) const
{
    // There is no window manager: the window gets the keyboard only when asked for it.
    bool ok = false;
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id}, &ok);
    return ok;
}

bool EndToEndTest::keys(const XWindow& window, const QStringList& key_names) const
{
    if (!focus(window))
        return false;
    bool ok = false;
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + key_names, &ok);
    return ok;
}

bool EndToEndTest::type(const XWindow& window, const QString& text) const
{
    if (!focus(window))
        return false;
    bool ok = false;
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}, &ok);
    return ok;
}

bool EndToEndTest::finished_cleanly(QProcess* app) const
{
    if (!wait_until([app] { return app->state() == QProcess::NotRunning; }, kStepTimeoutMs))
        return false;
    return app->exitStatus() == QProcess::NormalExit && app->exitCode() == 0;
}

bool EndToEndTest::choose_in_view_menu(const QProcess* app, const XWindow& main, int submenu_row, int item_row) const
{
    // Alt+V opens View with its first entry current; Right opens the current entry's submenu
    // with its first item current. Each open popup is one more visible window of the program.
    const int base = int(windows_of(app).size());
    if (!keys(main, {QStringLiteral("alt+v")}))
        return false;
    if (!wait_until([&] { return windows_of(app).size() >= base + 1; }, kStepTimeoutMs))
        return false;
    QStringList to_submenu(submenu_row, QStringLiteral("Down"));
    to_submenu << QStringLiteral("Right");
    bool ok = false;
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + to_submenu, &ok);
    if (!ok || !wait_until([&] { return windows_of(app).size() >= base + 2; }, kStepTimeoutMs))
        return false;
    QStringList to_item(item_row, QStringLiteral("Down"));
    to_item << QStringLiteral("Return");
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + to_item, &ok);
    return ok && wait_until([&] { return windows_of(app).size() <= base; }, kStepTimeoutMs);
}

bool EndToEndTest::save_as_through_dialog(const QProcess* app, const QString& path) const
{
    // Qt's own file dialog: its file-name field has the focus and may hold a suggested name.
    const std::optional<XWindow> dialog = wait_window(app, named(QStringLiteral("Save File As")), kStepTimeoutMs);
    if (!dialog)
        return false;
    return keys(*dialog, {QStringLiteral("ctrl+a")}) && type(*dialog, path)
           && keys(*dialog, {QStringLiteral("Return")});
}

void EndToEndTest::untitled_document_is_saved_through_save_as()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    QVERIFY(type(*main, QStringLiteral("Hello, Kavrel!")));
    QVERIFY(keys(*main, {QStringLiteral("Return")}));
    // ASCII only: xdotool types other scripts by remapping a spare key code on the fly, and
    // on a loaded machine the first key after a remap can be lost. Tamil text round trips
    // are covered by the save and decoding tests.
    QVERIFY(type(*main, QStringLiteral("typed text, saved as UTF-8")));
    QVERIFY(wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    const QString path = home_file(QStringLiteral("note.txt"));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(save_as_through_dialog(app, path));
    QVERIFY(wait_window(app, named(QStringLiteral("note.txt - Kavrel")), kStepTimeoutMs));
    QCOMPARE(file_bytes(path), QByteArray("Hello, Kavrel!\ntyped text, saved as UTF-8"));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void EndToEndTest::utf16_file_from_command_line_is_saved_as_utf8()
{
    const QString text = QStringLiteral("First line of plain text.\r\nஇரண்டாம் வரி in Tamil.\r\nThird line.\r\n");
    QStringEncoder to_utf16le(QStringEncoder::Utf16LE);
    const QByteArray utf16 = to_utf16le.encode(text);
    QVERIFY(!utf16.startsWith("\xff\xfe"));
    const QString path = home_file(QStringLiteral("wide.txt"));
    QVERIFY(write_bytes(path, utf16));

    QProcess* app = launch({path});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("wide.txt - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QString expected = text;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTRY_COMPARE_WITH_TIMEOUT(file_bytes(path), expected.toUtf8(), kStepTimeoutMs);
    QVERIFY(wait_window(app, named(QStringLiteral("wide.txt - Kavrel")), kStepTimeoutMs));

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void EndToEndTest::closing_with_unsaved_changes_asks_first()
{
    const NameMatch question = named(QStringLiteral("Unsaved Changes"));
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(type(*main, QStringLiteral("Draft text")));
    QVERIFY(wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    // Cancel (Escape) keeps the window and its text.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    std::optional<XWindow> box = wait_window(app, question, kStepTimeoutMs);
    QVERIFY(box);
    QVERIFY(keys(*box, {QStringLiteral("Escape")}));
    QVERIFY(wait_gone(app, question));
    QCOMPARE(app->state(), QProcess::Running);
    QVERIFY(wait_window(app, named(QStringLiteral("Untitled* - Kavrel")), kStepTimeoutMs));

    // The text is still there: Save As writes it.
    const QString kept = home_file(QStringLiteral("kept.txt"));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+shift+s")}));
    QVERIFY(save_as_through_dialog(app, kept));
    QVERIFY(wait_window(app, named(QStringLiteral("kept.txt - Kavrel")), kStepTimeoutMs));
    QCOMPARE(file_bytes(kept), QByteArray("Draft text"));

    QVERIFY(type(*main, QStringLiteral(" and more")));
    QVERIFY(wait_window(app, named(QStringLiteral("kept.txt* - Kavrel")), kStepTimeoutMs));
    const int revision_before_close = json_object(settings_path()).value(u"settings_revision").toInt();

    // No discards the edit, ends the process normally and writes the settings.
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    box = wait_window(app, question, kStepTimeoutMs);
    QVERIFY(box);
    QVERIFY(keys(*box, {QStringLiteral("n")}));
    QVERIFY(finished_cleanly(app));
    QCOMPARE(file_bytes(kept), QByteArray("Draft text"));
    const QJsonObject settings = json_object(settings_path());
    QVERIFY2(settings.value(u"settings_revision").toInt() > revision_before_close, file_bytes(settings_path()));
    QCOMPARE(settings.value(u"last_opened_file").toString(), kept);
}

void EndToEndTest::line_spacing_and_margins_survive_restart()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);

    // View › Line Spacing › Double (fourth item), View › Margins › 15% (third item).
    QVERIFY(choose_in_view_menu(app, *main, 0, 3));
    QTRY_COMPARE_WITH_TIMEOUT(json_object(settings_path()).value(u"line_spacing_preset").toString(),
                              QStringLiteral("double"), kStepTimeoutMs);
    QVERIFY(choose_in_view_menu(app, *main, 1, 2));
    QTRY_COMPARE_WITH_TIMEOUT(json_object(settings_path()).value(u"text_margin_percent").toInt(), 15, kStepTimeoutMs);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));

    QJsonObject settings = json_object(settings_path());
    QCOMPARE(settings.value(u"line_spacing_preset").toString(), QStringLiteral("double"));
    QCOMPARE(settings.value(u"text_margin_percent").toInt(), 15);
    const int revision_after_first_run = settings.value(u"settings_revision").toInt();

    // Closing writes the live window's own values, so the second run only hands them back
    // when it applied them at start.
    app = launch({});
    main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    settings = json_object(settings_path());
    QVERIFY2(settings.value(u"settings_revision").toInt() > revision_after_first_run, file_bytes(settings_path()));
    QCOMPARE(settings.value(u"line_spacing_preset").toString(), QStringLiteral("double"));
    QCOMPARE(settings.value(u"text_margin_percent").toInt(), 15);
}

void EndToEndTest::second_window_marks_the_shared_document()
{
    const QString path = home_file(QStringLiteral("shared.txt"));
    QVERIFY(write_bytes(path, "Shared text\n"));
    const QString owned_title = QStringLiteral("shared.txt - Kavrel");
    const QString shared_title = QStringLiteral("shared.txt (open in another window) - Kavrel");

    QProcess* first = launch({path});
    std::optional<XWindow> first_main = wait_window(first, named(owned_title), kWindowTimeoutMs);
    QVERIFY(first_main);

    // The second window tells the user once ("Already Open") before it shows itself.
    QProcess* second = launch({path});
    const NameMatch notice = named(QStringLiteral("Already Open"));
    std::optional<XWindow> shown = wait_window(
        second, [&](const QString& name) { return notice(name) || name.endsWith(u" - Kavrel"); }, kWindowTimeoutMs);
    QVERIFY(shown);
    if (notice(shown->name)) {
        QVERIFY(keys(*shown, {QStringLiteral("Return")}));
        shown = wait_window(second, [](const QString& name) { return name.endsWith(u" - Kavrel"); }, kStepTimeoutMs);
        QVERIFY(shown);
    }
    QCOMPARE(shown->name, shared_title);
    QCOMPARE(xdotool({QStringLiteral("getwindowname"), first_main->id}), owned_title);

    QVERIFY(keys(*shown, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(second));
    QVERIFY(keys(*first_main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(first));
}

void EndToEndTest::corrupt_settings_exit_leaves_the_file_alone()
{
    const QByteArray corrupt = "{\n  \"line_spacing_preset\": \"double\",\n  \"text_margin_percent\": ";
    QVERIFY(write_bytes(settings_path(), corrupt));

    QProcess* app = launch({});
    std::optional<XWindow> prompt = wait_window(app, named(QStringLiteral("Corrupted Settings")), kWindowTimeoutMs);
    QVERIFY(prompt);
    QVERIFY(keys(*prompt, {QStringLiteral("Escape")}));
    QVERIFY(finished_cleanly(app));
    QCOMPARE(file_bytes(settings_path()), corrupt);
}

void EndToEndTest::word_index_shortcut_toggles_and_is_remembered()
{
    QProcess* app = launch({});
    std::optional<XWindow> main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+shift+w")}));
    QTRY_VERIFY_WITH_TIMEOUT(json_object(settings_path()).value(u"word_index_enabled").toBool(), kStepTimeoutMs);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
    QVERIFY(json_object(settings_path()).value(u"word_index_enabled").toBool());

    // The second run starts with the overlay shown; the same key hides it again.
    app = launch({});
    main = wait_window(app, named(QStringLiteral("Untitled - Kavrel")), kWindowTimeoutMs);
    QVERIFY(main);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+shift+w")}));
    QTRY_VERIFY_WITH_TIMEOUT(!json_object(settings_path()).value(u"word_index_enabled").toBool(true), kStepTimeoutMs);
    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

void EndToEndTest::cut_tamil_file_opens_with_a_warning_and_keeps_its_original()
{
    // A Tamil file cut after 20 bytes: the first 19 are whole characters, the 20th starts one.
    const QByteArray cut = QStringLiteral("தமிழ் நாடு hello").toUtf8().left(20);
    const QString path = home_file(QStringLiteral("cut.txt"));
    QVERIFY(write_bytes(path, cut));

    QProcess* app = launch({path});
    const std::optional<XWindow> warning = wait_window(app, named(QStringLiteral("Damaged Text")), kWindowTimeoutMs);
    QVERIFY(warning);
    QVERIFY(keys(*warning, {QStringLiteral("Return")}));
    const QString damaged_title = QStringLiteral("cut.txt (saving replaces unreadable bytes) - Kavrel");
    std::optional<XWindow> main = wait_window(app, named(damaged_title), kStepTimeoutMs);
    QVERIFY(main);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+End")}));
    QVERIFY(type(*main, QStringLiteral(" and more")));
    QVERIFY(wait_window(app, named(QStringLiteral("cut.txt* (saving replaces unreadable bytes) - Kavrel")),
                        kStepTimeoutMs));
    QVERIFY(keys(*main, {QStringLiteral("ctrl+s")}));
    QVERIFY(wait_window(app, named(QStringLiteral("cut.txt - Kavrel")), kStepTimeoutMs));

    // The editor showed «தமிழ் ந» and one U+FFFD, which the save wrote with the typed text.
    QCOMPARE(file_bytes(path), (QStringLiteral("தமிழ் ந") + QChar(0xFFFD) + QStringLiteral(" and more")).toUtf8());
    const QDir kept(home_file(QStringLiteral("Documents/Kavrel")));
    const QStringList originals = kept.entryList({QStringLiteral("damaged-cut-*.txt")}, QDir::Files);
    QCOMPARE(originals.size(), 1);
    QCOMPARE(file_bytes(kept.filePath(originals.first())), cut);

    QVERIFY(keys(*main, {QStringLiteral("ctrl+q")}));
    QVERIFY(finished_cleanly(app));
}

QTEST_GUILESS_MAIN(EndToEndTest)

#include "test_e2e_x11.moc"
