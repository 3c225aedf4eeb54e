// The side pane of page thumbnails: each page as turned, reduced by the image library, made
// one at a time while the window is idle, in items sized for them from the start; choosing one
// shows that page.
#pragma once

#include <QListWidget>
#include <QTimer>

#include <cstdint>

class PageDocument;

class ThumbnailPane : public QListWidget {
    Q_OBJECT
public:
    explicit ThumbnailPane(const PageDocument& document, QWidget* parent = nullptr);

    // Takes up the pages of a document just opened (or closed).
    void DocumentChanged();
    // Draws a page again after it was turned.
    void PageTurned(int32_t page);
    // Marks the page on show.
    void SetPageOnShow(int32_t page);

    // Thumbnails are about this wide: an eighth of a fax page's width, which the library
    // still reduces by merging columns, so that thin strokes stay.
    static constexpr int THUMBNAIL_WIDTH = 216;

signals:
    void PageChosen(int32_t page);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSize ItemSize(int32_t page) const;
    void DrawNext();

    const PageDocument& document;
    QTimer drawing;
    int32_t nextToDraw = 0;
};
