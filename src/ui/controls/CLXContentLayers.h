#pragma once
// Layers that draw something of their own: an image, a sequence of images that
// follows the time, or a stroked shape.

#include "ui/controls/CLXLayer.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>

// Shows an image stretched over its frame. With frames set it shows the frame
// of the "contentsTime" value (seconds into the sequence; an animation of that key
// plays them); without such a value, the image.
class CLXImageLayer : public CLXLayer {
    Q_OBJECT
public:
    explicit CLXImageLayer(QObject* parent = nullptr);

    static const QString contentsTimeKey; // "contentsTime"

    QImage contents() const { return m_contents; }
    void setContents(const QImage& image);

    // The frames of a sequence with their durations in seconds (same count); an
    // empty list ends the sequence.
    void setFrames(const QList<QImage>& frames, const QList<double>& durations);
    QList<QImage> frames() const { return m_frames; }
    QList<double> frameDurations() const { return m_durations; }
    double totalDuration() const;
    // The frame shown at a time into the sequence (the time wraps).
    int frameIndexAt(double time) const;
    // What is shown now: the current frame while the sequence plays, else the image.
    int presentationFrameIndex() const; // -1 when no frame is shown
    QImage presentationContents() const;

protected:
    void drawContents(QPainter& painter, const QRectF& local) const override;

private:
    QImage m_contents;
    QList<QImage> m_frames;
    QList<double> m_durations;
};

// Strokes (and fills) a path given in the layer's own coordinates, y growing as its
// geometry does. "strokeEnd" (0 to 1, model value 1) draws only the first part of
// the line, so an animation of it draws the line from its start.
class CLXShapeLayer : public CLXLayer {
    Q_OBJECT
public:
    explicit CLXShapeLayer(QObject* parent = nullptr);

    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath& path);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& color);
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor& color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);

protected:
    void drawContents(QPainter& painter, const QRectF& local) const override;

private:
    QPainterPath m_path;
    QColor m_fillColor = Qt::transparent;
    QColor m_strokeColor = Qt::black;
    qreal m_lineWidth = 1;
};
