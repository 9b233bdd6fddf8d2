/*
 * Pins down how settings are read from and written to the INI file, down to the exact bytes. Tests
 * put a file in place with WriteBytes or let the routines create it, call the typed ReadSetting
 * and WriteSetting or the Ini functions below them, and compare both the returned value and the
 * file. Two kinds of trouble are kept apart: a file that is not there reads as the default, while
 * one that is there but cannot be read gives fixed failure values. Permission cases run through
 * RunUnprivileged, and the modes they change are set back afterwards.
 */
#include "helpers/IniHelper.h"
#include "helpers/SettingKeys.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

#include <sys/stat.h>

namespace {

// Opened without text mode, so CRLF and a BOM arrive unchanged and can be compared. A file that
// cannot be opened gives empty bytes.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces the whole content; a short write counts as failure. The folder must already exist,
// since QFile creates none.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every file and folder below root, relative to it.
QStringList Tree(const QString& root) {
    QStringList entries;
    // Hidden entries are included, so a leftover temporary file with a leading dot would show up
    // as well.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    // QDirIterator promises no order, and two listings are compared as lists.
    entries.sort();
    return entries;
}

// The place where the default settings file must end up while this folder is in use.
QString ConfigPath(const TestFolder& folder) {
    return folder.DataPath(kConfigFile);
}

// A file with comments, a key of the same name in another section, and blank lines closing [Main].
const QByteArray kFixture = "; written by hand\n"
                            "[Other]\n"
                            "LastLogin=别处\n"
                            "[Main]\n"
                            "; the last user\n"
                            "TemplateIndex=2\n"
                            "LastLogin=张三\n"
                            "Term=秋季\n"
                            "\n"
                            "[Tail]\n"
                            "X=1\n";

// Differs from the values stored in the tests, so a result equal to it can only be the fallback.
const QString kDefault = QStringLiteral("缺省");

} // namespace

// Every test starts with a TestFolder of its own, which gives it a separate settings file; no test
// relies on what another one left behind.
class tst_Settings : public QObject {
    Q_OBJECT

private slots:
    void defaultsWithoutFile();
    // Qt Test calls the _data slot first and then runs the test of the same name once per row.
    // QFETCH finds a column by its name and type, so both have to match the addColumn call.
    void textRoundTrip_data();
    void textRoundTrip();
    void numbersAndBooleansRoundTrip();
    void readBool_data();
    void readBool();
    void readInteger_data();
    void readInteger();
    void readFileFormat_data();
    void readFileFormat();
    void pathRule();
    void writeKeepsOtherLines_data();
    void writeKeepsOtherLines();
    void deleteKey_data();
    void deleteKey();
    void unreachableFileReadsAsDefault_data();
    void unreachableFileReadsAsDefault();
    void unreadableFileGivesFailureValues_data();
    void unreadableFileGivesFailureValues();
    void writeUnprivileged_data();
    void writeUnprivileged();
    void deleteInReadOnlyFile();
};

void tst_Settings::defaultsWithoutFile() {
    TestFolder folder;
    QCOMPARE(ReadSetting(Setting::LastLogin), QStringLiteral("超级管理员"));
    QCOMPARE(ReadSetting(Setting::ShortcutName), QStringLiteral("晓舟收费宝"));
    QCOMPARE(ReadSetting(Setting::Developer), QString());
    QCOMPARE(ReadSetting(Setting::TemplateIndex), 0);
    QCOMPARE(ReadSetting(Setting::DBPwdEmpty), false);
    QCOMPARE(ReadSetting(Setting::EnabledChargeDate), true);
    QCOMPARE(ReadSetting(Setting::CanEditDate), false);
    // All nine of these default to true; the key is passed along so that a failure names the
    // setting.
    for (const BoolSetting& stat : {Setting::StatBeginDate, Setting::StatEndDate, Setting::StatPaytype,
                                    Setting::StatAccountant, Setting::StatPayee, Setting::StatCreater,
                                    Setting::StatInDate, Setting::StatTerm, Setting::StatStatus})
        QVERIFY2(ReadSetting(stat), stat.key);
    // Reading leaves no file behind.
    QVERIFY(!QFile::exists(ConfigPath(folder)));
}

