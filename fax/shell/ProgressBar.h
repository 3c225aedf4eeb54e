// A progress bar placed in a pane of the main window's status bar, after a text.
// Without a main window (the command-line modes) Create fails and every operation does nothing.
#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>

class QProgressBar;
class QStatusBar;

class CProgressBar {
public:
    CProgressBar() = default;
    CProgressBar(const QString& message, int sizePercent, int maximum, bool smooth, int pane);
    ~CProgressBar();
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    bool Create(const QString& message, int sizePercent, int maximum, bool smooth, int pane);

    bool SetRange(int lower, int upper, int step);
    int SetPos(int position);
    int OffsetPos(int increment);
    int SetStep(int step);
    int StepIt();
    QColor SetBarColor(const QColor& colour);
    QColor SetBkColor(const QColor& colour);
    bool SetText(const QString& message);
    bool SetSize(int sizePercent);
    void Clear();
    bool Resize();

private:
    bool MakeVisible();

    QPointer<QProgressBar> control;
    int step = 1;
    int sizePercent = 100;
    int pane = 0;
    QString message;
    QString prevPaneText;
    QRect lastRect;
};

// Where the bar goes inside `pane`: after the message and four blanks, `sizePercent` of the
// rest wide (never ending left of its start), inset by a tenth of the height at top and bottom.
QRect ProgressBarRect(const QRect& pane, int messageWidth, int blankWidth, bool hasMessage, int sizePercent);

// The status bar of the program's main window, or nullptr when there is none.
QStatusBar* FindStatusBar();
