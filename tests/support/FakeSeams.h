#pragma once

#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace tw::test {

/// A message seam that records every box and answers from a script (OK when the script is empty).
class ScriptedBoxes : public MessageBoxes {
public:
    struct Shown {
        QString text;
        int buttons;
        QString title;
    };
    int MsgBox(const QString& text, int buttons, const QString& title) override {
        shown.push_back({text, buttons, title});
        if (onShow) {
            onShow();
        }
        if (answers.empty()) {
            return answer::OK;
        }
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<Shown> shown;
    std::deque<int> answers;
    /// Runs while a box is up, as what other users do meanwhile.
    std::function<void()> onShow;
};

/// A clipboard that only remembers (for tests that do not need the real one).
class MemoryClipboard : public Clipboard {
public:
    void Clear() override { text.clear(); }
    void SetText(const QString& t) override { text = t; }
    QString text;
};

} // namespace tw::test