void tst_Settings::textRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("Chinese, UTF-8 without BOM")
        << QStringLiteral("收费员：李四（财务）") << QStringLiteral("收费员：李四（财务）")
        << QByteArray("[Main]\nLastLogin=收费员：李四（财务）\n");
    // A key that is present with nothing after '=' is a stored empty text. The default applies
    // only when the key is missing.
    QTest::newRow("empty value is kept, not the default")
        << QString() << QString() << QByteArray("[Main]\nLastLogin=\n");
    // A line break in a value would split the entry in the file. CR LF together becomes one blank,
    // not two, as do a lone LF and a lone CR.
    QTest::newRow("line breaks become blanks")
        << QStringLiteral("甲\r\n乙\n丙\r丁") << QStringLiteral("甲 乙 丙 丁")
        << QByteArray("[Main]\nLastLogin=甲 乙 丙 丁\n");
    // Only the first '=' separates key from value, and ';' starts a comment only at the beginning
    // of a line.
    QTest::newRow("'=' and ';' inside the value")
        << QStringLiteral("a=b;c") << QStringLiteral("a=b;c") << QByteArray("[Main]\nLastLogin=a=b;c\n");
    // Trimming happens on reading, not on writing: the file keeps both blanks while the reader
    // returns 张三.
    QTest::newRow("surrounding blanks are stored, read back trimmed")
        << QStringLiteral(" 张三 ") << QStringLiteral("张三") << QByteArray("[Main]\nLastLogin= 张三 \n");
}

void tst_Settings::textRoundTrip() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(QByteArray, file);
    TestFolder folder;

    QVERIFY(WriteSetting(Setting::LastLogin, value));
    QCOMPARE(ReadSetting(Setting::LastLogin), expected);
    QCOMPARE(ReadBytes(ConfigPath(folder)), file);
}

void tst_Settings::numbersAndBooleansRoundTrip() {
    TestFolder folder;
    for (const int value : {0, -123, 42, INT_MAX, INT_MIN}) {
        // Ends with INT_MIN, which is the value the byte comparison below expects to find.
        QVERIFY(IniWriteInteger(kMainSection, QStringLiteral("TemplateIndex"), value));
        // The default 99 is none of the values written, so falling back to it cannot pass as
        // success.
        QCOMPARE(IniReadInteger(kMainSection, QStringLiteral("TemplateIndex"), 99), value);
    }
    for (const bool value : {true, false, true}) {
        QVERIFY(WriteSetting(Setting::CanEditDate, value));
        // The opposite value serves as default, so a read that fell back would fail the
        // comparison.
        QCOMPARE(IniReadBool(kMainSection, QStringLiteral("CanEditDate"), !value), value);
    }
    // Each key was overwritten in place: one line apiece.
    QCOMPARE(ReadBytes(ConfigPath(folder)), QByteArray("[Main]\nTemplateIndex=-2147483648\nCanEditDate=1\n"));

    // Nothing is cached: a change made behind the routines' back is seen by the next read.
    QVERIFY(WriteBytes(ConfigPath(folder), "[Main]\nTemplateIndex=5\n"));
    // The file was replaced as a whole, so only a fresh read can give 5 instead of the earlier
    // INT_MIN.
    QCOMPARE(ReadSetting(Setting::TemplateIndex), 5);
}

void tst_Settings::readBool_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");

    // Any whole number other than 0 counts as true, negative ones included.
    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("2") << QByteArray("2") << false << true;
    QTest::newRow("-1") << QByteArray("-1") << false << true;
    // The default is true here, which shows that a stored 0 wins over it.
    QTest::newRow("0") << QByteArray("0") << true << false;
    // Text that is not a number, and an empty value, give the default; the paired rows show the
    // result following it.
    QTest::newRow("yes, default true") << QByteArray("yes") << true << true;
    QTest::newRow("yes, default false") << QByteArray("yes") << false << false;
    QTest::newRow("empty, default true") << QByteArray("") << true << true;
    QTest::newRow("empty, default false") << QByteArray("") << false << false;
    QTest::newRow("true is no number") << QByteArray("true") << false << false;
}

