#pragma once

#include "DecodeResult.h"
#include "DecodedSymbol.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

class FrameDecoder;

// Decodes camera frames on a thread of its own so the UI never waits for the decoder (the
// process's default backend when the worker is made).
//
// There is one waiting slot: a frame submitted while another is being decoded replaces the one
// waiting (the older is dropped), so the decoder always goes on with the newest frame and never
// builds a backlog. Results come back on the thread that owns this object (the main thread) as a
// queued call. Video mode: a code is reported once, as the decoder's video cache decides.
class DecodeWorker : public QObject {
    Q_OBJECT

public:
    explicit DecodeWorker(QObject* parent = nullptr);
    ~DecodeWorker() override;

    // Any thread. The frame's pixels are shared, not copied (QImage and QByteArray are
    // implicitly shared); the caller must not write into the buffer afterwards.
    void submitFrame(const QImage& grey);
    void submitFrame(const QByteArray& y800, int width, int height, int stride);
    // A still picture (an image file): decoded without the video cache, so every symbol in it is
    // reported at once, every time. It takes the same waiting slot as camera frames.
    void submitStill(const QImage& image);

    // Starts over, e.g. when the reader is started again: codes already reported are reported
    // again, the waiting frame is dropped, and frames submitted before this call report nothing
    // (not even when their decode is already running).
    void reset();

    // Diagnostics: frames decoded and frames dropped unseen since construction.
    quint64 decodedFrames() const { return m_decoded.load(); }
    quint64 droppedFrames() const { return m_dropped.load(); }

signals:
    // Emitted on this object's thread for every frame submitted since the last reset(), symbols or
    // not, before the two signals below.
    void frameRead(const DecodeResult& result);
    // Emitted on this object's thread, only for frames that yielded symbols.
    void symbolsDecoded(const QList<DecodedSymbol>& symbols);
    // Emitted on this object's thread after every decoded frame (symbols or not).
    void frameDecoded();

private:
    struct Frame {
        QImage image;
        QByteArray bytes;
        int width = 0;
        int height = 0;
        int stride = 0;
        quint64 generation = 0;
        bool still = false;
    };

    void submit(Frame frame);
    void drain();   // runs on the worker thread
    bool isCurrent(quint64 generation);

    QThread m_thread;
    QObject* m_context = nullptr;                   // lives on m_thread; queued work runs in its context
    std::unique_ptr<FrameDecoder> m_decoder;        // used only on m_thread
    std::unique_ptr<FrameDecoder> m_stillDecoder;   // used only on m_thread

    QMutex m_mutex;
    std::optional<Frame> m_pending;   // guarded by m_mutex
    bool m_draining = false;          // guarded by m_mutex: a drain is queued or running
    bool m_resetPending = false;      // guarded by m_mutex: clear the cache before the next frame
    quint64 m_generation = 0;         // guarded by m_mutex: counts reset() calls
    std::atomic<quint64> m_decoded{0};
    std::atomic<quint64> m_dropped{0};
};
