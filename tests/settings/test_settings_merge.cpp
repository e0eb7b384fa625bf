// SPDX-License-Identifier: GPL-3.0-or-later
// Merging a window's settings into what other windows wrote meanwhile.
#include "settings/settings_merge.h"

#include <QtTest>

using namespace kavrel;

namespace {

SettingsDict J(const char* json)
{
    return SettingsDict::parse(json);
}

} // namespace

class TestSettingsMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void changed_keys_win_and_others_are_kept()
    {
        // Both windows read the same file; B then wrote a new font; A changed the margins.
        const SettingsDict baseline = J(R"({"text_margin_percent": 0, "font_size": 12, "settings_revision": 4})");
        const SettingsDict disk = J(R"({"text_margin_percent": 0, "font_size": 16, "only_on_disk": true, "settings_revision": 5})");
        const SettingsDict wanted = J(R"({"text_margin_percent": 15, "font_size": 12, "settings_revision": 4, "word_wrap": false})");

        const SettingsDict merged = merge_settings(disk, baseline, wanted);
        QCOMPARE(merged["text_margin_percent"].get<int>(), 15); // A's change
        QCOMPARE(merged["font_size"].get<int>(), 16);           // B's change survives: A never touched it
        QCOMPARE(merged["only_on_disk"].get<bool>(), true);     // keys only the file has stay
        QCOMPARE(merged["word_wrap"].get<bool>(), false);       // new keys are added
        QCOMPARE(merged["settings_revision"].get<int>(), 6);
    }

    void numbers_compare_by_value()
    {
        // 12.0 in the baseline and 12 in the window are the same value: not a change.
        const SettingsDict merged = merge_settings(J(R"({"font_size": 14})"), J(R"({"font_size": 12.0})"), J(R"({"font_size": 12})"));
        QCOMPARE(merged["font_size"].get<int>(), 14);
    }

    void objects_compare_regardless_of_key_order()
    {
        const SettingsDict merged = merge_settings(J(R"({"window_size": {"width": 900, "height": 700}})"),
                                                   J(R"({"window_size": {"height": 650, "width": 1000}})"),
                                                   J(R"({"window_size": {"width": 1000, "height": 650}})"));
        QCOMPARE(merged["window_size"]["width"].get<int>(), 900);
    }

    void revision_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<int>("revision");
        QTest::newRow("no file yet") << "{}" << 1;
        QTest::newRow("numeric") << R"({"settings_revision": 41})" << 42;
        QTest::newRow("text") << R"({"settings_revision": "7"})" << 8;
        QTest::newRow("unreadable") << R"({"settings_revision": "seven"})" << 1;
    }

    void revision()
    {
        QFETCH(QString, disk);
        QFETCH(int, revision);
        const SettingsDict merged = merge_settings(J(disk.toUtf8().constData()), J("{}"), J(R"({"settings_revision": 99})"));
        QCOMPARE(merged["settings_revision"].get<int>(), revision);
    }
};

QTEST_GUILESS_MAIN(TestSettingsMerge)
#include "test_settings_merge.moc"