void tst_Settings::readBool() {
    QFETCH(QByteArray, stored);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    TestFolder folder;

    QVERIFY(WriteBytes(ConfigPath(folder), "[Main]\nFlag=" + stored + "\n"));
    QCOMPARE(IniReadBool(kMainSection, QStringLiteral("Flag"), defaultValue), expected);
}

void tst_Settings::readInteger_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");

    // Has to equal the default that readInteger passes, as rows expecting dflt compare against
    // that number.
    const int dflt = 1234;
    QTest::newRow("42") << QByteArray("42") << 42;
    QTest::newRow("-7") << QByteArray("-7") << -7;
    QTest::newRow("+3") << QByteArray("+3") << 3;
    QTest::newRow("blanks around") << QByteArray(" 5 ") << 5;
    QTest::newRow("largest int") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("smallest int") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("not a number") << QByteArray("x") << dflt;
    // The whole value has to be a number; leading digits are not picked out, so 12abc does not
    // give 12.
    QTest::newRow("digits then text") << QByteArray("12abc") << dflt;
    QTest::newRow("fraction") << QByteArray("4.5") << dflt;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << dflt;
    QTest::newRow("sign alone") << QByteArray("-") << dflt;
    QTest::newRow("too large for int") << QByteArray("99999999999") << dflt;
    // Out of range means the default, not a wrapped or clamped value: 2147483648 is INT_MAX + 1
    // and gives 1234.
    QTest::newRow("one past the largest int") << QByteArray("2147483648") << dflt;
    QTest::newRow("empty") << QByteArray("") << dflt;
}

void tst_Settings::readInteger() {
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    TestFolder folder;

    QVERIFY(WriteBytes(ConfigPath(folder), "[Main]\nTemplateIndex=" + stored + "\n"));
    QCOMPARE(IniReadInteger(kMainSection, QStringLiteral("TemplateIndex"), 1234), expected);
}

void tst_Settings::readFileFormat_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("names in another case")
        << QByteArray("[main]\nlastlogin=张三\n") << QStringLiteral("张三");
    QTest::newRow("blanks around names and value")
        << QByteArray(" [ Main ] \n  LastLogin  =  张三  \n") << QStringLiteral("张三");
    // The BOM must be skipped before the first line is matched, or [Main] would not be recognised;
    // the CR must not end up in the value.
    QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBF[Main]\r\nLastLogin=张三\r\n")
                                  << QStringLiteral("张三");
    QTest::newRow("no line end at the end") << QByteArray("[Main]\nLastLogin=张三") << QStringLiteral("张三");
    QTest::newRow("commented-out key") << QByteArray("[Main]\n;LastLogin=旧\n") << kDefault;
    QTest::newRow("comment before the key")
        << QByteArray("[Main]\n ; LastLogin=旧\nLastLogin=张三\n") << QStringLiteral("张三");
    // Reading stops at the first match, so a later duplicate has no effect.
    QTest::newRow("first of two keys")
        << QByteArray("[Main]\nLastLogin=甲\nLastLogin=乙\n") << QStringLiteral("甲");
    // Section names match without regard to case, so [MAIN] is a second [Main] and is ignored.
    // Sections of the same name are not merged.
    QTest::newRow("only the first section of the name")
        << QByteArray("[Main]\nA=1\n[MAIN]\nLastLogin=乙\n") << kDefault;
    // A search that ran past the end of [Main] would return 丙, and one that ignored sections 乙.
    QTest::newRow("key of another section")
        << QByteArray("[Other]\nLastLogin=乙\n[Main]\nA=1\n[Next]\nLastLogin=丙\n") << kDefault;
    QTest::newRow("key before any section") << QByteArray("LastLogin=乙\n[Main]\n") << kDefault;
    // Read through a non-empty default, so an empty result proves that the key was found.
    QTest::newRow("empty value is a value") << QByteArray("[Main]\nLastLogin=\n") << QString();
    QTest::newRow("empty file") << QByteArray() << kDefault;
}

