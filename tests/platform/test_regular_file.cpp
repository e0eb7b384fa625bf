// SPDX-License-Identifier: GPL-3.0-or-later
// The gate that files the program owns are read through: only regular files, no blocking open,
// final links refused unless asked for, a size limit checked on what was read; appends that
// never go through a link or into a special file; clearing what was planted at an owned name.
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace kavrel;

Q_DECLARE_METATYPE(kavrel::RegularFileStatus)
Q_DECLARE_METATYPE(kavrel::FinalLink)

class TestRegularFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void write(const char* name, const QByteArray& bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        write("ten.txt", "0123456789");
        write("empty.txt", {});
        QVERIFY(QFile::link(path("ten.txt"), path("link-to-ten")));
        QVERIFY(QFile::link(path("nowhere"), path("dangling-link")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        QVERIFY(QFile::link(path("fifo"), path("link-to-fifo")));
        // A character device of our own (the null device's numbers), made inside the folder:
        // the tests run as root in CI, where making one is allowed.
        QCOMPARE(::mknod(QFile::encodeName(path("device")).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }

    void reads_only_regular_files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FinalLink>("link");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<RegularFileStatus>("status");
        QTest::addColumn<QByteArray>("bytes");
        const auto ok = RegularFileStatus::Ok;
        const auto not_regular = RegularFileStatus::NotRegular;
        QTest::newRow("regular") << "ten.txt" << FinalLink::Refuse << qint64(10) << ok << QByteArray("0123456789");
        QTest::newRow("empty") << "empty.txt" << FinalLink::Refuse << qint64(0) << ok << QByteArray();
        QTest::newRow("one byte over the limit") << "ten.txt" << FinalLink::Refuse << qint64(9) << RegularFileStatus::TooLarge << QByteArray();
        QTest::newRow("missing") << "nothing.txt" << FinalLink::Refuse << qint64(10) << RegularFileStatus::Missing << QByteArray();
        QTest::newRow("missing folder on the way") << "nothing/x.txt" << FinalLink::Refuse << qint64(10) << RegularFileStatus::Missing << QByteArray();
        QTest::newRow("link refused") << "link-to-ten" << FinalLink::Refuse << qint64(10) << not_regular << QByteArray();
        QTest::newRow("link followed") << "link-to-ten" << FinalLink::Follow << qint64(10) << ok << QByteArray("0123456789");
        QTest::newRow("dangling link refused") << "dangling-link" << FinalLink::Refuse << qint64(10) << not_regular << QByteArray();
        QTest::newRow("folder") << "folder" << FinalLink::Follow << qint64(10) << not_regular << QByteArray();
        QTest::newRow("fifo without a writer") << "fifo" << FinalLink::Follow << qint64(10) << not_regular << QByteArray();
        QTest::newRow("link to a fifo, followed") << "link-to-fifo" << FinalLink::Follow << qint64(10) << not_regular << QByteArray();
        QTest::newRow("device") << "device" << FinalLink::Follow << qint64(10) << not_regular << QByteArray();
    }

    void reads_only_regular_files()
    {
        QFETCH(QString, name);
        QFETCH(FinalLink, link);
        QFETCH(qint64, limit);
        QFETCH(RegularFileStatus, status);
        QFETCH(QByteArray, bytes);
        const QString file = dir.filePath(name);
        const RegularFileRead read = read_regular_file(file, limit, link);
        QCOMPARE(read.status, status);
        QCOMPARE(read.bytes, bytes);
        QCOMPARE(read.reason.isEmpty(), status == RegularFileStatus::Ok);
        if (status == RegularFileStatus::NotRegular)
            QCOMPARE(read.reason, QStringLiteral("not a regular file"));
        // The status query agrees with the read, apart from the size, which it does not look at.
        const RegularFileStatus queried = regular_file_status(file, link);
        QCOMPARE(queried, status == RegularFileStatus::TooLarge ? RegularFileStatus::Ok : status);
        // Opening for a piecewise read agrees too, and reads the same bytes.
        QFile opened;
        QCOMPARE(open_regular_file(opened, file, link), queried);
        QCOMPARE(opened.isOpen(), queried == RegularFileStatus::Ok);
        if (status == RegularFileStatus::Ok)
            QCOMPARE(opened.readAll(), bytes);
    }

    void appends_only_to_regular_files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("appended");
        QTest::newRow("missing: made") << "new.log" << true;
        QTest::newRow("regular") << "old.log" << true;
        QTest::newRow("link to a regular file") << "link-to-ten" << false;
        QTest::newRow("dangling link") << "dangling-link" << false;
        QTest::newRow("fifo") << "fifo" << false;
        QTest::newRow("device") << "device" << false;
        QTest::newRow("folder") << "folder" << false;
    }

    void appends_only_to_regular_files()
    {
        QFETCH(QString, name);
        QFETCH(bool, appended);
        write("old.log", "line 1\n");
        const QString file = dir.filePath(name);
        const QByteArray before = name == u"old.log" ? QByteArray("line 1\n") : QByteArray();
        QCOMPARE(append_to_regular_file(file, "line 2\n"), appended);
        if (appended)
            QCOMPARE(read_regular_file(file, 100).bytes, before + "line 2\n");
        // Nothing was written through a link: the file it names and the place it points to are
        // as they were.
        QCOMPARE(read_regular_file(path("ten.txt"), 100).bytes, QByteArray("0123456789"));
        QVERIFY(!QFileInfo::exists(path("nowhere")));
        QVERIFY(QFileInfo(path("link-to-ten")).isSymLink());
        QFile::remove(path("new.log"));
    }

    void clears_what_is_not_a_regular_file()
    {
        QTemporaryDir place;
        QVERIFY(place.isValid());
        const auto at = [&](const char* name) { return place.filePath(QString::fromLatin1(name)); };
        QFile regular(at("regular"));
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        QVERIFY(QFile::link(path("ten.txt"), at("link")));
        QCOMPARE(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
        QCOMPARE(::mknod(QFile::encodeName(at("device")).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        QVERIFY(QDir(place.path()).mkdir(QStringLiteral("folder")));

        for (const char* planted : {"link", "fifo", "device"}) {
            QVERIFY2(clear_non_regular_file(at(planted)), planted);
            QCOMPARE(regular_file_status(at(planted)), RegularFileStatus::Missing);
        }
        QVERIFY(clear_non_regular_file(at("regular")));
        QVERIFY(QFileInfo::exists(at("regular")));
        QVERIFY(clear_non_regular_file(at("missing")));
        QVERIFY(!clear_non_regular_file(at("folder")));
        QVERIFY(QFileInfo(at("folder")).isDir());
        // The link's target is untouched.
        QCOMPARE(read_regular_file(path("ten.txt"), 100).bytes, QByteArray("0123456789"));
    }

    void a_fifo_with_a_writer_is_refused_without_reading_it()
    {
        // A writer holds the FIFO open, so an ordinary open would succeed and a read would wait
        // for data that never comes.
        const QByteArray fifo = QFile::encodeName(path("fifo"));
        const int reader_end = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader_end >= 0);
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(writer >= 0);
        const auto close_both = qScopeGuard([&] {
            ::close(writer);
            ::close(reader_end);
        });
        QCOMPARE(read_regular_file(path("fifo"), 100, FinalLink::Follow).status, RegularFileStatus::NotRegular);
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "test_regular_file.moc"
