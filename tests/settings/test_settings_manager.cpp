// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_files.h"
#include "platform/app_data.h"
#include "settings/settings_json.h"
#include "settings/settings_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kavrel;
using kavrel::test::read_bytes;
using kavrel::test::write_bytes;

// Registering HostOs as a metatype lets it serve as a QTest data column type and be read back with
// QFETCH; without it, addColumn<HostOs> cannot be instantiated.
Q_DECLARE_METATYPE(kavrel::HostOs)

namespace {

// Gives the bytes that save is expected to write on this host. LF becomes CRLF only when host_os()
// reports Windows, so "{\n}" turns into "{\r\n}" there and stays unchanged elsewhere. The argument
// is taken by value, so the caller's array is never altered.
QByteArray native(QByteArray lf_bytes)
{
    if (host_os() == HostOs::Windows)
        lf_bytes.replace("\n", "\r\n");
    return lf_bytes;
}

// The manager reports paths with native separators, so every expected path goes through this
// before it is compared; on Windows each "/" becomes "\".
QString n(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A program folder and a home folder inside one temporary folder.
struct Places {
    // Members are initialised in declaration order, so root must stay first: program and home are
    // built from its path. Destroying root removes both folders.
    QTemporaryDir root;
    QString program = root.filePath(QStringLiteral("program"));
    QString home = root.filePath(QStringLiteral("home"));

    // Both folders exist from the start, so the program folder begins writable and empty.
    Places()
    {
        QDir().mkpath(program);
        QDir().mkpath(home);
    }
    // The three paths the manager is expected to derive for HostOs::Other: primary and legacy
    // beside the program, and fallback under home.
    QString primary() const { return n(program + QStringLiteral("/settings.json")); }
    QString fallback() const { return n(home + QStringLiteral("/.config/Kavrel/settings.json")); }
    QString legacy() const { return n(program + QStringLiteral("/config.json")); }
    // Makes the program folder impossible to write, for root too: its path runs through a file.
    void make_program_unwritable()
    {
        // The write creates a regular file, and program is then pointed beneath it, so mkpath must
        // fail whatever the permissions are. Call this before manager(), because each manager
        // reads program only when it is built.
        write_bytes(root.filePath(QStringLiteral("file")), "not a folder");
        program = root.filePath(QStringLiteral("file/program"));
    }
    // Each call builds a fresh manager from the current program and home values, so changes made
    // to Places after a manager exists do not reach that manager.
    SettingsManager manager(HostOs os = HostOs::Other) const { return SettingsManager({program, home, os}); }
};

// A dictionary as compact JSON text, keys in their order: what the comparisons below compare.
QString js(const SettingsDict& dict)
{
    // dump() with no indent gives compact text in stored key order. Comparing these strings
    // therefore checks both the values and the order of the keys.
    return QString::fromStdString(dict.dump());
}

QString js(const char* json)
{
    // The literal is parsed and dumped through the same path as the actual value, so whitespace
    // differences in the literal do not matter.
    return js(SettingsDict::parse(json));
}

// The dictionary holds exactly these keys, in this order.
QStringList keys_of(const SettingsDict& dict)
{
    // items() walks the keys in stored order, which is what lets the tests check that loading
    // keeps the file's order.
    QStringList keys;
    for (const auto& item : dict.items())
        keys << QString::fromStdString(item.key());
    return keys;
}

} // namespace

// Each slot named with a "_data" suffix supplies the rows for the slot of the same name without
// it.
class TestSettingsManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void locations_per_platform_data();
    void locations_per_platform();
    void writable_program_folder_without_settings_uses_primary();
    void unwritable_program_folder_uses_per_user_file();
    void config_home_places_the_per_user_file_data();
    void config_home_places_the_per_user_file();
    void choice_order_with_a_config_home_data();
    void choice_order_with_a_config_home();
    void existing_valid_primary_wins();
    void primary_that_is_not_utf8_yields_to_fallback();
    void existing_fallback_beats_creating_primary();
    void macos_copies_old_file_into_application_support_once();
    void serialises_exact_bytes();
    void save_writes_file_form_and_keeps_key_order();
    void corrupt_files_are_recorded_and_never_overwritten_data();
    void corrupt_files_are_recorded_and_never_overwritten();
    void corrupt_record_clears_when_file_is_fixed();
    void nesting_is_limited_before_parsing_data();
    void nesting_is_limited_before_parsing();
    void what_is_not_a_regular_file_counts_as_corrupt_data();
    void what_is_not_a_regular_file_counts_as_corrupt();
    void empty_fallback_does_not_consult_primary();
    void load_migrates_primary_into_fallback();
    void load_migrates_config_json();
    void legacy_file_is_kept_when_migration_cannot_write();
    void read_current_never_migrates();
    void failed_write_relocates_to_fallback();
    void failed_write_everywhere_reports_error();
    void lock_is_beside_active_file();
    void log_path_follows_date();
    void log_path_is_whole_while_relocating();
    void app_data_folder_data();
    void app_data_folder();
    void app_data_folder_that_cannot_be_created();
};