void tst_Settings::readFileFormat() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TestFolder folder;

    QVERIFY(WriteBytes(ConfigPath(folder), content));
    QCOMPARE(IniReadString(kMainSection, QStringLiteral("LastLogin"), kDefault), expected);
}

// The default settings file belongs to the application's folder, wherever the current directory
// points; other paths are used as given. To tell the two apart, the current directory is moved to
// a second folder that has a Data folder of its own.
void tst_Settings::pathRule() {
    TestFolder folder;
    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("Data")));
    const QString before = QDir::currentPath();
    // Leaving a changed current directory would affect later tests. The guard is declared after
    // the temporary folder, so it runs first and that folder is no longer current when it is
    // removed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    QCOMPARE(IniResolvePath(kConfigFile), folder.Path() + QStringLiteral("Data/Config.ini"));
    QVERIFY(WriteSetting(Setting::LastLogin, QStringLiteral("张三")));
    QVERIFY(QFile::exists(ConfigPath(folder)));
    // This relative path now leads into the other folder, where nothing may have been written.
    QVERIFY(!QFile::exists(QStringLiteral("Data/Config.ini")));
    QCOMPARE(ReadSetting(Setting::LastLogin), QStringLiteral("张三"));

    // Any other name, even one differing only in case, is a path of its own, relative to the current
    // directory.
    const QString other = QStringLiteral("Data/config.ini");
    QCOMPARE(IniResolvePath(other), other);
    // Not even an absolute path with the same ending is redirected; the name has to match exactly.
    QCOMPARE(IniResolvePath(QStringLiteral("/abs/Data/Config.ini")), QStringLiteral("/abs/Data/Config.ini"));
    QVERIFY(IniWriteString(kMainSection, QStringLiteral("LastLogin"), QStringLiteral("李四"), other));
    QVERIFY(QFile::exists(elsewhere.path() + QStringLiteral("/Data/config.ini")));
    QCOMPARE(IniReadString(kMainSection, QStringLiteral("LastLogin"), kDefault, other),
             QStringLiteral("李四"));
    // The write to the other file must not have reached the default one, which still holds 张三.
    QCOMPARE(ReadSetting(Setting::LastLogin), QStringLiteral("张三"));
}

void tst_Settings::writeKeepsOtherLines_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // The search text includes the value 张三, so the LastLogin line in [Other] is not touched.
    QByteArray changed = kFixture;
    changed.replace("LastLogin=张三", "LastLogin=新值");
    QTest::newRow("existing key changes in place") << kFixture << "Main"
                                                   << "LastLogin" << changed;
    // The expected bytes are those of the row above: the file keeps Main and LastLogin, not the
    // spelling passed in.
    QTest::newRow("names in another case keep the file's spelling") << kFixture << "main"
                                                                    << "LASTLOGIN" << changed;

    QByteArray added = kFixture;
    added.replace("Term=秋季\n", "Term=秋季\nPayee=新值\n");
    QTest::newRow("new key ends its section, before the blank line") << kFixture << "Main"
                                                                     << "Payee" << added;
    // The section and its key are added at the end of the file, with the existing lines kept byte
    // for byte.
    QTest::newRow("new section is appended") << kFixture << "新节"
                                             << "键" << kFixture + "[新节]\n键=新值\n";
    // Everything up to '=' stays, while what follows is replaced, including the blank before the
    // old value.
    QTest::newRow("spacing before '=' is kept") << QByteArray("[Main]\n  A = 1\n") << "Main"
                                                << "A" << QByteArray("[Main]\n  A =新值\n");
    // The added line takes the file's own line ending, so the file does not end up with mixed
    // ones.
    QTest::newRow("CRLF file keeps CRLF") << QByteArray("[Main]\r\nA=1\r\n") << "Main"
                                          << "B" << QByteArray("[Main]\r\nA=1\r\nB=新值\r\n");
    // The one case where bytes outside the changed value differ: the three BOM bytes go and a
    // closing LF is added.
    QTest::newRow("BOM is dropped, last line gets its line end")
        << QByteArray("\xEF\xBB\xBF[Main]\nA=1") << "Main"
        << "A" << QByteArray("[Main]\nA=新值\n");
    QTest::newRow("section without keys, at the end") << QByteArray("[Other]\nA=1\n[Main]\n") << "Main"
                                                      << "B" << QByteArray("[Other]\nA=1\n[Main]\nB=新值\n");
}

