#pragma once

#include <QString>

#include <functional>

class QWidget;

// The last step before a consume leaves: the employee must know when it will not be recorded.
// Main thread only.
class JournalGuard {
public:
    static constexpr int kQuestionTag = 63;

    // Checks that the redemption journal can write the consume's entry now (a deleted or replaced
    // file is opened again on the way). When it can, or when the employee already answered
    // "继续" in this run, calls done(true) before returning. Otherwise asks, over `window` (the
    // key window when null), "核销记录无法写入(原因),继续核销将不被记录。继续?" with "取消" as the
    // default (Enter and Escape) and calls done with the answer: "继续" true, "取消" false.
    // "继续" holds for the rest of the run. done is not called when the question goes unanswered.
    static void confirmRecording(QWidget* window, std::function<void(bool send)> done);

    // What the question says for a reason.
    static QString question(const QString& reason);
    // Forgets the answer (a new run, for tests).
    static void forgetAnswer();
};
