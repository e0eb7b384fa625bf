// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/saving.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kavrel;

namespace {

// Builds a string of a repeated unit; QString(n, ch) cannot repeat a character outside the basic
// plane, since that needs two UTF-16 units.
QString repeated(const QString& unit, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

// Slots are declared here and defined below; each _data slot supplies rows to the slot of the same
// name.
class TestSaving : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suggests_stem_from_first_words_data();
    void suggests_stem_from_first_words();
    void save_as_starts_at_data();
    void save_as_starts_at();
    void failure_texts_data();
    void failure_texts();
    void sandbox_write_uses_granted_spelling_data();
    void sandbox_write_uses_granted_spelling();
    void start_folder_is_the_file_folder();
};

void TestSaving::suggests_stem_from_first_words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stem");

    // Four 30-character words with separators make 123 characters, over the 96 limit, while three
    // make 92 and fit.
    const QString w30a = QString(30, QLatin1Char('a'));
    const QString w30b = QString(30, QLatin1Char('b'));
    const QString w30c = QString(30, QLatin1Char('c'));
    const QString w30d = QString(30, QLatin1Char('d'));

    QTest::newRow("illegal characters removed") << QStringLiteral("Hello world: a/b test and more")
                                                << QStringLiteral("Hello world ab test");
    QTest::newRow("at most four words") << QStringLiteral("one two three four five six")
                                        << QStringLiteral("one two three four");
    QTest::newRow("runs of whitespace, lines and tabs") << QStringLiteral("  \n\tone \t\t two\n\nthree  ")
                                                        << QStringLiteral("one two three");
    QTest::newRow("four 30-character words are too long, three fit")
        << (w30a + u' ' + w30b + u' ' + w30c + u' ' + w30d) << (w30a + u' ' + w30b + u' ' + w30c);
    // 48 + 1 + 47 = 96, the longest length kept whole.
    QTest::newRow("exactly 96 characters fit") << (QString(48, u'x') + u' ' + QString(47, u'y'))
                                               << (QString(48, u'x') + u' ' + QString(47, u'y'));
    // A single word longer than the limit is cut to its first 96 characters, and the next word is
    // dropped.
    QTest::newRow("first word of 120 characters is cut to 96") << (QString(120, u'w') + QStringLiteral(" next"))
                                                               << QString(96, u'w');
    // 95 letters, a dot and 25 more letters make one word of 121; the cut at 96 ends on the dot,
    // which is then stripped, leaving 95 letters.
    QTest::newRow("cut word loses trailing dots") << (QString(95, u'a') + QStringLiteral(".bbbbbbbbbbbbbbbbbbbbbbbbb"))
                                                  << QString(95, u'a');
    // Cutting 100 dots and an x at 96 leaves only dots; stripping them leaves an empty stem.
    QTest::newRow("cut word that is only dots at 96 gives nothing")
        << (QString(100, u'.') + QStringLiteral("x")) << QString();
    // Question marks are removed, leaving no word at all.
    QTest::newRow("only question marks") << QStringLiteral("??? ?? ?") << QString();
    QTest::newRow("only whitespace") << QStringLiteral(" \n\t \n") << QString();
    QTest::newRow("empty") << QString() << QString();
    // The first word is all illegal characters and vanishes, so "hello" alone makes the stem.
    QTest::newRow("illegal first word, fewer words tried") << QStringLiteral("??? hello") << QStringLiteral("hello");
    // Only the dots at the end are stripped; the space before them stays, giving "draft ".
    QTest::newRow("trailing dots stripped, space before them kept") << QStringLiteral("draft ...")
                                                                    << QStringLiteral("draft ");
    QTest::newRow("leading dots kept") << QStringLiteral(".hidden note.") << QStringLiteral(".hidden note");
    QTest::newRow("control characters removed") << QStringLiteral("a\u0001b\u001Fc") << QStringLiteral("abc");
    // Backslash, slash, colon, star, question mark, double quote, both angle brackets and the bar
    // are removed, leaving the ten letters.
    QTest::newRow("all nine illegal characters") << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j") << QStringLiteral("abcdefghij");
    // Five Tamil words give the first four.
    QTest::newRow("tamil") << QStringLiteral("வணக்கம் உலகம் இது ஒரு சோதனை") << QStringLiteral("வணக்கம் உலகம் இது ஒரு");
    // A no-break space splits words like any other whitespace, and the words are joined with an
    // ordinary space.
    QTest::newRow("no-break space separates words") << QStringLiteral("one\u00A0two") << QStringLiteral("one two");
    // 60 astral characters are 120 UTF-16 units but only 60 characters: they fit.
    QTest::newRow("length in code points, not units") << repeated(QStringLiteral("\U0001F600"), 60)
                                                      << repeated(QStringLiteral("\U0001F600"), 60);
    // 100 emoji are cut to 96 code points, 192 UTF-16 units, without splitting a surrogate pair.
    QTest::newRow("cut in code points, pairs whole") << repeated(QStringLiteral("\U0001F600"), 100)
                                                     << repeated(QStringLiteral("\U0001F600"), 96);
    // 90 + 1 + 10 = 101 is over 96, so the stem is the first word alone.
    QTest::newRow("two words too long together, first alone fits")
        << (QString(90, u'a') + QStringLiteral(" bbbbbbbbbb")) << QString(90, u'a');
}

