/*
 * Carries out the new-fax actions as a queue of steps, one child process at a time. Run() makes up
 * to three steps per fax. StartNext() pops them, Start() launches the viewer or the user's
 * command, and Ended() or the start-failure handler judges the outcome and moves on. All steps
 * share one QProcess and one single-shot timer, so only `current` runs, and Finished() comes once
 * the queue is empty.
 */
#include "FaxActions.h"

#include "CellTexts.h"
#include "CommandWords.h"
#include "Viewer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString FaxPath(const FaxRecord& fax)
{
    const std::string_view path = RecordText(fax.filePath);
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

QString Sender(const FaxRecord& fax)
{
    return CellTexts(fax)[COLUMN_FAX_NUMBER].trimmed();
}

// "fax from SENDER of 2026-12-13 15:29", as messages name it after "the".
QString FaxName(const FaxRecord& fax)
{
    const QString sender = Sender(fax);
    // Without a sender the "from " part is left out, and the date-time is cut to its first 16
    // characters.
    return QString("fax %1of %2").arg(sender.isEmpty() ? QString() : "from " + sender + " ", IsoDateTime(fax).left(16));
}

void Tell(const QString& line)
{
    std::fprintf(stderr, "fax: %s\n", line.toLocal8Bit().constData());
}

// The last line a program wrote, which names the cause of its failure.
QString LastLine(const QByteArray& output)
{
    // Trimming first drops trailing newlines, so the last element is the last line holding text.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last().trimmed());
}

} // namespace

NewFaxActions::NewFaxActions(QObject* parent)
    : QObject(parent)
{
    // Merged channels let Ended() read standard output and error as one, and with the null device
    // as input a program that reads gets end of file at once.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    timeLimit.setSingleShot(true);
    connect(&timeLimit, &QTimer::timeout, this, [this] {
        // The flag is set before the kill, so Ended() reports the time limit instead of the signal
        // that follows.
        timedOut = true;
        process.kill();
    });
    connect(&process, &QProcess::finished, this, &NewFaxActions::Ended);
    // Queued: a program that cannot be started may be told while start() still runs.
    connect(
        &process, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || !current || process.state() != QProcess::NotRunning)
                return;
            timeLimit.stop();
            Fail(*current, "it cannot be started: " + process.errorString());
            current.reset();
            StartNext();
        },
        Qt::QueuedConnection);
}

// Actions still running when the window closes are stopped.
NewFaxActions::~NewFaxActions()
{
    // Disconnecting first keeps Ended() and the error handler from running while the object is
    // being destroyed.
    process.disconnect(this);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
}

void NewFaxActions::Run(const std::vector<FaxRecord>& faxes, const NewFaxSettings& settings)
{
    for (const FaxRecord& fax : faxes) {
        // Faxes without pages or a file get no steps, and each other fax gets print, then PDF,
        // then command, as chosen.
        if (fax.pages <= 0 || RecordText(fax.filePath).empty())
            continue;
        if (settings.print)
            steps.push_back({Kind::Print, fax, settings, {}, {}});
        if (settings.savePdf)
            steps.push_back({Kind::SavePdf, fax, settings, {}, {}});
        if (settings.runCommand)
            steps.push_back({Kind::Command, fax, settings, {}, {}});
    }
    if (!Running())
        StartNext();
}

QStringList NewFaxActions::TakeFailures()
{
    return std::exchange(failures, {});
}

void NewFaxActions::StartNext()
{
    // Steps that Start() refused were already failed, so the loop goes on, and an empty queue
    // emits Finished() even when nothing ran.
    while (!steps.empty()) {
        current = std::move(steps.front());
        steps.pop_front();
        if (Start(*current)) {
            timedOut = false;
            // timedOut is cleared so that an earlier step's timeout is not charged to this one.
            timeLimit.start(kTimeLimitMs);
            return;
        }
        current.reset();
    }
    emit Finished();
}

