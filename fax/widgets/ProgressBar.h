// A progress bar placed in a pane of a status bar, after a text. The one pane, the message
// pane, ends where the widgets that a status bar keeps beside a message (a Cancel button) begin.
// Without a status bar (the command-line modes) Create fails and every operation does nothing.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

class QProgressBar;
class QStatusBar;

class CProgressBar {
public:
    CProgressBar() = default;
    CProgressBar(QStatusBar* statusBar, const QString& message, int sizePercent, int maximum, int pane);
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    bool Create(QStatusBar* statusBar, const QString& message, int sizePercent, int maximum, int pane);

    // A range from 0 to 0 shows that something goes on, without telling how much is done.
    bool SetRange(int lower, int upper);
    int SetPos(int position);
    int OffsetPos(int increment);
    // Replaces the text before the bar.
    bool SetText(const QString& text);
    void Clear();
    bool Resize();

private:
    QPointer<QStatusBar> statusBar;
    QPointer<QProgressBar> control;
    int sizePercent = 100;
    int pane = 0;
    QString message;
    QString prevPaneText;
    QRect lastRect;
};

// Where the bar goes inside `pane`: after the message and four blanks, `sizePercent` of the
// rest wide (never ending left of its start), inset by a tenth of the height at top and bottom.
QRect ProgressBarRect(const QRect& pane, int messageWidth, int blankWidth, bool hasMessage, int sizePercent);
