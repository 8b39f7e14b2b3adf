/*
 * Runs a Video and a Still FrameDecoder on a private thread, fed through one waiting slot.
 * Submitters store the frame in m_pending under m_mutex and queue drain() on m_context only when
 * no drain is queued or running. drain() empties the slot frame by frame and queues each result
 * back to this object's thread. reset() bumps a generation counter stamped on every frame; a
 * result whose generation is no longer current emits only frameDecoded.
 */
#include "DecodeWorker.h"

#include "FrameDecoder.h"

#include <QMutexLocker>
#include <QPointer>

#include <utility>

DecodeWorker::DecodeWorker(QObject* parent)
    : QObject(parent)
    , m_decoder(std::make_unique<FrameDecoder>(FrameDecoder::Mode::Video))
    , m_stillDecoder(std::make_unique<FrameDecoder>(FrameDecoder::Mode::Still))
{
    m_thread.setObjectName(QStringLiteral("code-decoder"));
    // A plain object moved to m_thread, so that work queued on it runs there.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

DecodeWorker::~DecodeWorker()
{
    {
        QMutexLocker lock(&m_mutex);
        // The waiting frame is dropped before the thread is asked to quit, so a drain that is
        // still running ends with the frame it already has.
        m_pending.reset();
    }
    m_thread.quit();
    m_thread.wait();
}

void DecodeWorker::submitFrame(const QImage& grey)
{
    if (grey.isNull())
        return;
    Frame frame;
    frame.image = grey;
    submit(std::move(frame));
}

void DecodeWorker::submitStill(const QImage& image)
{
    if (image.isNull())
        return;
    Frame frame;
    frame.image = image;
    frame.still = true;
    submit(std::move(frame));
}

void DecodeWorker::submitFrame(const QByteArray& y800, int width, int height, int stride)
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
    // Stamped under the lock, so a frame submitted after a reset() carries the new generation.
    frame.generation = m_generation;
    if (m_pending)
        ++m_dropped;
    m_pending = std::move(frame);
    // A drain that is already queued or running will pick this frame up; queuing another would
    // only find an empty slot.
    if (m_draining)
        return;
    m_draining = true;
    QMetaObject::invokeMethod(
        m_context, [this] { drain(); }, Qt::QueuedConnection);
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

bool DecodeWorker::isCurrent(quint64 generation)
{
    QMutexLocker lock(&m_mutex);
    return generation == m_generation;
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

        FrameDecoder& decoder = frame.still ? *m_stillDecoder : *m_decoder;
        DecodeResult result;
        // A null image means a byte buffer was submitted.
        result.symbols = frame.image.isNull() ? decoder.decode(frame.bytes, frame.width, frame.height, frame.stride)
                                              : decoder.decode(frame.image);
        result.outlines = decoder.lastOutlines();
        result.frame = std::move(frame.image);
        result.still = frame.still;
        ++m_decoded;

        // Queued to this object: dropped by Qt if it is destroyed before the call runs.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), generation = frame.generation] {
                // A frame submitted before the last reset() reports nothing; a receiver may reset,
                // or delete this worker, from inside either signal.
                const QPointer<DecodeWorker> self(this);
                if (isCurrent(generation))
                    emit frameRead(result);
                if (self && !result.symbols.isEmpty() && isCurrent(generation))
                    emit symbolsDecoded(result.symbols);
                if (self)
                    emit frameDecoded();
            },
            Qt::QueuedConnection);
    }
}
