#pragma once

#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"

#include <QString>

#include <deque>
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
        if (answers.empty()) {
            return answer::OK;
        }
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<Shown> shown;
    std::deque<int> answers;
};

/// A clipboard that only remembers (for tests that do not need the real one).
class MemoryClipboard : public Clipboard {
public:
    void Clear() override { text.clear(); }
    void SetText(const QString& t) override { text = t; }
    QString text;
};

} // namespace tw::test
