// The actions chosen for new faxes, carried out one after the other, each by a program of its
// own: the viewer prints a fax (pagora --print) and writes its PDF copy (pagora --export-pdf),
// and the user's command is started with its arguments, never through a shell. Whichever
// download stored the faxes, the window's or one on the command line, they are treated alike.
// No action marks a fax read, and one that fails leaves the fax as it was; each failure and
// every command's exit status are written to standard error, and the failures are kept for
// the caller to tell the user.
#pragma once

#include "FaxRecord.h"
#include "NewFaxSettings.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <optional>
#include <vector>

class NewFaxActions : public QObject {
    Q_OBJECT

public:
    explicit NewFaxActions(QObject* parent = nullptr);
    ~NewFaxActions() override;

    // Queues the actions of `settings` for each of `faxes` that has pages and starts them;
    // Finished() follows once none is left, at once when there is nothing to do.
    void Run(const std::vector<FaxRecord>& faxes, const NewFaxSettings& settings);
    bool Running() const { return current.has_value(); }

    // One line per action that failed since the last TakeFailures(): which fax, what and why.
    QStringList TakeFailures();

    // How long one action may take before it is stopped and counted as failed.
    static constexpr int kTimeLimitMs = 5 * 60 * 1000;

signals:
    void Finished();

private:
    enum class Kind { Print, SavePdf, Command };
    struct Step {
        Kind kind;
        FaxRecord fax;
        NewFaxSettings settings;
        QString pdfPath; // the PDF copy's file, reserved when its step starts
        QString program; // the program started for it
    };

    void StartNext();
    bool Start(Step& step);
    void Ended(int exitCode, QProcess::ExitStatus exitStatus);
    void Fail(const Step& step, const QString& why);

    std::deque<Step> steps;
    std::optional<Step> current;
    QProcess process;
    QTimer timeLimit;
    bool timedOut = false;
    QStringList failures;
};

// A new file for the PDF copy of `fax` in `folder` (made when missing): "Fax YYYY-MM-DD HH-MM
// SENDER.pdf", or with "-2", "-3", ... before ".pdf" when that is taken; never an existing
// file. The file is made empty and private (0600) so that no other copy takes its name.
// Returns its path, or "" with why in `failure`.
QString ReservePdfCopy(const QString& folder, const FaxRecord& fax, QString& failure);