void tst_Settings::writeKeepsOtherLines() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    TestFolder folder;

    QVERIFY(WriteBytes(ConfigPath(folder), before));
    QVERIFY(IniWriteString(section, key, QStringLiteral("新值")));
    QCOMPARE(ReadBytes(ConfigPath(folder)), after);
    // Reads back with the section and key as passed in, so the rows in another case also test the
    // match on reading.
    QCOMPARE(IniReadString(section, key, kDefault), QStringLiteral("新值"));
}

void tst_Settings::deleteKey_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QByteArray removed = kFixture;
    removed.replace("LastLogin=张三\n", "");
    QTest::newRow("present") << kFixture << removed;
    // Were only the first line removed, the second would become the value, and the deleted setting
    // would seem to return with 乙.
    QTest::newRow("present twice: both go")
        << QByteArray("[Main]\nLastLogin=甲\nB=2\nlastlogin=乙\n") << QByteArray("[Main]\nB=2\n");
    // Deleting an absent key succeeds and leaves the file's bytes as they are.
    QTest::newRow("absent") << QByteArray("; c\n[Main]\nB=2\n") << QByteArray("; c\n[Main]\nB=2\n");
    QTest::newRow("only in another section") << QByteArray("[Other]\nLastLogin=甲\n[Main]\nB=2\n")
                                             << QByteArray("[Other]\nLastLogin=甲\n[Main]\nB=2\n");
}

void tst_Settings::deleteKey() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TestFolder folder;

    QVERIFY(WriteBytes(ConfigPath(folder), before));
    QVERIFY(DeleteSetting(Setting::LastLogin));
    QCOMPARE(ReadBytes(ConfigPath(folder)), after);
    // In each row the setting falls back to its own default, even when a key of that name remains
    // in [Other].
    QCOMPARE(ReadSetting(Setting::LastLogin), QStringLiteral("超级管理员"));
}

void tst_Settings::unreachableFileReadsAsDefault_data() {
    QTest::addColumn<bool>("removeDataFolder");
    QTest::addColumn<QString>("relative");

    QTest::newRow("no settings file") << false << kConfigFile;
    QTest::newRow("no Data folder") << true << kConfigFile;
    // Data/plain is a regular file, so nothing can exist below it; opening the path fails for a
    // reason other than a missing file.
    QTest::newRow("path through a regular file") << false << QStringLiteral("Data/plain/Config.ini");
}