void TestSaving::suggests_stem_from_first_words()
{
    QFETCH(QString, text);
    QFETCH(QString, stem);
    // suggest_filename returns only the stem; save_as_initial_path adds the .txt extension.
    QCOMPARE(suggest_filename(text), stem);
}

void TestSaving::save_as_starts_at_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<std::optional<QString>>("current");
    QTest::addColumn<QString>("expected");

    // The default folder passed in every row.
    const QString dir = QStringLiteral("/home/u/Documents");
    QTest::newRow("suggestion in the default folder")
        << QStringLiteral("Hello world ab test") << std::optional<QString>() << dir + QStringLiteral("/Hello world ab test.txt");
    // A non-empty suggestion wins even when the document has a path, and gets .txt, not the
    // current file's extension.
    QTest::newRow("suggestion beats the current path") << QStringLiteral("stem")
                                                        << std::optional<QString>(QStringLiteral("/x/doc.md"))
                                                        << dir + QStringLiteral("/stem.txt");
    // Only the last path component of the suggestion is used.
    QTest::newRow("only the suggestion's last component") << QStringLiteral("sub/dir/name")
                                                           << std::optional<QString>() << dir + QStringLiteral("/name.txt");
    // An empty last component counts as no suggestion.
    QTest::newRow("suggestion ending in a separator") << QStringLiteral("sub/") << std::optional<QString>()
                                                       << dir + QStringLiteral("/Untitled.txt");
    // With no suggestion, a titled document starts at its own full path, extension kept.
    QTest::newRow("titled document starts at its own path") << QString()
                                                             << std::optional<QString>(QStringLiteral("/x/doc.md"))
                                                             << QStringLiteral("/x/doc.md");
    QTest::newRow("untitled without suggestion") << QString() << std::optional<QString>()
                                                 << dir + QStringLiteral("/Untitled.txt");
}

void TestSaving::save_as_starts_at()
{
    QFETCH(QString, suggested);
    QFETCH(std::optional<QString>, current);
    QFETCH(QString, expected);
    QCOMPARE(save_as_initial_path(suggested, current, QStringLiteral("/home/u/Documents")), expected);
}

void TestSaving::failure_texts_data()
{
    QTest::addColumn<bool>("denied");
    QTest::addColumn<bool>("sandboxed");
    QTest::addColumn<bool>("allow_save_as");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("offer");

    // Used only when a denied write happened in the sandbox and Save As may be offered; it points
    // the user to Save As.
    const QString sandbox_text = QStringLiteral(
        "macOS did not grant Kavrel permission to write:\n/d/n.txt\n\n"
        "Choosing the file again with Save As restores access.\n\nYour changes are NOT saved.");
    // The general denied text quotes the writer's error detail after the path.
    const QString denied_text = QStringLiteral(
        "Permission to write this file was denied:\n/d/n.txt\n\n"
        "The file may be read-only, or open in another program.\n\nPermission denied: /d/n.txt\n\n"
        "Your changes are NOT saved.");
    // Any other error gives the short form: a heading and the detail.
    const QString other_text = QStringLiteral("Could not save file:\nPermission denied: /d/n.txt");

    // Save As is offered only in this row, where all three flags are set.
    QTest::newRow("denied in sandbox offers Save As") << true << true << true << sandbox_text << true;
    // With allow_save_as false the sandbox case falls back to the ordinary denied text and offers
    // nothing.
    QTest::newRow("denied in sandbox during Save As") << true << true << false << denied_text << false;
    QTest::newRow("denied outside sandbox") << true << false << true << denied_text << false;
    QTest::newRow("other error") << false << false << true << other_text << false;
    // For an error that is not a denial, being sandboxed changes nothing.
    QTest::newRow("other error in sandbox") << false << true << true << other_text << false;
}

