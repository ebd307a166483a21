/*
 * Passes a job's progress text between threads under a mutex and supplies a fallback operator when
 * none was given.
 */
#include "jobs/runner/job_context.h"

#include "jobs/runner/job_operator.h"

namespace qm {

namespace {
AbsentOperator& Absent() {
    static AbsentOperator absent;
    return absent;
}
}  // namespace

JobContext::JobContext(JobOperator* op) : m_operator(op) {}

void JobContext::SetText(const QString& text) {
    {
        std::lock_guard lock(m_textMutex);
        m_text = text;
    }
    // The lock is released first, so an observer may call Text() without deadlocking.
    if (m_observer) m_observer(text);
}

QString JobContext::Text() const {
    std::lock_guard lock(m_textMutex);
    return m_text;
}

JobOperator& JobContext::Operator() const { return m_operator ? *m_operator : Absent(); }

void JobContext::SetCount(int done, int total) { SetText(QString::asprintf("%d/%d", done, total)); }

}  // namespace qm