void tst_Settings::unreachableFileReadsAsDefault() {
    QFETCH(bool, removeDataFolder);
    QFETCH(QString, relative);
    TestFolder folder;
    // Written in every row, although only one path leads through it, so that the comparison of
    // folder contents has something to watch.
    QVERIFY(WriteBytes(folder.DataPath(QStringLiteral("Data/plain")), "[Main]\nA=1\n"));
    if (removeDataFolder)
        QVERIFY(QDir(folder.DataPath(QStringLiteral("Data"))).removeRecursively());
    const QString path = folder.DataPath(relative);
    // Taken after the setup, so that a difference later can only come from the Ini calls.
    const QStringList before = Tree(folder.Path());

    QCOMPARE(IniReadString(kMainSection, QStringLiteral("A"), kDefault, path), kDefault);
    // The file's absence gives the caller's default 7; -1 is kept for a file that is there but
    // unreadable.
    QCOMPARE(IniReadInteger(kMainSection, QStringLiteral("A"), 7, path), 7);
    QCOMPARE(IniReadBool(kMainSection, QStringLiteral("A"), true, path), true);
    // Nothing to delete, so nothing to fail, and no file is made for it.
    QVERIFY(IniDeleteKey(kMainSection, QStringLiteral("A"), path));
    QCOMPARE(Tree(folder.Path()), before);

    // Writing creates the file but no folder, so only the first row, whose Data folder exists, can
    // succeed.
    const bool canCreate = !removeDataFolder && relative == kConfigFile;
    QCOMPARE(IniWriteString(kMainSection, QStringLiteral("A"), QStringLiteral("x"), path), canCreate);
    QCOMPARE(IniWriteInteger(kMainSection, QStringLiteral("A"), 3, path), canCreate);
    QCOMPARE(IniWriteBool(kMainSection, QStringLiteral("A"), true, path), canCreate);
    if (canCreate) {
        // The three writes went to the same key: x, then 3, then true stored as 1, which leaves
        // one line.
        QCOMPARE(ReadBytes(path), QByteArray("[Main]\nA=1\n"));
    } else {
        // A failed write creates no folder and no file, and leaves the regular file alone.
        QCOMPARE(Tree(folder.Path()), before);
        // Data/plain went away with its folder in the row that removes Data, so there is nothing
        // to compare there.
        if (!removeDataFolder)
            QCOMPARE(ReadBytes(folder.DataPath(QStringLiteral("Data/plain"))), QByteArray("[Main]\nA=1\n"));
    }
}

void tst_Settings::unreadableFileGivesFailureValues_data() {
    QTest::addColumn<bool>("directory");

    QTest::newRow("directory in its place") << true;
    QTest::newRow("file without read permission") << false;
}

void tst_Settings::unreadableFileGivesFailureValues() {
    QFETCH(bool, directory);
    TestFolder folder;
    const QString path = ConfigPath(folder);
    if (directory) {
        // A folder with the file's name exists but cannot be read as a file, whatever the
        // permissions.
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(WriteBytes(path, "[Main]\nA=1\nLastLogin=张三\n"));
        // Write permission is kept and only reading is denied, so a refused write below is not due
        // to a write-protected file.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0222), 0);
    }

    // Permission bits do not hold back root, so the calls run without privileges; otherwise the
    // row without read permission would prove nothing when the tests run as root.
    const std::optional<bool> passed = RunUnprivileged([] {
        bool ok = true;
        // Failures are gathered and logged rather than ending the run, so one pass names every
        // condition that did not hold.
        const auto check = [&ok](bool condition, const char* what) {
            if (!condition)
                qWarning("failed: %s", what);
            ok = ok && condition;
        };
        // The failure values, whatever the default.
        check(IniReadString(kMainSection, QStringLiteral("A"), kDefault).isEmpty(), "text reads empty");
        check(IniReadInteger(kMainSection, QStringLiteral("A"), 7) == -1, "integer reads -1");
        // The default is true, so false can only be the failure value.
        check(!IniReadBool(kMainSection, QStringLiteral("A"), true), "boolean reads false");
        // LastLogin has a default that is not empty, yet an unreadable file gives an empty text
        // even through ReadSetting.
        check(ReadSetting(Setting::LastLogin).isEmpty(), "a missing key reads empty too");
        // A file that cannot be read cannot be rewritten without losing its other lines.
        check(!IniWriteString(kMainSection, QStringLiteral("A"), QStringLiteral("x")), "write fails");
        check(!IniDeleteKey(kMainSection, QStringLiteral("A")), "delete fails");
        return ok;
    });
    // An empty optional means there was no result to judge; it has to be ruled out before the
    // value is dereferenced.
    QVERIFY(passed.has_value());
    QVERIFY(*passed);
    if (!directory) {
        // Reading is allowed again first, as the comparison needs it. A directory has no content
        // to compare.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        QCOMPARE(ReadBytes(path), QByteArray("[Main]\nA=1\nLastLogin=张三\n"));
    }
}

