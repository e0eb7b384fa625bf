// SPDX-License-Identifier: GPL-3.0-or-later
// Every write path of the program under a failing disk: a child window (save_fault_driver)
// performs the write once with the fault shim preloaded; a first run records the system calls
// the write makes, then one run per call and per way that call can fail makes exactly that call
// fail. After every fault the file keeps its previous bytes, no temporary file is left, and the
// user is told of the failure (never of success); a failed autosave keeps a failure copy.
#include "documents/atomic_write.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kavrel;
using namespace kavrel::test;

namespace {

const QString NEW_TEXT = QStringLiteral("புதிய பதிப்பு — the new version\nsecond line\n");
const QByteArray OLD_BYTES = "the previous version\nஇது பழையது\n";

// How each watched call can fail.
const QHash<QString, QStringList> FAULTS{
    {QStringLiteral("open"), {QStringLiteral("enospc"), QStringLiteral("eacces")}},
    {QStringLiteral("write"),
     {QStringLiteral("enospc"), QStringLiteral("eio"), QStringLiteral("short"), QStringLiteral("partial")}},
    {QStringLiteral("fsync"), {QStringLiteral("eio")}},
    {QStringLiteral("close"), {QStringLiteral("eio")}},
    {QStringLiteral("rename"), {QStringLiteral("eacces"), QStringLiteral("eio")}},
    {QStringLiteral("dirfsync"), {QStringLiteral("eio")}},
};

struct Run {
    QString error;
    QStringList trace;
    QStringList prompts; // "kind\ttitle\ttext"
    QStringList statuses;
    QString result;
    QString target;
    QByteArray before;
    QByteArray after;
    QStringList leftovers; // temporary files anywhere in the home
};

// One child run of write path `path` in a fresh home; `at` 0 injects nothing.
Run run_driver(const QString& path, int at, const QString& kind)
{
    Run run;
    QTemporaryDir home;
    QStringList arguments{path, home.path()};
    if (path == u"manual" || path == u"autosave") {
        const QString target = QDir(home.path()).filePath(QStringLiteral("docs/document.txt"));
        write_bytes(target, OLD_BYTES);
        arguments << target;
    } else if (path == u"settings") {
        write_bytes(QDir(home.path()).filePath(QStringLiteral("program/settings.json")),
                    "{\n  \"word_wrap\": true\n}");
        // The per-user place the store falls back to cannot be made, so a failed write beside
        // the program is a failed write.
        write_bytes(QDir(home.path()).filePath(QStringLiteral(".config/Kavrel")), "in the way");
    }
    const QString trace = QDir(home.path()).filePath(QStringLiteral("trace"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KAVREL_FAULT_SHIM));
    // In a sanitizer build the preloaded shim comes before the sanitizer's runtime, which the
    // runtime refuses by default; the shim only forwards calls, so the order does no harm.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    env.insert(QStringLiteral("KAVREL_FAULT_TRACE"), trace);
    if (at > 0) {
        env.insert(QStringLiteral("KAVREL_FAULT_AT"), QString::number(at));
        env.insert(QStringLiteral("KAVREL_FAULT_KIND"), kind);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(KAVREL_SAVE_FAULT_DRIVER), arguments);
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        run.error = QStringLiteral("driver failed (%1): %2").arg(child.exitCode()).arg(QString::fromUtf8(child.readAllStandardError()));
        return run;
    }
    for (const QByteArray& raw : child.readAllStandardOutput().split('\n')) {
        QString line = QString::fromUtf8(raw);
        line.replace(QLatin1String("\\n"), QLatin1String("\n"));
        if (line.startsWith(u"prompt "))
            run.prompts << line.mid(7);
        else if (line.startsWith(u"status "))
            run.statuses << line.mid(7);
        else if (line.startsWith(u"result "))
            run.result = line.mid(7);
        else if (line.startsWith(u"target "))
            run.target = line.mid(7);
    }
    run.trace = QString::fromUtf8(read_bytes(trace)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.before = read_bytes(QDir(home.path()).filePath(QStringLiteral("before")));
    run.after = read_bytes(run.target);
    for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String(".tmp~")))
            run.leftovers << file;
    }
    // A failed autosave's failure copy, read while the home still exists.
    for (QString& prompt : run.prompts) {
        const QString marker = QStringLiteral("A copy of the current text was kept here:\n");
        const qsizetype at_copy = prompt.indexOf(marker);
        if (at_copy >= 0) {
            const QString copy = prompt.mid(at_copy + marker.size()).section(QLatin1Char('\n'), 0, 0);
            prompt += QStringLiteral("\tcopy=") + QString::fromUtf8(read_bytes(copy));
        }
    }
    return run;
}

