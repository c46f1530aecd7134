#pragma once

#include "platform/Failure.h"
#include "platform/MessageBoxes.h"

#include <exception>

namespace tw {

/// The failure trap of a command that goes on after a failure: every step runs, and a failing one
/// is reported under the command's number. A step that fails only for want of an object that an
/// earlier, already reported step of the same command failed to make shows nothing of its own, so
/// one cause gives one box, not one per later use of the missing object.
class CommandSteps {
public:
    CommandSteps(MessageBoxes& boxes, int number) : m_boxes(boxes), m_number(number) {}

    /// Runs step; returns true when it succeeded.
    template <typename Step> bool operator()(Step&& step);

    bool anyFailed() const { return m_failed; }

private:
    void failed(const QString& text, bool consequence);

    MessageBoxes& m_boxes;
    const int m_number;
    bool m_failed = false;
};

template <typename Step> bool CommandSteps::operator()(Step&& step) {
    try {
        step();
        return true;
    } catch (const ObjectNotSet& f) {
        // Only an earlier failure explains a missing object; without one it is a fault to show.
        failed(f.text(), m_failed);
    } catch (const Failure& f) {
        failed(f.text(), false);
    } catch (const std::exception& e) {
        failed(QString::fromLocal8Bit(e.what()), false);
    }
    return false;
}

inline void CommandSteps::failed(const QString& text, bool consequence) {
    m_failed = true;
    if (!consequence) {
        reportFailure(m_boxes, m_number, text);
    }
}

} // namespace tw
