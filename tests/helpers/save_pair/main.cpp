// One user's window, driven line by line on standard input, so that a test can interleave several
// of these on one store exactly as it wants. The store is the one the window finds: TRAPWISE_STORE,
// the server Trapwise.ini names, or Tallowin.mdb in the current directory.
//   "procedure NAME" names the procedure of the next handler (the function-name box)
//   "enter"   takes a new number for the project (Enter in the project box); prints "numbered N"
//   "save"    saves; prints "asked" for each box shown, then "saved N", "taken N" (the number
//             was another procedure's and the question was answered No), or "failed"
//   "release" lets a save held by --hold go on
// With --hold a save stops inside its transaction, after the look-up, prints "holding" and waits
// for "release".
#include "builder/NewHandler.h"
#include "builder/SaveHandler.h"
#include "support/FakeFormView.h"
#include "ui/StorePaths.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

namespace {

/// Answers every question with one answer, says "asked" for each box and writes it to stderr.
class AnsweringBoxes : public tw::MessageBoxes {
public:
    explicit AnsweringBoxes(int answer) : m_answer(answer) {}
    int MsgBox(const QString& text, int buttons, const QString& title) override {
        std::cerr << title.toStdString() << " (" << buttons << "): " << text.toStdString() << '\n';
        std::cout << "asked" << std::endl;
        return m_answer;
    }

private:
    int m_answer;
};

class MemoryClipboard : public tw::Clipboard {
public:
    void Clear() override {}
    void SetText(const QString&) override {}
};

bool readLine(std::string& line) {
    return static_cast<bool>(std::getline(std::cin, line));
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool hold = args.removeAll(QStringLiteral("--hold")) > 0;
    int answer = tw::answer::No;
    if (const qsizetype at = args.indexOf(QStringLiteral("--answer")); at > 0 && at + 1 < args.size()) {
        answer = args[at + 1] == QStringLiteral("yes") ? tw::answer::Yes : tw::answer::No;
        args.remove(at, 2);
    }
    if (args.size() != 3) {
        std::cerr << "usage: test_save_pair PROJECT FUNCTION [--hold] [--answer yes|no]\n";
        return 2;
    }
    tw::ModuleState state;
    tw::test::FakeFormView view;
    view.project = args[1];
    view.texts[tw::Box::txtCustFunctionName] = args[2];
    tw::CustErrRecord& r = state.CustErrRecord;
    r.Project = tw::Variant(view.project);
    r.CustFunctionName = view.texts[tw::Box::txtCustFunctionName];

    tw::DataSource d1(QStringLiteral("Data1")), d2(QStringLiteral("Data2")), d3(QStringLiteral("Data3"));
    tw::DataSources data{d1, d2, d3};
    AnsweringBoxes boxes(answer);
    tw::SetDatabasePaths(state.store, data, boxes);
    MemoryClipboard clipboard;
    tw::HandlerContext ctx{state, view, data, boxes, clipboard};

    const auto held = [&] {
        std::cout << "holding" << std::endl;
        std::string line;
        while (readLine(line) && line != "release") {
        }
    };

    std::cout << "ready" << std::endl;
    std::string line;
    while (readLine(line)) {
        if (line.rfind("procedure ", 0) == 0) {
            view.texts[tw::Box::txtCustFunctionName] = QString::fromStdString(line.substr(10));
            r.CustFunctionName = view.texts[tw::Box::txtCustFunctionName];
        } else if (line == "enter") {
            tw::StartNewHandler(ctx);
            std::cout << "numbered " << r.CustErrNum.toText().toStdString() << std::endl;
        } else if (line == "save") {
            // The fake view runs no rules: the number box is what a save reads.
            const QString tried = view.text(tw::Box::txtCustErrNum);
            r.CustErrNum = tw::Variant(tried);
            const tw::SaveOutcome outcome = tw::SaveCopyHandler(ctx, hold ? held : std::function<void()>());
            if (outcome == tw::SaveOutcome::NumberTaken) {
                std::cout << "taken " << tried.toStdString() << std::endl;
            }
            if (outcome == tw::SaveOutcome::Saved || outcome == tw::SaveOutcome::SavedUnderNextNumber) {
                std::cout << "saved " << r.CustErrNum.toText().toStdString() << std::endl;
            } else if (outcome != tw::SaveOutcome::NumberTaken) {
                std::cout << "failed" << std::endl;
            }
        }
    }
    return 0;
}
