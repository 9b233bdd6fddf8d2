#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

// A file written whole or not at all. What is written goes to a temporary file beside the target (one the
// system removes by itself when the program dies, where the file system allows). Commit() puts it in the
// target's place only after every write and the final flush reached the file and the file is on the disk;
// a refused write (full disk, file size limit, read-only medium) leaves the old file as it was, and Error()
// says why in the user's words. An AtomicFile that was not committed is cancelled when it is destroyed.
//
// QSaveFile alone is not enough: it replaces the target even when the last flush, in its own close(),
// failed, leaving a cut file under the real name.
class AtomicFile : public QIODevice {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile() override;

    // A file the user may write in a folder where no new file may be created is then written in place; its
    // old content is put back when writing it fails.
    void SetDirectWriteFallback(bool enabled);

    // Only QIODevice::WriteOnly.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return true; }
    // False, with Error() set, when anything written did not reach the disk; the old file then stays.
    bool Commit();
    // Drops what was written; the old file stays.
    void Cancel();
    // Why opening, writing or committing failed, in Chinese; empty while nothing failed.
    QString Error() const { return m_error; }

    // Writes bytes to path in one go; false with "无法写入文件“…”：reason" in error.
    static bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                           bool directWriteFallback = false);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Fail(int errnum);
    void RestoreDirectWrite();

    QString m_path;
    QSaveFile m_file;
    QString m_error;
    bool m_failed = false;
    bool m_directWriteFallback = false;
    bool m_direct = false;   // writing in place
    QByteArray m_oldContent; // of a file written in place
};
