#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace qm {

class JobOperator;

// What a running job shares with the window (or the command line) that runs it: the
// progress line, the cancel flag, the result code and the operator. The job writes the
// text and the result on its worker thread; the window reads the text on every frame
// and sets the cancel flag from its Esc button. A job never touches a widget: anything
// it needs from the operator goes through Operator(), whose calls the window carries
// out on the user-interface thread.
class JobContext {
public:
    // `op` answers the job's questions; null means nobody is there to ask (every
    // question is answered "no", nothing is opened).
    explicit JobContext(JobOperator* op = nullptr);

    // The progress line (WaitText). Any thread.
    void SetText(const QString& text);
    QString Text() const;

    // Called after every change of the text, on the thread that changed it, outside the
    // text's lock (the command line prints progress with it). Set before the job starts.
    void SetTextObserver(std::function<void(const QString&)> observer) { m_observer = std::move(observer); }

    // The cancel request (the Esc button). Jobs poll it between items.
    void RequestCancel() { m_cancel.store(true, std::memory_order_relaxed); }
    bool CancelRequested() const { return m_cancel.load(std::memory_order_relaxed); }

    // The result code (JobResultCode, or another value a mode defines).
    void SetResult(int result) { m_result.store(result, std::memory_order_relaxed); }
    int Result() const { return m_result.load(std::memory_order_relaxed); }

    // The point size of the final text; jobs that end by cancellation set it to 16.
    void SetFinalFontPt(int points) { m_finalFontPt.store(points, std::memory_order_relaxed); }
    int FinalFontPt() const { return m_finalFontPt.load(std::memory_order_relaxed); }

    // Replaces the operator; only before the job starts.
    void SetOperator(JobOperator* op) { m_operator = op; }
    // Never null: a stand-in that answers "no" when the context was made without one.
    JobOperator& Operator() const;

    // "%d/%d" progress over items.
    void SetCount(int done, int total);

private:
    JobOperator* m_operator;
    std::function<void(const QString&)> m_observer;
    mutable std::mutex m_textMutex;  // guards m_text only; never held while calling out
    QString m_text;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_result{0};
    std::atomic<int> m_finalFontPt{16};
};

}  // namespace qm
