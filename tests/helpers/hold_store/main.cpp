// Holds a store open through the engine layer, as another program would, and runs one command a
// line from its input until the input ends:
//   begin          a write transaction (BEGIN IMMEDIATE)
//   insert P N     a row of project P and number N
//   commit
//   count          the rows of "Custom Error Numbers"
// Each answers one line: "ok", the count, or "error " and the engine's message. With
// --unprivileged it first becomes the user nobody when started as root, so that file and folder
// permissions apply to it.
#include "platform/Engine.h"
#include "platform/Failure.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include <grp.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

bool dropPrivileges() {
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

void answer(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString run(tw::engine::Database& db, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "begin") {
        db.beginTransaction();
    } else if (command == "commit") {
        db.commitTransaction();
    } else if (command == "insert") {
        std::string project;
        long number = 0;
        words >> project >> number;
        db.Execute(QStringLiteral("INSERT INTO [Custom Error Numbers] ([Project], [CustErrNum]) VALUES (?1, ?2)"),
                   {tw::Variant(QString::fromStdString(project)), tw::Variant(static_cast<std::int64_t>(number))});
    } else if (command == "count") {
        const tw::engine::Recordset rs = db.OpenRecordset(
            tw::engine::Query::readOnly(QStringLiteral("SELECT count(*) AS [n] FROM [Custom Error Numbers]")));
        return rs.Field(QStringLiteral("n")).toText();
    } else {
        return QStringLiteral("error unknown command");
    }
    return QStringLiteral("ok");
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool unprivileged = args.removeAll(QStringLiteral("--unprivileged")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: test_hold_store [--unprivileged] STORE\n");
        return 2;
    }
    if (unprivileged && !dropPrivileges()) {
        std::perror("test_hold_store: cannot become nobody");
        return 3;
    }
    try {
        tw::engine::Database db = tw::engine::Database::open(args[0]);
        answer(QStringLiteral("ready"));
        std::string line;
        while (std::getline(std::cin, line)) {
            try {
                answer(run(db, line));
            } catch (const tw::Failure& f) {
                answer(QStringLiteral("error ") + f.text());
            }
        }
    } catch (const tw::Failure& f) {
        answer(QStringLiteral("error ") + f.text());
        return 1;
    }
    return 0;
}