bool any_starts_with(const QStringList& lines, const QString& prefix)
{
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

class TestSaveFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void every_fault_keeps_the_previous_version_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* path : {"manual", "autosave", "recovery", "settings"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void every_fault_keeps_the_previous_version()
    {
        QFETCH(QString, path);
        const Run clean = run_driver(path, 0, QString());
        QVERIFY2(clean.error.isEmpty(), qPrintable(clean.error));
        QCOMPARE(clean.result, QStringLiteral("success"));
        QVERIFY2(!clean.trace.isEmpty(), "the shim saw no write");
        if (path != u"settings")
            QCOMPARE(clean.after, encode_text_for_disk(NEW_TEXT));
        QVERIFY(clean.after != clean.before);

        int injected = 0;
        int survived = 0;
        for (qsizetype call = 0; call < clean.trace.size(); ++call) {
            for (const QString& kind : FAULTS.value(clean.trace[call])) {
                const QString where = QStringLiteral("%1: %2 of call %3 (%4)")
                                          .arg(path, kind)
                                          .arg(call + 1)
                                          .arg(clean.trace[call]);
                const Run run = run_driver(path, static_cast<int>(call + 1), kind);
                QVERIFY2(run.error.isEmpty(), qPrintable(where + QStringLiteral(": ") + run.error));
                QVERIFY2(run.trace.count(clean.trace[call] + QStringLiteral(" injected")) == 1,
                         qPrintable(where + QStringLiteral(": not injected: ") + run.trace.join(u',')));
                ++injected;
                QVERIFY2(run.leftovers.isEmpty(), qPrintable(where + QStringLiteral(": left ") + run.leftovers.join(u' ')));

                if (kind == u"partial") {
                    // A short write that the rest of the write completes is no failure at all.
                    QVERIFY2(run.result == u"success", qPrintable(where));
                    QVERIFY2(run.after == clean.after, qPrintable(where));
                    ++survived;
                    continue;
                }
                QVERIFY2(run.result == u"failed", qPrintable(where + QStringLiteral(": ") + run.result));
                QVERIFY2(run.after == run.before, qPrintable(where + QStringLiteral(": the file changed")));
                if (path == u"manual") {
                    QVERIFY2(any_starts_with(run.prompts, QStringLiteral("critical-question\tSave Failed\t")),
                             qPrintable(where + QStringLiteral(": ") + run.prompts.join(u'|')));
                    QVERIFY2(!any_starts_with(run.statuses, QStringLiteral("Saved: ")), qPrintable(where));
                } else if (path == u"autosave") {
                    QVERIFY2(run.prompts.size() == 1
                                 && run.prompts[0].startsWith(QStringLiteral("warning-question\tAuto-save Failed\t")),
                             qPrintable(where + QStringLiteral(": ") + run.prompts.join(u'|')));
                    QVERIFY2(run.prompts[0].endsWith(QStringLiteral("\tcopy=") + NEW_TEXT),
                             qPrintable(where + QStringLiteral(": no failure copy with the text")));
                    QVERIFY2(!run.statuses.contains(QStringLiteral("Auto-saved")), qPrintable(where));
                } else if (path == u"recovery") {
                    // A failed recovery copy is silent by design; the next tick tries again.
                    QVERIFY2(run.prompts.isEmpty() && run.statuses.isEmpty(), qPrintable(where));
                } else {
                    QVERIFY2(run.statuses.contains(
                                 QStringLiteral("Could not save settings — see Help › Debug Info for details")),
                             qPrintable(where + QStringLiteral(": ") + run.statuses.join(u'|')));
                }
                ++survived;
            }
        }
        qInfo("%s: %lld watched calls (%s); %d faults injected, %d survived", qPrintable(path),
              static_cast<long long>(clean.trace.size()), qPrintable(clean.trace.join(u' ')), injected, survived);
    }
};

QTEST_GUILESS_MAIN(TestSaveFaults)
#include "test_save_faults.moc"