void TestSettingsManager::locations_per_platform_data()
{
    // Only macOS gets an Application Support path; for the other rows the expected value is an
    // empty QString.
    QTest::addColumn<HostOs>("os");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("appsupport");
    QTest::newRow("windows") << HostOs::Windows << QStringLiteral("AppData/Local/Kavrel/settings.json") << QString();
    QTest::newRow("macos") << HostOs::MacOS << QStringLiteral(".config/Kavrel/settings.json")
                           << QStringLiteral("Library/Application Support/Kavrel/settings.json");
    QTest::newRow("other") << HostOs::Other << QStringLiteral(".config/Kavrel/settings.json") << QString();
}

void TestSettingsManager::locations_per_platform()
{
    QFETCH(HostOs, os);
    QFETCH(QString, fallback);
    QFETCH(QString, appsupport);
    Places p;
    // The default primary name is settings.json and the only default legacy name is config.json,
    // both resolved inside the program folder.
    const SettingsManager m = p.manager(os);
    QCOMPARE(m.primary_path, p.primary());
    QCOMPARE(m.fallback_path, n(p.home + u'/' + fallback));
    QCOMPARE(m.appsupport_path, appsupport.isEmpty() ? QString() : n(p.home + u'/' + appsupport));
    QCOMPARE(m.legacy_paths, QStringList{p.legacy()});

    // The second and third arguments replace the primary file name and the legacy names. Each is
    // resolved inside the program folder, and the legacy list keeps its order.
    const SettingsManager custom({p.program, p.home, os}, QStringLiteral("other.json"),
                                 {QStringLiteral("a.json"), QStringLiteral("b.json")});
    QCOMPARE(custom.primary_path, n(p.program + QStringLiteral("/other.json")));
    QCOMPARE(custom.legacy_paths,
             (QStringList{n(p.program + QStringLiteral("/a.json")), n(p.program + QStringLiteral("/b.json"))}));
}

