// A status-bar panel drawn by the image library: a "zelstat32" window of the library's own
// window layer, hosted in a Qt widget that hands it a pixel buffer to paint into.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class StatusPanel : public QWidget {
    Q_OBJECT

public:
    explicit StatusPanel(QWidget* parent = nullptr);
    ~StatusPanel() override;
    StatusPanel(const StatusPanel&) = delete;
    StatusPanel& operator=(const StatusPanel&) = delete;

    void SetText(const QString& text);
    // The text as the panel window holds it.
    QString Text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreatePanelWindow();

    intptr_t panel = 0; // the library's window, sized as this widget
    QString text;
};