void tst_Settings::writeUnprivileged_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("written");

    // The writable rows show that the child can write at all, so that a refusal is the permissions' doing.
    QTest::newRow("writable file") << 0777 << true << 0666 << true;
    QTest::newRow("new file in a writable folder") << 0777 << false << 0 << true;
    // The folder would allow a new file to be renamed over this one in spite of 0444. The refusal
    // is expected all the same: the file's own permission decides.
    QTest::newRow("read-only file") << 0777 << true << 0444 << false;
    // No temporary file can be created beside it, so this row passes only if the existing file is
    // written in place.
    QTest::newRow("writable file in a read-only folder") << 0555 << true << 0666 << true;
    QTest::newRow("read-only file in a read-only folder") << 0555 << true << 0444 << false;
    // Without an existing file there is nothing to write in place, and the folder allows no new
    // one.
    QTest::newRow("new file in a read-only folder") << 0555 << false << 0 << false;
}

void tst_Settings::writeUnprivileged() {
    QFETCH(int, folderMode);
    QFETCH(bool, fileExists);
    QFETCH(int, fileMode);
    QFETCH(bool, written);
    TestFolder folder;
    const QByteArray dataFolder = QFile::encodeName(folder.DataPath(QStringLiteral("Data")));
    const QString path = ConfigPath(folder);
    // Longer than what replaces it, so that a file written in place must also be cut short.
    const QByteArray before = "; c\n[Main]\nLastLogin=张三丰\n";
    if (fileExists) {
        QVERIFY(WriteBytes(path, before));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    }
    // Set only after the file has been written, because a folder with 0555 lets an ordinary user
    // create nothing in it.
    QCOMPARE(::chmod(dataFolder.constData(), mode_t(folderMode)), 0);
    // Runs on a failed check too; without write permission on the folder its entries could not be
    // removed afterwards.
    const auto restore = qScopeGuard([&] { ::chmod(dataFolder.constData(), 0755); });

    const std::optional<bool> result =
        RunUnprivileged([] { return WriteSetting(Setting::LastLogin, QStringLiteral("李四")); });
    QVERIFY(result.has_value());
    QCOMPARE(*result, written);

    if (written) {
        QCOMPARE(ReadSetting(Setting::LastLogin), QStringLiteral("李四"));
        // The new text is three bytes shorter in UTF-8, so an old tail left in the file would show
        // here.
        if (fileExists)
            QCOMPARE(ReadBytes(path), QByteArray("; c\n[Main]\nLastLogin=李四\n"));
    } else {
        // A refused write neither creates the file nor removes one that was there.
        QCOMPARE(QFile::exists(path), fileExists);
        if (fileExists)
            QCOMPARE(ReadBytes(path), before);
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(folder.DataPath(QStringLiteral("Data"))).entryList(QDir::Files),
             QFile::exists(path) ? QStringList{"Config.ini"} : QStringList{});
}

void tst_Settings::deleteInReadOnlyFile() {
    TestFolder folder;
    const QByteArray dataFolder = QFile::encodeName(folder.DataPath(QStringLiteral("Data")));
    const QString path = ConfigPath(folder);
    const QByteArray before = "[Main]\nLastLogin=张三\n";
    QVERIFY(WriteBytes(path, before));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // The folder is writable for everyone, so the refusal of the second deletion comes from the
    // file's mode alone.
    QCOMPARE(::chmod(dataFolder.constData(), 0777), 0);
    const auto restore = qScopeGuard([&] { ::chmod(dataFolder.constData(), 0755); });

    // An absent key needs no rewrite, so a read-only file is no obstacle; a present one does.
    const std::optional<bool> absent = RunUnprivileged([] { return DeleteSetting(Setting::Term); });
    // Runs after the deletion of the absent key, and on the same file; the bytes are compared
    // once, after both.
    const std::optional<bool> present = RunUnprivileged([] { return DeleteSetting(Setting::LastLogin); });
    QVERIFY(absent.has_value());
    QVERIFY(present.has_value());
    QCOMPARE(*absent, true);
    QCOMPARE(*present, false);
    QCOMPARE(ReadBytes(path), before);
}

// Uses an application object without a GUI, which is enough for file access. The .moc include has
// to follow because the class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
