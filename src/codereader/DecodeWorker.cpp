#include "DecodeWorker.h"

#include "FrameDecoder.h"

#include <QMutexLocker>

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
    {
        QMutexLocker lock(&m_mutex);
        if (m_pending)
            ++m_dropped;
        m_pending.reset();
    }
    // On the worker thread, so it never races a scan in progress.
    QMetaObject::invokeMethod(m_context, [this] { m_decoder->resetCache(); }, Qt::QueuedConnection);
}

void DecodeWorker::drain()
{
    for (;;) {
        Frame frame;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_pending) {
                m_draining = false;
                return;
            }
            frame = std::move(*m_pending);
            m_pending.reset();
        }

        const QList<DecodedSymbol> symbols = frame.image.isNull()
            ? m_decoder->decode(frame.bytes, frame.width, frame.height, frame.stride)
            : m_decoder->decode(frame.image);
        ++m_decoded;

        // Queued to this object: dropped by Qt if it is destroyed before the call runs.
        QMetaObject::invokeMethod(
            this,
            [this, symbols] {
                if (!symbols.isEmpty())
                    emit symbolsDecoded(symbols);
                emit frameDecoded();
            },
            Qt::QueuedConnection);
    }
}