void TestSettingsManager::writable_program_folder_without_settings_uses_primary()
{
    Places p;
    const SettingsManager m = p.manager();
    QCOMPARE(m.path(), p.primary());
    // Choosing the path creates nothing. The Hidden flag also catches a lock file or temporary
    // file that might otherwise be missed.
    QVERIFY(!QFileInfo::exists(p.primary()));
    QCOMPARE(QDir(p.program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // A program folder that does not exist yet but can be made counts as writable.
    Places q;
    // root is writable, so the missing "new" folder could be made, and the primary is still
    // chosen.
    q.program = q.root.filePath(QStringLiteral("new/program"));
    QCOMPARE(q.manager().path(), q.primary());
}

void TestSettingsManager::unwritable_program_folder_uses_per_user_file()
{
    Places p;
    p.make_program_unwritable();
    // With HostOs::Windows, the per-user file lies under AppData/Local, and choosing it does not
    // create it.
    const SettingsManager m = p.manager(HostOs::Windows);
    QCOMPARE(m.path(), n(p.home + QStringLiteral("/AppData/Local/Kavrel/settings.json")));
    QVERIFY(!QFileInfo::exists(m.path()));
}

void TestSettingsManager::config_home_places_the_per_user_file_data()
{
    QTest::addColumn<HostOs>("os");
    QTest::addColumn<bool>("in_config_home");
    // Only the desktops other than Windows and macOS follow XDG_CONFIG_HOME.
    QTest::newRow("other") << HostOs::Other << true;
    QTest::newRow("macos") << HostOs::MacOS << false;
    QTest::newRow("windows") << HostOs::Windows << false;
}

void TestSettingsManager::config_home_places_the_per_user_file()
{
    QFETCH(HostOs, os);
    QFETCH(bool, in_config_home);
    Places p;
    // The config home sits under root rather than inside home, so a fallback placed there can be
    // told apart from the home-based one.
    const QString config_home = p.root.filePath(QStringLiteral("xdg-config"));
    const SettingsManager with({p.program, p.home, os, config_home});
    const SettingsManager without({p.program, p.home, os});
    // For Other, the per-user file moves to <config home>/Kavrel/settings.json. For macOS and
    // Windows, the config home argument changes nothing, and the result equals that of a manager
    // built without it.
    QCOMPARE(with.fallback_path,
             in_config_home ? n(config_home + QStringLiteral("/Kavrel/settings.json")) : without.fallback_path);
    QCOMPARE(with.primary_path, without.primary_path);
}

// The rules' order is kept with a config home: a file beside the program that reads, an
// existing per-user file, a writable program folder, the per-user file. An installed program
// (/usr/bin, not writable for the user) ends in the config home, and everything that lives in
// the settings folder follows it there.
void TestSettingsManager::choice_order_with_a_config_home_data()
{
    QTest::addColumn<bool>("program_writable");
    QTest::addColumn<bool>("primary_exists");
    QTest::addColumn<bool>("per_user_exists");
    QTest::addColumn<bool>("uses_primary");
    // The last two rows set the priorities: a readable primary beats an existing per-user file,
    // and an existing per-user file beats a writable program folder that has no primary.
    QTest::newRow("installed, first run") << false << false << false << false;
    QTest::newRow("installed, settings kept") << false << false << true << false;
    QTest::newRow("portable, first run") << true << false << false << true;
    QTest::newRow("portable with its settings") << true << true << true << true;
    QTest::newRow("writable folder, settings kept") << true << false << true << false;
}

void TestSettingsManager::choice_order_with_a_config_home()
{
    QFETCH(bool, program_writable);
    QFETCH(bool, primary_exists);
    QFETCH(bool, per_user_exists);
    QFETCH(bool, uses_primary);
    Places p;
    const QString config_home = p.root.filePath(QStringLiteral("xdg-config"));
    const QString per_user = n(config_home + QStringLiteral("/Kavrel/settings.json"));
    // No row combines an unwritable program folder with an existing primary. Once the folder is
    // made unwritable, primary() runs through a file and cannot be written.
    if (!program_writable)
        p.make_program_unwritable();
    if (primary_exists)
        write_bytes(p.primary(), "{\"here\": \"primary\"}");
    if (per_user_exists)
        write_bytes(per_user, "{\"here\": \"per-user\"}");

    SettingsManager m({p.program, p.home, HostOs::Other, config_home});
    const QString active = uses_primary ? p.primary() : per_user;
    QCOMPARE(m.path(), active);
    // With a config home given, the home-based .config fallback is never chosen or created,
    // whichever row runs.
    QVERIFY(!QFileInfo::exists(p.fallback()));
    QVERIFY(m.save(SettingsDict::parse(R"({"saved": true})")));
    QCOMPARE(js(SettingsDict::parse(read_bytes(active).toStdString())), js(R"({"saved": true})"));
    // The daily log and the lock file both sit in the active file's folder, so they move with the
    // choice between primary and config home.
    QCOMPARE(QFileInfo(m.log_path()).absolutePath(), QFileInfo(active).absolutePath());
    QCOMPARE(m.lock()->fileName(), active + QStringLiteral(".lock"));
    QVERIFY(!QFileInfo::exists(p.home + QStringLiteral("/.config")));
}

void TestSettingsManager::existing_valid_primary_wins()
{
    Places p;
    // A valid primary is chosen even though a valid per-user file also exists.
    write_bytes(p.primary(), "{\"a\": 1}");
    write_bytes(p.fallback(), "{\"b\": 2}");
    SettingsManager m = p.manager();
    QCOMPARE(m.path(), p.primary());
    QCOMPARE(js(m.load()), js(R"({"a": 1})"));
}

void TestSettingsManager::primary_that_is_not_utf8_yields_to_fallback()
{
    Places p;
    // The byte 0xFF never occurs in UTF-8, so this primary does not count as readable. The
    // existing fallback is chosen. Nothing is recorded as corrupt, because the bad file is not the
    // active one.
    write_bytes(p.primary(), "{\"a\": \"\xFF\"}");
    write_bytes(p.fallback(), "{\"b\": 2}");
    SettingsManager m = p.manager();
    QCOMPARE(m.path(), p.fallback());
    QCOMPARE(js(m.load()), js(R"({"b": 2})"));
    QCOMPARE(m.corrupted_settings_path, QString());
}

void TestSettingsManager::existing_fallback_beats_creating_primary()
{
    Places p;
    // The program folder is writable and has no primary, yet the existing per-user file is chosen.
    write_bytes(p.fallback(), "{}");
    QCOMPARE(p.manager().path(), p.fallback());
}

void TestSettingsManager::macos_copies_old_file_into_application_support_once()
{
    Places p;
    write_bytes(p.primary(), "{\"from\": \"primary\"}");
    // The extra milliseconds keep the time off a whole second, so the check below, which compares
    // whole seconds, shows that the copy keeps the source's time.
    const QDateTime old_time = QDateTime::currentDateTimeUtc().addDays(-3).addMSecs(-123);
    {
        QFile f(p.primary());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old_time, QFileDevice::FileModificationTime));
    }
    // Known owner-only permissions are set so that the copy can be checked to carry the same ones.
    QVERIFY(QFile::setPermissions(p.primary(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
    write_bytes(p.fallback(), "{\"from\": \"fallback\"}");

    // On macOS, with both a primary and a per-user file present, the primary's bytes are copied
    // into Application Support and that copy becomes active.
    SettingsManager m = p.manager(HostOs::MacOS);
    const QString target = n(p.home + QStringLiteral("/Library/Application Support/Kavrel/settings.json"));
    QCOMPARE(m.path(), target);
    QCOMPARE(read_bytes(target), QByteArray("{\"from\": \"primary\"}"));
    QCOMPARE(QFileInfo(target).lastModified().toUTC().toSecsSinceEpoch(), old_time.toSecsSinceEpoch());
    QCOMPARE(QFile::permissions(target), QFile::permissions(p.primary()));
    QCOMPARE(read_bytes(p.primary()), QByteArray("{\"from\": \"primary\"}")); // the source stays

    // Once there, it is never overwritten.
    write_bytes(target, "{\"newer\": true}");
    // A second manager finds the target already present and loads it as it stands, without copying
    // the primary again.
    QCOMPARE(js(p.manager(HostOs::MacOS).load()), js(R"({"newer": true})"));

    // Without a primary file the per-user file is copied; deleted again, it is copied again.
    QVERIFY(QFile::remove(target));
    QVERIFY(QFile::remove(p.primary()));
    // With neither target nor primary present, the per-user file is the source, and the copy is
    // made again.
    QCOMPARE(js(p.manager(HostOs::MacOS).load()), js(R"({"from": "fallback"})"));

    // Nothing to copy: the Application Support file is used all the same, and not created.
    Places q;
    QCOMPARE(q.manager(HostOs::MacOS).path(), n(q.home + QStringLiteral("/Library/Application Support/Kavrel/settings.json")));
    QVERIFY(!QFileInfo::exists(q.manager(HostOs::MacOS).path()));
}

void TestSettingsManager::serialises_exact_bytes()
{
    // Keys are written in insertion order, with a two-space indent per level, empty containers
    // inline, and no trailing newline. serialize_settings itself writes LF; only save applies the
    // host's line ending, as native() shows.
    SettingsDict dict = SettingsDict::object();
    dict["zoom"] = 12;
    dict["font_family"] = "Noto Sans Tamil";
    dict["greeting"] = "வணக்கம்";
    // The brace list of pairs is written as an object, with width before height, as given.
    dict["window_size"] = {{"width", 1000}, {"height", 650}};
    dict["split"] = SettingsDict::array({420, 380});
    dict["empty_list"] = SettingsDict::array();
    dict["empty_object"] = SettingsDict::object();
    dict["ratio"] = 1.5;
    dict["on"] = true;
    dict["nothing"] = nullptr;
    dict["quote"] = "say \"hi\"\tnow";

    const QByteArray expected = "{\n"
                                "  \"zoom\": 12,\n"
                                "  \"font_family\": \"Noto Sans Tamil\",\n"
                                "  \"greeting\": \"வணக்கம்\",\n"
                                "  \"window_size\": {\n"
                                "    \"width\": 1000,\n"
                                "    \"height\": 650\n"
                                "  },\n"
                                "  \"split\": [\n"
                                "    420,\n"
                                "    380\n"
                                "  ],\n"
                                "  \"empty_list\": [],\n"
                                "  \"empty_object\": {},\n"
                                "  \"ratio\": 1.5,\n"
                                "  \"on\": true,\n"
                                "  \"nothing\": null,\n"
                                "  \"quote\": \"say \\\"hi\\\"\\tnow\"\n"
                                "}";
    QCOMPARE(serialize_settings(dict), expected);
    // An empty object serialises to "{}" alone, with no line break inside.
    QCOMPARE(serialize_settings(SettingsDict::object()), QByteArray("{}"));
}

void TestSettingsManager::save_writes_file_form_and_keeps_key_order()
{
    Places p;
    // The compact input has keys out of alphabetical order at both levels, so any sorting on load
    // or save would show in the comparisons.
    write_bytes(p.primary(), "{\"b\":1,\"a\":{\"y\":2,\"x\":3},\"c\":\"தமிழ்\"}");
    SettingsManager m = p.manager();
    SettingsDict dict = m.load();
    QCOMPARE(keys_of(dict), (QStringList{"b", "a", "c"}));
    dict["new_key"] = "appended";
    QVERIFY(m.save(dict));
    QCOMPARE(m.last_save_error, QString());
    // The saved file is rewritten in the indented form: nested keys keep their order, and the new
    // key comes last.
    QCOMPARE(read_bytes(p.primary()),
             native("{\n  \"b\": 1,\n  \"a\": {\n    \"y\": 2,\n    \"x\": 3\n  },\n  \"c\": \"தமிழ்\",\n"
                    "  \"new_key\": \"appended\"\n}"));
    QCOMPARE(keys_of(m.read_current()), (QStringList{"b", "a", "c", "new_key"}));
    // Only settings.json remains, so the save leaves behind no temporary file, backup or lock
    // file.
    QCOMPARE(QDir(p.program).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

void TestSettingsManager::corrupt_files_are_recorded_and_never_overwritten_data()
{
    // Each row is something other than a whole JSON object: a non-object top value, text that is
    // not JSON, a truncated or empty file, bytes that are not valid UTF-8 or encode a surrogate,
    // or nesting far over the limit.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("array") << QByteArray("[1, 2]");
    QTest::newRow("number") << QByteArray("42");
    QTest::newRow("string") << QByteArray("\"text\"");
    QTest::newRow("not json") << QByteArray("font_size = 12");
    QTest::newRow("truncated") << QByteArray("{\"a\": 1,");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("invalid utf-8 in a string") << QByteArray("{\"a\": \"\xC3\x28\"}");
    QTest::newRow("encoded surrogate") << QByteArray("{\"a\": \"\xED\xA0\x80\"}");
    QTest::newRow("nested 100,000 deep") << "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
}

void TestSettingsManager::corrupt_files_are_recorded_and_never_overwritten()
{
    QFETCH(QByteArray, bytes);
    Places p;
    write_bytes(p.fallback(), bytes);
    SettingsManager m = p.manager();
    // The corrupt per-user file still exists, so it stays the active file. load returns an empty
    // object, records the path, and leaves the bytes exactly as they were.
    QCOMPARE(m.path(), p.fallback());
    QCOMPARE(js(m.load()), js(SettingsDict::object()));
    QCOMPARE(m.corrupted_settings_path, p.fallback());
    QCOMPARE(js(m.read_current()), js(SettingsDict::object()));
    QCOMPARE(read_bytes(p.fallback()), bytes);
}

void TestSettingsManager::corrupt_record_clears_when_file_is_fixed()
{
    Places p;
    write_bytes(p.fallback(), "[]");
    SettingsManager m = p.manager();
    // Only a read fills corrupted_settings_path, so load is needed before the first check.
    m.load();
    QCOMPARE(m.corrupted_settings_path, p.fallback());
    write_bytes(p.fallback(), "{\"ok\": true}");
    // read_current re-reads the file, and a successful read of a valid object clears the record.
    QCOMPARE(js(m.read_current()), js(R"({"ok": true})"));
    QCOMPARE(m.corrupted_settings_path, QString());

    // Any whole JSON object is accepted, however it is laid out, with or without a leading mark.
    write_bytes(p.fallback(), "\xEF\xBB\xBF  {  \"ok\"  :\n\n false }  \n");
    QCOMPARE(js(m.read_current()), js(R"({"ok": false})"));
}

void TestSettingsManager::nesting_is_limited_before_parsing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    // `levels` of arrays inside the top-level object: the object is one level more.
    const auto nested = [](int levels, const QByteArray& open = "[", const QByteArray& close = "]") {
        return "{\"a\": " + open.repeated(levels) + close.repeated(levels) + "}";
    };
    // Bare arrays with no enclosing object, used below as a member value, so the object adds one
    // level to them.
    const auto arrays = [](int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); };
    QTest::newRow("at the limit") << nested(JSON_NESTING_LIMIT - 1) << true;
    QTest::newRow("one level over") << nested(JSON_NESTING_LIMIT) << false;
    QTest::newRow("objects one level over") << nested(JSON_NESTING_LIMIT, "{\"k\": ", "}") << false;
    QTest::newRow("150,000 deep") << nested(150000) << false;
    // The brackets are never closed, so the text is rejected without being parsed.
    QTest::newRow("deep and left open") << QByteArray(100000, '[') << false;
    // A string of 100,000 '[' characters adds no depth, because the counter skips what lies inside
    // strings.
    QTest::newRow("brackets in a string do not count")
        << "{\"a\": \"" + QByteArray(100000, '[') + "\"}" << true;
    // The backslash-quote does not end the string, so the 1000 '{' characters stay inside it. "b"
    // then holds L - 1 arrays, which makes L levels and is accepted.
    QTest::newRow("an escaped quote keeps the string open")
        << "{\"a\": \"\\\"" + QByteArray(1000, '{') + "\", \"b\": " + arrays(JSON_NESTING_LIMIT - 1) + "}" << true;
    // Here the backslash pair is one escaped backslash, so the quote after it closes the string.
    // "b" then reaches L + 1 levels, and the text must be rejected.
    QTest::newRow("an escaped backslash ends before the quote")
        << "{\"a\": \"\\\\\", \"b\": " + arrays(JSON_NESTING_LIMIT) + "}" << false;
    // Breadth does not count: this text is only three levels deep, the object, the outer array and
    // each inner one.
    QByteArray wide = "{\"a\": [";
    for (int i = 0; i < 100000; ++i)
        wide += i ? ",[1]" : "[1]";
    QTest::newRow("wide: 100,000 arrays side by side") << wide + "]}" << true;
}

void TestSettingsManager::nesting_is_limited_before_parsing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    // The pre-parse depth check and parse_settings must agree for every row.
    QCOMPARE(json_nesting_within(bytes), accepted);
    SettingsDict dict;
    const SettingsParse parsed = parse_settings(bytes, dict);
    if (accepted) {
        QCOMPARE(parsed, SettingsParse::Object);
        // What is read within the limit is written again as it was read.
        SettingsDict again;
        // An accepted value survives serialisation and a second parse unchanged.
        QCOMPARE(parse_settings(serialize_settings(dict), again), SettingsParse::Object);
        QVERIFY(again == dict);
    } else {
        QCOMPARE(parsed, SettingsParse::Invalid);
    }
}

void TestSettingsManager::what_is_not_a_regular_file_counts_as_corrupt_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("link to a file of the user's") << "link";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to a fifo") << "link to fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("larger than the limit") << "large";
}

void TestSettingsManager::what_is_not_a_regular_file_counts_as_corrupt()
{
    QFETCH(QString, planted);
    Places p;
    // The victim holds valid settings outside the settings folder. If anything followed the
    // planted link, a font_size of 30 would show up in the loaded settings.
    const QString victim = p.root.filePath(QStringLiteral("novel.txt"));
    write_bytes(victim, "{\"font_size\": 30}");
    const QString fifo = p.root.filePath(QStringLiteral("fifo"));
    // A fifo is made in root for every row, though only the "link to fifo" row points at it.
    // mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The per-user folder has to exist before anything can be planted at the fallback path.
    QDir().mkpath(QFileInfo(p.fallback()).path());
    const QByteArray place = QFile::encodeName(p.fallback());
    if (planted == u"link")
        QVERIFY(QFile::link(victim, p.fallback()));
    else if (planted == u"fifo")
        QCOMPARE(::mkfifo(place.constData(), 0600), 0);
    else if (planted == u"link to fifo")
        QVERIFY(QFile::link(fifo, p.fallback()));
    else if (planted == u"device") // the null device's numbers, made in the test's own folder
        QCOMPARE(::mknod(place.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    else
        write_bytes(p.fallback(), "{\"pad\": \"" + QByteArray(SETTINGS_FILE_SIZE_LIMIT, 'x') + "\"}");

    SettingsManager m = p.manager();
    // Whatever was planted exists at the fallback path, so it stays active. A plain blocking open
    // of a fifo waits for a writer, so the fifo rows also check that load returns at all.
    QCOMPARE(m.path(), p.fallback());
    QCOMPARE(js(m.load()), js(SettingsDict::object()));
    QCOMPARE(m.corrupted_settings_path, p.fallback());

    // The settings lock works beside it, whatever was planted at the lock's name too.
    QCOMPARE(::mkfifo(QFile::encodeName(p.fallback() + QStringLiteral(".lock")).constData(), 0600), 0);
    const std::unique_ptr<QLockFile> lock = m.lock();
    QVERIFY(lock->tryLock(0));
    lock->unlock();

    // The reset writes a regular file of its own in that place; the user's file is untouched.
    QVERIFY(m.save(SettingsDict::object()));
    // The save replaces the entry itself rather than writing through it: no link remains, and the
    // victim's bytes are unchanged.
    QVERIFY(!QFileInfo(p.fallback()).isSymLink());
    QCOMPARE(read_bytes(p.fallback()), QByteArray("{}"));
    QCOMPARE(read_bytes(victim), QByteArray("{\"font_size\": 30}"));
    QCOMPARE(js(m.load()), js(SettingsDict::object()));
    QCOMPARE(m.corrupted_settings_path, QString());
}

// A valid but empty per-user object is kept as it is. Unlike a corrupt active file, it does not
// pull content from the primary, and it is not rewritten.
void TestSettingsManager::empty_fallback_does_not_consult_primary()
{
    Places p;
    write_bytes(p.primary(), "{\"a\": \"\xFF\"}"); // not UTF-8: the per-user file is active
    write_bytes(p.fallback(), "{}");
    SettingsManager m = p.manager();
    QCOMPARE(m.path(), p.fallback());
    QCOMPARE(js(m.load()), js(SettingsDict::object()));
    QCOMPARE(m.corrupted_settings_path, QString());
    QCOMPARE(read_bytes(p.fallback()), QByteArray("{}"));
}

void TestSettingsManager::load_migrates_primary_into_fallback()
{
    Places p;
    // The active per-user file holds an array, so it is corrupt and open to migration.
    write_bytes(p.fallback(), "[\"not an object\"]");
    SettingsManager m = p.manager();
    QCOMPARE(m.path(), p.fallback());
    // The file beside the program appears after the choice was made.
    write_bytes(p.primary(), "{\"theme\": \"dark\"}");
    // load takes the readable primary's content and writes it into the active file in the indented
    // form. The primary itself is left in place.
    QCOMPARE(js(m.load()), js(R"({"theme": "dark"})"));
    QCOMPARE(read_bytes(p.fallback()), native("{\n  \"theme\": \"dark\"\n}"));
    // The corrupt active file was still recorded, for the user to decide about.
    QCOMPARE(m.corrupted_settings_path, p.fallback());
    QVERIFY(QFileInfo::exists(p.primary()));
}

void TestSettingsManager::load_migrates_config_json()
{
    Places p;
    write_bytes(p.legacy(), "{\"z\": 1, \"a\": \"அ\"}");
    SettingsManager m = p.manager();
    // The legacy file is read with its key order kept, written into the primary, and removed, so a
    // second load reads the same content from the primary.
    const SettingsDict dict = m.load();
    QCOMPARE(keys_of(dict), (QStringList{"z", "a"}));
    QCOMPARE(read_bytes(p.primary()), native("{\n  \"z\": 1,\n  \"a\": \"அ\"\n}"));
    QVERIFY(!QFileInfo::exists(p.legacy()));
    QCOMPARE(js(m.load()), js(dict));
}

void TestSettingsManager::legacy_file_is_kept_when_migration_cannot_write()
{
    Places p;
    // Beside the program, "settings.json" is a folder, so the write there fails; the per-user
    // folder's path runs through a file, so the relocation fails too.
    QVERIFY(QDir().mkpath(p.primary()));
    write_bytes(p.root.filePath(QStringLiteral("homefile")), "x");
    p.home = p.root.filePath(QStringLiteral("homefile"));
    write_bytes(p.legacy(), "{\"keep\": 1}");
    SettingsManager m = p.manager();
    // The primary stays the chosen path even though a folder now has its name.
    QCOMPARE(m.path(), p.primary());
    // The legacy content is still returned from memory, last_save_error reports the failed writes,
    // and config.json keeps its bytes so that nothing is lost.
    QCOMPARE(js(m.load()), js(R"({"keep": 1})"));
    QVERIFY(!m.last_save_error.isEmpty());
    QCOMPARE(read_bytes(p.legacy()), QByteArray("{\"keep\": 1}"));
}

void TestSettingsManager::read_current_never_migrates()
{
    Places p;
    write_bytes(p.legacy(), "{\"old\": 1}");
    SettingsManager m = p.manager();
    // read_current reads only the active file: with no primary it returns an empty object, and it
    // neither creates the primary nor removes the legacy file.
    QCOMPARE(js(m.read_current()), js(SettingsDict::object()));
    QVERIFY(!QFileInfo::exists(p.primary()));
    QVERIFY(QFileInfo::exists(p.legacy()));
}

void TestSettingsManager::failed_write_relocates_to_fallback()
{
    Places p;
    SettingsManager m = p.manager();
    QCOMPARE(m.path(), p.primary());
    // The old log path is taken before relocation so that its file name can be compared with the
    // new one later.
    const QString old_log = m.log_path();
    QVERIFY(old_log.startsWith(n(p.program + u'/')));
    // The program folder turns out to refuse the write: a folder stands where the file goes.
    QVERIFY(QDir().mkpath(p.primary()));

    SettingsDict dict = SettingsDict::object();
    dict["theme"] = "light";
    // save still returns true, because the write to the fallback succeeded. path() now reports the
    // fallback, relocated_reason is set, and last_save_error stays empty.
    QVERIFY(m.save(dict));
    QCOMPARE(m.path(), p.fallback());
    QCOMPARE(read_bytes(p.fallback()), native("{\n  \"theme\": \"light\"\n}"));
    // The reason has the form "Write to <primary> failed (<detail>); settings relocated to
    // <fallback>.", and only the detail in parentheses is left unchecked.
    QVERIFY2(m.relocated_reason.startsWith(QStringLiteral("Write to %1 failed (").arg(p.primary())),
             qPrintable(m.relocated_reason));
    QVERIFY2(m.relocated_reason.endsWith(QStringLiteral("); settings relocated to %1.").arg(p.fallback())),
             qPrintable(m.relocated_reason));
    QCOMPARE(m.last_save_error, QString());

    // The log and the lock follow the store; later writes go straight to the new place.
    QCOMPARE(QFileInfo(m.log_path()).absolutePath(), QFileInfo(p.fallback()).absolutePath());
    QCOMPARE(QFileInfo(m.log_path()).fileName(), QFileInfo(old_log).fileName());
    QCOMPARE(m.lock()->fileName(), p.fallback() + QStringLiteral(".lock"));
    const QString reason = m.relocated_reason;
    dict["theme"] = "dark";
    QVERIFY(m.save(dict));
    QCOMPARE(js(m.read_current()), js(dict));
    // The second save goes straight to the fallback and does not rewrite relocated_reason.
    QCOMPARE(m.relocated_reason, reason);
}

void TestSettingsManager::failed_write_everywhere_reports_error()
{
    Places p;
    QVERIFY(QDir().mkpath(p.primary()));
    write_bytes(p.root.filePath(QStringLiteral("homefile")), "x");
    // home is a file, so the fallback cannot be created. The save fails, the error names that home
    // path, and the manager stays on the primary without a relocation reason.
    SettingsManager blocked({p.program, p.root.filePath(QStringLiteral("homefile")), HostOs::Other});
    QCOMPARE(blocked.path(), p.primary());
    QVERIFY(!blocked.save(SettingsDict::object()));
    QVERIFY2(blocked.last_save_error.contains(QStringLiteral("homefile")), qPrintable(blocked.last_save_error));
    QCOMPARE(blocked.path(), p.primary());
    QCOMPARE(blocked.relocated_reason, QString());

    // A failed write of the per-user file is not relocated anywhere.
    Places q;
    write_bytes(q.fallback(), "{}");
    SettingsManager per_user = q.manager();
    QCOMPARE(per_user.path(), q.fallback());
    QVERIFY(QFile::remove(q.fallback()));
    // A non-empty folder now stands at the per-user file's path, so the write there fails. The
    // primary is never tried in its place.
    QVERIFY(QDir().mkpath(q.fallback() + QStringLiteral("/blocker")));
    QVERIFY(!per_user.save(SettingsDict::object()));
    QVERIFY(!per_user.last_save_error.isEmpty());
    QCOMPARE(per_user.path(), q.fallback());
    QVERIFY(!QFileInfo::exists(q.primary()));

    // The error is emptied by the next write, successful or not.
    QVERIFY(QDir(q.fallback()).removeRecursively());
    // Once the folder is gone, the next save succeeds and empties last_save_error.
    QVERIFY(per_user.save(SettingsDict::object()));
    QCOMPARE(per_user.last_save_error, QString());
}

void TestSettingsManager::lock_is_beside_active_file()
{
    Places p;
    const SettingsManager m = p.manager();
    const std::unique_ptr<QLockFile> lock = m.lock();
    // Each lock() call returns a new, unlocked QLockFile named after the active file plus ".lock",
    // with a stale time of 30000 ms.
    QCOMPARE(lock->fileName(), p.primary() + QStringLiteral(".lock"));
    QCOMPARE(lock->staleLockTime(), 30000);
    QVERIFY(!lock->isLocked());
    QVERIFY(lock->tryLock(0));
    // A second lock object in the same process cannot take the lock while the first one holds it.
    // Once the first releases it, a new object can.
    QVERIFY(!m.lock()->tryLock(0));
    lock->unlock();
    QVERIFY(m.lock()->tryLock(0));
}

void TestSettingsManager::log_path_follows_date()
{
    Places p;
    SettingsManager m = p.manager();
    QDate day(2025, 1, 9);
    // today is consulted on every log_path() call, so moving the date forward renames the log
    // without building a new manager. The name is kavrel_autosave_<ISO date>.log in the active
    // folder.
    m.today = [&day] { return day; };
    QCOMPARE(m.log_path(), n(p.program + QStringLiteral("/kavrel_autosave_2025-01-09.log")));
    day = day.addDays(1);
    QCOMPARE(m.log_path(), n(p.program + QStringLiteral("/kavrel_autosave_2025-01-10.log")));

    // A manager left alone uses the current date.
    const SettingsManager real = p.manager();
    QCOMPARE(QFileInfo(real.log_path()).fileName(),
             QStringLiteral("kavrel_autosave_") + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".log"));
}

void TestSettingsManager::log_path_is_whole_while_relocating()
{
    Places p;
    SettingsManager m = p.manager();
    const QString before = m.log_path();
    // The expected path after relocation is the fallback's folder joined with the old log file
    // name, still in '/' form, so n() is applied before comparing.
    const QString after = QFileInfo(p.fallback()).absoluteDir().filePath(QFileInfo(before).fileName());
    QVERIFY(QDir().mkpath(p.primary()));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // The reader spins until the save ends and counts any path other than the whole old path or
    // the whole new one. A non-zero count would mean log_path saw the relocation half done.
    std::thread reader([&] {
        while (!done) {
            const QString seen = m.log_path();
            if (seen != before && seen != n(after))
                ++torn;
        }
    });
    QVERIFY(m.save(SettingsDict::object()));
    done = true;
    reader.join();
    QCOMPARE(torn.load(), 0);
    QCOMPARE(m.log_path(), n(after));
}

void TestSettingsManager::app_data_folder_data()
{
    QTest::addColumn<bool>("sandboxed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("old_folder");
    // The desktop row copies from a lower-case old folder name; the sandbox row copies from the
    // desktop's current folder into Application Support.
    QTest::newRow("desktop") << false << QStringLiteral("Documents/Kavrel") << QStringLiteral("Documents/kavrel");
    QTest::newRow("macOS sandbox") << true << QStringLiteral("Library/Application Support/Kavrel")
                                   << QStringLiteral("Documents/Kavrel");
}

void TestSettingsManager::app_data_folder()
{
    QFETCH(bool, sandboxed);
    QFETCH(QString, folder);
    QFETCH(QString, old_folder);
    QTemporaryDir home;
    const QString old_dir = home.filePath(old_folder);
    write_bytes(old_dir + QStringLiteral("/writer_mode.json"), "{\"w\": 1}");
    write_bytes(old_dir + QStringLiteral("/unrelated.json"), "{}");
    // A folder bearing a preset's name is not a regular file, so it is skipped and not copied.
    QVERIFY(QDir().mkpath(old_dir + QStringLiteral("/techie_mode.json"))); // not a regular file: skipped
    const QDateTime old_time = QDateTime::currentDateTimeUtc().addDays(-10);
    {
        QFile f(old_dir + QStringLiteral("/writer_mode.json"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(old_time, QFileDevice::FileModificationTime));
    }

    // app_data_dir creates the folder and copies only the known preset files. It keeps each copy's
    // modification time, leaves unrelated.json behind, and leaves the sources where they were.
    const QString dir = app_data_dir(home.path(), sandboxed);
    QCOMPARE(dir, n(home.filePath(folder)));
    QVERIFY(QFileInfo(dir).isDir());
    QCOMPARE(read_bytes(dir + QStringLiteral("/writer_mode.json")), QByteArray("{\"w\": 1}"));
    QCOMPARE(QFileInfo(dir + QStringLiteral("/writer_mode.json")).lastModified().toUTC().toSecsSinceEpoch(),
             old_time.toSecsSinceEpoch());
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/techie_mode.json")));
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/unrelated.json")));
    QVERIFY(QFileInfo::exists(old_dir + QStringLiteral("/writer_mode.json"))); // nothing moved

    // A preset already in the new folder is never replaced.
    write_bytes(dir + QStringLiteral("/writer_mode.json"), "{\"mine\": 2}");
    // A second call returns the same path and leaves the existing preset untouched.
    QCOMPARE(app_data_dir(home.path(), sandboxed), dir);
    QCOMPARE(read_bytes(dir + QStringLiteral("/writer_mode.json")), QByteArray("{\"mine\": 2}"));
}

void TestSettingsManager::app_data_folder_that_cannot_be_created()
{
    QTemporaryDir root;
    write_bytes(root.filePath(QStringLiteral("home")), "a file, not a folder");
    // Even when the folder cannot be made because home is a file, app_data_dir returns the
    // intended native path rather than an empty string.
    QCOMPARE(app_data_dir(root.filePath(QStringLiteral("home")), false),
             n(root.filePath(QStringLiteral("home/Documents/Kavrel"))));
}

// Runs the tests under a QCoreApplication with no GUI. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSettingsManager)
#include "test_settings_manager.moc"
