#include "ImageFileFrameSource.h"

#include "FrameDecoder.h"

ImageFileFrameSource::ImageFileFrameSource(const QString& path, QObject* parent)
    : FrameSource(parent)
    , m_path(path)
    , m_frame(CapturedFrame::fromImage(FrameDecoder::loadImageFile(path), true))
{
}

void ImageFileFrameSource::start()
{
    if (m_active)
        return;
    m_active = true;
    // Delivered from the event loop, as a camera's first frame would be, never inside start().
    QMetaObject::invokeMethod(
        this,
        [this, start = ++m_starts] {
            if (m_active && start == m_starts && !m_frame.isNull())
                emit frameCaptured(m_frame);
        },
        Qt::QueuedConnection);
}

void ImageFileFrameSource::stop()
{
    m_active = false;
}
