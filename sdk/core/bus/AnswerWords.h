#pragma once
// The words every answer on the bus carries, read and written through one view: the result, the
// sequence number of the request it answers (seq) and the status word in w0.

#include <cstdint>

#include "sdk/core/bus/LogicMsg.h"

// Named answer words over one body; setters need a writable body. The status word is the
// server's status or error word when the result is kBusHttpStatus, and otherwise what the
// answered code names there (a status, a count); a module that passes an answer on passes it on.
template <class Body>
class AnswerView {
public:
    explicit AnswerView(Body& body) : m_body(body) {}

    int32_t Result() const { return m_body.result; }
    int32_t StatusWord() const { return m_body.w[0]; }
    void SetStatusWord(int32_t word) { m_body.w[0] = word; }

private:
    Body& m_body;
};