void TestSaving::failure_texts()
{
    QFETCH(bool, denied);
    QFETCH(bool, sandboxed);
    QFETCH(bool, allow_save_as);
    QFETCH(QString, text);
    QFETCH(bool, offer);
    // Arguments: the path, whether the write was denied, the error detail, whether sandboxed,
    // whether Save As may be offered.
    const SaveFailureMessage message = save_failure_message(QStringLiteral("/d/n.txt"), denied,
                                                            QStringLiteral("Permission denied: /d/n.txt"), sandboxed,
                                                            allow_save_as);
    QCOMPARE(message.text, text);
    QCOMPARE(message.offer_save_as, offer);
}

void TestSaving::sandbox_write_uses_granted_spelling_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("grant");
    QTest::addColumn<bool>("sandboxed");
    QTest::addColumn<QString>("expected");

    // The grant names a.txt with a doubled slash and a ./ component; paths are compared in cleaned
    // form, and for the same file the grant's own spelling is returned.
    const std::optional<QString> grant = QStringLiteral("/Users/u//Docs/./a.txt");
    QTest::newRow("outside the sandbox: unchanged") << QStringLiteral("/Users/u/Docs/a.txt") << grant << false
                                                    << QStringLiteral("/Users/u/Docs/a.txt");
    QTest::newRow("same file: the granted spelling") << QStringLiteral("/Users/u/Docs/a.txt") << grant << true
                                                     << *grant;
    // A different file keeps its own spelling.
    QTest::newRow("other file: unchanged") << QStringLiteral("/Users/u/Docs/b.txt") << grant << true
                                           << QStringLiteral("/Users/u/Docs/b.txt");
    QTest::newRow("no grant") << QStringLiteral("/Users/u/Docs/a.txt") << std::optional<QString>() << true
                              << QStringLiteral("/Users/u/Docs/a.txt");
    // An empty grant counts as none.
    QTest::newRow("empty grant") << QStringLiteral("/Users/u/Docs/a.txt") << std::optional<QString>(QString()) << true
                                 << QStringLiteral("/Users/u/Docs/a.txt");
    // With /Users/u as home, ~/Docs/a.txt expands to the same file, and the tilde spelling is what
    // comes back.
    QTest::newRow("tilde forms compared expanded") << QStringLiteral("/Users/u/Docs/a.txt")
                                                   << std::optional<QString>(QStringLiteral("~/Docs/a.txt")) << true
                                                   << QStringLiteral("~/Docs/a.txt");
    // Paths with an embedded NUL cannot be formed, so they are compared as plain strings; equal
    // strings return the grant.
    QTest::newRow("unformable paths compared raw") << QStringLiteral("bad\0path") << std::optional<QString>(QStringLiteral("bad\0path"))
                                                   << true << QStringLiteral("bad\0path");
}

void TestSaving::sandbox_write_uses_granted_spelling()
{
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, grant);
    QFETCH(bool, sandboxed);
    QFETCH(QString, expected);
    // /Users/u is the home used for tilde expansion.
    QCOMPARE(sandbox_io_path(path, grant, sandboxed, QStringLiteral("/Users/u"), QStringLiteral("/")), expected);
}

void TestSaving::start_folder_is_the_file_folder()
{
    // The folder and an empty file in it exist on disk, so the first checks start from real paths.
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString file = dir.filePath(QStringLiteral("doc.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    // A file gives its folder; the folder itself, and the folder spelled with a trailing /./, give
    // the same folder in native form.
    QCOMPARE(start_folder_for(file, QStringLiteral("/home/u"), QStringLiteral("/")), folder);
    QCOMPARE(start_folder_for(dir.path(), QStringLiteral("/home/u"), QStringLiteral("/")), folder);
    QCOMPARE(start_folder_for(dir.path() + QStringLiteral("/./"), QStringLiteral("/home/u"), QStringLiteral("/")), folder);
    // Here the temporary folder is passed as the home, so ~/notes expands under it.
    QCOMPARE(start_folder_for(QStringLiteral("~/notes"), dir.path(), QStringLiteral("/")),
             QDir::toNativeSeparators(dir.filePath(QStringLiteral("notes"))));
    // A relative path is resolved against the third argument.
    QCOMPARE(start_folder_for(QStringLiteral("rel"), QStringLiteral("/home/u"), dir.path()),
             QDir::toNativeSeparators(dir.filePath(QStringLiteral("rel"))));
    // A path with an embedded NUL gives no folder at all.
    QCOMPARE(start_folder_for(QStringLiteral("bad\0path"), QStringLiteral("/home/u"), QStringLiteral("/")), std::nullopt);
}

// No widgets are used here, so QTEST_GUILESS_MAIN runs the tests with a QCoreApplication.
QTEST_GUILESS_MAIN(TestSaving)
#include "test_saving.moc"