// False when the step could not start (the failure is told).
bool NewFaxActions::Start(Step& step)
{
    const QString fax = FaxPath(step.fax);
    if (step.kind == Kind::Command) {
        QStringList words;
        QString fault;
        // A blank command splits into no words and no fault, and it gets its own message.
        if (!SplitCommandWords(step.settings.command, words, &fault) || words.isEmpty()) {
            Fail(step, words.isEmpty() && fault.isEmpty() ? QString("no command is given") : fault);
            return false;
        }
        // Placeholders are filled after splitting and the first word becomes the program, so each
        // argument reaches QProcess as it stands, without a shell.
        words = FillPlaceholders(words, fax, Sender(step.fax), step.fax.pages);
        step.program = words.takeFirst();
        process.start(step.program, words);
        return true;
    }
    step.program = FindViewer();
    if (step.program.isEmpty()) {
        Fail(step, "the viewer pagora is neither beside this program nor on PATH");
        return false;
    }
    if (step.kind == Kind::Print) {
        process.start(step.program, {"--print", fax});
        return true;
    }
    QString failure;
    // The file is reserved before the viewer runs, and its path stays in the step so Ended() can
    // remove the file on failure.
    step.pdfPath = ReservePdfCopy(step.settings.pdfFolder, step.fax, failure);
    if (step.pdfPath.isEmpty()) {
        Fail(step, failure);
        return false;
    }
    process.start(step.program, {"--export-pdf", fax, step.pdfPath});
    return true;
}

void NewFaxActions::Ended(int exitCode, QProcess::ExitStatus exitStatus)
{
    timeLimit.stop();
    if (!current)
        return;
    const Step step = std::move(*current);
    current.reset();
    const QByteArray output = process.readAll();
    if (!output.trimmed().isEmpty())
        std::fprintf(stderr, "%s\n", output.trimmed().constData());
    QString why;
    // The first reason wins: timeout, then signal, then non-zero exit. With kTimeLimitMs at 300000
    // the limit reads as 5 minutes.
    if (timedOut)
        why = QString("it did not end within %1 minutes").arg(kTimeLimitMs / 60000);
    else if (exitStatus == QProcess::CrashExit)
        why = "it was ended by a signal";
    else if (exitCode != 0)
        why = QString("exit status %1").arg(exitCode);
    if (step.kind == Kind::Command && why.isEmpty())
        Tell(QString("the command %1 for %2 ended with exit status 0").arg(step.program, FaxPath(step.fax)));
    if (!why.isEmpty()) {
        // Only viewer steps get their last line appended, while a command's output goes to
        // standard error alone.
        if (step.kind != Kind::Command && !output.trimmed().isEmpty())
            why += ": " + LastLine(output);
        if (step.kind == Kind::SavePdf)
            QFile::remove(step.pdfPath);
        Fail(step, why);
    }
    StartNext();
}

void NewFaxActions::Fail(const Step& step, const QString& why)
{
    QString line;
    switch (step.kind) {
    case Kind::Print: line = QString("The %1 was not printed (%2).").arg(FaxName(step.fax), why); break;
    case Kind::SavePdf: line = QString("The %1 was not saved as a PDF copy (%2).").arg(FaxName(step.fax), why); break;
    case Kind::Command:
        line = QString("The command %1for the %2 failed (%3).")
                   .arg(step.program.isEmpty() ? QString() : step.program + ' ', FaxName(step.fax), why);
        break;
    }
    Tell(line);
    failures << line;
}

QString ReservePdfCopy(const QString& folder, const FaxRecord& fax, QString& failure)
{
    if (!QDir().mkpath(folder)) {
        failure = "the folder " + folder + " cannot be made";
        return {};
    }
    const QString title = FaxFileTitle(fax);
    for (int number = 1;; ++number) {
        const QString path = folder + '/' + title + (number > 1 ? QString("-%1").arg(number) : QString()) + ".pdf";
        // O_EXCL makes open fail on any existing name, so no file already in the folder is reused
        // or truncated.
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        // A taken name moves on to the next number, and any other error ends the search with the
        // system's message.
        if (errno != EEXIST) {
            failure = path + ": " + QString::fromLocal8Bit(std::strerror(errno));
            return {};
        }
    }
}
