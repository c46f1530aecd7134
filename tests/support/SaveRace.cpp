/*
 * Has several users, each a process of its own, save to one project at the same moment, and
 * returns which procedure was told which number. Each step is sent to all the processes before any
 * reply to it is read, so that they overlap.
 */
#include "support/SaveRace.h"

#include "support/LineProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tw::test {

std::map<std::int64_t, QString> saveAllAtOnce(const QString& saver, const QString& project, int users, int waitMs) {
    std::vector<std::unique_ptr<LineProcess>> windows;
    for (int i = 0; i < users; ++i) {
        windows.push_back(std::make_unique<LineProcess>(
            saver,
            QStringList{project, QStringLiteral("Proc%1").arg(i), QStringLiteral("--answer"), QStringLiteral("yes")},
            LineProcess::Waits{waitMs, waitMs, waitMs}));
    }
    std::map<std::int64_t, QString> told;
    for (auto& w : windows) {
        EXPECT_EQ(w->next(), QStringLiteral("ready")) << w->errors().toStdString();
        w->send("enter");
    }
    for (auto& w : windows) {
        // Nobody has saved yet, so each user is offered the same number.
        EXPECT_EQ(w->next(), QStringLiteral("numbered 32767")) << w->errors().toStdString();
    }
    for (auto& w : windows) {
        w->send("save");
    }
    for (int i = 0; i < users; ++i) {
        QString line = windows[i]->next();
        int asked = 0;
        // A user may be asked once before the save goes through; the --answer option supplies the
        // reply.
        while (line == QStringLiteral("asked")) {
            ++asked;
            line = windows[i]->next();
        }
        EXPECT_LE(asked, 1) << "user " << i << windows[i]->errors().toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("saved ")))
            << line.toStdString() << windows[i]->errors().toStdString();
        // "saved 32766" gives 32766 after its six leading characters. emplace reports false when
        // that number is already in the map.
        const bool distinct = told.emplace(line.mid(6).toLongLong(), QStringLiteral("Proc%1").arg(i)).second;
        EXPECT_TRUE(distinct) << "two users were told they saved " << line.toStdString();
    }
    return told;
}

} // namespace tw::test
