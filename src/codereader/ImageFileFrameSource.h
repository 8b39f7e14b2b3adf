#pragma once

#include "FrameSource.h"

#include <QString>

// A picture from a file as the reader's only frame (a counter without a camera, tests): each
// start() shows it and has it decoded once as a still image, every code in it reported. The file
// is read once, when the source is made; an unreadable file makes the source unavailable.
class ImageFileFrameSource : public FrameSource {
    Q_OBJECT

public:
    explicit ImageFileFrameSource(const QString& path, QObject* parent = nullptr);

    QString path() const { return m_path; }
    // The picture as read, laid on white where it is transparent; null when unreadable.
    QImage image() const { return m_frame.image; }

    void start() override;
    void stop() override;
    bool isActive() const override { return m_active; }
    bool isAvailable() const override { return !m_frame.isNull(); }

private:
    QString m_path;
    CapturedFrame m_frame;
    bool m_active = false;
    quint64 m_starts = 0;   // a delivery queued by an earlier start() is dropped
};
