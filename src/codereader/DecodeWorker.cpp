#include "DecodeWorker.h"

#include "FrameDecoder.h"

#include <QMutexLocker>

#include <utility>

DecodeWorker::DecodeWorker(QObject *parent)
    : QObject(parent)
    , m_decoder(std::make_unique<FrameDecoder>(FrameDecoder::Mode::Video))
{
    m_thread.setObjectName(QStringLiteral("code-decoder"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

DecodeWorker::~DecodeWorker()
{
    {
        QMutexLocker lock(&m_mutex);
        m_pending.reset();
    }
    m_thread.quit();
    m_thread.wait();
}

void DecodeWorker::submitFrame(const QImage &grey)
{
    if (grey.isNull())
        return;
    Frame frame;
    frame.image = grey;
    submit(std::move(frame));
}

void DecodeWorker::submitFrame(const QByteArray &y800, int width, int height, int stride)
{
    Frame frame;
    frame.bytes = y800;
    frame.width = width;
    frame.height = height;
    frame.stride = stride;
    submit(std::move(frame));
}

void DecodeWorker::submit(Frame frame)
{
    QMutexLocker lock(&m_mutex);
    frame.generation = m_generation;
    if (m_pending)
        ++m_dropped;
    m_pending = std::move(frame);
    if (m_draining)
        return;
    m_draining = true;
    QMetaObject::invokeMethod(m_context, [this] { drain(); }, Qt::QueuedConnection);
}

void DecodeWorker::reset()
{
    QMutexLocker lock(&m_mutex);
    if (m_pending)
        ++m_dropped;
    m_pending.reset();
    ++m_generation;
    // Applied on the worker thread before the next frame is decoded, so a frame submitted right
    // after the reset never meets the old cache, even when a decode is running now.
    m_resetPending = true;
}

void DecodeWorker::drain()
{
    for (;;) {
        Frame frame;
        bool resetCache = false;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending) {
                m_draining = false;
                return;
            }
            frame = std::move(*m_pending);
            m_pending.reset();
            resetCache = std::exchange(m_resetPending, false);
        }
        if (resetCache)
            m_decoder->resetCache();

        const QList<DecodedSymbol> symbols = frame.image.isNull()
            ? m_decoder->decode(frame.bytes, frame.width, frame.height, frame.stride)
            : m_decoder->decode(frame.image);
        ++m_decoded;

        // Queued to this object: dropped by Qt if it is destroyed before the call runs.
        QMetaObject::invokeMethod(
            this,
            [this, symbols, generation = frame.generation] {
                bool current = false;
                {
                    QMutexLocker lock(&m_mutex);
                    current = generation == m_generation;
                }
                // A frame submitted before the last reset() reports nothing.
                if (current && !symbols.isEmpty())
                    emit symbolsDecoded(symbols);
                emit frameDecoded();
            },
            Qt::QueuedConnection);
    }
}
